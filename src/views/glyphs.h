// Bitmap glyph lists rasterised with FreeType from DejaVu Sans Mono, and the world view's text
// drawing. Lists base .. base+255 hold the glyphs of characters 0-255 (Latin-1); list 0 cannot
// exist, so at base 0 character 0 has none.
//
// The same glyphs are also kept in one texture per font (in the context that built the lists):
// DrawViewText draws a string as textured quads from it, which gives the pixels the glyph lists
// give but costs the software renderer one draw per string (or per batch) instead of a bitmap
// upload per colour change.
#pragma once

#include <cstdint>

constexpr unsigned kHostFontBase = 0;     // the host window's current font
constexpr unsigned kFixedFontBase = 300;  // the fixed font of all world-view text

// Builds the 255 glyph lists at `base` with glyphs `pixel_size` pixels high, and the font's
// texture in the current context. Returns false (lists left empty) when the font cannot be
// loaded.
bool BuildGlyphLists(unsigned base, int pixel_size);

// Width in pixels of `text` in the fixed font (0 for null).
int TextWidth(const char* text);

// Draws `text` with the glyphs of the current list base (glListBase) at (x, y, z) in the
// current projection, in the current colour, as glCallLists of the glyph lists would; the
// raster position ends after the text. A start outside the viewport shows the longest tail that
// fits, for texts of 3 characters or more.
void DrawViewText(const char* text, double x, double y, double z);

// Between these two calls DrawViewText only collects its texts; the end draws them together,
// in order, with the scissor and depth state each had when it was collected. The caller
// promises that nothing else drawn in between lands on a collected text. Calls nest.
void BeginTextBatch();
void EndTextBatch();
