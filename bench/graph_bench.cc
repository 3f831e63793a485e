// The graph pane's repaint with a long channel, and pasting a long buffer over the range.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/globals.h"
#include "model/create_object.h"
#include "model/hotspot.h"
#include "model/item_list.h"
#include "model/motion.h"
#include "model/named_lists.h"
#include "model/object_list.h"
#include "model/selection.h"
#include "model/workspace.h"
#include "panel/key_array.h"
#include "panel/key_clipboard.h"
#include "views/gl_fixture.h"
#include "views/graph_state.h"
#include "views/graph_view.h"

namespace {

// `count` keys one frame apart holding every channel, built in one go.
void FillKeys(QVMotion* motion, int count, double start) {
  // Frees each old key's hot spots first, because the realloc and memset below overwrite the
  // pointers to them.
  for (int k = 0; k < motion->key_count; ++k) FreeKeyHotSpots(&motion->keys[k]);
  motion->keys = static_cast<QVKey*>(std::realloc(motion->keys, sizeof(QVKey) * count));
  std::memset(motion->keys, 0, sizeof(QVKey) * count);
  for (int k = 0; k < count; ++k) {
    QVKey& key = motion->keys[k];
    // Values repeat every seven keys and rise by one per channel, e.g. key 9, channel 2: (9 % 7) *
    // 0.5 + 2 = 3.0.
    for (int c = 0; c < QV_CHANNELS; ++c) key.value[c] = (k % 7) * 0.5 + c;
    key.channel_mask = QV_ALL_CHANNELS;
    // Keys one frame apart from start; BM_PasteRange passes 0.5 so they fall between the copied
    // keys' whole frames.
    key.time = start + k;
    AllocKeyHotSpots(&key, k);
  }
  motion->key_count = count;
  motion->active_key = 0;
  UpdateKeys(motion);
}

// One object made active in a fresh workspace; the destructor releases the paste buffer before the
// workspace goes.
struct Scene {
  Scene() {
    AllocateWorkspace();
    object = CreateQVObject("bench", 16, nullptr);
    CreateList(nullptr);
    ChangeObject(object);
  }
  ~Scene() {
    ReleasePasteBuffer();
    FreeWorkspace();
  }
  QVObject* object = nullptr;
};

void BM_DrawGraph(benchmark::State& state) {
  views_test::GLContext gl(900, 260);
  if (!gl.ready()) {
    state.SkipWithError("no EGL context");
    return;
  }
  Scene scene;
  const int n = static_cast<int>(state.range(0));
  FillKeys(&scene.object->motion, n, 0);
  // Three selected channel items of the object besides its active channel.
  for (int c : {1, 2, 3}) {
    // Each new item names the object and, in value, a channel index, as a selected channel row.
    QVListItem* item = NewItem(&sSelected_Items.next);
    item->object = scene.object;
    item->value = c;
  }
  ViewRecord* view = qv->graph_area.first_view;
  SetupGraphView(view);
  view->viewport_width = 900;
  view->viewport_height = 260;
  for (auto _ : state) {
    view->draw(view);
    // glFinish makes each iteration wait for the rendering, so the time includes it rather than
    // leaving it queued.
    glFinish();
  }
}
BENCHMARK(BM_DrawGraph)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PasteRange(benchmark::State& state) {
  Scene scene;
  QVMotion* motion = &scene.object->motion;
  const int n = static_cast<int>(state.range(0));
  FillKeys(motion, n, 0);
  // The copied range is frames 0 to n, which covers all n keys at times 0 to n − 1.
  iIn = 0, iOut = n;
  CopyRangeKeys(motion, kEditWholeKeys);
  for (auto _ : state) {
    // Untimed: each paste starts again from n fresh keys, with the range widened to 2n.
    state.PauseTiming();
    FillKeys(motion, n, 0.5);
    iIn = 0, iOut = 2 * n;
    state.ResumeTiming();
    PasteRangeKeys(motion, kEditWholeKeys);
  }
}
BENCHMARK(BM_PasteRange)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
