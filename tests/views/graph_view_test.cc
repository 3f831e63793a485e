#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "model/create_object.h"
#include "model/model_fixture.h"
#include "model/motion.h"
#include "model/object_list.h"
#include "model/selection.h"
#include "panel/key_array.h"
#include "panel/key_selection.h"
#include "views/gl_fixture.h"
#include "views/glyphs.h"
#include "views/graph_state.h"
#include "views/graph_view.h"
#include "views/pane_input.h"
#include "views/view_window.h"

namespace {

constexpr int kWidth = 480, kHeight = 220;
constexpr int32_t kLeftPress = 0xA0, kRightPress = 0xE0, kLeft = 0x20, kRight = 0x60;

class GraphTest : public model_test::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    ASSERT_TRUE(gl.ready());
    BuildGlyphLists(kFixedFontBase, 12);
    iIn = 0, iOut = 60, iCurrent = 0, iPlay = 0, iNum_Selected_Keys = 0;
    iHide_Excluded_Keys = 0, iIndependent_Channels = 0, iActive_View = 2;
    viewWindow.modifiers = 0;
    view = qv->graph_area.first_view;
    SetupGraphView(view);
    view->viewport_width = kWidth;
    view->viewport_height = kHeight;
    object = CreateQVObject("a", 16, nullptr);
    CreateList(nullptr);
    ChangeObject(object);
    motion = &object->motion;
    // xpos keys at 0 (value 0), 10 (value 4), 20 (value -3), 30 (value 2).
    const double values[] = {0, 4, -3, 2};
    for (int i = 0; i < 4; ++i) {
      motion->current[0] = values[i];
      CreateKey(motion, i * 10.0, 1);
      motion->keys[i].value[0] = values[i];
    }
    UpdateKeys(motion);
    motion->active_key = 0;
  }
  void TearDown() override {
    graphState.box_active = false;
    WorkspaceTest::TearDown();
  }
  void Draw() {
    view->draw(view);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  void Look() {
    if (const char* dir = std::getenv("TOVARIN_VIEW_PNG_DIR")) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      views_test::WritePng(std::string(dir) + "/" + info->name() + ".png", kWidth, kHeight);
    }
  }
  double X(double t) const { return GraphX(view->state.graph, t); }
  double Y(double v) const { return GraphY(view->state.graph, kHeight, v); }

  views_test::GLContext gl{kWidth, kHeight};
  ViewRecord* view = nullptr;
  QVObject* object = nullptr;
  QVMotion* motion = nullptr;
};

TEST_F(GraphTest, KeysAreDrawnWhereTheMappingPutsThem) {
  struct Case {
    double time_offset, time_scale, value_offset, value_scale;
  } cases[] = {{0, 6, 0, 10}, {-5, 12, 1.5, 20}, {3, 2.5, -1, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time_scale);
    ViewGraphState& g = view->state.graph;
    g.time_offset = c.time_offset, g.time_scale = c.time_scale;
    g.value_offset = c.value_offset, g.value_scale = c.value_scale;
    DeselectAllKeys(motion);
    SelectKey(motion, 2, 0);
    Draw();
    Look();
    // The active key (yellow square), a selected key (cyan square), an unselected key (white
    // plus) at 60 + (t + time_offset) * time_scale, H / 2 + (v + value_offset) * value_scale.
    const struct {
      int key;
      double r, g, b;
    } marks[] = {{0, 1, 1, 0.35}, {2, 0, 1, 1}, {3, 1, 1, 1}};
    for (const auto& m : marks) {
      const QVKey& key = motion->keys[m.key];
      const int x = static_cast<int>(std::lround(X(key.time)));
      const int y = static_cast<int>(std::lround(Y(key.value[0])));
      EXPECT_TRUE(views_test::Near(views_test::PixelAt(x, y), m.r, m.g, m.b))
          << "key " << m.key << " at " << x << ", " << y;
      EXPECT_EQ(key.channel_hotspots[0].centre_x, X(key.time));
      EXPECT_EQ(key.channel_hotspots[0].centre_y, Y(key.value[0]));
    }
  }
}

TEST_F(GraphTest, MarkersCoverExactlyTheirGlyphsPixels) {
  Draw();
  Look();
  // Key 3 (white plus, 7 x 7 about its centre) at (240, 130); the active key 0 (yellow 4 x 4
  // square, origin 1.5) at (60, 110) covers x 58..61 and y 108..111.
  ASSERT_EQ(X(30), 240);
  ASSERT_EQ(Y(2), 130);
  struct Pixel {
    int x, y;
    bool marked;
  } plus[] = {{237, 130, true},  {243, 130, true},  {240, 127, true},
              {240, 133, true},  {236, 130, false}, {244, 130, false},
              {241, 131, false}, {239, 129, false}, {240, 134, false}};
  for (const Pixel& p : plus) {
    EXPECT_EQ(views_test::Near(views_test::PixelAt(p.x, p.y), 1, 1, 1), p.marked)
        << p.x << ", " << p.y;
  }
  const Pixel square[] = {{58, 108, true},  {61, 111, true},  {61, 108, true},
                          {62, 110, false}, {59, 112, false}, {59, 107, false}};
  for (const Pixel& p : square) {
    EXPECT_EQ(views_test::Near(views_test::PixelAt(p.x, p.y), 1, 1, 0.35), p.marked)
        << p.x << ", " << p.y;
  }
}

TEST_F(GraphTest, MarkersAtThePaneEdgesAndOnKeysWithoutTheChannelAreDrawn) {
  // 2 pixels a frame: key 3 (frame 30, value 2) lands 2 pixels left of the pane and a key at
  // frame 272 (value 1) 2 pixels right of it; only an arm of their plus signs shows.
  motion->current[0] = 1;
  const int32_t k272 = CreateKey(motion, 272, 1);
  motion->keys[k272].value[0] = 1;
  // Key 1 gives xpos up for ypos: on xpos it is marked on the curve, selected: a cyan hollow
  // square under a plus in the channel's colour.
  motion->keys[1].channel_mask = 2;
  UpdateKeys(motion);
  motion->active_key = 0;
  SelectKey(motion, 1, 0);
  ViewGraphState& g = view->state.graph;
  g.time_scale = 2, g.time_offset = -61;
  iIn = 0, iOut = 300;
  Draw();
  Look();
  ASSERT_EQ(X(30), -2);
  ASSERT_EQ(X(272), kWidth + 2);
  EXPECT_TRUE(views_test::Near(views_test::PixelAt(0, 130), 1, 1, 1));
  EXPECT_TRUE(views_test::Near(views_test::PixelAt(1, 130), 1, 1, 1));
  EXPECT_TRUE(views_test::Near(views_test::PixelAt(kWidth - 1, 120), 1, 1, 1));
  // The same scene with key 1 on the pane.
  g.time_scale = 6, g.time_offset = 0;
  Draw();
  Look();
  const double x = X(10), y = Y(ChannelValueAt(motion, 0, 10));
  const int left = static_cast<int>(std::floor(x - 3)),
            bottom = static_cast<int>(std::floor(y - 3));
  const double* xpos = ChannelColour(0);
  const struct {
    int dx, dy;
    double r, g, b;
  } pixels[] = {{0, 0, 0, 1, 1},
                {6, 6, 0, 1, 1},
                {0, 6, 0, 1, 1},
                {6, 1, 0, 1, 1},
                {3, 3, 1, xpos[1] * 1.1, xpos[2] * 1.1},
                {0, 3, 1, xpos[1] * 1.1, xpos[2] * 1.1},
                {3, 6, 1, xpos[1] * 1.1, xpos[2] * 1.1}};
  for (const auto& p : pixels) {
    EXPECT_TRUE(views_test::Near(views_test::PixelAt(left + p.dx, bottom + p.dy), p.r, p.g, p.b))
        << "glyph pixel " << p.dx << ", " << p.dy;
  }
  EXPECT_FALSE(views_test::Near(views_test::PixelAt(left + 1, bottom + 1), 0, 1, 1))
      << "the square is hollow";
  // The curve between keys 2 and 3 in the channel's colour.
  EXPECT_TRUE(views_test::ColourNear(
      static_cast<int>(X(25)), static_cast<int>(std::lround(Y(ChannelValueAt(motion, 0, 25)))), 1,
      xpos[0], xpos[1], xpos[2]));
}

TEST_F(GraphTest, OnlyKeysOnThePaneArePicked) {
  Draw();
  const int x = static_cast<int>(std::lround(X(10))), y = static_cast<int>(std::lround(Y(4)));
  // Panned so that every key lies left of the pane: where key 1 was drawn, nothing is picked.
  view->state.graph.time_offset = -100;
  Draw();
  GraphMouse(view, kLeftPress, x, y);
  EXPECT_FALSE(graphState.key_drag);
  EXPECT_EQ(motion->active_key, 0);
  GraphMouse(view, kLeft, x, y);
  // Back on the pane, key 1 is picked where it is drawn.
  view->state.graph.time_offset = 0;
  Draw();
  GraphMouse(view, kLeftPress, x, y);
  EXPECT_TRUE(graphState.key_drag);
  EXPECT_EQ(motion->active_key, 1);
  GraphMouse(view, kLeft, x, y);
}

TEST_F(GraphTest, TheValueGridStepAdaptsAndItsLabelsShowUnits) {
  struct Step {
    double step, scale, adapted;
  } steps[] = {{0.5, 10, 1.0},   {1.0, 10, 2.0}, {2.0, 10, 2.0}, {0.5, 1000, 0.05},
               {0.5, 100, 0.25}, {0.5, 0, 0.5},  {NAN, 10, 0.5}};
  for (const Step& s : steps) EXPECT_EQ(AdaptGridStep(s.step, s.scale), s.adapted) << s.step;
  struct Label {
    int32_t type, i;
    double value;
    const char* text;
  } labels[] = {{0, 0, 0, "0"},          {0, -1, -0.005, "5.00mm"}, {0, 1, 0.25, "25.0cm"},
                {0, -1, -5.0, " -5.0m"}, {2, 3, 1500, "  1.5km"},   {1, 1, 0.5, "28.65\xB0"},
                {1, 0, 0, "0"}};
  for (const Label& l : labels) {
    char text[48];
    GridLabel(l.type, l.i, l.value, text, sizeof text);
    EXPECT_STREQ(text, l.text);
  }
}

// True when the box [x0, x1] x [y0, y1] (pane pixels) holds a pixel at most `grey` bright.
bool DarkPixelIn(int x0, int y0, int x1, int y1, double grey) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (views_test::PixelAt(x, y).g <= grey * 255) return true;
  return false;
}

TEST_F(GraphTest, RulerAndGridLabelsArePainted) {
  // Whatever list base another drawing in the context left behind, the labels use the font.
  glListBase(1000);
  Draw();
  Look();
  // "10" (grey 0.2) centred on frame 10 in the top band (grey 0.58), above its three rules.
  const int x10 = static_cast<int>(X(10)), half = TextWidth("10") / 2;
  EXPECT_TRUE(DarkPixelIn(x10 - half, kHeight - 10, x10 + half, kHeight - 2, 0.3));
  // "0" (black) right-aligned to x 56 just below the zero line, on the left band (grey 0.65).
  const int y0 = static_cast<int>(Y(0));
  EXPECT_TRUE(DarkPixelIn(56 - TextWidth("0"), y0 - 4, 56, y0 + 6, 0.3));
}

TEST_F(GraphTest, FitToValuesBringsEveryKeyIntoThePane) {
  view->state.graph.value_scale = 300;
  view->state.graph.value_offset = 40;
  FitGraphToValues(view, false);
  Draw();
  Look();
  for (int k = 0; k < motion->key_count; ++k) {
    const double y = motion->keys[k].channel_hotspots[0].centre_y;
    EXPECT_GE(y, 18 - 1e-9);
    EXPECT_LE(y, kHeight - 18 + 1e-9);
  }
  FitGraphToTime(view, false);
  EXPECT_EQ(view->state.graph.time_offset, 0);
  EXPECT_EQ(view->state.graph.time_scale, (kWidth - 58) / 31);
}

TEST_F(GraphTest, BoxSelectionTogglesExactlyTheKeysInside) {
  Draw();
  SelectKey(motion, 3, 0);  // inside: will be deselected
  // A box from just before key 1 to just after key 3, from value -1 to 5: keys 1 and 3 are in.
  const int x0 = static_cast<int>(X(8)), x1 = static_cast<int>(X(31));
  const int y0 = static_cast<int>(Y(-1)), y1 = static_cast<int>(Y(5));
  GraphMouse(view, kLeftPress, x0, y0);
  ASSERT_TRUE(view->captured);
  GraphDrag(view, kLeft, x1, y1);
  GraphMouse(view, kLeft, x1, y1);
  EXPECT_EQ(CheckKeySelection(motion, 1, 0), 1);
  EXPECT_EQ(CheckKeySelection(motion, 2, 0), 0) << "value -3 lies below the box";
  EXPECT_EQ(CheckKeySelection(motion, 3, 0), 0) << "selected before: toggled off";
  EXPECT_EQ(CheckKeySelection(motion, 0, 0), 0);
  EXPECT_STREQ(cInfo_Text, "Selected Keys: 1");
}

TEST_F(GraphTest, ScrubbingSetsTheCurrentFrameAndRestoresPlayOnRelease) {
  Draw();
  iPlay = 1;
  GraphMouse(view, kLeftPress, static_cast<int>(std::lround(X(25))), 4);
  EXPECT_EQ(iCurrent, 25);
  EXPECT_EQ(iPlay, 0);
  GraphDrag(view, kLeft, static_cast<int>(std::lround(X(25))) + 12, 4);  // 2.5 frames
  EXPECT_EQ(iCurrent, 27);
  GraphMouse(view, kLeft, 0, 4);
  EXPECT_EQ(iPlay, 1);
  // iIn equal to iOut: the shared handle is the in locator's.
  iIn = iOut = iCurrent = 40;
  Draw();
  GraphMouse(view, kLeftPress, static_cast<int>(std::lround(X(40))), 6);
  EXPECT_EQ(graphState.drag_target, view->state.graph.locators[0]);
  GraphMouse(view, kLeft, 0, 6);
}

TEST_F(GraphTest, AKeyDragMovesTimeInWholeFramesCarryingTheFraction) {
  Draw();
  motion->active_key = 1;
  Draw();
  int x = static_cast<int>(std::lround(X(10))), y = static_cast<int>(std::lround(Y(4)));
  GraphMouse(view, kRightPress, x, y);
  ASSERT_TRUE(graphState.key_drag);
  // 6 pixels per frame and 1.25 frames per scaled pixel: 3 pixels are 0.625 frames.
  GraphDrag(view, kRight, x += 3, y);
  EXPECT_EQ(motion->keys[1].time, 10);
  GraphDrag(view, kRight, x += 3, y);
  EXPECT_EQ(motion->keys[1].time, 11) << "the carried fraction makes a whole frame";
  EXPECT_EQ(graphState.time_accumulator, 0);
  EXPECT_EQ(iCurrent, 11);
  // Onto the next key: it stops one frame before it.
  GraphDrag(view, kRight, x += 200, y);
  EXPECT_EQ(motion->keys[1].time, 19);
  GraphMouse(view, kRight, x, y);
}

TEST_F(GraphTest, ShiftLeftAndRightStepToTheActiveChannelsKeys) {
  constexpr int32_t kLeftKey = 0x25, kRightKey = 0x27, kShift = 1;
  // Keys of xpos at 0, 10, 20, 30.
  struct Case {
    int32_t from, key, modifiers, to;
  } cases[] = {
      {15, kLeftKey, kShift, 10},  {15, kRightKey, kShift, 20}, {10, kLeftKey, kShift, 0},
      {-5, kLeftKey, kShift, 30},  // before the first key: the last key
      {35, kRightKey, kShift, 0},  // past the last key: wraps to the first
      {30, kRightKey, kShift, 30}, {15, kLeftKey, 0, 14},       {15, kRightKey, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " key " << c.key << " mod " << c.modifiers);
    iIn = -10, iOut = 60, iCurrent = c.from, dAnim_Clock = c.from;
    motion->active_key = 2;
    GraphKey(nullptr, qv, c.key, c.modifiers);
    EXPECT_EQ(iCurrent, c.to);
    if (c.modifiers) {
      EXPECT_EQ(dAnim_Clock, c.to);
      EXPECT_EQ(motion->keys[motion->active_key].time, c.to);
    }
  }
  // A key that lacks the channel is passed over.
  motion->keys[1].channel_mask &= ~1u;
  UpdateKeys(motion);
  iCurrent = 15;
  GraphKey(nullptr, qv, kLeftKey, kShift);
  EXPECT_EQ(iCurrent, 0);
}

// What was set on the panel control below: (tag, value).
std::vector<std::pair<uint32_t, int32_t>> fieldSets;
void RecordSet(HostControl*, uint32_t tag, HostValue* value) {
  fieldSets.emplace_back(tag, value->int_value);
}

TEST_F(GraphTest, SpaceActivatesThePanelsFrameFieldForTyping) {
  GraphKey(nullptr, qv, 0x20, 0);  // no field yet: nothing to reach, nothing breaks
  fieldSets.clear();
  HostControl field{};
  field.set = RecordSet;
  SetGraphFrameField(&field);
  GraphKey(nullptr, qv, 0x20, 0);
  SetGraphFrameField(nullptr);
  const std::vector<std::pair<uint32_t, int32_t>> want = {{21, 1}};
  EXPECT_EQ(fieldSets, want);
}

}  // namespace
