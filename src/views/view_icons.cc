/*
 * Holds ten small icons as letter art and draws them with glDrawPixels. Pixels converts every icon
 * once into tightly packed RGB bytes with the bottom row first; ViewIconSize, ViewIconPixels and
 * DrawQVImage all take an index from 0 to 9 and refuse any other.
 */
#include "views/view_icons.h"

#include <GL/gl.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// Each icon is drawn as rows of letters, top row first; each letter names a colour.
struct IconArt {
  int32_t width;
  int32_t height;
  // dx and dy are subtracted from the draw position, so the given point lands dx pixels in from
  // the icon's left and dy up from its bottom.
  double dx;
  double dy;
  // Only the first height rows are read; a row shorter than width is padded with ground.
  const char* rows[10];
};

struct Colour {
  char letter;
  uint8_t r, g, b;
};

constexpr Colour kPalette[] = {
    {'.', 60, 60, 64},     // ground: the dark grey of the list rows
    {'w', 235, 235, 235},  // white
    {'k', 20, 20, 20},     // black
    {'y', 240, 210, 60},   // yellow
    {'r', 220, 50, 40},    // red
    {'g', 70, 190, 80},    // green
    {'b', 70, 130, 230},   // blue
    {'c', 60, 210, 220},   // cyan
    {'o', 235, 140, 40},   // orange
    {'s', 150, 150, 155},  // steel
};

// 0 camera, 1 null, 2 geometry object, 3 light, 4 bone, 5 padlock, 6 eye, 7 tick, 8 cross,
// 9 play arrow.
constexpr IconArt kArt[10] = {
    {9,
     10,
     5.0,
     5.0,
     {".........", ".........", ".ss......", "sssssss.s", "swwwwws.s", "swbbbwsss", "swbbbws.s",
      "swwwwws.s", "sssssss..", "........."}},
    {9,
     10,
     5.0,
     5.0,
     {"....y....", "....y....", "....y....", "....y....", "yyyyyyyyy", "....y....", "....y....",
      "....y....", "....y....", "........."}},
    {9,
     10,
     5.0,
     5.0,
     {".........", "...bbbbb.", "..bcccbb.", ".bbbbbcb.", ".bcccbcb.", ".bcccbcb.", ".bcccbb..",
      ".bbbbb...", ".........", "........."}},
    {9,
     10,
     5.0,
     5.0,
     {"....y....", ".y..y..y.", "..yyyyy..", "..yyyyy..", "yyyyyyyyy", "..yyyyy..", "..yyyyy..",
      ".y..y..y.", "....y....", "........."}},
    {9,
     10,
     5.0,
     5.0,
     {"ww.......", "www......", ".www.....", "..www....", "...www...", "....www..", ".....www.",
      "......www", ".......ww", "........."}},
    {9,
     10,
     5.0,
     5.0,
     {"...sss...", "..s...s..", "..s...s..", "..s...s..", ".ooooooo.", ".ooooooo.", ".ooookoo.",
      ".ooooooo.", ".ooooooo.", "........."}},
    {9,
     10,
     5.0,
     5.0,
     {".........", ".........", "...www...", ".wwbbbww.", "wwbbkbbww", ".wwbbbww.", "...www...",
      ".........", ".........", "........."}},
    {9,
     9,
     4.5,
     4.5,
     {"........g", ".......gg", "......gg.", "g....gg..", "gg..gg...", ".gggg....", "..gg.....",
      ".........", "........."}},
    {9,
     9,
     4.5,
     4.5,
     {"r.......r", ".r.....r.", "..r...r..", "...r.r...", "....r....", "...r.r...", "..r...r..",
      ".r.....r.", "r.......r"}},
    {8,
     10,
     3.0,
     4.0,
     {"c.......", "cc......", "ccc.....", "cccc....", "ccccc...", "ccccc...", "cccc....",
      "ccc.....", "cc......", "c......."}},
};

Colour ColourOf(char letter) {
  for (const Colour& c : kPalette) {
    if (c.letter == letter) return c;
  }
  // A letter not in the palette draws as ground.
  return kPalette[0];
}

// The pixels of every icon, bottom row first as glDrawPixels takes them.
const std::array<std::vector<uint8_t>, 10>& Pixels() {
  // Built once, on the first call, and kept for the rest of the run.
  static const std::array<std::vector<uint8_t>, 10> pixels = [] {
    std::array<std::vector<uint8_t>, 10> all;
    for (int i = 0; i < 10; ++i) {
      const IconArt& art = kArt[i];
      std::vector<uint8_t>& p = all[i];
      p.resize(static_cast<size_t>(art.width) * art.height * 3);
      for (int row = 0; row < art.height; ++row) {
        // Output row 0 is the art's last row: for a 10-row icon it reads rows[9].
        const char* text = art.rows[art.height - 1 - row];
        size_t length = std::strlen(text);
        for (int col = 0; col < art.width; ++col) {
          Colour c = ColourOf(static_cast<size_t>(col) < length ? text[col] : '.');
          // Three bytes per pixel with no row padding: a 9-wide icon takes 27 bytes a row.
          uint8_t* out = &p[(static_cast<size_t>(row) * art.width + col) * 3];
          out[0] = c.r;
          out[1] = c.g;
          out[2] = c.b;
        }
      }
    }
    return all;
  }();
  return pixels;
}

}  // namespace

bool ViewIconSize(int32_t index, int32_t* width, int32_t* height, double* dx, double* dy) {
  if (index < 0 || index > 9) return false;
  const IconArt& art = kArt[index];
  // Any output pointer may be null and is then skipped.
  if (width) *width = art.width;
  if (height) *height = art.height;
  if (dx) *dx = art.dx;
  if (dy) *dy = art.dy;
  return true;
}

const uint8_t* ViewIconPixels(int32_t index) {
  if (index < 0 || index > 9) return nullptr;
  return Pixels()[index].data();
}

void DrawQVImage(int32_t index, double x, double y, double z) noexcept {
  if (index < 0 || index > 9) return;
  const IconArt& art = kArt[index];
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // Rows are packed to single bytes; with the default alignment of 4, GL would expect a 27-byte
  // row to take 28. The previous alignment is read first and put back after the draw.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glRasterPos3d(x - art.dx, y - art.dy, z);
  glDrawPixels(art.width, art.height, GL_RGB, GL_UNSIGNED_BYTE, Pixels()[index].data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}
