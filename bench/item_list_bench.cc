// BM_DrawItemList/N: one repaint of the item list headless (EGL, llvmpipe) with N top-level
// objects, every other one with its six channel rows shown and a child, in a list area of the
// default panel height. Only the rows that show are drawn, so the figure should barely grow
// with N.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <string>

#include "core/globals.h"
#include "model/hierarchy.h"
#include "model/object_list.h"
#include "model/objects.h"
#include "model/workspace.h"
#include "views/gl_fixture.h"
#include "views/item_list_view.h"

namespace {

void BM_DrawItemList(benchmark::State& state) {
  if (AllocateWorkspace() != 0) {
    state.SkipWithError("no workspace");
    return;
  }
  iPanel_Size_H = 1006;
  CreateItemListView();
  ViewRecord* view = qv->list_area.first_view;
  views_test::GLContext gl(view->viewport_width, view->viewport_height);
  if (!gl.ready()) {
    state.SkipWithError("no EGL context");
  } else {
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
      QVObject* obj = CreateSceneObject(QV_TYPE_NULL, ("object" + std::to_string(i)).c_str());
      InsertObject(nullptr, obj);
      if (i % 2) {
        obj->list_flags |= QV_LIST_CHANNELS_COLLAPSED;
      } else {
        obj->list_flags &= ~QV_LIST_CHANNELS_COLLAPSED;
        AddObject(obj, CreateSceneObject(QV_TYPE_NULL, "child"));
      }
    }
    CreateList(qv->root);
    if (qv->root) qv->object_list.active_item = qv->root->list_item;
    qv->object_list.scroll_y = 15.0 * (qv->object_list.row_count / 2);  // the middle rows
    view->draw(view);                                                   // initialises the context
    glFinish();
    for (auto _ : state) {
      view->draw(view);
      glFinish();
    }
    state.counters["rows"] = qv->object_list.row_count;
  }
  FreeItemListView();
  FreeWorkspace();
}
BENCHMARK(BM_DrawItemList)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
