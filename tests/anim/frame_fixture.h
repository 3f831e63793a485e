// A workspace with real scene objects for the frame-evaluation and inverse-kinematics tests,
// a recording mode that hears every frame phase, and one handler record that tests can bind.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "anim/frame.h"
#include "anim/transform.h"
#include "model/hierarchy.h"
#include "model/model_fixture.h"
#include "model/motion.h"
#include "model/named_lists.h"
#include "model/objects.h"
#include "modules/binding.h"
#include "panel/key_array.h"
#include "core/globals.h"
#include "tovarin/events.h"
#include "tovarin/instance.h"
#include "tovarin/qvtools.h"

namespace frame_test {

struct Heard {
  QVObject* subject;
  int32_t category;
  uint32_t flag;
};

inline std::vector<Heard> mode_heard;
inline std::vector<Heard> handler_heard;
// What the handler answers for each category-10 flag (absent: 0), and what it does first.
inline uint32_t handler_takes = 0;
inline void (*handler_action)(QVObject*, uint32_t) = nullptr;

inline int32_t ModeNotify(void*, QVObject* subject, int32_t category, uint32_t flag) {
  mode_heard.push_back({subject, category, flag});
  return 0;
}

inline int32_t HandlerNotify(void*, QVObject* subject, int32_t category, uint32_t flag) {
  handler_heard.push_back({subject, category, flag});
  if (category != QV_CATEGORY_FRAME) return 0;
  if (handler_action) handler_action(subject, flag);
  return (handler_takes & flag) ? 1 : 0;
}

inline double Dist(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

inline std::vector<double> WorldPos(QVObject* o) {
  double p[3];
  GetWorldPos(o, p);
  return {p[0], p[1], p[2]};
}

class FrameTest : public model_test::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    mode_heard.clear();
    handler_heard.clear();
    handler_takes = 0;
    handler_action = nullptr;
    ForgetLastFrameTime();
  }
  void TearDown() override {
    qv->mode_list.next = nullptr;
    qv->handler_list.next = nullptr;
    qv->object_list.active_item = nullptr;
    WorkspaceTest::TearDown();
  }

  // A null (or another type) named `name`, the last child of parent or the last top-level
  // object. Its only key holds every channel, so it evaluates to SetValue's values.
  QVObject* Add(const char* name, QVObject* parent = nullptr, int32_t type = QV_TYPE_NULL) {
    QVObject* o = CreateSceneObject(type, name, false);
    EXPECT_NE(o, nullptr);
    if (parent) {
      AddObject(parent, o);
    } else {
      InsertObject(nullptr, o);
    }
    ++qv->object_count;
    return o;
  }

  QVObject* Load(const char* path, QVObject* parent = nullptr) {
    int32_t loaded = 0;
    QVObject* o = LoadSceneObject(path, "mesh", &loaded);
    EXPECT_EQ(loaded, 1);
    if (parent) {
      AddObject(parent, o);
    } else {
      InsertObject(nullptr, o);
    }
    return o;
  }

  // The value of a channel at every time (key 0 of a one-key motion).
  void SetValue(QVObject* o, int channel, double value) {
    for (int32_t k = 0; k < o->motion.key_count; ++k) o->motion.keys[k].value[channel] = value;
    UpdateKeys(&o->motion);
  }

  // A key at `time` holding `value` for the channel (other channels keep the neighbour's).
  void Key(QVObject* o, double time, int channel, double value) {
    const int32_t reused = CreateKey(&o->motion, time, 1);
    ASSERT_GE(reused, 0);
    const int32_t index = reused > 0 ? reused - 1 : o->motion.active_key;
    o->motion.keys[index].value[channel] = value;
    UpdateKeys(&o->motion);
  }

  void ListenMode() {
    mode.notify = ModeNotify;
    for (uint32_t& m : mode.event_masks) m = 0xFFFFFFFFu;
    qv->mode_list.next = &mode;
  }

  void BindHandler(QVObject* o) {
    std::strcpy(handler.name, "Recorder");
    handler.notify = HandlerNotify;
    handler.event_masks[QV_CATEGORY_FRAME] = 0xFFFFFFFFu;
    qv->handler_list.next = &handler;
    SetObjectHandler(o, "Recorder");
    ASSERT_NE(o->modules, nullptr);
  }

  void MakeActive(QVObject* o) {
    active_row.object = o;
    qv->object_list.active_item = &active_row;
  }

  int FramesEvaluated() const {
    int n = 0;
    for (const Heard& h : mode_heard) n += h.category == QV_CATEGORY_FRAME && h.flag == QV_FRAME_DONE;
    return n;
  }

  QVMode mode{};
  QVHandler handler{};
  QVListItem active_row{};
};

}  // namespace frame_test
