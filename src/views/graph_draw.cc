// Drawing of the graph pane: bands and rulers, range shading, locators, the value grid, the
// curves of the active channel and the selected channel items, key markers and the box.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/globals.h"
#include "model/named_lists.h"
#include "modules/dispatch.h"
#include "panel/key_selection.h"
#include "views/glyphs.h"
#include "views/graph_state.h"
#include "views/view_window.h"

namespace {

// DrawTimeRuler draws nothing when the visible frames span more than this many groups of ten
// frames, so an extreme zoom-out stays cheap.
constexpr int kMaxRulerGroups = 4096;  // more tick groups than pixels are never drawn
// DrawValueGrid skips the whole grid, labels included, when more lines than this would cover the
// pane.
constexpr int kMaxGridLines = 1024;

// Locator handle in the strip: a 7-pixel-wide tab pointing up at the frame (rows bottom first).
const GLubyte kHandleBody[4] = {0xFE, 0xFE, 0xFE, 0xFE};
// Drawn 7 pixels wide with origin 3, as the handle body is, so the tab sits centred on the
// locator's x.
const GLubyte kHandleTop[3] = {0x7C, 0x38, 0x10};

void Grey(double g) {
  glColor3d(g, g, g);
}

// Each component is scaled, then capped at 1, so highlight factors brighten without overflowing:
// 0.8 with factor 1.5 gives 1.2, drawn as 1.0.
void Colour(const double* c, double factor = 1.0) {
  glColor3d(std::min(c[0] * factor, 1.0), std::min(c[1] * factor, 1.0),
            std::min(c[2] * factor, 1.0));
}

void Line(double x0, double y0, double x1, double y1) {
  glBegin(GL_LINES);
  glVertex2d(x0, y0);
  glVertex2d(x1, y1);
  glEnd();
}

void Fill(double x0, double y0, double x1, double y1) {
  glRectd(x0, y0, x1, y1);
}

// The advance is zero, so the raster position does not move. One byte per row relies on
// DrawGraphView setting GL_UNPACK_ALIGNMENT to 1; with the default of 4, these 7-pixel rows would
// be misread.
void Glyph(const GLubyte* rows, int width, int height, double ox, double oy, double x, double y) {
  glRasterPos2d(x, y);
  glBitmap(width, height, static_cast<GLfloat>(ox), static_cast<GLfloat>(oy), 0, 0, rows);
}

// Clamps a pixel coordinate into a range GL takes without trouble.
double Px(double x) {
  // GraphX of a frame far from the view can be huge; for example, 1e9 becomes 1e6, which still
  // lies off the pane.
  return std::clamp(x, -1.0e6, 1.0e6);
}

// A label at pane pixel (x, y), clipped at the pane's edges like everything else: a start left
// of or below the pane is reached from a valid raster position by a bitmap move, so a label
// running off the edge shows the part inside in place (frame -10 never reads as "0").
void Label(const char* text, double x, double y) {
  // A raster position outside the clip volume is invalid and draws nothing, so the start is
  // clamped up to 0. The zero-size bitmap then moves it back by the difference, which keeps it
  // valid. For x = -12, the position is set at 0 and moved by -12. A start right of or above the
  // pane is not handled this way, and such text is not drawn.
  const double sx = std::max(x, 0.0), sy = std::max(y, 0.0);
  glRasterPos2d(sx, sy);
  if (x < sx || y < sy) {
    glBitmap(0, 0, 0, 0, static_cast<GLfloat>(x - sx), static_cast<GLfloat>(y - sy), nullptr);
  }
  // Each byte selects the list at the current list base plus its value, which DrawGraphView sets
  // to the fixed font.
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

// Top and bottom bands are kGraphBand high, with a left column 58 pixels wide. The 0.5 offsets put
// each one-pixel line on pixel centres.
void DrawFrame(int32_t w, int32_t h) {
  Grey(0.58);
  Fill(0, 0, w, kGraphBand);
  Fill(0, h - kGraphBand, w, h);
  Grey(0.65);
  Fill(0, kGraphBand, 58, h - kGraphBand);
  const struct {
    double y, grey;
  } across[] = {{14, 0.15}, {13, 0.75}, {h - 14.0, 0.22}, {h - 13.0, 0.37}, {h - 12.0, 0.52}};
  for (const auto& l : across) {
    Grey(l.grey);
    Line(0, l.y + 0.5, w, l.y + 0.5);
  }
  const struct { double x, grey; } down[] = {{60, 0.27}, {59, 0.42}, {58, 0.55}, {57, 0.65}};
  for (const auto& l : down) {
    Grey(l.grey);
    Line(l.x + 0.5, kGraphBand, l.x + 0.5, h - kGraphBand);
  }
  // When iActive_View is 2, an open cyan outline is drawn on three sides. It stops 12 pixels short
  // of the bottom and right edges.
  if (iActive_View == 2) {
    glColor3d(0, 1, 1);
    glBegin(GL_LINE_STRIP);
    glVertex2d(0.5, 12.5);
    glVertex2d(0.5, h - 0.5);
    glVertex2d(w - 12.5, h - 0.5);
    glVertex2d(w - 12.5, 12.5);
    glEnd();
  }
}

// The area before the in frame and after the out frame is tinted. Px and the min/max clamps keep
// the fills inside the pane. Nothing is drawn on a side whose locator lies outside the pane.
void DrawRangeShading(const ViewGraphState& g, int32_t w, int32_t h) {
  const double in = Px(GraphX(g, iIn)), out = Px(GraphX(g, iOut));
  glColor3d(0.4352, 0.4823, 0.4392);
  if (in > 0) Fill(0, kGraphBand, std::min<double>(in, w), h - kGraphBand);
  glColor3d(0.5019, 0.447, 0.4235);
  if (out < w) Fill(std::max(out, 0.0), kGraphBand, w, h - kGraphBand);
}

// Returns for panes 34 pixels high or less. Frames go in groups of ten: t0 = 37.2 gives first
// group 3, whose major tick is at frame 30 and whose minor ticks are at 31 to 39.
void DrawTimeRuler(const ViewGraphState& g, int32_t w, int32_t h) {
  if (h <= 34) return;
  const double t0 = GraphTime(g, 0), t1 = GraphTime(g, w);
  if (!std::isfinite(t0) || !std::isfinite(t1)) return;
  const double first = std::trunc(std::trunc(t0) / 10), last = std::trunc(std::trunc(t1) / 10);
  if (last - first > kMaxRulerGroups) return;
  // This is 60 pixels divided by the group's width in pixels. For example, a time_scale of 2 makes
  // groups 20 pixels wide, so k = 3 and every third group is labelled. At time_scale 6 or more, k
  // is 0 and every group is labelled. The 2^40 cap keeps the cast in range.
  const double per_group = 60.0 / (g.time_scale * 10.0);
  const int64_t k = per_group < 1e9 ? static_cast<int64_t>(per_group) : int64_t{1} << 40;
  // Labelled groups are counted from the first visible group, not from frame 0.
  int64_t counted = 0;
  for (double group = first; group <= last; group += 1.0, ++counted) {
    const double frame = group * 10.0;
    // Minor ticks, one frame apart after the multiple.
    for (int i = 1; i <= 9; ++i) {
      const double f = frame + i;
      const double x = GraphX(g, f) + 0.5;
      // Frames below 1 get the reddish tint used for the region before frame zero.
      if (f < 1) {
        glColor3d(0.5, 0.35, 0.4);
      } else {
        Grey(0.35);
      }
      Line(x, kGraphBand, x, kGraphBand + 5);
      Line(x, h - kGraphBand, x, h - kGraphBand - 5);
    }
    const double x = GraphX(g, frame) + 0.5;
    if (frame == 0) {
      Grey(0);
    } else if (frame < 0) {
      glColor3d(0.5, 0.35, 0.4);
    } else {
      Grey(0.25);
    }
    Line(x, kGraphBand, x, kGraphBand + 10);
    Line(x, h - kGraphBand, x, h - kGraphBand - 10);
    if (frame == 0) {
      Grey(0);
    } else if (frame < 0) {
      glColor3d(0.55, 0.4, 0.45);
    } else {
      Grey(0.4531);
    }
    // A full-height frame line between the bands, black at frame zero.
    Line(x, 24, x, h - 24);
    if (k == 0 || counted % k == 0) {
      char text[32];
      std::snprintf(text, sizeof text, "%d", static_cast<int>(frame));
      if (frame == 0) {
        Grey(0);
      } else if (frame < 0) {
        glColor3d(0.55, 0.15, 0.18);
      } else {
        Grey(0.2);
      }
      // The label is centred on the tick inside the top band.
      Label(text, x - TextWidth(text) / 2.0, h - 11);
    }
  }
}

// frames is indexed by the locator constants, so their values must pick in, out and current from
// it in that order. Current is drawn first, so in and out draw over it where they coincide.
void DrawLocators(ViewRecord* view, int32_t w, int32_t h) {
  ViewGraphState& g = view->state.graph;
  const int32_t frames[3] = {iIn, iOut, iCurrent};
  for (int locator : {kLocatorCurrent, kLocatorIn, kLocatorOut}) {
    const QVHotSpot* spot = g.locators[locator];
    Colour(LocatorColour(locator), spot && spot->selected ? 1.5 : 1.0);
    const double x = Px(GraphX(g, frames[locator])) + 0.5;
    Line(x, kGraphBand, x, h - kGraphBand);
  }
  // Frame zero's x is clamped to the pane. The strip left of it takes the reddish tint of negative
  // frames.
  const double zero = std::clamp(GraphX(g, 0), 0.0, static_cast<double>(w));
  glColor3d(0.6, 0.55, 0.55);
  Fill(0, 0, zero, 11);
  Grey(0.6);
  Fill(zero, 0, w, 11);
  glColor3d(0.5, 0.4, 0.4);
  Fill(0, 0, zero, 9);
  Grey(0.45);
  Fill(zero, 0, w, 9);
  const struct { double y, grey; } lines[] = {{10, 0.5}, {9, 0.4}, {8, 0.25}, {1, 0.7}, {0, 0.7}};
  for (const auto& l : lines) {
    Grey(l.grey);
    Line(0, l.y + 0.5, w, l.y + 0.5);
  }
  Grey(0.2);
  Line(zero + 0.5, 1, zero + 0.5, 8);
  for (int locator : {kLocatorCurrent, kLocatorIn, kLocatorOut}) {
    const QVHotSpot* spot = g.locators[locator];
    const double factor = spot && spot->selected ? 1.75 : 1.0;
    const double x = Px(GraphX(g, frames[locator]));
    const double* c = LocatorColour(locator);
    Colour(c, factor * 0.55);
    // The dark lower body is 4 rows at y = 1, using factor 0.55, which gives 0.9625 when selected.
    // The bright part and the tab are stacked above it at y = 5 and y = 7.
    Glyph(kHandleBody, 7, 4, 3, 0, x, 1);
    Colour(c, factor);
    Glyph(kHandleBody, 7, 2, 3, 0, x, 5);
    Glyph(kHandleTop, 7, 3, 3, 0, x, 7);
  }
  // The handles' centres are what picking tests.
  for (int locator = 0; locator < 3; ++locator) {
    if (QVHotSpot* spot = g.locators[locator]) {
      spot->centre_x = GraphX(g, frames[locator]);
      spot->centre_y = 6;
    }
  }
}

// The adapted step is written back to the shared graphState on every draw, so adjustments build up
// from one draw to the next. low and high are the values 15 pixels inside the bottom and top. One
// extra line on each side covers partial steps.
void DrawValueGrid(const ViewGraphState& g, int32_t w, int32_t h, int32_t channel_type) {
  graphState.grid_step = AdaptGridStep(graphState.grid_step, g.value_scale);
  const double step = graphState.grid_step;
  const double low = GraphValue(g, h, 15), high = GraphValue(g, h, h - 15);
  if (!(step > 0) || !std::isfinite(low / step) || !std::isfinite(high / step)) return;
  const double i0 = std::trunc(low / step) - 1, i1 = std::trunc(high / step) + 1;
  if (i1 - i0 > kMaxGridLines) return;
  for (double i = i0; i <= i1; i += 1.0) {
    const double value = i * step;
    const double y = GraphY(g, h, value) + 0.5;
    if (i == 0) {
      Grey(0.15);
    } else if (i > 0) {
      Grey(0.4);
    } else {
      glColor3d(0.55, 0.4, 0.45);
    }
    Line(kGraphLeft, y, w, y);
    char text[48];
    GridLabel(channel_type, static_cast<int32_t>(i), value, text, sizeof text);
    if (i == 0) {
      Grey(0);
    } else if (i > 0) {
      Grey(0.15);
    } else {
      glColor3d(0.55, 0.15, 0.18);
    }
    // Labels are right-aligned to x = 56, inside the 58-pixel left column.
    Label(text, 56 - TextWidth(text), y - 4);
  }
}

// The whole frames of [from, to] at one sample per pixel at most.
struct Samples {
  double from, to, step;
};

// t0 and t1 are the visible times, padded by a frame on each side. The step keeps about one sample
// per pixel: a time_scale of 0.25 gives step 4, and any scale of 1 or more gives step 1.
Samples VisibleFrames(const ViewGraphState& g, int32_t w, double from, double to) {
  const double t0 = std::floor(GraphTime(g, 0)) - 1, t1 = std::ceil(GraphTime(g, w)) + 1;
  const double step = std::max(1.0, std::floor(1.0 / g.time_scale));
  double start = std::max(from, t0);
  // Keep the samples on the channel's own frame grid so the strip does not shimmer as it pans.
  if (start > from) start = from + std::floor((start - from) / step) * step;
  return {start, std::min(to, t1), step};
}

// Draws in (time, value) under the transform that DrawCurves pushes. The first and last key
// indices are read only after the key count is checked to be positive.
void DrawCurve(const ViewGraphState& g, int32_t w, QVMotion& motion, int32_t channel) {
  if (motion.channel_key_count[channel] <= 0 || !motion.keys) return;
  const QVKey& first_key = motion.keys[motion.channel_first_key[channel]];
  const QVKey& last_key = motion.keys[motion.channel_last_key[channel]];
  const double first = first_key.time, last = last_key.time;
  if (!std::isfinite(first) || !std::isfinite(last)) return;
  const double end = first + motion.channel_span[channel];
  Colour(ChannelColour(channel));
  glBegin(GL_LINE_STRIP);
  // If the in point lies before the first key, a level segment at the first key's value reaches
  // back to it.
  if (iIn < first) glVertex2d(iIn, first_key.value[channel]);
  const Samples s = VisibleFrames(g, w, first, end);
  for (double t = s.from; t <= s.to; t += s.step) {
    glVertex2d(t, ChannelValueAt(&motion, channel, t));
  }
  glEnd();
  // After the last key, the curve goes on stippled up to the out point. It starts at the last key
  // so the two strips join.
  if (iOut > last) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x8A8A);
    glBegin(GL_LINE_STRIP);
    const Samples c = VisibleFrames(g, w, last, iOut);
    glVertex2d(last, ChannelValueAt(&motion, channel, last));
    for (double t = c.from; t <= c.to; t += c.step) {
      glVertex2d(t, ChannelValueAt(&motion, channel, t));
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
  }
}

// A marker glyph as pixel-aligned rectangles (x, y, width, height) from its lower left pixel,
// with the glyph's origin: its raster position (x, y) puts the lower left pixel at
// (floor(x - ox), floor(y - oy)). A plus and a hollow square 7 x 7 about their centre, a filled
// square 4 x 4.
struct GlyphShape {
  double ox, oy;
  int count;
  int8_t rects[4][4];
};
// Each rectangle is x, y, width and height from the glyph's lower left pixel. Only count entries
// are used.
constexpr GlyphShape kPlus = {3, 3, 2, {{0, 3, 7, 1}, {3, 0, 1, 7}}};
constexpr GlyphShape kHollowSquare = {
    3, 3, 4, {{0, 0, 7, 1}, {0, 6, 7, 1}, {0, 1, 1, 5}, {6, 1, 1, 5}}};
// With origin 1.5, x = 10.2 gives left = floor(8.7) = 8, covering pixels 8 to 11. With origin 3,
// the plus starts at 7 and its centre column is 10.
constexpr GlyphShape kFilledSquare = {1.5, 1.5, 1, {{0, 0, 4, 4}}};

// Emits the glyph's rectangles as quads (inside glBegin(GL_QUADS)). Their edges lie on pixel
// edges, so they cover exactly the glyph's pixels, at a few vertices a glyph.
void GlyphQuads(const GlyphShape& glyph, double x, double y) {
  // Must be called between glBegin(GL_QUADS) and glEnd. Each rectangle adds four vertices.
  const double left = std::floor(x - glyph.ox), bottom = std::floor(y - glyph.oy);
  for (int r = 0; r < glyph.count; ++r) {
    const int8_t* q = glyph.rects[r];
    const double x0 = left + q[0], y0 = bottom + q[1], x1 = x0 + q[2], y1 = y0 + q[3];
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glVertex2d(x1, y1);
    glVertex2d(x0, y1);
  }
}

// channel must be below 32 for the mask bit. Only the keys that KeysOnPane finds on the pane are
// visited.
void DrawMarkers(const ViewGraphState& g, int32_t w, int32_t h, QVMotion& motion, int32_t channel,
                 bool active) {
  const uint32_t bit = 1u << channel;
  const KeyRun run = KeysOnPane(g, w, motion);
  QVKey* const keys = motion.keys;
  // Markers are placed in pane pixels.
  glPushMatrix();
  // The modelview from DrawCurves scales by time and value. Resetting it to DrawGraphView's
  // identity plus z = -5000 makes the markers land in pane pixels.
  glLoadIdentity();
  glTranslated(0, 0, -5000);
  glBegin(GL_QUADS);
  for (int32_t k = run.first; k < run.last; ++k) {
    QVKey& key = keys[k];
    const bool holds = (key.channel_mask & bit) != 0;
    if (!holds && iHide_Excluded_Keys) continue;
    // A key that does not hold the channel is marked where the curve passes at the key's time.
    const double value = holds ? key.value[channel] : ChannelValueAt(&motion, channel, key.time);
    const double x = GraphX(g, key.time), y = GraphY(g, h, value);
    // Hotspot centres are stored before the vertical cull, so picking positions stay current for
    // keys just above or below the pane.
    if (key.channel_hotspots) {
      key.channel_hotspots[channel].centre_x = x;
      key.channel_hotspots[channel].centre_y = y;
    }
    // NaN fails both comparisons and is skipped.
    if (!(y > -8 && y < h + 8)) continue;  // above or below the pane (or no number)
    const bool selected = CheckKeySelection(&motion, k, channel) != 0;
    // The active key is always yellow: a filled square if it holds the channel, otherwise a plus
    // inside a hollow square. Other selected keys get cyan.
    if (active && k == motion.active_key) {
      glColor3d(1, 1, 0.35);
      if (holds) {
        GlyphQuads(kFilledSquare, x, y);
      } else {
        GlyphQuads(kPlus, x, y);
        GlyphQuads(kHollowSquare, x, y);
      }
    } else if (holds) {
      if (selected) {
        glColor3d(0, 1, 1);
        GlyphQuads(kFilledSquare, x, y);
      } else {
        glColor3d(1, 1, 1);
        GlyphQuads(kPlus, x, y);
      }
    } else {
      if (selected) {
        glColor3d(0, 1, 1);
        GlyphQuads(kHollowSquare, x, y);
      }
      Colour(ChannelColour(channel), 1.1);
      GlyphQuads(kPlus, x, y);
    }
  }
  glEnd();
  glPopMatrix();
}

void DrawCurves(ViewRecord* view, QVObject* object) {
  const ViewGraphState& g = view->state.graph;
  const int32_t w = view->viewport_width, h = view->viewport_height;
  QVMotion& motion = object->motion;
  const int32_t active = ActiveChannelOf(&motion);
  // The grid is drawn in pane pixels, before the value transform is pushed.
  DrawValueGrid(g, w, h, motion.channel_type[active]);
  // The value transform: (t, v) in, pane pixels out.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Combined, these map (t, v) to x = kGraphLeft + time_scale * (t + time_offset) and y = h / 2 +
  // value_scale * (v + value_offset).
  glTranslated(kGraphLeft, h / 2.0, 0);
  glScaled(g.time_scale, g.value_scale, 1);
  glTranslated(g.time_offset, g.value_offset, 0);
  ViewGraphState& saved = view->state.graph;
  // The full value transform, the projection and the viewport are stored in the view's graph state
  // before anything is drawn with them.
  glGetDoublev(GL_MODELVIEW_MATRIX, saved.modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, saved.projection);
  glGetIntegerv(GL_VIEWPORT, saved.viewport);
  ProcessModes(nullptr, object, 6, 0x20000);
  // A black axis at value 0, from time 0 to the time of the key picked by the clamped index.
  if (motion.keys && motion.key_count > 0) {
    const int32_t last = std::clamp(motion.channel_key_count[active] - 1, 0, motion.key_count - 1);
    Grey(0);
    glBegin(GL_LINES);
    glVertex2d(0, 0);
    glVertex2d(motion.keys[last].time, 0);
    glEnd();
  }
  // The list is walked from the item after its head. Invalid entries are skipped, as is this
  // object's active channel, which is drawn last so it lies over the others.
  for (const QVListItem* e = sSelected_Items.next; e; e = e->next) {
    QVObject* other = e->object;
    const int32_t channel = e->value;
    if (!other || channel < 0 || channel >= QV_CHANNELS || !other->motion.keys) continue;
    if (other == object && channel == active) continue;
    DrawCurve(g, w, other->motion, channel);
    // A selected channel shows markers only if its bit is set in enabled_channels.
    if (other->motion.enabled_channels & (1u << channel)) {
      DrawMarkers(g, w, h, other->motion, channel, false);
    }
  }
  if (motion.keys) {
    DrawCurve(g, w, motion, active);
    DrawMarkers(g, w, h, motion, active, true);
  }
  // The box is given in (time, value), so it is drawn under the same transform as the curves.
  if (graphState.box_active) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x8888);
    glColor3d(0, 1, 1);
    const double* b = graphState.box;
    glBegin(GL_LINE_LOOP);
    glVertex2d(b[0], b[1]);
    glVertex2d(b[2], b[1]);
    glVertex2d(b[2], b[3]);
    glVertex2d(b[0], b[3]);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
  }
  glPopMatrix();
}

}  // namespace

// partition_point needs keys sorted by time. The result is the half-open index range [first, last)
// of keys between 8 pixels left of the pane and 8 pixels past its right edge. No keys gives {0,
// 0}.
KeyRun KeysOnPane(const ViewGraphState& g, int32_t width, const QVMotion& motion) {
  if (!motion.keys || motion.key_count <= 0) return {0, 0};
  // A marker reaches 3 pixels from its key; 8 pixels of margin keep every marker that shows.
  const double t0 = GraphTime(g, -8), t1 = GraphTime(g, width + 8);
  const QVKey* const keys = motion.keys;
  const QVKey* const end = keys + motion.key_count;
  const QVKey* first =
      std::partition_point(keys, end, [t0](const QVKey& k) { return k.time < t0; });
  const QVKey* last =
      std::partition_point(first, end, [t1](const QVKey& k) { return !(k.time > t1); });
  return {static_cast<int32_t>(first - keys), static_cast<int32_t>(last - keys)};
}

// Let B be kGridStepBase * 100 and let the pixel spacing be step * value_scale. A spacing of at
// least B is divided by an even factor, since a factor of 1 is rounded up to 2. A spacing of B / 4
// or less is multiplied by an even factor. Anything in between is kept. Each call makes one
// adjustment: a spacing of 10B becomes B, and the next draw halves it to B / 2. Invalid input
// resets the step to kGridStepBase.
double AdaptGridStep(double step, double value_scale) {
  if (!(step > 0) || !std::isfinite(step) || !(value_scale > 0) || !std::isfinite(value_scale)) {
    return kGridStepBase;
  }
  const auto even_up = [](double n) { return std::fmod(n, 2.0) != 0 ? n + 1 : n; };
  const double n = even_up(std::trunc(step * value_scale / (kGridStepBase * 100)));
  if (n > 1) return step / n;
  const double n2 = even_up(std::trunc(kGridStepBase * 100 / (step * value_scale * 4)));
  if (n2 > 1 && std::isfinite(step * n2)) return step * n2;
  return step;
}

void GridLabel(int32_t channel_type, int32_t i, double value, char* text, int size) {
  if (i == 0) {
    std::snprintf(text, size, "%d", 0);
    return;
  }
  if (channel_type == 1) {
    std::snprintf(text, size, "%5.2f\xB0", value * 57.29577951);
    return;
  }
  const double m = std::fabs(value);
  if (m < 0.01) {
    std::snprintf(text, size, "%2.2fmm", m * 1000);
  } else if (m < 1.0) {
    std::snprintf(text, size, "%2.1fcm", m * 100);
  } else if (m < 1000) {
    std::snprintf(text, size, "%5.1fm", value);
  } else {
    std::snprintf(text, size, "%5.1fkm", m * 0.001);
  }
}

// Runs view->init once, before the first draw. When drawing is suppressed, it only notifies and
// flushes. A scale that is not positive or not finite, NaN included, falls back to 6 or 10.
void DrawGraphView(ViewRecord* view) noexcept {
  if (!view) return;
  if (!view->initialised && view->init) {
    view->init(view);
    view->initialised = 1;
  }
  QVObject* object = GraphObject();
  if (viewWindow.drawing_suppressed) {
    NotifyModes(nullptr, object, 6, 4);
    glFlush();
    return;
  }
  const int32_t w = view->viewport_width, h = view->viewport_height;
  if (w <= 0 || h <= 0) return;
  ViewGraphState& g = view->state.graph;
  if (!(g.time_scale > 0) || !std::isfinite(g.time_scale)) g.time_scale = 6.0;
  if (!(g.value_scale > 0) || !std::isfinite(g.value_scale)) g.value_scale = 10.0;
  glEnable(GL_SCISSOR_TEST);
  glViewport(view->viewport_x, view->viewport_y, w, h);
  // The scissor matches the viewport, so the clear and all drawing stay inside this pane.
  glScissor(view->viewport_x, view->viewport_y, w, h);
  glClearColor(0.53f, 0.53f, 0.53f, 0.1f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LINE_STIPPLE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The labels call the fixed font's lists; whatever list base the last drawing in this context
  // left (another view, a module) is not ours.
  glListBase(kFixedFontBase);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // This gives pixel coordinates with depth between 1 and 10000. The modelview's z of -5000 puts
  // everything well inside that range.
  glOrtho(0, w, 0, h, 1, 10000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(0, 0, -5000);

  // The order sets the layering: frame, shading, ruler and locators go first, and the curves are
  // drawn over them.
  DrawFrame(w, h);
  DrawRangeShading(g, w, h);
  DrawTimeRuler(g, w, h);
  DrawLocators(view, w, h);
  // Curves are drawn only in panes taller than 36 pixels and only when a graph object exists.
  if (h > 36 && object) {
    if (graphState.fit_on_draw) FitGraphToValues(view, false);
    DrawCurves(view, object);
  }
  glFlush();
}
