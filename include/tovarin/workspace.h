/* QVWorkspace: the one workspace record, handed to every module and published as "qv".
 * Its field order is an interface shared with modules. C99. */
#ifndef TOVARIN_WORKSPACE_H
#define TOVARIN_WORKSPACE_H

#include "tovarin/types.h"
#include "tovarin/view.h"
#include "tovarin/list.h"
#include "tovarin/module.h"

#ifdef __cplusplus
extern "C" {
#endif

struct QVObject;

typedef void* (*QVAllocFunc)(size_t count, size_t size);  /* zero-filled */
typedef void (*QVReleaseFunc)(void* memory);
typedef void* (*QVResizeFunc)(void* memory, size_t size);

typedef struct QVWorkspace {
  ViewRegion list_area;        /* the item list's screen area */
  ViewRegion world_area;       /* the world pane; first_view is the world view */
  ViewRegion graph_area;       /* the graph pane; first_view is the graph view */
  int32_t object_count;        /* objects in the hierarchy, the default camera included */
  int32_t scene_counters[4];   /* reset when the scene is cleared */
  int32_t item_count;          /* type-128 items */
  int32_t type4_count;         /* geometry objects */
  int32_t camera_count;        /* never below 0 */
  int32_t null_count;          /* never below 0 */
  int32_t loaded_count;        /* objects whose geometry came from an object file */
  int32_t mode_count;
  int32_t handler_count;
  int32_t library_count;
  int32_t function_total;      /* functions published by all function libraries */
  struct QVObject* root;       /* first top-level object */
  struct QVObject* active_camera;
  struct QVObject* items;      /* first type-128 item */
  QVMode mode_list;            /* dummy head: mode_list.next is the first mode */
  QVEffect effect_list;
  QVHandler handler_list;
  QVNamedList* named_lists;
  QVList object_list;          /* the object hierarchy list */
  QVFunctionLibrary library_list;
  QVExtension extension_lists[4];
  QVMode* active_mode;
  QVList* current_list;        /* the list shown in the panel; &object_list by default */
  QVAllocFunc alloc;
  QVReleaseFunc release;
  QVResizeFunc resize;
  void* (*lookup)(const char* name); /* the registry */
} QVWorkspace;

QV_ORDER(QVWorkspace, list_area, world_area);
QV_ORDER(QVWorkspace, world_area, graph_area);
QV_ORDER(QVWorkspace, graph_area, object_count);
QV_ORDER(QVWorkspace, object_count, scene_counters);
QV_ORDER(QVWorkspace, scene_counters, item_count);
QV_ORDER(QVWorkspace, item_count, type4_count);
QV_ORDER(QVWorkspace, type4_count, camera_count);
QV_ORDER(QVWorkspace, camera_count, null_count);
QV_ORDER(QVWorkspace, null_count, loaded_count);
QV_ORDER(QVWorkspace, loaded_count, mode_count);
QV_ORDER(QVWorkspace, mode_count, handler_count);
QV_ORDER(QVWorkspace, handler_count, library_count);
QV_ORDER(QVWorkspace, library_count, function_total);
QV_ORDER(QVWorkspace, function_total, root);
QV_ORDER(QVWorkspace, root, active_camera);
QV_ORDER(QVWorkspace, active_camera, items);
QV_ORDER(QVWorkspace, items, mode_list);
QV_ORDER(QVWorkspace, mode_list, effect_list);
QV_ORDER(QVWorkspace, effect_list, handler_list);
QV_ORDER(QVWorkspace, handler_list, named_lists);
QV_ORDER(QVWorkspace, named_lists, object_list);
QV_ORDER(QVWorkspace, object_list, library_list);
QV_ORDER(QVWorkspace, library_list, extension_lists);
QV_ORDER(QVWorkspace, extension_lists, active_mode);
QV_ORDER(QVWorkspace, active_mode, current_list);
QV_ORDER(QVWorkspace, current_list, alloc);
QV_ORDER(QVWorkspace, alloc, release);
QV_ORDER(QVWorkspace, release, resize);
QV_ORDER(QVWorkspace, resize, lookup);

#ifdef __cplusplus
}
#endif

#endif
