#include "panel/time_line_glyphs.h"

#include <cstdint>

#include "core/globals.h"
#include "panel/main_panel.h"
#include "panel/panel_layout.h"
#include "shell/playback_controls.h"

namespace {

enum class Glyph { kLeft, kRight, kBar, kStop };

bool Visible(HostControl* c) {
  if (!c) return false;
  HostValue v{};
  v.type = HOST_VALUE_INT;
  c->get(c, HOST_CTL_FLAGS, &v);
  return v.type != HOST_VALUE_INT || (v.int_value & HOST_CTL_FLAG_INVISIBLE) == 0;
}

void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  hostDrawFuncs->drawLine(QV_PANID, HOST_COLOR_LINE, x1, y1, x2, y2);
}

// Width of a glyph in pixels; each is 7 pixels high.
int32_t GlyphWidth(Glyph g) {
  switch (g) {
    case Glyph::kLeft:
    case Glyph::kRight:
      return 4;
    case Glyph::kBar:
      return 2;
    case Glyph::kStop:
      return 5;
  }
  return 0;
}

// Draws a glyph with its left edge at x, its middle row at y.
void DrawGlyph(Glyph g, int32_t x, int32_t y) {
  switch (g) {
    case Glyph::kLeft:  // the tip at the left, one column taller each pixel to the right
      for (int32_t i = 0; i < 4; ++i) Line(x + i, y - i, x + i, y + i);
      break;
    case Glyph::kRight:
      for (int32_t i = 0; i < 4; ++i) Line(x + 3 - i, y - i, x + 3 - i, y + i);
      break;
    case Glyph::kBar:
      for (int32_t i = 0; i < 2; ++i) Line(x + i, y - 3, x + i, y + 3);
      break;
    case Glyph::kStop:
      for (int32_t i = 0; i < 5; ++i) Line(x + i, y - 2, x + i, y + 2);
      break;
  }
}

// Draws a row of glyphs, one pixel apart, centred in the hot area [x, x + w) at row y.
void DrawGlyphsCentred(std::initializer_list<Glyph> glyphs, int32_t x, int32_t w, int32_t y) {
  int32_t total = -1;
  for (Glyph g : glyphs) total += GlyphWidth(g) + 1;
  int32_t left = x + (w - total) / 2;
  for (Glyph g : glyphs) {
    DrawGlyph(g, left, y);
    left += GlyphWidth(g) + 1;
  }
}

void DrawOnControl(int32_t entry, std::initializer_list<Glyph> glyphs) {
  HostControl* c = MainControl(entry);
  if (!Visible(c)) return;
  DrawGlyphsCentred(glyphs, ControlHotX(c), ControlHotW(c), ControlHotY(c) + ControlHotH(c) / 2);
}

void Label(int32_t entry, const char* text) {
  HostControl* c = MainControl(entry);
  if (Visible(c)) LabelControl(c, text);
}

}  // namespace

void DrawTimeLineGlyphs() {
  if (!hostDrawFuncs || !hostDrawFuncs->drawLine || !QV_PANID) return;
  Label(kInField, "In");
  Label(kOutField, "Out");
  Label(kCurrentField, "Go");
  if (FpsFieldShown()) Label(kFpsField, "FPS");
  Label(ShownCommandField(), "Command");

  DrawOnControl(kFirstFrameButton, {Glyph::kBar, Glyph::kLeft});
  DrawOnControl(kPreviousKeyButton, {Glyph::kLeft, Glyph::kLeft});
  DrawOnControl(kPreviousFrameButton, {Glyph::kLeft});
  DrawOnControl(kNextFrameButton, {Glyph::kRight});
  DrawOnControl(kNextKeyButton, {Glyph::kRight, Glyph::kRight});
  DrawOnControl(kLastFrameButton, {Glyph::kRight, Glyph::kBar});

  // The play-direction choice shows backward, stop and forward in its three equal items.
  HostControl* choice = MainControl(kPlayDirection);
  if (Visible(choice)) {
    int32_t x = ControlHotX(choice), w = ControlHotW(choice) / 3;
    int32_t y = ControlHotY(choice) + ControlHotH(choice) / 2;
    DrawGlyphsCentred({Glyph::kLeft}, x, w, y);
    DrawGlyphsCentred({Glyph::kStop}, x + w, w, y);
    DrawGlyphsCentred({Glyph::kRight}, x + 2 * w, w, y);
  }
}
