// Random sequences of key commands and graph-pane drags (key drags in value and time, box
// selections) on random motions: after every step the keys are sorted, the selection counts
// equal a recount, the hot spots carry their key's index, and evaluation from playback's segment
// tables equals evaluation from the keys at every frame.
// TOVARIN_KEY_STEPS sets a longer run (the default is short enough for every test run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "anim/interpolation.h"
#include "panel/key_commands.h"
#include "panel/key_fixture.h"
#include "views/gl_fixture.h"
#include "views/graph_state.h"
#include "views/graph_view.h"
#include "views/pane_input.h"
#include "views/view_window.h"

namespace {

constexpr int kPaneWidth = 480, kPaneHeight = 220;

class KeyProperty : public key_test::KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
    ASSERT_TRUE(gl.ready());
    graph = qv->graph_area.first_view;
    SetupGraphView(graph);
    graph->viewport_width = kPaneWidth;
    graph->viewport_height = kPaneHeight;
    iActive_View = 2;
  }
  void TearDown() override {
    ReleaseGraphView(graph);
    graphState = GraphState{};
    viewWindow.modifiers = 0;
    KeyTest::TearDown();
  }

  // A press, a few moves and a release in the graph pane, as the view window routes them:
  // on a key of the active channel (a key drag) or anywhere (mostly a box selection).
  template <class Pick>
  void GraphGesture(Pick pick) {
    graph->draw(graph);  // places the hot spots that picking tests
    static const int32_t kButtons[] = {0x20, 0x40, 0x60};
    const int32_t button = kButtons[pick(3)];
    viewWindow.modifiers = pick(4) == 0 ? 2 : pick(6) == 0 ? 1 : 0;
    int x = 60 + pick(kPaneWidth - 60), y = 15 + pick(kPaneHeight - 30);
    const int32_t channel = ActiveChannelOf(motion);
    const int32_t k = pick(motion->key_count);
    if (pick(3) != 0 && motion->keys[k].channel_hotspots) {
      const QVHotSpot& spot = motion->keys[k].channel_hotspots[channel];
      if (spot.centre_y > 0 && spot.centre_y < kPaneHeight) {
        x = static_cast<int>(spot.centre_x), y = static_cast<int>(spot.centre_y);
      }
    }
    GraphMouse(graph, button | 0x80, x, y);
    for (int moves = 1 + pick(6); moves > 0; --moves) {
      x += pick(41) - 20, y += pick(21) - 10;
      GraphDrag(graph, button, x, y);
    }
    GraphMouse(graph, button, x, y);
    viewWindow.modifiers = 0;
  }

  views_test::GLContext gl{kPaneWidth, kPaneHeight};
  ViewRecord* graph = nullptr;

  void ExpectPlaybackEqualsScrubbing() {
    const double last = motion->keys[motion->key_count - 1].time;
    for (double t = -2; t <= last + 3; t += 1) {
      double scrub[QV_CHANNELS], play[QV_CHANNELS];
      double time = t;
      CalculateMotion(motion, &time, QV_ALL_CHANNELS, 0, scrub);
      CalculateMotionFromTables(motion, t, QV_ALL_CHANNELS, 0, play);
      for (int c = 0; c < QV_CHANNELS; ++c) ASSERT_EQ(scrub[c], play[c]) << "t " << t << " c " << c;
    }
  }
};

TEST_F(KeyProperty, RandomCommandSequencesKeepTheKeysConsistent) {
  const char* env = std::getenv("TOVARIN_KEY_STEPS");
  const int steps = env ? std::atoi(env) : 400;
  std::mt19937 random(20240517);
  auto pick = [&](int n) { return static_cast<int>(random() % n); };
  key_test::answers.clear();
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    if (step % 50 == 0) {  // a new random motion now and then
      DeselectAllObjectsKeys();
      DeleteFlaggedKeys(motion, std::vector<uint8_t>(motion->key_count, 1).data());
      for (int k = pick(12); k > 0; --k) {
        Keys({static_cast<double>(pick(80))}, static_cast<uint32_t>(1 + pick(0xfff)));
      }
    }
    motion->active_channel = pick(QV_CHANNELS);
    motion->active_key = pick(motion->key_count + 1) - (pick(4) == 0 ? 1 : 0);
    iCurrent = pick(90);
    iIn = pick(60), iOut = pick(90);
    iHide_Excluded_Keys = pick(2);
    iIndependent_Channels = pick(2);
    static const int32_t kModes[] = {1, 2, 4};
    const int32_t mode = kModes[pick(3)];
    switch (pick(11)) {
      case 0:
        CreateKey(motion, pick(900) / 10.0, pick(2));
        break;
      case 1:
        DeleteKey(motion, pick(motion->key_count + 2) - 1);
        break;
      case 2:
        SelectKey(motion, pick(motion->key_count), pick(QV_CHANNELS));
        break;
      case 3:
        DeselectKey(motion, pick(motion->key_count), pick(QV_CHANNELS));
        break;
      case 4:
        SortKeys(motion);
        break;
      case 5:
        CutOrMoveKey(motion, pick(motion->key_count), pick(2));
        break;
      case 6:
        ToggleChannel(motion, pick(motion->key_count), pick(QV_CHANNELS), pick(5));
        break;
      case 7:
      case 8:
        GraphGesture(pick);
        break;
      default:
        key_test::answers = {pick(4) ? HOST_ID_YES : HOST_ID_NO};
        RunKeyCommand(static_cast<PanelKeyCommand>(pick(5)), pick(3), mode);
        break;
    }
    ASSERT_GE(motion->key_count, 1);
    ExpectConsistent();
    ExpectPlaybackEqualsScrubbing();
    if (HasFailure()) return;
  }
}

}  // namespace
