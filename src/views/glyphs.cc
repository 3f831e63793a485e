#include "views/glyphs.h"

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <vector>

#include "core/host_services.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Advance of the fixed font, learnt when its lists are built (a monospaced face).
int fixedAdvance = 7;
bool fontReported = false;

// One glyph as a glBitmap: rows bottom first, one bit per pixel, byte-aligned rows.
void CompileGlyph(unsigned list, const FT_GlyphSlot slot) {
  const FT_Bitmap& bm = slot->bitmap;
  const int width = static_cast<int>(bm.width);
  const int rows = static_cast<int>(bm.rows);
  const int stride = (width + 7) / 8;
  std::vector<GLubyte> bits(static_cast<size_t>(stride) * rows + 1, 0);
  for (int r = 0; r < rows; ++r) {
    const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
    std::memcpy(&bits[static_cast<size_t>(rows - 1 - r) * stride], src, stride);
  }
  glNewList(list, GL_COMPILE);
  glBitmap(width, rows, static_cast<GLfloat>(-slot->bitmap_left),
           static_cast<GLfloat>(rows - slot->bitmap_top),
           static_cast<GLfloat>(slot->advance.x >> 6), 0, bits.data());
  glEndList();
}

void CompileBlank(unsigned list, int advance) {
  glNewList(list, GL_COMPILE);
  glBitmap(0, 0, 0, 0, static_cast<GLfloat>(advance), 0, nullptr);
  glEndList();
}

bool RasterPosValid() {
  GLint valid = GL_FALSE;
  glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  return valid == GL_TRUE;
}

void CallText(const char* text, size_t length) {
  glCallLists(static_cast<GLsizei>(length), GL_UNSIGNED_BYTE, text);
}

}  // namespace

bool BuildGlyphLists(unsigned base, int pixel_size) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  const bool loaded = FT_Init_FreeType(&library) == 0 &&
                      FT_New_Face(library, kFontPath, 0, &face) == 0 &&
                      FT_Set_Pixel_Sizes(face, 0, pixel_size) == 0;
  const int fallback_advance = pixel_size * 6 / 10;
  int advance = fallback_advance;
  // List 0 cannot exist, so the host font has no glyph for character 0.
  for (unsigned c = base == 0 ? 1 : 0; c < 256; ++c) {
    if (loaded && FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0 &&
        face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      CompileGlyph(base + c, face->glyph);
      if (c == 'M') advance = static_cast<int>(face->glyph->advance.x >> 6);
    } else {
      CompileBlank(base + c, fallback_advance);
    }
  }
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
  if (base == kFixedFontBase) fixedAdvance = advance;
  if (!loaded && !fontReported) {
    fontReported = true;
    ShowError("The view font DejaVu Sans Mono could not be loaded.",
              "Install the package fonts-dejavu-core; texts stay blank until then.");
  }
  return loaded;
}

int TextWidth(const char* text) {
  return text ? static_cast<int>(std::strlen(text)) * fixedAdvance : 0;
}

void DrawViewText(const char* text, double x, double y, double z) {
  if (!text || !*text) return;
  const size_t length = std::strlen(text);
  glRasterPos3d(x, y, z);
  if (RasterPosValid()) {
    CallText(text, length);
    return;
  }
  if (length < 3) return;
  const double whole = TextWidth(text);
  glRasterPos3d(x + whole - TextWidth(text + length - 1), y, z);
  if (!RasterPosValid()) return;
  for (size_t i = 1; i < length; ++i) {
    glRasterPos3d(x + whole - TextWidth(text + i), y, z);
    if (RasterPosValid()) {
      CallText(text + i, length - i);
      return;
    }
  }
}
