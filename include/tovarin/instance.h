/* What binds an object to modules: its module attachment record (bound effect and handler,
 * effect sources, instance data) and the instance-data blocks that modules keep per object.
 * C99. */
#ifndef TOVARIN_INSTANCE_H
#define TOVARIN_INSTANCE_H

#include <stdint.h>
#include "tovarin/types.h"
#include "tovarin/module.h"

#ifdef __cplusplus
extern "C" {
#endif

struct QVObject;
struct QVListItem;

/* An instance-data key is a name when the id is QV_INSTANCE_NAME_KEY; otherwise a pointer of
 * the module's choosing (its own record, say), compared by identity together with the id. */
#define QV_INSTANCE_NAME_KEY (-1)

/* One instance-data block of an object. */
typedef struct QVInstanceData {
  int32_t id;                  /* QV_INSTANCE_NAME_KEY: `key` is an owned copy of a name */
  void* key;
  void* data;                  /* zero-filled block of the size asked for; owned */
  struct QVInstanceData* next;
} QVInstanceData;

QV_ORDER(QVInstanceData, id, key);
QV_ORDER(QVInstanceData, key, data);
QV_ORDER(QVInstanceData, data, next);

/* The record that QVObject.modules points at. It is created the first time an object is bound
 * to a module or given instance data, and released with the object. */
typedef struct QVModuleAttachment {
  QVEffect* effect;                  /* bound effect, or null */
  QVHandler* handler;                /* bound handler, or null; served before the effect */
  struct QVListItem* effect_sources; /* objects whose effects act on this object */
  int32_t effect_source_count;
  void* reserved;                    /* kept free for the object lists */
  QVInstanceData* instance_data;     /* first block, in creation order */
} QVModuleAttachment;

QV_ORDER(QVModuleAttachment, effect, handler);
QV_ORDER(QVModuleAttachment, handler, effect_sources);
QV_ORDER(QVModuleAttachment, effect_sources, effect_source_count);
QV_ORDER(QVModuleAttachment, effect_source_count, reserved);
QV_ORDER(QVModuleAttachment, reserved, instance_data);

/* CreateInstanceData(object, key, id, size): the block for (key, id), created zero-filled with
 * `size` bytes when missing (an existing block is returned whatever its size); null for a null
 * object or key, a size of 0, or when memory runs out. */
typedef void* (*QVCreateInstanceDataFunc)(struct QVObject* object, void* key, int32_t id,
                                          int32_t size);
/* GetInstanceData(object, key, id): the block, or null. */
typedef void* (*QVGetInstanceDataFunc)(struct QVObject* object, void* key, int32_t id);
/* FreeInstanceData(object, key, id) -> 1 released, 0 none found. */
typedef int32_t (*QVFreeInstanceDataFunc)(struct QVObject* object, void* key, int32_t id);
/* FreeAllInstanceData(object): releases every block of the object. */
typedef void (*QVFreeAllInstanceDataFunc)(struct QVObject* object);

#ifdef __cplusplus
}
#endif

#endif
