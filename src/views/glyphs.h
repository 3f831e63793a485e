// Bitmap glyph lists rasterised with FreeType from DejaVu Sans Mono, and the world view's text
// drawing. Lists base .. base+255 hold the glyphs of characters 0-255 (Latin-1); list 0 cannot
// exist, so at base 0 character 0 has none.
#pragma once

#include <cstdint>

constexpr unsigned kHostFontBase = 0;     // the host window's current font
constexpr unsigned kFixedFontBase = 300;  // the fixed font of all world-view text

// Builds the 255 glyph lists at `base` with glyphs `pixel_size` pixels high. Returns false
// (lists left empty) when the font cannot be loaded.
bool BuildGlyphLists(unsigned base, int pixel_size);

// Width in pixels of `text` in the fixed font (0 for null).
int TextWidth(const char* text);

// Draws `text` with the fixed-font lists at (x, y, z) in the current projection. A start
// outside the viewport shows the longest tail that fits, for texts of 3 characters or more.
void DrawViewText(const char* text, double x, double y, double z);
