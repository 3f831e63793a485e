/*
 * Tests deleting objects after asking the user. A scripted message-box backend records every box
 * shown and replies from a queue of answers, falling back to Cancel once the queue is empty. The
 * fixture builds the scene p(a(c(cam) d) b) x, with cam as the active camera, and then builds the
 * object list. Each test makes an object active, queues answers and calls DeleteObjectsAsked on
 * the active row. It then checks the tree shape, the sibling and parent links, the new active row,
 * the counters, and the boxes and messages produced. The boxes and answers are globals shared with
 * the backend, so SetUp empties them and TearDown unhooks the backend.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "hostapi/services.h"
#include "model/hierarchy_walk.h"
#include "model/interactive_delete.h"
#include "model/object_list.h"
#include "model/selection.h"
#include "platform/message_box.h"
#include "scene_edit_fixture.h"

namespace {

using scene_edit_test::LinksHold;
using scene_edit_test::SceneEditTest;
using scene_edit_test::Shape;

struct Box {
  std::string caption;
  std::string text;
  uint32_t flags;
};
std::vector<Box> boxes;
std::deque<int> answers;

// Logs the call, then pops the next queued answer; when no answer is queued it returns Cancel, so
// any question beyond the scripted ones is answered with Cancel.
int32_t ScriptedBox(const char* caption, const char* text, uint32_t flags) {
  boxes.push_back({caption, text, flags});
  if (answers.empty()) return HOST_ID_CANCEL;
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

constexpr int Yes = HOST_ID_YES;
constexpr int No = HOST_ID_NO;
constexpr int Cancel = HOST_ID_CANCEL;

// p(a(c(cam) d) b) x, with cam the active camera.
class InteractiveDelete : public SceneEditTest {
 protected:
  void SetUp() override {
    SceneEditTest::SetUp();
    // These globals outlive a single test and are refilled by the table test on every case, so
    // each setup starts them empty.
    boxes.clear();
    answers.clear();
    platform::SetMessageBoxBackend(ScriptedBox);
    QVObject* p = Make("p");
    QVObject* a = Make("a", p);
    QVObject* c = Make("c", a);
    qv->active_camera = Make("cam", c, QV_TYPE_CAMERA);
    Make("d", a);
    Make("b", p);
    Make("x");
    // The list is built only after every object exists, so Find, which searches the rows, can
    // reach each of them.
    CreateList(nullptr);
  }
  void TearDown() override {
    platform::SetMessageBoxBackend(nullptr);
    SceneEditTest::TearDown();
  }
  // Searches the list rows rather than the hierarchy, so an object without a row gives null; names
  // in this scene are unique.
  QVObject* Find(const char* name) {
    for (QVListItem* row = qv->object_list.header.next; row; row = row->next) {
      if (row->object && std::strcmp(row->object->name, name) == 0) return row->object;
    }
    return nullptr;
  }
  const char* ActiveName() {
    QVListItem* row = qv->object_list.active_item;
    // Gives an empty string when there is no active row, so EXPECT_STREQ never receives null.
    return row && row->object ? row->object->name : "";
  }
};

TEST_F(InteractiveDelete, WhatIsDeletedFollowsTheAnswers) {
  struct Case {
    const char* target;
    std::vector<const char*> also_selected;
    std::vector<int> answers;
    size_t boxes;
    const char* shape;
    const char* active;
  };
  // For example, {Yes, No} on a answers both questions, keeps the children and lifts c and d into
  // p, after which b becomes active; cam shows no box at all and one error message.
  const Case cases[] = {
      {"a", {}, {No}, 1, "p(a(c(cam) d) b) x", "a"},
      {"a", {}, {Yes, Cancel}, 2, "p(a(c(cam) d) b) x", "a"},
      {"a", {}, {Yes, No}, 2, "p(c(cam) d b) x", "b"},       // the children stay
      {"a", {}, {Yes, Yes}, 2, "p(cam b) x", "b"},           // the active camera is spared
      {"b", {}, {Yes}, 1, "p(a(c(cam) d)) x", "a"},          // the previous sibling
      {"c", {}, {Yes, No}, 2, "p(a(cam d) b) x", "d"},       // the next sibling
      {"x", {"b", "cam"}, {Yes}, 1, "p(a(c(cam) d))", "a"},  // the selection goes too
      {"cam", {}, {}, 0, "p(a(c(cam) d) b) x", "cam"},       // refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // All cases share one test, so each case rebuilds the scene by running teardown and setup by
    // hand.
    TearDown();
    SetUp();
    ChangeObject(Find(c.target));
    for (const char* name : c.also_selected) Find(name)->list_item->selected = 1;
    answers.assign(c.answers.begin(), c.answers.end());
    model_test::messages.clear();

    DeleteObjectsAsked(qv->object_list.active_item);
    EXPECT_EQ(boxes.size(), c.boxes);
    EXPECT_EQ(Shape(qv->root), c.shape);
    EXPECT_TRUE(LinksHold(nullptr, qv->root));
    EXPECT_STREQ(ActiveName(), c.active);
    // Exactly one host message is expected, and only when the refused cam is the target.
    EXPECT_EQ(model_test::messages.size(), std::strcmp(c.target, "cam") == 0 ? 1u : 0u);
    int objects = 0;
    // Counting what the hierarchy walk still reaches ties object_count to the objects that
    // actually remain.
    for (QVObject* o = qv->root; o; o = NextInHierarchy(o, true)) ++objects;
    EXPECT_EQ(qv->object_count, objects);
    // The count stays at 1 because cam survives in every case, even when its ancestors are
    // deleted.
    EXPECT_EQ(qv->camera_count, 1);
  }
}

TEST_F(InteractiveDelete, TheBoxesAndMessagesAreTheSystemsOwn) {
  ChangeObject(Find("cam"));
  DeleteObjectsAsked(qv->object_list.active_item);
  ASSERT_EQ(model_test::messages.size(), 1u);
  EXPECT_EQ(model_test::messages[0].kind, "error");
  EXPECT_EQ(model_test::messages[0].line1, "You can't delete the active camera.");

  ChangeObject(Find("a"));
  answers = {Yes, No};
  Heard();
  DeleteObjectsAsked(qv->object_list.active_item);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "tovarin Message");
  EXPECT_EQ(boxes[0].text, "Are you sure you want to delete this object?");
  EXPECT_EQ(boxes[0].flags, unsigned{HOST_MB_YESNO | HOST_MB_ICONEXCLAMATION});
  EXPECT_EQ(boxes[1].caption, "tovarin Message");
  EXPECT_EQ(boxes[1].text, "Do you want to delete all decendents as well?");
  EXPECT_EQ(boxes[1].flags, unsigned{HOST_MB_YESNOCANCEL | HOST_MB_ICONEXCLAMATION});
  std::vector<std::string> session;
  for (const std::string& e : Heard()) {
    // Keeps only the events that begin with "31/" or "11/4/": the two 31 events around the
    // deletion and the object event for a.
    if (e.rfind("31/", 0) == 0 || e.rfind("11/4/", 0) == 0) session.push_back(e);
  }
  EXPECT_EQ(session, (std::vector<std::string>{"31/2000000/-", "11/4/a", "31/4000000/-"}));
}

TEST_F(InteractiveDelete, NothingHappensWhileAnotherListIsShown) {
  QVList other{};
  ChangeObject(Find("x"));
  // With another list current, DeleteObjectsAsked shows no box and changes nothing, even though x
  // is active in the object list.
  SetActiveList(&other);
  answers = {Yes};
  DeleteObjectsAsked(qv->object_list.active_item);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Shape(qv->root), "p(a(c(cam) d) b) x");
  // The object list is made current again before other, a local, goes out of scope.
  SetActiveList(&qv->object_list);
}

}  // namespace
