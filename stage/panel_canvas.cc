/*
 * Rasterises the panel font once through FreeType into fixed 8 x 16 one-byte cells, turns host
 * colour numbers into RGB through a table, and keeps each panel's picture as a row-major RGB byte
 * buffer. Box, Line and Text all draw through Put, which drops any pixel off the canvas, so
 * callers may pass any coordinates. Resize keeps the overlapping corner of the old picture and
 * fills the rest from the table.
 */
#include "panel_canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>

namespace stage {
namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr int kPixelSize = 13;
// Row offset of the baseline inside a cell: a glyph whose bitmap_top is 9 starts at row 12 - 9 =
// 3.
constexpr int kBaseline = 12;  // from the top of a cell

// Greys from dark to light with a few accents, in the order of the host's colour numbers.
constexpr uint32_t kHostColors[32] = {
    0x000000, 0x202020, 0x5a5a5e, 0x3c3c40, 0x48484c, 0x6e6e72, 0x828286, 0x96969a,
    0xaaaaae, 0xbebec2, 0x101010, 0x303034, 0x76767a, 0x8c8c90, 0xd2d2d6, 0xe6e6ea,
    0xffffff, 0xc8b464, 0x5078b4, 0xb45050, 0x9aa0b4, 0x50a050, 0xdcc878, 0x646478,
    0x3c5a8c, 0x8c3c3c, 0x3c8c3c, 0xa0a0a0, 0x7896c8, 0xc87878, 0x78c878, 0xf0f0f0,
};

}  // namespace

uint32_t HostColorRgb(int32_t color) {
  // Only 0x1000 .. 0x101F index the table; 0x1000 gives entry 0, 0x101F entry 31, and anything
  // else is black.
  return color >= 0x1000 && color < 0x1020 ? kHostColors[color - 0x1000] : 0;
}

// Every cell starts empty (coverage 0), so characters below 33, glyphs that fail to load and a
// font that fails to open all draw as blanks.
PanelFont::PanelFont() : cells_(static_cast<size_t>(256) * kCellHeight * kCellWidth, 0) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The chain stops at the first failing step; loaded_ is false then and no glyph is rasterised.
  loaded_ = FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kFontPath, 0, &face) == 0 &&
            FT_Set_Pixel_Sizes(face, 0, kPixelSize) == 0;
  for (unsigned c = 33; loaded_ && c < 256; ++c) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
    const FT_Bitmap& b = face->glyph->bitmap;
    // Only 1-bit bitmaps are read; the bit tests below assume eight pixels per byte.
    if (b.pixel_mode != FT_PIXEL_MODE_MONO) continue;
    int left = face->glyph->bitmap_left;
    int top = kBaseline - face->glyph->bitmap_top;
    for (unsigned row = 0; row < b.rows; ++row) {
      for (unsigned col = 0; col < b.width; ++col) {
        int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
        // Glyph pixels outside the 8 x 16 cell are cut off rather than written into a neighbouring
        // cell.
        if (x < 0 || x >= kCellWidth || y < 0 || y >= kCellHeight) continue;
        const unsigned char* line = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
        // The most significant bit is the leftmost pixel: column 10 is bit 0x80 >> 2 of byte 1 of
        // the row.
        if (line[col / 8] & (0x80 >> (col % 8))) {
          cells_[(static_cast<size_t>(c) * kCellHeight + y) * kCellWidth + x] = 255;
        }
      }
    }
  }
  // Cleanup runs after a partial setup too, since each handle is released only when it was made.
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
}

PanelFont::~PanelFont() = default;

void PanelCanvas::Resize(int32_t width, int32_t height) {
  // Sizes are clamped to 0 .. 16384, so a negative size gives an empty canvas and the buffer stays
  // bounded.
  width = std::clamp(width, 0, 16384);
  height = std::clamp(height, 0, 16384);
  // An unchanged size keeps the picture untouched.
  if (width == width_ && height == height_) return;
  std::vector<uint8_t> next(static_cast<size_t>(width) * height * 3);
  // New pixels take the colour of table entry 2.
  uint32_t bg = HostColorRgb(0x1002);
  for (size_t i = 0; i < next.size(); i += 3) {
    next[i] = static_cast<uint8_t>(bg >> 16);
    next[i + 1] = static_cast<uint8_t>(bg >> 8);
    next[i + 2] = static_cast<uint8_t>(bg);
  }
  // Copies the overlap row by row: growing 100x50 to 200x80 keeps the old 100x50 corner, shrinking
  // keeps only what still fits.
  for (int32_t y = 0; y < std::min(height, height_); ++y) {
    std::copy_n(rgb_.begin() + static_cast<ptrdiff_t>(y) * width_ * 3,
                static_cast<size_t>(std::min(width, width_)) * 3,
                next.begin() + static_cast<ptrdiff_t>(y) * width * 3);
  }
  rgb_.swap(next);
  width_ = width;
  height_ = height;
}

void PanelCanvas::Put(int32_t x, int32_t y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = rgb_.data() + (static_cast<size_t>(y) * width_ + x) * 3;
  p[0] = static_cast<uint8_t>(rgb >> 16);
  p[1] = static_cast<uint8_t>(rgb >> 8);
  p[2] = static_cast<uint8_t>(rgb);
}

uint32_t PanelCanvas::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint8_t* p = rgb_.data() + (static_cast<size_t>(y) * width_ + x) * 3;
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

void PanelCanvas::Box(uint32_t rgb, int32_t x, int32_t y, int32_t w, int32_t h) {
  int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  // The right and bottom ends are computed in 64 bits so that x + w cannot overflow; a zero or
  // negative width draws nothing.
  int64_t x1 = std::min<int64_t>(int64_t{x} + w, width_);
  int64_t y1 = std::min<int64_t>(int64_t{y} + h, height_);
  for (int64_t row = y0; row < y1; ++row) {
    for (int64_t col = x0; col < x1; ++col) {
      Put(static_cast<int32_t>(col), static_cast<int32_t>(row), rgb);
    }
  }
}

// Bresenham, both end points drawn; the steps are bounded by the canvas so that a line with
// far-away ends costs no more than one across it.
void PanelCanvas::Line(uint32_t rgb, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Any segment that fits on the canvas moves far less than this in either direction; e.g. on a
  // 1280x1024 canvas the limit is 4 * 2304 + 4 = 9220 pixels.
  int64_t limit = 4 * (int64_t{width_} + height_) + 4;
  int64_t dx = std::llabs(int64_t{x2} - x1), dy = -std::llabs(int64_t{y2} - y1);
  int64_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  if (dx > limit || -dy > limit) return;  // nothing a panel draws is that long
  int64_t err = dx + dy, x = x1, y = y1;
  for (;;) {
    Put(static_cast<int32_t>(x), static_cast<int32_t>(y), rgb);
    if (x == x2 && y == y2) break;
    // Error step: the point moves in x, in y or both, whichever keeps it nearest the ideal line.
    int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void PanelCanvas::Text(const PanelFont& font, const std::string& text, uint32_t rgb, int32_t x,
                       int32_t y) {
  int64_t cx = x;
  for (unsigned char c : text) {
    // Characters are laid one cell apart from x; the rest of the string is skipped once a cell
    // would start past the right edge.
    if (cx >= width_) break;
    for (int row = 0; row < PanelFont::kCellHeight; ++row) {
      for (int col = 0; col < PanelFont::kCellWidth; ++col) {
        // Only covered pixels are painted, so text is drawn over whatever is underneath without a
        // background.
        if (font.Coverage(c, col, row)) {
          Put(static_cast<int32_t>(cx + col), y + row, rgb);
        }
      }
    }
    cx += PanelFont::kCellWidth;
  }
}

}  // namespace stage
