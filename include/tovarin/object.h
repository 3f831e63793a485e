/* QVObject: one scene object (camera, null, geometry object or item). Records are allocated,
 * loaded, named and freed by the companion object library (tovarin/qvtools.h); everything else
 * is filled in by the workspace. Shared with modules: the field order is an interface. C99. */
#ifndef TOVARIN_OBJECT_H
#define TOVARIN_OBJECT_H

#include "tovarin/types.h"
#include "tovarin/motion.h"

#ifdef __cplusplus
extern "C" {
#endif

struct QVListItem;
struct QVGeometry;
/* Effect module, handler module, dependents and instance data of an object; defined by the
 * module system. */
struct QVModuleAttachment;

/* Object types. Geometry loaded by the companion library carries the library's own code. */
#define QV_TYPE_OBJECT 4
#define QV_TYPE_CAMERA 8
#define QV_TYPE_NULL 16
#define QV_TYPE_METANURBS 0x20
#define QV_TYPE_ITEM 128

/* list_flags */
#define QV_LIST_CHILDREN_COLLAPSED 0x01u
#define QV_LIST_LINK_HIDDEN 0x02u
#define QV_LIST_CHANNELS_COLLAPSED 0x04u

/* eval_flags */
#define QV_EVAL_LOCKED 0x02u

#define QV_DISPLAY_SETTINGS_SIZE 31
/* Capacity of a name buffer handed to CreateObjectName, terminating NUL included. */
#define QV_OBJECT_NAME_SIZE 256

typedef struct QVObject {
  uint32_t object_number;        /* host item identifier of imported objects */
  int32_t type;                  /* QV_TYPE_... */
  int32_t subtype;
  char* name;                    /* owned by the companion library; set by QV_ObjectRename */
  uint32_t reserved;
  char* source_file;             /* object file of the geometry; null for cameras and nulls */
  QVMotion motion;
  int32_t child_count;           /* length of the first_child sibling list */
  struct QVObject* parent;       /* null at top level and for items */
  struct QVObject* previous_sibling;
  struct QVObject* next_sibling;
  struct QVObject* first_child;
  struct QVObject* linked_object;
  struct QVListItem* dependents; /* list head */
  int32_t dependent_count;
  struct QVListItem* links;      /* list head */
  int32_t link_count;
  struct QVListItem* list_item;  /* the object's row in the object list, owned */
  uint8_t list_flags;            /* QV_LIST_... */
  uint8_t eval_flags;            /* QV_EVAL_LOCKED; 0x01, 0x04 and 0x10-0x80 frame marks */
  uint8_t appearance;            /* drawing style */
  uint8_t display[QV_DISPLAY_SETTINGS_SIZE]; /* copied with the object as one block */
  struct QVGeometry* geometry;   /* mesh from the companion library, or null */
  struct QVModuleAttachment* modules;
} QVObject;

QV_ORDER(QVObject, object_number, type);
QV_ORDER(QVObject, type, subtype);
QV_ORDER(QVObject, subtype, name);
QV_ORDER(QVObject, name, reserved);
QV_ORDER(QVObject, reserved, source_file);
QV_ORDER(QVObject, source_file, motion);
QV_ORDER(QVObject, motion, child_count);
QV_ORDER(QVObject, child_count, parent);
QV_ORDER(QVObject, parent, previous_sibling);
QV_ORDER(QVObject, previous_sibling, next_sibling);
QV_ORDER(QVObject, next_sibling, first_child);
QV_ORDER(QVObject, first_child, linked_object);
QV_ORDER(QVObject, linked_object, dependents);
QV_ORDER(QVObject, dependents, dependent_count);
QV_ORDER(QVObject, dependent_count, links);
QV_ORDER(QVObject, links, link_count);
QV_ORDER(QVObject, link_count, list_item);
QV_ORDER(QVObject, list_item, list_flags);
QV_ORDER(QVObject, list_flags, eval_flags);
QV_ORDER(QVObject, eval_flags, appearance);
QV_ORDER(QVObject, appearance, display);
QV_ORDER(QVObject, display, geometry);
QV_ORDER(QVObject, geometry, modules);

#ifdef __cplusplus
}
#endif

#endif
