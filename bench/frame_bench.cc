// Evaluating whole frames with Perform_Frame during playback, on rigs built by a seeded
// generator so that other animation systems can evaluate exactly the same rigs:
//
// BM_PerformFrame/N: N/10 chains of 10 nulls (each the only child of the one before; the chain
// tops are top-level objects). N = 100 shows the cost with the whole scene in the second-level
// cache. std::mt19937 seeded 1 (N = 100 and 1,000) or 3 (N = 10,000) and
// std::uniform_real_distribution<double>(0, 1) U are drawn object by object, channel by channel
// (0 xpos ... 11 zpivot), key by key (k = 0..9): key k lies at frame 240·k/9, the 8 inner keys
// moved by (U − 0.5)·0.6·240/9 (one draw, inner keys only), then its value lo + (hi − lo)·U with
// [lo, hi] = [−5, 5] for positions, [−3.14159, 3.14159] for rotations (radians), [0.5, 1.5]
// for scales and [−1, 1] for pivots. Every key has tension, continuity and bias 0, ease 0 and
// smooth (neither linear nor stepped) segments; the end keys at frames 0 and 240 hold all
// twelve channels, each inner key one. Frames 0, 1, ... 239 are played in a loop, the workspace
// up and playing (iInterface_Active 1, iPlay 1), as the playback passes do.
//
// BM_PerformFrameSharedKeys/N: the same chains, seeds and ranges, but the keys are shared by the
// channels, as keys made in the workspace are: for each object, key by key (k = 0..9), the
// inner keys' one jitter draw, then the twelve values channel by channel; each key holds all
// twelve channels. It shows what the per-channel key times of the first rig cost.
//
// BM_PerformFrameIK/N: N three-link arms. Arm i: a top-level null at (3i, 0, 0), three nulls
// below it each 1 along the parent's z (the last one the end effector, bend mode, no limits, no
// stiffness, IK on), and a top-level goal null circling (x, y) = (3i + cos a, 1 + sin a) at
// z = 1.5, keyed at frames 0, 30, ... 240 with a = φ + 2π·k/8, φ = 2π·U from std::mt19937 seeded
// 5. The arms themselves are not animated.
//
// Each reports the time per object (per arm for the IK rig) and frame.
//
// BM_ExportGLTF/N: the whole glTF export (ExportToFile, binary) of frames 0-240 of the chains of
// BM_PerformFrame at 24 frames a second; it reports the file's size in bytes per object and
// second of animation, and the same for a plain bake of one sample a frame on every channel.
//
// BM_DrawWorld/N: one repaint of the world view (800 x 566 pixels, Persp, llvmpipe through an
// EGL surfaceless context) of the chains of BM_PerformFrame at frame 24, each null given a
// unit box so that it draws its bounding box (appearance 1), with the grid, the controllers of
// every 100th object (selected) and of the active first object, and the status line.
// BM_FrameAndDraw/N: Perform_Frame of the next frame plus that repaint, as a played frame.
// Both report the wall time per frame and, as CPU time, that of every thread of the process:
// the renderer rasterises on threads of its own, so the wall time alone swings with the load
// of the machine while the CPU time shows the work done.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "anim/frame.h"
#include "chain_rig.h"
#include "core/session_state.h"
#include "model/hierarchy.h"
#include "model/hierarchy_walk.h"
#include "model/motion.h"
#include "model/named_lists.h"
#include "model/objects.h"
#include "model/workspace.h"
#include "core/globals.h"
#include "export/adaptive_bake.h"
#include "export/export_gltf.h"
#include "export/gltf_writer.h"
#include "tovarin/qvtools.h"
#include "views/gl_fixture.h"
#include "views/pane_input.h"
#include "views/world_mouse.h"
#include "views/world_view.h"

namespace {

constexpr int kChainDepth = 10;
constexpr int kKeysPerChannel = 10;
constexpr double kFrames = 240.0;
constexpr double kPi = 3.14159265358979323846;

QVObject* NewNull(QVObject* parent) {
  QVObject* obj = CreateSceneObject(QV_TYPE_NULL, "null", false);
  if (!obj) std::abort();
  if (parent) {
    AddObject(parent, obj);
  } else {
    InsertObject(nullptr, obj);
  }
  ++qv->object_count;
  return obj;
}

void ChannelRange(int channel, double* lo, double* hi) {
  switch (channel / 3) {
    case 0:
      *lo = -5.0, *hi = 5.0;
      break;
    case 1:
      *lo = -3.14159, *hi = 3.14159;
      break;
    case 2:
      *lo = 0.5, *hi = 1.5;
      break;
    default:
      *lo = -1.0, *hi = 1.0;
      break;
  }
}

// Ten keys on every channel, times jittered per channel (see the top of the file).
void KeyEveryChannel(QVObject* obj, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  struct InnerKey {
    double time;
    int channel;
    double value;
  };
  std::vector<InnerKey> inner;
  double first[QV_CHANNELS], last[QV_CHANNELS];
  for (int c = 0; c < QV_CHANNELS; ++c) {
    double lo, hi;
    ChannelRange(c, &lo, &hi);
    for (int k = 0; k < kKeysPerChannel; ++k) {
      const double base = kFrames * k / (kKeysPerChannel - 1);
      const bool end = k == 0 || k == kKeysPerChannel - 1;
      const double jitter = end ? 0.0 : (u(rng) - 0.5) * 0.6 * kFrames / (kKeysPerChannel - 1);
      const double value = lo + (hi - lo) * u(rng);
      if (k == 0) {
        first[c] = value;
      } else if (end) {
        last[c] = value;
      } else {
        inner.push_back({base + jitter, c, value});
      }
    }
  }
  std::stable_sort(inner.begin(), inner.end(),
                   [](const InnerKey& a, const InnerKey& b) { return a.time < b.time; });

  QVMotion& m = obj->motion;
  const int32_t count = static_cast<int32_t>(inner.size()) + 2;
  auto* keys = static_cast<QVKey*>(std::realloc(m.keys, sizeof(QVKey) * count));
  if (!keys) std::abort();
  std::memset(&keys[1], 0, sizeof(QVKey) * (count - 1));  // key 0 keeps its hot spots
  std::memcpy(keys[0].value, first, sizeof first);
  for (size_t i = 0; i < inner.size(); ++i) {
    QVKey& key = keys[i + 1];
    key.time = inner[i].time;
    key.channel_mask = 1u << inner[i].channel;
    key.value[inner[i].channel] = inner[i].value;
  }
  QVKey& end = keys[count - 1];
  end.time = kFrames;
  end.channel_mask = QV_ALL_CHANNELS;
  std::memcpy(end.value, last, sizeof last);
  m.keys = keys;
  m.key_count = count;
  UpdateKeys(&m);
}

// Ten keys each holding all twelve channels (BM_PerformFrameSharedKeys).
void KeyAllChannelsTogether(QVObject* obj, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  QVMotion& m = obj->motion;
  auto* keys = static_cast<QVKey*>(std::realloc(m.keys, sizeof(QVKey) * kKeysPerChannel));
  if (!keys) std::abort();
  std::memset(&keys[1], 0, sizeof(QVKey) * (kKeysPerChannel - 1));  // key 0 keeps its hot spots
  for (int k = 0; k < kKeysPerChannel; ++k) {
    const double base = kFrames * k / (kKeysPerChannel - 1);
    const bool end = k == 0 || k == kKeysPerChannel - 1;
    const double jitter = end ? 0.0 : (u(rng) - 0.5) * 0.6 * kFrames / (kKeysPerChannel - 1);
    keys[k].time = base + jitter;
    keys[k].channel_mask = QV_ALL_CHANNELS;
    for (int c = 0; c < QV_CHANNELS; ++c) {
      double lo, hi;
      ChannelRange(c, &lo, &hi);
      keys[k].value[c] = lo + (hi - lo) * u(rng);
    }
  }
  m.keys = keys;
  m.key_count = kKeysPerChannel;
  UpdateKeys(&m);
}

void BuildChains(int objects, unsigned seed, bool shared_keys) {
  std::mt19937 rng(seed);
  QVObject* parent = nullptr;
  for (int i = 0; i < objects; ++i) {
    parent = NewNull(i % kChainDepth == 0 ? nullptr : parent);
    if (shared_keys) {
      KeyAllChannelsTogether(parent, rng);
    } else {
      KeyEveryChannel(parent, rng);
    }
  }
}

}  // namespace

void BuildChainRig(int objects, unsigned seed, bool shared_keys) {
  BuildChains(objects, seed, shared_keys);
}

namespace {

void SetValue(QVObject* obj, int channel, double value) {
  obj->motion.keys[0].value[channel] = value;
  UpdateKeys(&obj->motion);
}

void BuildArms(int arms, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int i = 0; i < arms; ++i) {
    QVObject* top = NewNull(nullptr);
    SetValue(top, 0, 3.0 * i);
    QVObject* link = top;
    for (int l = 0; l < 3; ++l) {
      link = NewNull(link);
      SetValue(link, 2, 1.0);
    }
    QVObject* goal = NewNull(nullptr);
    const double phase = 2.0 * kPi * u(rng);
    QVMotion& m = goal->motion;
    auto* keys = static_cast<QVKey*>(std::realloc(m.keys, sizeof(QVKey) * 9));
    if (!keys) std::abort();
    for (int k = 0; k < 9; ++k) {
      if (k > 0) {
        keys[k] = keys[0];
        keys[k].key_hotspot = nullptr;
        keys[k].channel_hotspots = nullptr;
      }
      const double a = phase + 2.0 * kPi * k / 8.0;
      keys[k].time = 30.0 * k;
      keys[k].value[0] = 3.0 * i + std::cos(a);
      keys[k].value[1] = 1.0 + std::sin(a);
      keys[k].value[2] = 1.5;
    }
    m.keys = keys;
    m.key_count = 9;
    UpdateKeys(&m);
    link->motion.goal = goal;
    link->motion.ik_enabled = 1;
  }
  RebuildEndEffectorList();
}

// Plays frames 0..239 in a loop; the time is also reported per unit (object or arm) and frame.
void PlayFrames(benchmark::State& state, double units) {
  iInterface_Active = 1;
  iPlay = 1;
  ForgetLastFrameTime();
  int frame = 0;
  for (auto _ : state) {
    Perform_Frame(qv->root, frame);
    frame = frame + 1 == static_cast<int>(kFrames) ? 0 : frame + 1;
  }
  state.counters["per_unit"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * units,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  iPlay = 0;
  iInterface_Active = 0;
}

void BM_PerformFrame(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  if (AllocateWorkspace() != 0) std::abort();
  BuildChains(objects, objects <= 1000 ? 1u : 3u, false);
  PlayFrames(state, objects);
  FreeWorkspace();
}
BENCHMARK(BM_PerformFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ExportGLTF(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  if (AllocateWorkspace() != 0) std::abort();
  BuildChains(objects, 1u, false);
  gltf_export::ExportOptions options;
  options.first = 0;
  options.last = kFrames;
  options.fps = 24.0;
  const std::string path = "/tmp/tovarin-bench-export-" + std::to_string(getpid()) + ".glb";
  gltf_export::ExportSummary summary;
  for (auto _ : state) {
    summary = gltf_export::ExportSummary{};
    std::string error[2];
    if (!gltf_export::ExportToFile(path, options, &summary, error)) std::abort();
  }
  // The same scene with every channel sampled at every frame.
  gltf_export::Document doc;
  gltf_export::Recording rec;
  gltf_export::ExportSummary plain_summary;
  std::string error[2];
  if (!gltf_export::BuildExport(options, &doc, &rec, &plain_summary, error)) std::abort();
  for (gltf_export::Channel& ch : doc.channels) {
    ch = gltf_export::BakeLinear(rec, ch.node, ch.path, -1.0);
  }
  uint64_t plain_bytes = 0;
  std::string problem;
  if (!gltf_export::WriteGltf(doc, path, &problem, &plain_bytes)) std::abort();
  std::remove(path.c_str());
  const double per = objects * (kFrames / options.fps);
  state.counters["bytes_per_object_s"] = static_cast<double>(summary.bytes) / per;
  state.counters["plain_bytes_per_object_s"] = static_cast<double>(plain_bytes) / per;
  state.counters["keys"] = static_cast<double>(summary.keys);
  state.counters["linear"] = static_cast<double>(summary.channels[0]);
  state.counters["step"] = static_cast<double>(summary.channels[1]);
  state.counters["cubic"] = static_cast<double>(summary.channels[2]);
  state.counters["worst_position"] = summary.worst_position;
  FreeWorkspace();
}
BENCHMARK(BM_ExportGLTF)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PerformFrameSharedKeys(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  if (AllocateWorkspace() != 0) std::abort();
  BuildChains(objects, objects <= 1000 ? 1u : 3u, true);
  PlayFrames(state, objects);
  FreeWorkspace();
}
BENCHMARK(BM_PerformFrameSharedKeys)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PerformFrameIK(benchmark::State& state) {
  const int arms = static_cast<int>(state.range(0));
  if (AllocateWorkspace() != 0) std::abort();
  BuildArms(arms, 5u);
  PlayFrames(state, arms);
  FreeWorkspace();
}
BENCHMARK(BM_PerformFrameIK)->Arg(100)->Unit(benchmark::kMicrosecond);

// A unit box (8 points, no polygons) for a null, so that it has a bounding box to draw.
void GiveUnitBox(QVObject* obj) {
  auto* g = static_cast<QVGeometry*>(std::calloc(1, sizeof(QVGeometry)));
  if (!g) std::abort();
  g->point_count = 8;
  g->points = static_cast<double(*)[3]>(std::calloc(8, sizeof(double[3])));
  g->world_points = static_cast<double(*)[3]>(std::calloc(8, sizeof(double[3])));
  g->point_values = static_cast<float*>(std::calloc(8, sizeof(float)));
  g->surface_count = 1;
  g->surfaces = static_cast<QVSurface*>(std::calloc(1, sizeof(QVSurface)));
  if (!g->points || !g->world_points || !g->point_values || !g->surfaces) std::abort();
  for (int i = 0; i < 8; ++i) {
    for (int a = 0; a < 3; ++a) {
      const double v = (i >> a) & 1 ? 0.1 : -0.1;
      g->points[i][a] = g->world_points[i][a] = g->box[i][a] = g->world_box[i][a] = v;
    }
  }
  obj->geometry = g;
}

// The drawing rig: chains, boxes, every 100th object selected, the first one active.
std::vector<QVListItem*> BuildDrawingRig(int objects) {
  qv->world_area.width = 800;
  qv->world_area.height = 600;
  session.view_reset = 1;
  if (SetupWorldView(qv->world_area.first_view) != 0) std::abort();
  BuildChains(objects, 1u, false);
  std::vector<QVListItem*> selected;
  QVListItem* tail = &sSelected_Objects;
  int index = 0;
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true), ++index) {
    GiveUnitBox(obj);
    obj->appearance = 1;
    if (index % 100 == 0) {
      auto* entry = static_cast<QVListItem*>(std::calloc(1, sizeof(QVListItem)));
      if (!entry) std::abort();
      entry->object = obj;
      tail->next = entry;
      tail = entry;
      selected.push_back(entry);
    }
  }
  qv->object_list.active_item = qv->root->list_item;
  iDraw_Controller = 1;
  iDraw_Curve = 0;
  return selected;
}

void FreeDrawingRig(ViewRecord* view, std::vector<QVListItem*>& selected) {
  sSelected_Objects.next = nullptr;
  for (QVListItem* entry : selected) std::free(entry);
  qv->object_list.active_item = nullptr;
  std::free(view->elements);
  view->elements = nullptr;
  FreeWorkspace();
  ReleaseWorldViewBuffers();
  worldView = WorldViewRuntime{};
}

void DrawLoop(benchmark::State& state, bool evaluate) {
  views_test::GLContext gl(800, 600);
  if (!gl.ready()) {
    state.SkipWithError("no EGL surfaceless context");
    return;
  }
  const int objects = static_cast<int>(state.range(0));
  if (AllocateWorkspace() != 0) std::abort();
  std::vector<QVListItem*> selected = BuildDrawingRig(objects);
  ViewRecord* view = qv->world_area.first_view;
  iInterface_Active = 1;
  iPlay = evaluate ? 1 : 0;  // frames are played, as the playback passes play them
  ForgetLastFrameTime();
  Perform_Frame(qv->root, 24.0);
  view->draw(view);  // init: glyph and controller lists are built once, here
  int frame = 24;
  for (auto _ : state) {
    if (evaluate) {
      frame = frame + 1 == static_cast<int>(kFrames) ? 0 : frame + 1;
      iCurrent = frame;
      Perform_Frame(qv->root, frame);
    }
    view->draw(view);
  }
  state.counters["elements"] = view->element_count;
  iInterface_Active = 0;
  iPlay = 0;
  FreeDrawingRig(view, selected);
}

void BM_DrawWorld(benchmark::State& state) {
  DrawLoop(state, false);
}
BENCHMARK(BM_DrawWorld)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_FrameAndDraw(benchmark::State& state) {
  DrawLoop(state, true);
}
BENCHMARK(BM_FrameAndDraw)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

// BM_PickWorld/N: one pick in the world view of the drawing rig (Persp, after one repaint): the
// element under the cursor nearest the eye, among the N elements drawn.
// BM_DragStep/N: one drag event of one pixel (alternating right and left) on the active first
// object of that rig in the Front view: the move tool on its key, UpdateKeys, the frame at
// dAnim_Clock and one repaint.
namespace {

void BM_PickWorld(benchmark::State& state) {
  views_test::GLContext gl(800, 600);
  if (!gl.ready()) {
    state.SkipWithError("no EGL surfaceless context");
    return;
  }
  if (AllocateWorkspace() != 0) std::abort();
  std::vector<QVListItem*> selected = BuildDrawingRig(static_cast<int>(state.range(0)));
  ViewRecord* view = qv->world_area.first_view;
  Perform_Frame(qv->root, 24.0);
  view->draw(view);
  const ViewElement& target = view->elements[view->element_count / 2];
  const int32_t x = static_cast<int32_t>(target.centre[0]);
  const int32_t y = static_cast<int32_t>(target.centre[1]);
  for (auto _ : state) benchmark::DoNotOptimize(PickElement(view, x, y));
  state.counters["elements"] = view->element_count;
  FreeDrawingRig(view, selected);
}
BENCHMARK(BM_PickWorld)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DragStep(benchmark::State& state) {
  views_test::GLContext gl(800, 600);
  if (!gl.ready()) {
    state.SkipWithError("no EGL surfaceless context");
    return;
  }
  if (AllocateWorkspace() != 0) std::abort();
  std::vector<QVListItem*> selected = BuildDrawingRig(static_cast<int>(state.range(0)));
  ViewRecord* view = qv->world_area.first_view;
  view->state.world.view_type = QV_VIEW_FRONT;
  iInterface_Active = 1;
  dAnim_Clock = 0;
  Perform_Frame(qv->root, 0.0);
  view->draw(view);
  WorldMouse(view, 0xA0, 400, 300);  // arms a drag of the active object
  int32_t x = 400;
  for (auto _ : state) {
    x += x == 400 ? 1 : -1;
    WorldDrag(view, 0x20, x, 300);
    view->draw(view);
  }
  iInterface_Active = 0;
  FreeDrawingRig(view, selected);
}
BENCHMARK(BM_DragStep)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
