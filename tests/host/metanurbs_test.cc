// The MetaNURBS toggle of the active object.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/scene_import.h"
#include "model/create_object.h"
#include "model/model_fixture.h"
#include "tovarin/sdk.h"

namespace {

using model_test::messages;

// Attach and Detach record each object the fixture handler is called with, so a test can check
// that each was called exactly once and with which object; SetUp empties both vectors before every
// test.
std::vector<const QVObject*> attached, detached;
void Attach(QVObject* o) {
  attached.push_back(o);
}
void Detach(QVObject* o) {
  detached.push_back(o);
}

class MetaNURBS : public model_test::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    attached.clear();
    detached.clear();
  }
  void TearDown() override {
    qv->handler_list.next = nullptr;  // the fixture handler is no module to unload
    WorkspaceTest::TearDown();
  }
  // Active creates a null object, then overrides its type and makes its list item the workspace's
  // active item, because ToggleMetaNURBS acts on the active item rather than on an object it is
  // given.
  QVObject* Active(int32_t type) {
    QVObject* o = CreateQVObject("shape", QV_TYPE_NULL, nullptr);
    o->type = type;
    qv->object_list.active_item = o->list_item;
    o->list_item->object = o;
    return o;
  }
  // InstallHandler links the fixture handler, named "MetaNURBS", as the first entry after the list
  // head; TearDown unlinks it again.
  void InstallHandler() {
    std::strcpy(handler.name, "MetaNURBS");
    handler.attach = Attach;
    handler.detach = Detach;
    qv->handler_list.next = &handler;
  }
  QVHandler handler{};
};

TEST_F(MetaNURBS, TogglingTwiceBindsAndReleasesTheHandlerAndEndsAsType1) {
  InstallHandler();
  // Starting from type 0 or type 1, the object ends as type 1. The first toggle sets
  // QV_TYPE_METANURBS and attaches the handler, and the second detaches it and sets type 1,
  // whatever the starting type was.
  for (int32_t type : {0, 1}) {
    SCOPED_TRACE(type);
    attached.clear();
    detached.clear();
    QVObject* o = Active(type);
    ToggleMetaNURBS();
    EXPECT_EQ(o->type, QV_TYPE_METANURBS);
    ASSERT_NE(o->modules, nullptr);
    EXPECT_EQ(o->modules->handler, &handler);
    EXPECT_EQ(attached, std::vector<const QVObject*>{o});
    ToggleMetaNURBS();
    EXPECT_EQ(o->type, 1);
    EXPECT_EQ(o->modules->handler, nullptr);
    EXPECT_EQ(detached, std::vector<const QVObject*>{o});
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(MetaNURBS, MessagesForAMissingModuleAndAnIncompatibleObject) {
  QVObject* o = Active(1);
  // No handler is installed yet, so the toggle finds no MetaNURBS module: it posts the first info
  // message and leaves the type at 1.
  ToggleMetaNURBS();
  EXPECT_EQ(o->type, 1);
  InstallHandler();
  Active(QV_TYPE_CAMERA);
  // With the handler installed, a camera is refused with the second message, and the handler's
  // attach is never called.
  ToggleMetaNURBS();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].kind, "info");
  EXPECT_EQ(messages[0].line1, "Sorry, couldn't find the MetaNURBS module!");
  EXPECT_EQ(messages[1].line1, "Sorry, this object isn't compatible with MetaNURBS!");
  EXPECT_TRUE(attached.empty());
}

TEST_F(MetaNURBS, NoActiveItemDoesNothing) {
  qv->object_list.active_item = nullptr;
  // With no active item the toggle returns silently and posts no message.
  ToggleMetaNURBS();
  EXPECT_TRUE(messages.empty());
}

}  // namespace
