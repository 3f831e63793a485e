// The main panel's layout as a user sees it: in every interface configuration and at a small
// and a large panel, every shown control lies inside the panel, clear of the view window, and
// overlaps no other shown control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/mode_selector.h"
#include "panel/panel_fixture.h"
#include "shell/interface_configuration.h"
#include "views/item_list_view.h"

namespace panel_test {
namespace {

struct Rect {
  int32_t left, top, right, bottom;  // right and bottom exclusive
  bool Overlaps(const Rect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  bool Inside(const Rect& o) const {
    return left >= o.left && top >= o.top && right <= o.right && bottom <= o.bottom;
  }
};

std::string Describe(const stage::Control& c, const Rect& r) {
  return c.kind + " #" + std::to_string(c.index) + " \"" + c.label + "\" [" +
         std::to_string(r.left) + "," + std::to_string(r.top) + " .. " + std::to_string(r.right) +
         "," + std::to_string(r.bottom) + ")";
}

class PanelLayoutTest : public PanelFixture {
 protected:
  // The panel as activation builds it: the item list, the main controls, the mode selector and
  // the time-line group.
  void BuildWhole(int32_t width, int32_t height) {
    Build(width, height);
    CreateItemListView();
    modeSelector.names = {"Standard"};
    CreateModeSelectorControl();
  }
  void TearDown() override {
    FreeItemListView();
    PanelFixture::TearDown();
  }

  // A shown control's place: its label (left of the hot area), its hot area, and the text the
  // panel writes left of some fields.
  Rect Place(const stage::Control& c) {
    Rect r{std::min(c.Int(HOST_CTL_X), c.HotX()), c.HotY(), c.HotX() + c.HotW(),
           c.HotY() + c.HotH()};
    for (auto [entry, text] : kDrawnLabels) {
      if (MainControl(entry) == &c.host) r.left = std::min(r.left, c.HotX() - 6 - 8 * text);
    }
    return r;
  }

  // Entries with a label the panel draws beside them, and its length in characters.
  static constexpr std::pair<int32_t, int32_t> kDrawnLabels[] = {
      {kInField, 2},  {kOutField, 3},         {kCurrentField, 2},
      {kFpsField, 3}, {kExpressionField1, 7}, {kExpressionField2, 7},
  };
};

TEST_F(PanelLayoutTest, ShownControlsFitTheirPlaceInEveryConfiguration) {
  for (auto [width, height] : {std::pair{1024, 750}, std::pair{1280, 1006}}) {
    BuildWhole(width, height);
    for (int configuration : {0, 1, 2, 0}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " configuration " +
                   std::to_string(configuration));
      const size_t drawn_before = stage_->panels().draw_calls().size();
      SetInterfaceConfiguration(configuration);
      const ViewRegion& wa = qv->world_area;
      const Rect window{wa.x + 12, wa.y + 6, wa.x + wa.width, wa.y + 6 + wa.height};
      const Rect whole{0, 0, width, height};
      std::vector<std::pair<const stage::Control*, Rect>> shown;
      for (const stage::Control* c : panel().controls) {
        if (!c->shown || c->invisible()) continue;
        const Rect r = Place(*c);
        EXPECT_GT(r.right, r.left) << Describe(*c, r) << " has no width";
        if (c->label_inside()) {  // the label on a button's face fits it
          EXPECT_GE(c->HotW(), 8 * static_cast<int32_t>(c->label.size())) << Describe(*c, r);
        }
        EXPECT_TRUE(r.Inside(whole)) << Describe(*c, r) << " leaves the panel";
        EXPECT_FALSE(r.Overlaps(window)) << Describe(*c, r) << " lies under the view window";
        for (const auto& [other, o] : shown) {
          EXPECT_FALSE(r.Overlaps(o)) << Describe(*c, r) << " overlaps " << Describe(*other, o);
        }
        shown.emplace_back(c, r);
      }
      // The layout shows what each configuration offers.
      EXPECT_GE(shown.size(), 30u);
      // The labels the panel writes beside the time-line and command fields stand beside a
      // shown field.
      const auto& calls = stage_->panels().draw_calls();
      for (size_t i = drawn_before; i < calls.size(); ++i) {
        const stage::DrawCall& call = calls[i];
        if (call.kind != "text" || call.args.size() < 3) continue;
        bool field_label = false;
        for (const char* text : {"In", "Out", "Go", "FPS", "Command"})
          field_label |= call.text == text;
        if (!field_label) continue;
        const int32_t hot_x = call.args[1] + 8 * static_cast<int32_t>(call.text.size()) + 6;
        bool beside = false;
        for (const auto& [c, r] : shown) beside |= c->HotX() == hot_x && c->HotY() == call.args[2];
        EXPECT_TRUE(beside) << "\"" << call.text << "\" at " << call.args[1] << "," << call.args[2]
                            << " labels no shown field";
      }
    }
    TearDown();
  }
}

}  // namespace
}  // namespace panel_test
