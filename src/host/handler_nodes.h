// The handler instances: their list under the published head `sObject_Nodes`, and the
// module-wide counters and scene flags that the motion and displacement handlers share.
#pragma once

#include <cstdint>

#include "tovarin/node.h"
#include "tovarin/object.h"

extern QVObjectNode sObject_Nodes;  // dummy head: next is the first instance

struct HandlerState {
  int32_t instance_count = 0;
  int32_t pass_counter = 0;   // which instance of the current frame is being evaluated
  int32_t point_counter = 0;  // which mesh point the next displacement evaluation serves
  // Scene lines and side file.
  int32_t side_file_written = 0;
  int32_t side_file_loaded = 0;
  int32_t load_started = 0;
  int32_t save_counter = 0;
  // The scene functions found among the modes (null: no mode supplies it).
  QVSceneSaveFunc scene_save = nullptr;
  QVSceneLoadFunc scene_load = nullptr;
  QVBindNodeFunc bind_node = nullptr;
};

extern HandlerState handlers;

// Puts node at the end of the instance list.
void AppendNode(QVObjectNode* node);
// Takes node out of the instance list (its own links are cleared).
void UnlinkNode(QVObjectNode* node);
// Every instance bound to obj (null: to any object other than keep) loses its object, so that
// none is left pointing at a freed record.
void UnbindNodes(const QVObject* obj, const QVObject* keep);
// Asks the modes for SceneSaveKova, SceneLoadKova and GetObjectPointerFromIndex: for each the
// first mode that answers wins.
void LookUpSceneFunctions();
