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

/* Every field lies at the byte offset pinned below (64-bit pointers); new fields are only ever
 * added at the end. The panel and view fields are zero until the panel and views fill them. */
typedef struct QVWorkspace {
  ViewRegion list_area;        /* the item list's screen area */
  void* mode_selector;         /* the main panel's mode selector (a host control) */
  void* list_controls[2];      /* the item list view's OpenGL controls, 240 and 480 wide */
  ViewRegion world_area;       /* the world pane; first_view is the world view */
  QVViewPreset view_presets[QV_VIEW_PRESETS]; /* the world view's stored views, keys 0-9 */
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

QV_AT(QVWorkspace, list_area, 0);
QV_AT(QVWorkspace, mode_selector, 32);
QV_AT(QVWorkspace, list_controls, 40);
QV_AT(QVWorkspace, world_area, 56);
QV_AT(QVWorkspace, view_presets, 88);
QV_AT(QVWorkspace, graph_area, 6728);
QV_AT(QVWorkspace, object_count, 6760);
QV_AT(QVWorkspace, scene_counters, 6764);
QV_AT(QVWorkspace, item_count, 6780);
QV_AT(QVWorkspace, type4_count, 6784);
QV_AT(QVWorkspace, camera_count, 6788);
QV_AT(QVWorkspace, null_count, 6792);
QV_AT(QVWorkspace, loaded_count, 6796);
QV_AT(QVWorkspace, mode_count, 6800);
QV_AT(QVWorkspace, handler_count, 6804);
QV_AT(QVWorkspace, library_count, 6808);
QV_AT(QVWorkspace, function_total, 6812);
QV_AT(QVWorkspace, root, 6816);
QV_AT(QVWorkspace, active_camera, 6824);
QV_AT(QVWorkspace, items, 6832);
QV_AT(QVWorkspace, mode_list, 6840);
QV_AT(QVWorkspace, effect_list, 8344);
QV_AT(QVWorkspace, handler_list, 10424);
QV_AT(QVWorkspace, named_lists, 11920);
QV_AT(QVWorkspace, object_list, 11928);
QV_AT(QVWorkspace, library_list, 12144);
QV_AT(QVWorkspace, extension_lists, 13536);
QV_AT(QVWorkspace, active_mode, 19168);
QV_AT(QVWorkspace, current_list, 19176);
QV_AT(QVWorkspace, alloc, 19184);
QV_AT(QVWorkspace, release, 19192);
QV_AT(QVWorkspace, resize, 19200);
QV_AT(QVWorkspace, lookup, 19208);
QV_SIZE(QVWorkspace, 19216);

#ifdef __cplusplus
}
#endif

#endif
