/*
 * Creates and destroys the single workspace record held in the global qv, with its world and graph
 * view records and the calloc, free and realloc wrappers handed to modules. AllocateWorkspace
 * publishes qv before loading modules, and FreeWorkspace unloads modules only after the clearing
 * steps.
 */
#include "panel/key_clipboard.h"
#include "views/graph_view.h"
#include "model/workspace.h"

#include <cstdlib>

#include "hostapi/module.h"
#include "host/scene_clear.h"
#include "model/named_lists.h"
#include "model/undo_history.h"
#include "modules/dispatch.h"
#include "modules/loader.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "core/registry.h"
#include "tovarin/events.h"

namespace {

// The allocator handed to modules: the plug-in's own heap.
void* ModuleAlloc(size_t count, size_t size) {
  return std::calloc(count, size);
}
void ModuleRelease(void* memory) {
  std::free(memory);
}
void* ModuleResize(void* memory, size_t size) {
  return std::realloc(memory, size);
}

}  // namespace

int AllocateWorkspace() {
  auto* record = static_cast<QVWorkspace*>(std::calloc(1, sizeof(QVWorkspace)));
  auto* world = static_cast<ViewRecord*>(std::calloc(1, sizeof(ViewRecord)));
  auto* graph = static_cast<ViewRecord*>(std::calloc(1, sizeof(ViewRecord)));
  // All three succeed or none is kept: std::free ignores the null ones, so a partial failure
  // leaves nothing allocated.
  if (!record || !world || !graph) {
    std::free(record);
    std::free(world);
    std::free(graph);
    ShowOutOfMemory();
    return HOST_AFUNC_BADGLOBAL;
  }
  record->world_area.first_view = world;
  record->graph_area.first_view = graph;
  record->alloc = ModuleAlloc;
  record->release = ModuleRelease;
  record->resize = ModuleResize;
  record->lookup = QVLookup;
  // qv must be set before LoadModules and ProcessModes, which returns at once while qv is null.
  qv = record;

  LoadModules(qv);
  ProcessModes(nullptr, nullptr, QV_CATEGORY_SESSION, QV_SESSION_MODULES_LOADED);
  return HOST_AFUNC_OK;
}

void FreeWorkspace() {
  if (!qv) return;
  // The clearing steps run before UnloadModules, so anything they release can still call into
  // loaded module code.
  undoHistory.Clear();
  ClearScene(1);
  ClearNamedLists();  // what the scene clear leaves: copy, delete and save batches ...
  UnloadModules(qv);
  ReleaseGraphView(qv->graph_area.first_view);
  ReleasePasteBuffer();
  std::free(qv->world_area.first_view);
  std::free(qv->graph_area.first_view);
  std::free(qv);
  qv = nullptr;
}
