#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

#include "model/create_object.h"
#include "model/object_list.h"
#include "model/selection.h"
#include "core/refresh_request.h"
#include "core/globals.h"
#include "panel/item_names.h"
#include "panel/panel_fixture.h"
#include "panel/tab_bar.h"
#include "shell/interface_configuration.h"

namespace panel_test {
namespace {

class MainPanelTest : public PanelFixture {};

TEST_F(MainPanelTest, WidthsFollowThePanelSize) {
  struct Case {
    int32_t panel_width;
    int32_t popup1, popup2, field1, field2;
  };
  for (const Case& c : {Case{1024, 200, 300, 17, 57}, Case{1280, 220, 600, 58, 102}}) {
    SCOPED_TRACE(c.panel_width);
    Build(c.panel_width);
    EXPECT_EQ(Get(kItemPopup1, HOST_CTL_HOT_W), c.popup1);
    EXPECT_EQ(Get(kItemPopup2, HOST_CTL_HOT_W), c.popup2);
    EXPECT_EQ(Record(kExpressionField1).desc_width, c.field1);
    EXPECT_EQ(Record(kExpressionField2).desc_width, c.field2);
    TearDown();
  }
}

// The view choice, the drag buttons on the right edge and the key-edit row follow the world
// area in every configuration; Unit Size leaves a narrow panel in configuration 1.
TEST_F(MainPanelTest, LayoutFollowsTheWorldAreaInEachConfiguration) {
  for (int32_t width : {1024, 1280}) {
    Build(width);
    for (int configuration : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(width) + " in configuration " + std::to_string(configuration));
      SetInterfaceConfiguration(configuration);
      const ViewRegion& wa = qv->world_area;
      const int32_t list_right = qv->list_area.x + qv->list_area.width;
      EXPECT_EQ(wa.x, list_right + (configuration == 2 ? 2 : 14));
      EXPECT_EQ(wa.width, width - wa.x - 18);
      // Beside the item list's control, which ends 14 pixels right of the list area.
      EXPECT_EQ(Get(kViewChoice, HOST_CTL_X), std::max(wa.x, list_right + 14));
      EXPECT_EQ(Get(kViewChoice, HOST_CTL_Y), 26);
      EXPECT_EQ(Get(kZoomDrag, HOST_CTL_HOT_X) + Get(kZoomDrag, HOST_CTL_HOT_W), wa.x + wa.width);
      EXPECT_EQ(Get(kRotateDrag, HOST_CTL_HOT_X) + Get(kRotateDrag, HOST_CTL_HOT_W),
                Get(kZoomDrag, HOST_CTL_HOT_X) - 1);
      // 4 pixels below the view window, which lies 6 pixels below the world area's top.
      EXPECT_EQ(Get(kGraphZoomDrag, HOST_CTL_Y), wa.y + 6 + wa.height + 4);
      EXPECT_EQ(Get(kKeyEditChoice, HOST_CTL_X), wa.x + 8);
      EXPECT_EQ(Get(kCreateButton, HOST_CTL_X),
                Get(kKeyEditChoice, HOST_CTL_X) + Get(kKeyEditChoice, HOST_CTL_W) + 6);
      EXPECT_EQ(Get(kCopyButton, HOST_CTL_X),
                Get(kCreateButton, HOST_CTL_X) + Get(kCreateButton, HOST_CTL_HOT_W) + 1);
      const bool unit_size = !(width < 1280 && configuration == 1);
      EXPECT_EQ(Record(kUnitSizeField).shown, unit_size);
      // Beside the view choice where the top row has room for it (on a narrow panel it goes
      // below the view window).
      if (unit_size && width >= 1280) {
        EXPECT_EQ(Get(kUnitSizeField, HOST_CTL_X),
                  Get(kViewChoice, HOST_CTL_X) + Get(kViewChoice, HOST_CTL_W) + 6);
      }
      // One item pop-up is shown: the wide one in configuration 2.
      EXPECT_EQ(Record(kItemPopup2).invisible(), configuration != 2);
      EXPECT_EQ(Record(kItemPopup1).invisible(), configuration == 2);
    }
    TearDown();
  }
}

// F1, F2 and F3 on the panel switch to configurations 2, 0 and 1 and lay the panel out again:
// the world area, the pop-up shown and the playback controls follow.
TEST_F(MainPanelTest, FunctionKeysSwitchTheLayout) {
  Build(1280);
  SetInterfaceConfiguration(0);
  iActive_View = 4;
  const int32_t list_right = qv->list_area.x + qv->list_area.width;
  for (auto [key, configuration] : {std::pair{0x1001, 2}, {0x1003, 1}, {0x1002, 0}, {0x1001, 2}}) {
    SCOPED_TRACE(key);
    stage_->panels().PanelKey(panel(), key, false);
    EXPECT_EQ(iInterface_Configuration, configuration);
    EXPECT_EQ(qv->world_area.x, list_right + (configuration == 2 ? 2 : 14));
    EXPECT_EQ(Get(kViewChoice, HOST_CTL_X), std::max(qv->world_area.x, list_right + 14));
    EXPECT_EQ(Record(kItemPopup2).invisible(), configuration != 2);
    EXPECT_EQ(Record(kItemPopup1).invisible(), configuration == 2);
  }
}

TEST_F(MainPanelTest, KeyEditChoiceGhostsTheButtonsOfItsScope) {
  Build(1280);
  ShowMainPanelControls();
  struct Case {
    const char* scope;
    std::vector<bool> ghosted;  // Create, Copy, Cut, Paste, Delete
  };
  const std::vector<Case> cases = {
      {"Frame", {true, false, true, false, true}},
      {"Range", {true, false, false, false, false}},
      {"Key", {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope);
    std::string error;
    size_t before = stage_->panels().draw_calls().size();
    ASSERT_TRUE(stage_->panels().Choose(Record(kKeyEditChoice), c.scope, &error)) << error;
    std::vector<bool> ghosted;
    for (int32_t e = kCreateButton; e <= kDeleteButton; ++e) ghosted.push_back(Record(e).ghosted);
    EXPECT_EQ(ghosted, c.ghosted);
    // Only the buttons whose state changed were drawn.
    size_t drawn = stage_->panels().draw_calls().size() - before;
    EXPECT_LE(drawn, 3u);
  }
  std::string error;
  size_t before = stage_->panels().draw_calls().size();
  ASSERT_TRUE(stage_->panels().Choose(Record(kKeyEditChoice), "Key", &error));
  EXPECT_EQ(stage_->panels().draw_calls().size(), before) << "no state changed, nothing drawn";
}

TEST_F(MainPanelTest, RefusedControlsAreReportedAndLeftNull) {
  struct Case {
    const char* refused;
    int32_t entry;
    const char* message;
  };
  const Case cases[] = {
      {"ChoiceControl:1", kViewChoice, "Couldn't add Horizontal Choice Control"},
      {"DragButtonControl:1", kZoomDrag, "Couldn't add Vertical Drag Button Control"},
      {"DragButtonControl:2", kRotateDrag, "Couldn't add Drag Button Control"},
      {"EditControl:1", kUnitSizeField, "Couldn't add Text String Control"},
      {"BoolButtonControl:2", kSecondCenter, "Couldn't add Bool Button Control"},
      {"ButtonControl:3", kCutButton, "Couldn't add Button Control"},
      {"PopupControl:1", kItemPopup1, "Couldn't add Popup List Control"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    Build(1024, 750, {c.refused});
    EXPECT_EQ(MainControl(c.entry), nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{std::string("error: The control has failed / ") +
                                                 c.message});
    // The build went on, and laying out, showing and hiding skip the missing control.
    EXPECT_NE(MainControl(kDeleteButton == c.entry ? kCopyButton : kDeleteButton), nullptr);
    EXPECT_NE(MainControl(kExpressionField2), nullptr);
    SetInterfaceConfiguration(1);
    SelectItemInPopups(nullptr);
    TearDown();
  }
}

TEST_F(MainPanelTest, AboutBoxAtTheTopRightChangesNothingElse) {
  Build(1280);
  iActive_View = 2;
  stage_->panels().PanelMouse(panel(), HOST_MOUSE_LEFT | HOST_MOUSE_DOWN, 1280 - 10, 5);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("box: tovarin Message / tovarin 1.5\n", 0), 0u) << messages[0];
  EXPECT_EQ(iActive_View, 2);
  // Elsewhere outside the panes the panel itself becomes the active pane.
  stage_->panels().PanelMouse(panel(), HOST_MOUSE_LEFT | HOST_MOUSE_DOWN, 1280 - 10, 700);
  EXPECT_EQ(iActive_View, 4);
  // Inside the list area the list does.
  stage_->panels().PanelMouse(panel(), HOST_MOUSE_LEFT | HOST_MOUSE_DOWN, 50, 100);
  EXPECT_EQ(iActive_View, 1);
}

TEST_F(MainPanelTest, TabBarClampsItsIndex) {
  Build(1024);
  const char* names[] = {"Motion", "Keys", "IK", nullptr};
  TabBar bar;
  ASSERT_TRUE(CreateTabBar(&bar, names));
  EXPECT_EQ(bar.count, 3);
  EXPECT_EQ(bar.tab_width, 6 * stage::Panels::kCharWidth + 16);
  EXPECT_EQ(bar.total_width, 3 * bar.tab_width);
  for (auto [index, shown] : {std::pair{7, 2}, {-4, 0}, {1, 1}}) {
    bar.select_index(&bar, index);
    EXPECT_EQ(bar.current, shown) << index;
  }
  bar.select_x(&bar, bar.tab_width * 2 + 3);
  EXPECT_EQ(bar.current, 2);

  TearDown();
  Build(1024, 750, {"AreaControl"});
  ASSERT_FALSE(CreateTabBar(&bar, names));
  EXPECT_EQ(messages,
            (std::vector<std::string>{"error: The control has failed / Couldn't add Area Control",
                                      "error: Couldn't add Tab control!"}));
  bar.select_index(&bar, 1);  // no area: nothing drawn, nothing called
}

// The pop-ups list the objects of the item list; choosing one makes it active, and the active
// object shows in both. A long name is cut in the pop-up only.
TEST_F(MainPanelTest, ItemPopupsListAndSelectTheObjects) {
  Build(1280);
  const std::string long_name(200, 'n');
  QVObject* first = CreateQVObject("Hip", 16, nullptr);
  QVObject* second = CreateQVObject(long_name.c_str(), 16, nullptr);
  ASSERT_TRUE(first && second);
  CreateList(nullptr);
  ShowMainPanelControls();
  SelectItemInPopups(second);
  stage::Control& popup = Record(kItemPopup1);
  ASSERT_EQ(popup.items.size(), 2u);
  EXPECT_EQ(popup.items[0], "Hip");
  EXPECT_EQ(popup.items[1], long_name.substr(0, 127));
  EXPECT_EQ(std::string(second->name), long_name);
  EXPECT_EQ(Get(kItemPopup1, HOST_CTL_VALUE), 1);
  EXPECT_EQ(Get(kItemPopup2, HOST_CTL_VALUE), 1);

  std::string error;
  ASSERT_TRUE(stage_->panels().Choose(popup, "Hip", &error)) << error;
  ASSERT_NE(qv->object_list.active_item, nullptr);
  EXPECT_EQ(qv->object_list.active_item->object, first);
}

// However the active object changes, of the same kind or another, the pop-ups follow it.
TEST_F(MainPanelTest, ItemPopupsFollowTheActiveObject) {
  Build(1280);
  QVObject* hip = CreateQVObject("Hip", QV_TYPE_NULL, nullptr);
  QVObject* knee = CreateQVObject("Knee", QV_TYPE_NULL, nullptr);
  QVObject* cam = CreateQVObject("Cam", QV_TYPE_CAMERA, nullptr);
  ASSERT_TRUE(hip && knee && cam);
  CreateList(nullptr);
  ShowMainPanelControls();
  for (int32_t configuration : {0, 2}) {
    iInterface_Configuration = configuration;
    for (auto [obj, position] : {std::pair{knee, 1}, {cam, 2}, {hip, 0}}) {
      SCOPED_TRACE(std::string(obj->name) + " in configuration " + std::to_string(configuration));
      UpdateQVInterface(static_cast<uint32_t>(ChangeObject(obj)) | 0x2C000);
      EXPECT_EQ(Get(kItemPopup1, HOST_CTL_VALUE), position);
      EXPECT_EQ(Get(kItemPopup2, HOST_CTL_VALUE), position);
    }
  }
  iInterface_Configuration = 0;
}

TEST(ItemNames, LongNamesAreCutOnACharacterBoundary) {
  struct Case {
    std::string name;
    size_t kept;
  };
  const std::string e_acute = "\xC3\xA9";  // two bytes
  const Case cases[] = {
      {"Camera", 6},
      {std::string(127, 'a'), 127},
      {std::string(300, 'a'), 127},
      {std::string(126, 'a') + e_acute, 126},  // the character would straddle the end
      {std::string(125, 'a') + e_acute + "b", 127},
  };
  for (const Case& c : cases) {
    char slot[kItemNameSize];
    CopyItemName(slot, c.name.c_str());
    EXPECT_EQ(std::string(slot), c.name.substr(0, c.kept)) << c.name.size();
  }
}

}  // namespace
}  // namespace panel_test
