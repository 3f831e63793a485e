// The picture of a panel's own 2D drawing: every box, line and text the drawing functions draw,
// rendered into RGB pixels (text with FreeType glyphs of the panel font). Both backends keep
// one; the desktop shows it as the panel window's background and screenshots start from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace stage {

// The RGB of a host colour (0x1000 .. 0x101F); black for any other value.
uint32_t HostColorRgb(int32_t color);

// Glyph bitmaps of the panel font, rasterised once, every character in a cell of
// `kCellWidth` x `kCellHeight` pixels (the font is fixed-width).
class PanelFont {
 public:
  static constexpr int kCellWidth = 8;
  static constexpr int kCellHeight = 16;
  PanelFont();
  ~PanelFont();
  PanelFont(const PanelFont&) = delete;
  PanelFont& operator=(const PanelFont&) = delete;
  bool loaded() const { return loaded_; }
  // Coverage (0 or 255) of the cell of character `c` at (x, y).
  uint8_t Coverage(unsigned char c, int x, int y) const {
    return cells_[(static_cast<size_t>(c) * kCellHeight + y) * kCellWidth + x];
  }

 private:
  bool loaded_ = false;
  std::vector<uint8_t> cells_;  // 256 cells
};

class PanelCanvas {
 public:
  void Resize(int32_t width, int32_t height);  // keeps what fits, fills the rest with background
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const std::vector<uint8_t>& rgb() const { return rgb_; }

  void Box(uint32_t rgb, int32_t x, int32_t y, int32_t w, int32_t h);
  void Line(uint32_t rgb, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Text(const PanelFont& font, const std::string& text, uint32_t rgb, int32_t x, int32_t y);
  uint32_t Pixel(int32_t x, int32_t y) const;  // 0 outside

 private:
  void Put(int32_t x, int32_t y, uint32_t rgb);
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> rgb_;
};

}  // namespace stage
