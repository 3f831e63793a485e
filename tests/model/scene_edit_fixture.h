// A workspace with objects made by name, a mode that records the object and session events it
// hears, and the shape of the hierarchy as text, for the tests of copying and deleting.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/globals.h"
#include "model/hierarchy.h"
#include "model/objects.h"
#include "model_fixture.h"
#include "tovarin/events.h"
#include "tovarin/module.h"
#include "tovarin/published.h"

namespace scene_edit_test {

struct Event {
  int32_t category;
  uint32_t flag;
  std::string subject;  // the subject's name, "-" for none
};

inline std::vector<Event> events;

inline int32_t RecordEvent(void*, QVObject* subject, int32_t category, uint32_t flag) {
  events.push_back({category, flag, subject && subject->name ? subject->name : "-"});
  return 0;
}

// "a(b c(d)) e": each object with its children in brackets.
inline std::string Shape(const QVObject* first) {
  std::string text;
  for (const QVObject* obj = first; obj; obj = obj->next_sibling) {
    if (!text.empty()) text += ' ';
    text += obj->name ? obj->name : "?";
    if (obj->first_child) text += "(" + Shape(obj->first_child) + ")";
  }
  return text;
}

// Whether every parent, sibling and count link agrees with the others, below `parent`.
inline bool LinksHold(const QVObject* parent, const QVObject* first) {
  const QVObject* previous = nullptr;
  int32_t count = 0;
  for (const QVObject* obj = first; obj; obj = obj->next_sibling) {
    if (obj->parent != parent || obj->previous_sibling != previous) return false;
    if (!LinksHold(obj, obj->first_child)) return false;
    previous = obj;
    ++count;
  }
  return !parent || parent->child_count == count;
}

// Runs work(data) on a thread with a 128 KiB stack: work whose stack grew with the length of a
// sibling list or the depth of a chain would overflow it.
inline bool RunOnSmallStack(void (*work)(void*), void* data) {
  struct Call {
    void (*work)(void*);
    void* data;
  } call{work, data};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 128 * 1024);
  pthread_t thread;
  const bool started = pthread_create(
                           &thread, &attributes,
                           [](void* c) -> void* {
                             auto* call = static_cast<Call*>(c);
                             call->work(call->data);
                             return nullptr;
                           },
                           &call) == 0;
  if (started) pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return started;
}

class SceneEditTest : public model_test::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    events.clear();
    mode_.notify = RecordEvent;
    mode_.event_masks[QV_CATEGORY_OBJECT] = 0xFFFFFFFFu;
    mode_.event_masks[QV_CATEGORY_SESSION] = 0xFFFFFFFFu;
    qv->mode_list.next = &mode_;
  }
  void TearDown() override {
    qv->mode_list.next = nullptr;
    WorkspaceTest::TearDown();
  }
  // A counted object of `type` as the last child of parent (null: the top level).
  QVObject* Make(const char* name, QVObject* parent = nullptr, int32_t type = QV_TYPE_NULL) {
    QVObject* obj = CreateSceneObject(type, name, false);
    EXPECT_NE(obj, nullptr);
    AddObject(parent, obj);
    ++qv->object_count;
    CountObjectType(obj, 1);
    return obj;
  }
  // The events heard since the last call, as "category/flag/subject".
  std::vector<std::string> Heard() {
    std::vector<std::string> out;
    for (const Event& e : events) {
      char flag[16];
      std::snprintf(flag, sizeof flag, "%x", e.flag);
      out.push_back(std::to_string(e.category) + "/" + flag + "/" + e.subject);
    }
    events.clear();
    return out;
  }

  QVMode mode_{};
};

}  // namespace scene_edit_test
