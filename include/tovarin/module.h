/* Module records shared with module libraries: function libraries, modes, handlers, effects and
 * extensions. The field order is the interface between separately built libraries; the
 * "module's own" areas are never read or written by the workspace and keep their byte sizes.
 * C99. */
#ifndef TOVARIN_MODULE_H
#define TOVARIN_MODULE_H

#include <stdint.h>
#include <stddef.h>
#include "tovarin/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct QVObject;
struct QVListItem;
struct QVWorkspace;
struct QVPublishedFunction;

/* Kinds of list node (QVListItem.kind) in an object's dependents list and in the handlers' and
 * effects' link lists: what the node's ref_object refers to. Kinds 1, 2 and 5 are never
 * notified. */
#define QV_NODE_OBJECT 0
#define QV_NODE_HANDLER 3
#define QV_NODE_MODE 4
#define QV_NODE_EXTENSION 6
#define QV_NODE_EFFECT 7

#define QV_MODULE_NAME_SIZE 128
#define QV_MODULE_FILE_NAME_SIZE 260
#define QV_EVENT_CATEGORIES 32

typedef void (*QVModuleCall)(void);
/* Registry look-up of a module: the module's own published names, or null. */
typedef void* (*QVLookupFunc)(const char* name);
/* Event function: non-zero when the module handled the event. */
typedef int32_t (*QVNotifyFunc)(void* data, struct QVObject* subject, int32_t category,
                                uint32_t flag);
typedef void (*QVObjectCall)(struct QVObject* object);
typedef void (*QVEffectAttachFunc)(struct QVObject* object, int32_t unused);

typedef struct QVFunctionLibrary {
  uint8_t own_a[132];
  char file_name[QV_MODULE_FILE_NAME_SIZE];
  uint8_t own_b[772];
  void* module_handle;
  uint8_t own_c[20];
  void* init;
  QVModuleCall exit; /* called once at unload when set */
  uint8_t own_d[140];
  int32_t function_count;
  struct QVPublishedFunction* functions;
  struct QVFunctionLibrary* next;
  struct QVFunctionLibrary* prev;
  uint32_t reserved;
} QVFunctionLibrary;

typedef struct QVMode {
  uint8_t own_a[4];
  char name[QV_MODULE_NAME_SIZE];
  char file_name[QV_MODULE_FILE_NAME_SIZE];
  uint8_t own_b[780];
  int32_t priority;
  void* module_handle;
  uint8_t own_c[20];
  void* init;
  QVModuleCall exit;
  QVModuleCall create_interface;
  QVModuleCall deactivate;
  QVModuleCall own_call;   /* the module's own */
  QVModuleCall show;       /* called when the panel shows its controls again (refresh 0x100) */
  QVModuleCall refresh;    /* called after `draw` on refresh 0x800 and 0x400 */
  QVModuleCall draw;
  QVLookupFunc lookup;
  QVNotifyFunc notify;
  uint32_t event_masks[QV_EVENT_CATEGORIES];
  uint8_t own_d[16];
  int32_t layout;          /* 0 list at the bottom of the panel, 1 list at the top */
  /* Ten words of the module's own; word 4 (the fifth after `layout`), when non-zero, asks the
   * workspace to refresh the item list view after each played frame and repaint. */
  int32_t after_layout[10];
  struct QVMode* next;
  struct QVMode* prev;
  uint32_t reserved;
} QVMode;

#define QV_MODE_LIST_REFRESH_WORD 4

typedef struct QVHandler {
  uint8_t own_a[4];
  char name[QV_MODULE_NAME_SIZE];
  char file_name[QV_MODULE_FILE_NAME_SIZE];
  uint8_t own_b[780];
  int32_t id;
  void* module_handle;
  uint8_t own_c[20];
  void* init;
  QVModuleCall exit;
  QVModuleCall create_interface;
  QVModuleCall interface_opened;
  void* own_words[4];
  QVLookupFunc lookup;
  QVObjectCall attach;
  QVObjectCall detach;
  QVNotifyFunc notify;
  uint32_t event_masks[QV_EVENT_CATEGORIES];
  uint8_t own_d[24];
  int32_t effect_count;
  uint32_t own_word;
  struct QVListItem* effects;
  struct QVHandler* next;
  struct QVHandler* prev;
  uint32_t reserved;
} QVHandler;

typedef struct QVEffect {
  uint8_t own_a[4];
  char name[QV_MODULE_NAME_SIZE];
  uint8_t own_b[1032];
  const char* handler_name;
  int32_t id;
  uint8_t own_c[56];
  QVEffectAttachFunc attach;
  QVObjectCall detach;
  void* own_word_a;
  QVLookupFunc lookup;
  QVNotifyFunc notify;
  uint32_t event_masks[QV_EVENT_CATEGORIES];
  uint32_t own_word_b;
  int32_t handler_count;
  int32_t has_handlers;
  struct QVListItem* handlers;
  uint8_t own_d[624];
  struct QVEffect* next;
  uint8_t reserved[12];
} QVEffect;

typedef struct QVExtension {
  uint8_t own_a[4];
  char name[QV_MODULE_NAME_SIZE];
  uint8_t own_b[1104];
  QVLookupFunc lookup;
  QVNotifyFunc notify;
  uint32_t event_masks[QV_EVENT_CATEGORIES];
  uint32_t own_word;
  struct QVExtension* next;
  uint8_t reserved[8];
} QVExtension;

QV_ORDER(QVFunctionLibrary, file_name, module_handle);
QV_ORDER(QVFunctionLibrary, init, exit);
QV_ORDER(QVFunctionLibrary, exit, function_count);
QV_ORDER(QVFunctionLibrary, functions, next);
QV_ORDER(QVFunctionLibrary, next, prev);
QV_ORDER(QVMode, name, file_name);
QV_ORDER(QVMode, file_name, priority);
QV_ORDER(QVMode, priority, module_handle);
QV_ORDER(QVMode, init, exit);
QV_ORDER(QVMode, exit, create_interface);
QV_ORDER(QVMode, create_interface, deactivate);
QV_ORDER(QVMode, deactivate, show);
QV_ORDER(QVMode, show, refresh);
QV_ORDER(QVMode, refresh, draw);
QV_ORDER(QVMode, draw, lookup);
QV_ORDER(QVMode, lookup, notify);
QV_ORDER(QVMode, notify, event_masks);
QV_ORDER(QVMode, event_masks, layout);
QV_ORDER(QVMode, layout, after_layout);
QV_ORDER(QVMode, after_layout, next);
QV_ORDER(QVMode, next, prev);
QV_ORDER(QVHandler, name, file_name);
QV_ORDER(QVHandler, file_name, id);
QV_ORDER(QVHandler, id, module_handle);
QV_ORDER(QVHandler, init, exit);
QV_ORDER(QVHandler, exit, create_interface);
QV_ORDER(QVHandler, create_interface, interface_opened);
QV_ORDER(QVHandler, interface_opened, lookup);
QV_ORDER(QVHandler, lookup, attach);
QV_ORDER(QVHandler, attach, detach);
QV_ORDER(QVHandler, detach, notify);
QV_ORDER(QVHandler, notify, event_masks);
QV_ORDER(QVHandler, event_masks, effect_count);
QV_ORDER(QVHandler, effect_count, effects);
QV_ORDER(QVHandler, effects, next);
QV_ORDER(QVHandler, next, prev);
QV_ORDER(QVEffect, name, handler_name);
QV_ORDER(QVEffect, handler_name, id);
QV_ORDER(QVEffect, id, attach);
QV_ORDER(QVEffect, attach, detach);
QV_ORDER(QVEffect, detach, lookup);
QV_ORDER(QVEffect, lookup, notify);
QV_ORDER(QVEffect, notify, event_masks);
QV_ORDER(QVEffect, event_masks, handler_count);
QV_ORDER(QVEffect, handler_count, has_handlers);
QV_ORDER(QVEffect, has_handlers, handlers);
QV_ORDER(QVEffect, handlers, next);
QV_ORDER(QVExtension, name, lookup);
QV_ORDER(QVExtension, lookup, notify);
QV_ORDER(QVExtension, notify, event_masks);
QV_ORDER(QVExtension, event_masks, next);

#ifdef __cplusplus
}
#endif

#endif
