// BM_UndoStep/N: the chain rig (N nulls in chains of 10, ten keys per channel, each key holding
// all twelve channels; seed 1). One iteration takes one undo snapshot of it (`take_ms`), edits
// one object's key and restores the snapshot (`restore_ms`, the usual undo of one edit). The
// counters also give the restore when every object's keys were edited (`restore_all_ms`) and
// when an object was renamed, which builds the whole scene again from the records
// (`restore_rebuild_ms`, measured once), and the snapshot's size (`bytes`). The counters are
// processor time of this process.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdlib>
#include <vector>

#include "chain_rig.h"
#include "core/globals.h"
#include "model/undo_snapshot.h"
#include "model/workspace.h"
#include "tovarin/qvtools.h"

namespace {

// The process's processor time: the machine the benchmarks run on is shared, and the wall clock
// counts the time other processes take.
struct Clock {
  using time_point = double;
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
  }
};

void* Allocate(size_t size) {
  return std::malloc(size);
}

double Ms(double from, double to) {
  return to - from;
}

void BM_UndoStep(benchmark::State& state) {
  if (AllocateWorkspace() != 0) std::abort();
  BuildChainRig(static_cast<int>(state.range(0)), 1u, true);
  UndoSnapshot before, now;
  double take = 0, restore = 0, restore_all = 0;
  auto take_now = [&] {
    if (!TakeSnapshot(Allocate, before.size, &now)) std::abort();
  };
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!TakeSnapshot(Allocate, before.size, &before)) state.SkipWithError("no snapshot");
    const auto t1 = Clock::now();
    qv->root->motion.keys[1].value[0] += 1.0;  // one edit, as a drag leaves it
    state.PauseTiming();
    take_now();
    state.ResumeTiming();
    const auto t2 = Clock::now();
    if (!RestoreSnapshot(before, now)) state.SkipWithError("no restore");
    const auto t3 = Clock::now();
    take += Ms(t0, t1);
    restore += Ms(t2, t3);

    state.PauseTiming();
    int objects = 0;
    for (QVObject* o = qv->root; o; o = o->next_sibling) {
      for (QVObject* c = o; c; c = c->first_child, ++objects) c->motion.keys[1].value[0] += 1.0;
    }
    if (objects != state.range(0)) std::abort();
    take_now();
    const auto t4 = Clock::now();
    if (!RestoreSnapshot(before, now)) std::abort();
    restore_all += Ms(t4, Clock::now());
    state.ResumeTiming();
  }
  QV_ObjectRename(qv->root, "renamed");
  take_now();
  const auto t5 = Clock::now();
  if (!RestoreSnapshot(before, now)) std::abort();
  const double rebuild = Ms(t5, Clock::now());
  if (qv->object_count != state.range(0)) state.SkipWithError("the rig did not come back whole");
  const double n = static_cast<double>(state.iterations());
  state.counters["take_ms"] = take / n;
  state.counters["restore_ms"] = restore / n;
  state.counters["restore_all_ms"] = restore_all / n;
  state.counters["restore_rebuild_ms"] = rebuild;
  state.counters["bytes"] = static_cast<double>(before.size);
  FreeWorkspace();
}
BENCHMARK(BM_UndoStep)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
