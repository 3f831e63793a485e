// Bringing world matrices and world positions up to date after every channel of every object
// has changed, as the world pass of a frame does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "anim/matrix.h"
#include "anim/transform.h"
#include "tovarin/object.h"

namespace {

constexpr int kChainDepth = 10;

QVObject* NewObject(QVObject* parent) {
  auto* o = static_cast<QVObject*>(std::calloc(1, sizeof(QVObject)));
  QVMotion& m = o->motion;
  for (int c = 6; c < 9; ++c) m.current[c] = m.world[c] = 1.0;
  m.enabled_channels = QV_ALL_CHANNELS;
  InitMatrix(m.local_matrix, 1);
  InitMatrix(m.world_matrix, 1);
  InitMatrix(m.filtered_world_matrix, 1);
  o->parent = parent;
  if (parent) {
    parent->first_child = o;
    parent->child_count = 1;
  }
  return o;
}

// n objects as chains of depth 10, in hierarchy order (each chain top first).
std::vector<QVObject*> BuildChains(int n) {
  std::vector<QVObject*> objects;
  objects.reserve(n);
  QVObject* previous_top = nullptr;
  for (int i = 0; i < n; ++i) {
    QVObject* parent = i % kChainDepth == 0 ? nullptr : objects.back();
    QVObject* o = NewObject(parent);
    if (!parent) {
      if (previous_top) {
        previous_top->next_sibling = o;
        o->previous_sibling = previous_top;
      }
      previous_top = o;
    }
    objects.push_back(o);
  }
  return objects;
}

void BM_UpdateWorld(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<QVObject*> objects = BuildChains(n);
  // Two seeded sets of channel values per object; iterations alternate between them so that
  // every channel really changes each time.
  std::mt19937_64 rng(1234);
  std::uniform_real_distribution<double> offset(-5, 5), angle(-3, 3), scale(0.5, 2);
  std::vector<double> values(static_cast<size_t>(n) * 24);
  for (double* v = values.data(); v != values.data() + values.size(); v += 12) {
    for (int c = 0; c < 12; ++c) {
      v[c] = c < 3 ? offset(rng) : c < 6 ? angle(rng) : c < 9 ? scale(rng) : offset(rng) * 0.1;
    }
  }
  int set = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < n; ++i) {
      SetChannels(objects[i], 20, &values[(static_cast<size_t>(set) * n + i) * 12], 0, 0);
    }
    set ^= 1;
    state.ResumeTiming();
    for (QVObject* o : objects) {
      QVMatrix world;
      double pos[3];
      GetWorldMatrix(o, world);
      GetWorldPos(o, pos);
      benchmark::DoNotOptimize(world);
      benchmark::DoNotOptimize(pos);
    }
  }
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(n),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  for (QVObject* o : objects) std::free(o);
}

BENCHMARK(BM_UpdateWorld)->Arg(1000)->Arg(10000);

}  // namespace
