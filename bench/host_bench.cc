// The side file and the host round trip, on the chains of BM_PerformFrame (frame_bench.cc):
//
// BM_SideFileSave/N: SceneSaveKova of the standard mode writing the whole workspace (N nulls in
// chains of 10, ten keys per channel, each key holding all twelve channels, as keys made in the
// workspace do; seed 1) to a side file in the temporary folder: capture, text, write, fsync and
// rename.
// BM_SideFileLoad/N: SceneLoadKova reading that file back: read, parse and check, clear the
// workspace and build it again.
//
// BM_SideFileParse/N: the parse and check of that load alone, from the text in memory.
//
// BM_Bake/N: the stand-in baking a host scene of N nulls, each driven by a mover instance bound
// to one object of the rig of BM_PerformFrame/N (per-channel key times, seed 1), which the
// scene's side file holds. One iteration is one frame of frames 0..239 in a loop: every
// instance's evaluate (new time, the workspace's frame at the first, get and set on the host).
// Reported per item and frame, with `own_frame_us` (the plug-in's own Perform_Frame over the
// same frames in the same process) and `ratio` (bake time over that), both in CPU time of the
// thread, as the machine running them may be shared.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "chain_rig.h"
#include "core/globals.h"
#include "host/scene_import.h"
#include "model/workspace.h"
#include "modules/loader.h"
#include "scene_host.h"
#include "side_file_format.h"
#include "side_file_io.h"
#include "stage.h"
#include "tovarin/node.h"
#include "tovarin/workspace.h"

namespace {

namespace fs = std::filesystem;

// CPU time of this thread in microseconds: other processes on the machine do not count.
double ThreadMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) * 1e-3;
}

std::string TempPath(const std::string& name) {
  return (fs::temp_directory_path() / ("tovarin-bench-" + std::to_string(getpid()) + "-" + name))
      .string();
}

// A workspace with the bundled modules (the standard mode among them) and the chain rig.
struct RigWorkspace {
  RigWorkspace(int objects, bool shared_keys) {
    if (AllocateWorkspace() != 0) std::abort();
    LoadModulesFrom(qv, std::string(TOVARIN_STAGE_DIR) + "/");
    for (QVMode* mode = qv->mode_list.next; mode; mode = mode->next) {
      if (!mode->lookup) continue;
      if (!save) save = reinterpret_cast<QVSceneSaveFunc>(mode->lookup("SceneSaveKova"));
      if (!load) load = reinterpret_cast<QVSceneLoadFunc>(mode->lookup("SceneLoadKova"));
    }
    if (!save || !load) std::abort();
    BuildChainRig(objects, 1u, shared_keys);
  }
  ~RigWorkspace() { FreeWorkspace(); }
  QVSceneSaveFunc save = nullptr;
  QVSceneLoadFunc load = nullptr;
};

void BM_SideFileSave(benchmark::State& state) {
  RigWorkspace rig(static_cast<int>(state.range(0)), true);
  const std::string path = TempPath("save.qvs");
  for (auto _ : state) rig.save(path.c_str());
  state.counters["bytes"] = static_cast<double>(fs::file_size(path));
  fs::remove(path);
}
BENCHMARK(BM_SideFileSave)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SideFileLoad(benchmark::State& state) {
  RigWorkspace rig(static_cast<int>(state.range(0)), true);
  const std::string path = TempPath("load.qvs");
  rig.save(path.c_str());
  for (auto _ : state) rig.load(path.c_str(), 1, 0);
  if (qv->object_count != state.range(0)) state.SkipWithError("the scene did not load");
  fs::remove(path);
}
BENCHMARK(BM_SideFileLoad)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SideFileParse(benchmark::State& state) {
  std::optional<std::string> text;
  {
    RigWorkspace rig(static_cast<int>(state.range(0)), true);
    const std::string path = TempPath("parse.qvs");
    rig.save(path.c_str());
    std::string fault;
    text = standard_mode::ReadWholeFile(path.c_str(), size_t{1} << 30, &fault);
    fs::remove(path);
  }
  if (!text) {
    state.SkipWithError("the side file could not be read");
    return;
  }
  for (auto _ : state) {
    standard_mode::SideScene scene;
    standard_mode::SideFileError error;
    if (!standard_mode::ParseSideFile(*text, &scene, &error)) state.SkipWithError("damaged");
    benchmark::DoNotOptimize(scene);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}
BENCHMARK(BM_SideFileParse)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Bake(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  const std::string side = TempPath("bake.qvs");
  const std::string scene = TempPath("bake.lws");
  {
    RigWorkspace rig(items, false);
    rig.save(side.c_str());
  }
  {
    // The rig has no camera: its nulls are objects 1..N in hierarchy order.
    std::ofstream out(scene);
    out << "LWSC\n3\n\nFirstFrame 0\nLastFrame 239\nFramesPerSecond 30\n";
    for (int i = 0; i < items; ++i) {
      out << "\nAddNullObject null" << i
          << "\nPlugin ItemMotionHandler 1 tovarin_mover\nKova 0.99\n";
      if (i == 0) out << side << "\n";
      out << "Node " << i + 1 << "\nEndPlugin\n";
    }
  }
  stage::Stage host;
  std::string error;
  if (!host.Load(std::string(TOVARIN_STAGE_DIR) + "/tovarin.p", &error)) std::abort();
  stage::SceneHost baking(host);
  if (!baking.Open(scene, &error) || !host.services().messages().empty()) {
    state.SkipWithError("the scene did not open");
    return;
  }
  int32_t frame = 0;
  for (auto _ : state) {
    baking.EvaluateFrame(frame);
    frame = frame == 239 ? 0 : frame + 1;
  }
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * items,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The plug-in's own frame over the same workspace, for the ratio.
  using PerformFrameFunc = void (*)(QVObject*, double);
  auto lookup = host.services().lookup();
  auto perform = reinterpret_cast<PerformFrameFunc>(lookup("Perform_Frame"));
  auto* ws = static_cast<QVWorkspace*>(lookup("qv"));
  // Alternated passes, so that a burst of load on the machine falls on both.
  double bake = 0, own = 0;
  for (int pass = 0; pass < 4; ++pass) {
    const double bake_start = ThreadMicroseconds();
    for (int f = 0; f < 240; ++f) baking.EvaluateFrame(f);
    const double own_start = ThreadMicroseconds();
    for (int f = 0; f < 240; ++f) perform(ws->root, f);
    own += ThreadMicroseconds() - own_start;
    bake += own_start - bake_start;
  }
  state.counters["own_frame_us"] = own / (4 * 240.0);
  state.counters["ratio"] = bake / own;
  baking.Close();
  fs::remove(side);
  fs::remove(scene);
}
BENCHMARK(BM_Bake)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
