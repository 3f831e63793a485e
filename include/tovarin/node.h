/* The handler instance record: one per motion or displacement handler instance the host
 * created. All instances form one list whose head is the published node "sObject_Nodes" (its
 * next field is the first instance). Shared with modules. C99. */
#ifndef TOVARIN_NODE_H
#define TOVARIN_NODE_H

#include "tovarin/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct QVObject;

typedef struct QVObjectNode {
  struct QVObject* object; /* the workspace object that drives the host item; null: unbound */
  uint32_t reserved_a;     /* always 0 */
  void* item;              /* the host item the instance was created for */
  uint32_t reserved_b;     /* always 0 */
  int32_t index;           /* instance number given at creation, counted from 0 */
  struct QVObjectNode* next;
  struct QVObjectNode* prev; /* null for the first instance */
} QVObjectNode;

QV_ORDER(QVObjectNode, object, reserved_a);
QV_ORDER(QVObjectNode, reserved_a, item);
QV_ORDER(QVObjectNode, item, reserved_b);
QV_ORDER(QVObjectNode, reserved_b, index);
QV_ORDER(QVObjectNode, index, next);
QV_ORDER(QVObjectNode, next, prev);

/* The scene functions a mode may supply (looked up by these names through its lookup). */
/* SceneSaveKova(path): writes the whole workspace scene to the side file at path. */
typedef void (*QVSceneSaveFunc)(const char* path);
/* SceneLoadKova(path, reload, 0): replaces the workspace scene by the one in the file; reload
 * is 0 for the first load into this workspace and 1 for later ones. */
typedef void (*QVSceneLoadFunc)(const char* path, int32_t reload, int32_t reserved);
/* GetObjectPointerFromIndex(node, number): binds node to the object with that number. */
typedef void (*QVBindNodeFunc)(QVObjectNode* node, int32_t number);

#ifdef __cplusplus
}
#endif

#endif
