// Keys typed on the main panel reach the world table and undo with the qualifiers the panel
// reports for them.
#include <gtest/gtest.h>

#include "model/create_object.h"
#include "model/object_list.h"
#include "model/selection.h"
#include "model/undo_history.h"
#include "panel/panel_fixture.h"

namespace panel_test {
namespace {

class PanelKeysTest : public PanelFixture {
 protected:
  void TearDown() override {
    undoHistory.Clear();
    iActive_View = 0;
    PanelFixture::TearDown();
  }
  void Key(int32_t key, int32_t qualifiers = 0) {
    stage_->panels().PanelKey(panel(), key, false, qualifiers);
  }
  static int32_t KeyCount() { return qv->root ? qv->root->motion.key_count : -1; }
};

TEST_F(PanelKeysTest, QualifiersOfThePanelStepByKeysAndUndo) {
  Build(1280);
  QVObject* obj = CreateQVObject("hand", QV_TYPE_NULL, nullptr);
  ASSERT_NE(obj, nullptr);
  CreateList(nullptr);
  ChangeObject(obj);
  undoHistory.Clear();
  iActive_View = 4;  // a panel control had the input last
  iIn = 0, iOut = 60, iCurrent = 12;
  Key(0x0D);  // Enter: a key at frame 12
  ASSERT_EQ(KeyCount(), 2);
  iCurrent = 20, dAnim_Clock = 20;
  Key(0x1010, 1);  // Shift+left: the previous key
  EXPECT_EQ(iCurrent, 12);
  Key(0x1010);  // left: one frame
  EXPECT_EQ(iCurrent, 11);
  Key('z', 2);
  EXPECT_EQ(KeyCount(), 1);
  Key('y', 2);
  EXPECT_EQ(KeyCount(), 2);
}

}  // namespace
}  // namespace panel_test
