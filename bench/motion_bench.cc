// Motion evaluation and the rebuild of a motion's derived data, at growing key counts. Every key
// holds every channel; times are 1 to 3 frames apart; tension, continuity, bias and eases vary.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "anim/interpolation.h"
#include "anim/key_index.h"
#include "model/motion.h"
#include "model/path_length.h"
#include "tovarin/list.h"
#include "tovarin/object.h"

namespace {

class BenchMotion {
 public:
  explicit BenchMotion(int keys) {
    motion_ = static_cast<QVMotion*>(std::calloc(1, sizeof(QVMotion)));
    motion_->key_count = keys;
    InitQVMotionDefaults(motion_);
    motion_->keys = static_cast<QVKey*>(std::calloc(keys, sizeof(QVKey)));
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> gap(1.0, 3.0), value(-10.0, 10.0), tcb(-0.5, 0.5);
    double time = 0.0;
    for (int k = 0; k < keys; ++k) {
      QVKey& key = motion_->keys[k];
      key.time = time;
      time += gap(random);
      key.channel_mask = QV_ALL_CHANNELS;
      for (int c = 0; c < QV_CHANNELS; ++c) {
        key.value[c] = value(random);
        key.tension[c] = static_cast<float>(tcb(random));
        key.continuity[c] = static_cast<float>(tcb(random));
        key.bias[c] = static_cast<float>(tcb(random));
        key.ease_in[c] = static_cast<float>(tcb(random) + 0.5);
        key.ease_out[c] = static_cast<float>(tcb(random) + 0.5);
      }
    }
    InitMotionHotspots(motion_);
    UpdateKeys(motion_);
  }
  ~BenchMotion() {
    ReleaseMotion(motion_);
    std::free(motion_);
  }
  QVMotion* get() { return motion_; }
  double first() const { return motion_->keys[0].time; }
  double last() const { return motion_->keys[motion_->key_count - 1].time; }

 private:
  QVMotion* motion_;
};

// Memory of one key: the record, its thirteen hot spots, and its share of the key-time index (an
// index and a time per distinct set of holding keys: one set here, where every key holds every
// channel; twelve at most) and of the segment tables (one segment per channel it holds).
constexpr double kKeyBytes = sizeof(QVKey) + 13 * sizeof(QVHotSpot) + sizeof(int32_t) +
                             sizeof(double) + QV_CHANNELS * sizeof(KeyIndex::Segment);
// Memory of one object apart from its keys: the record, its list item and the motion's hot spots.
constexpr double kObjectBytes = sizeof(QVObject) + sizeof(QVListItem) + 13 * sizeof(QVHotSpot);

void SetMemoryCounters(benchmark::State& state) {
  state.counters["bytes_per_key"] = kKeyBytes;
  state.counters["bytes_per_object"] = kObjectBytes;
}

// All twelve channels at successive frames across the whole key range (playback).
void BM_CalculateMotion(benchmark::State& state) {
  BenchMotion motion(static_cast<int>(state.range(0)));
  double out[QV_CHANNELS];
  double t = motion.first();
  for (auto _ : state) {
    CalculateMotion(motion.get(), &t, QV_ALL_CHANNELS, 0, out);
    benchmark::DoNotOptimize(out);
    t += 1.0;
    if (t > motion.last()) t = motion.first();
  }
  SetMemoryCounters(state);
}
BENCHMARK(BM_CalculateMotion)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

// The same at random times across the range (scrubbing).
void BM_CalculateMotionRandom(benchmark::State& state) {
  BenchMotion motion(static_cast<int>(state.range(0)));
  std::mt19937 random(99);
  std::uniform_real_distribution<double> anywhere(motion.first(), motion.last());
  std::vector<double> times(4096);
  for (double& t : times) t = anywhere(random);
  double out[QV_CHANNELS];
  size_t i = 0;
  for (auto _ : state) {
    double t = times[i];
    CalculateMotion(motion.get(), &t, QV_ALL_CHANNELS, 0, out);
    benchmark::DoNotOptimize(out);
    i = (i + 1) & (times.size() - 1);
  }
}
BENCHMARK(BM_CalculateMotionRandom)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

void BM_MotionLength(benchmark::State& state) {
  BenchMotion motion(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    MotionLength(motion.get());
    benchmark::DoNotOptimize(motion.get()->total_length);
  }
}
BENCHMARK(BM_MotionLength)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_UpdateKeys(benchmark::State& state) {
  BenchMotion motion(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    UpdateKeys(motion.get());
    benchmark::DoNotOptimize(motion.get()->total_length);
  }
}
BENCHMARK(BM_UpdateKeys)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
