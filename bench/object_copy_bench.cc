// Copying and deleting a subtree of a rig, whose cost must grow linearly with its size:
//
// The rig of N objects: a top-level null "rig" with (N − 1)/10 limbs below it, each a chain of
// 10 nulls (each the only child of the one before), named "bone_1" ... in hierarchy order, and
// every object keyed at frames 0, 10, ... 90 on all twelve channels (values k + channel/10).
//
// BM_CopyHierarchy/N: CopyQVObjectHierarchy of the rig's top (the whole N-object subtree, each
// copy named "bone_<n>" with the next free number) to just after it; the copy is deleted again
// outside the timing.
// BM_DeleteObject/N: DeleteObjectTree of such a copy (the N-object subtree, bottom-up, with the
// sweep for references), the rig itself staying; the copy is made outside the timing.
//
// Each reports the time per object of the subtree.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "core/globals.h"
#include "model/hierarchy.h"
#include "model/motion.h"
#include "model/object_copy.h"
#include "model/object_delete.h"
#include "model/objects.h"
#include "model/workspace.h"
#include "panel/key_array.h"

namespace {

QVObject* NewBone(QVObject* parent, const char* name) {
  QVObject* obj = CreateSceneObject(QV_TYPE_NULL, name);
  if (!obj) std::abort();
  QVMotion& m = obj->motion;
  for (int k = 1; k < 10; ++k) {
    if (CreateKey(&m, 10.0 * k, 0) != 0) std::abort();
  }
  for (int k = 0; k < m.key_count; ++k) {
    m.keys[k].channel_mask = QV_ALL_CHANNELS;
    for (int c = 0; c < QV_CHANNELS; ++c) m.keys[k].value[c] = k + c / 10.0;
  }
  UpdateKeys(&m);
  AddObject(parent, obj);
  ++qv->object_count;
  CountObjectType(obj, 1);
  return obj;
}

QVObject* BuildRig(int objects) {
  if (AllocateWorkspace() != 0) std::abort();
  QVObject* rig = NewBone(nullptr, "rig");
  int made = 1;
  char name[32];
  for (int limb = 0; made < objects; ++limb) {
    QVObject* at = rig;
    for (int i = 0; i < 10 && made < objects; ++i, ++made) {
      std::snprintf(name, sizeof name, "bone_%d", made);
      at = NewBone(at, name);
    }
  }
  return rig;
}

void PerObject(benchmark::State& state, double objects) {
  state.counters["per_object"] =
      benchmark::Counter(objects * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CopyHierarchy(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  QVObject* rig = BuildRig(objects);
  for (auto _ : state) {
    QVObject* copy = CopyQVObjectHierarchy(nullptr, rig, rig, 0);
    state.PauseTiming();
    if (!copy || qv->object_count != 2 * objects) std::abort();
    DeleteObjectTree(copy, true, false);
    state.ResumeTiming();
  }
  PerObject(state, objects);
  FreeWorkspace();
}
BENCHMARK(BM_CopyHierarchy)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_DeleteObject(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  QVObject* rig = BuildRig(objects);
  for (auto _ : state) {
    state.PauseTiming();
    QVObject* copy = CopyQVObjectHierarchy(nullptr, rig, rig, 0);
    if (!copy) std::abort();
    state.ResumeTiming();
    DeleteObjectTree(copy, true, false);
  }
  if (qv->object_count != objects) std::abort();
  PerObject(state, objects);
  FreeWorkspace();
}
BENCHMARK(BM_DeleteObject)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
