// Building scenes and evaluating deep hierarchies, whose cost must grow linearly with the number
// of objects:
//
// BM_BuildScene/N: N objects made as a module makes them, through the published steps
// (QV_ObjectAdd, InitObjectInfo, CreateObjectName with write-back, QV_ObjectRename, a list item,
// InitQVMotion, AddObject), object i asking for the free name "null_<i>". Even objects are
// appended to the top-level list; odd ones each become the only child of the odd one before,
// forming one chain of N/2 under the first top-level object.
//
// BM_BuildSiblings/N: the same with every object appended to the top-level list.
//
// BM_BuildSameName/N: the scene of BM_BuildScene with every object asking for the name "null",
// so that each receives the next free "null_<n>".
//
// BM_DeepChainFrame/N: one N-deep chain of nulls, each keyed at frame 0 and frame 10 with
// different values on all twelve channels. Each iteration first changes every channel of every
// object (current = frame values + 1, as an edit or inverse kinematics leaves them), then moves
// dAnim_Clock between frames 2 and 7 and asks for the frame with UpdateQVInterface(0x20), not
// playing: the frame puts every object back to its animated values and then evaluates the new
// time, and each change marks the object's descendants stale.
//
// Each reports the time per object; the build benchmarks free the scene outside the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/alloc.h"
#include "model/hierarchy.h"
#include "model/motion.h"
#include "model/naming.h"
#include "model/objects.h"
#include "model/workspace.h"
#include "core/globals.h"
#include "core/refresh_request.h"
#include "tovarin/list.h"
#include "tovarin/qvtools.h"

namespace {

// One object as a module makes it, under parent (null: at the end of the top-level list).
QVObject* MakeObject(QVObject* parent, int number) {
  QVObject* obj = nullptr;
  if (!QV_ObjectAdd(&obj, QV_TYPE_NULL) || !obj) std::abort();
  InitObjectInfo(obj);
  char name[QV_OBJECT_NAME_SIZE] = "null";
  if (number >= 0) std::snprintf(name, sizeof name, "null_%d", number);
  if (CreateObjectName(name, kNameWriteBack) < 0 || !QV_ObjectRename(obj, name)) std::abort();
  obj->list_item = static_cast<QVListItem*>(QVCalloc(1, sizeof(QVListItem)));
  if (!obj->list_item) std::abort();
  obj->list_item->object = obj;
  if (InitQVMotion(&obj->motion) != 0) std::abort();
  AddObject(parent, obj);
  ++qv->object_count;
  return obj;
}

void PerObject(benchmark::State& state, double objects) {
  state.counters["per_object"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * objects,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BuildLoop(benchmark::State& state, bool chain, bool same_name) {
  const int objects = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    if (AllocateWorkspace() != 0) std::abort();
    state.ResumeTiming();
    QVObject* top = nullptr;
    QVObject* link = nullptr;
    for (int i = 0; i < objects; ++i) {
      if (!chain || i % 2 == 0) {
        QVObject* obj = MakeObject(nullptr, same_name ? -1 : i);
        if (!top) top = obj;
      } else {
        link = MakeObject(link ? link : top, same_name ? -1 : i);
      }
    }
    state.PauseTiming();
    FreeWorkspace();
    state.ResumeTiming();
  }
  PerObject(state, objects);
}

void BM_BuildScene(benchmark::State& state) {
  BuildLoop(state, true, false);
}
BENCHMARK(BM_BuildScene)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BuildSiblings(benchmark::State& state) {
  BuildLoop(state, false, false);
}
BENCHMARK(BM_BuildSiblings)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BuildSameName(benchmark::State& state) {
  BuildLoop(state, true, true);
}
BENCHMARK(BM_BuildSameName)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Two keys, at frames 0 and 10, with different values on every channel.
void KeyTwice(QVObject* obj, int i) {
  QVMotion& m = obj->motion;
  auto* keys = static_cast<QVKey*>(std::realloc(m.keys, sizeof(QVKey) * 2));
  if (!keys) std::abort();
  std::memset(&keys[1], 0, sizeof(QVKey));  // key 0 keeps its hot spots
  keys[1].time = 10.0;
  keys[1].channel_mask = QV_ALL_CHANNELS;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    keys[0].value[c] = c >= 6 && c < 9 ? 1.0 : 0.0;
    keys[1].value[c] = keys[0].value[c] + 0.001 * (c + 1) + 1e-7 * (i % 97);
  }
  m.keys = keys;
  m.key_count = 2;
  UpdateKeys(&m);
}

void BM_DeepChainFrame(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  if (AllocateWorkspace() != 0) std::abort();
  QVObject* link = nullptr;
  for (int i = 0; i < objects; ++i) {
    QVObject* obj = CreateSceneObject(QV_TYPE_NULL, "null", false);
    if (!obj) std::abort();
    AddObject(link, obj);
    ++qv->object_count;
    KeyTwice(obj, i);
    link = obj;
  }
  iPlay = 0;
  bool odd = false;
  for (auto _ : state) {
    for (QVObject* obj = qv->root; obj; obj = obj->first_child) {
      for (int c = 0; c < QV_CHANNELS; ++c)
        obj->motion.current[c] = obj->motion.frame_values[c] + 1.0;
    }
    dAnim_Clock = odd ? 7.0 : 2.0;
    odd = !odd;
    UpdateQVInterface(kRefreshEvaluate);
  }
  PerObject(state, objects);
  FreeWorkspace();
}
BENCHMARK(BM_DeepChainFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
