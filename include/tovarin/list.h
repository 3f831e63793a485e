/* The list item, the one record shape of every list, and the list record of the panel's item
 * list. Shared with modules. C99. */
#ifndef TOVARIN_LIST_H
#define TOVARIN_LIST_H

#include "tovarin/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct QVObject;

#define QV_LIST_LABEL_SIZE 64

typedef struct QVListItem {
  int32_t kind;        /* 0 ordinary entry; 1 a channel row of the object list */
  char label[QV_LIST_LABEL_SIZE];
  int32_t selected;
  int32_t depth;
  int32_t row;         /* counted from 1; one row is 15 units high */
  int32_t row_offset;  /* rows between this row and its parent's row */
  struct QVObject* ref_object;
  struct QVObject* object;
  int32_t value;
  struct QVListItem* parent_entry;
  struct QVListItem* next;
  struct QVListItem* previous;
  struct QVListItem* sibling_entry;
} QVListItem;

/* The list record shown in the panel's list area. */
typedef struct QVList {
  int32_t content_width;
  double scroll_x;
  double scroll_y;     /* a multiple of 15 */
  int32_t row_count;
  QVListItem header;   /* header.next is the first row */
  QVListItem* active_item;
  QVListItem* cursor_item;
} QVList;

/* One record of the workspace's tree of named lists; object naming avoids these names. */
typedef struct QVNamedList {
  const char* name;
  QVListItem* items;
  struct QVNamedList* first_child;
  struct QVNamedList* next;
} QVNamedList;

QV_ORDER(QVListItem, kind, label);
QV_ORDER(QVListItem, label, selected);
QV_ORDER(QVListItem, selected, depth);
QV_ORDER(QVListItem, depth, row);
QV_ORDER(QVListItem, row, row_offset);
QV_ORDER(QVListItem, row_offset, ref_object);
QV_ORDER(QVListItem, ref_object, object);
QV_ORDER(QVListItem, object, value);
QV_ORDER(QVListItem, value, parent_entry);
QV_ORDER(QVListItem, parent_entry, next);
QV_ORDER(QVListItem, next, previous);
QV_ORDER(QVListItem, previous, sibling_entry);
QV_ORDER(QVList, content_width, scroll_x);
QV_ORDER(QVList, scroll_y, row_count);
QV_ORDER(QVList, row_count, header);
QV_ORDER(QVList, header, active_item);
QV_ORDER(QVList, active_item, cursor_item);

#ifdef __cplusplus
}
#endif

#endif
