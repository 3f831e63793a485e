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
  int32_t expanded;    /* item list view: the row's object shows its children */
  int32_t has_children; /* item list view: the row's object has children */
  int32_t selected;
  int32_t depth;
  int32_t row;         /* counted from 1; one row is 15 units high */
  int32_t row_offset;  /* rows between this row and its parent's row */
  struct QVObject* ref_object;
  struct QVObject* object;
  int32_t value;       /* extra value of an effect link; the channel of a channel row */
  struct QVListItem* parent_entry;
  struct QVListItem* next;
  struct QVListItem* previous;
  struct QVListItem* sibling_entry;
} QVListItem;

/* The list record shown in the panel's list area. */
typedef struct QVList {
  int32_t panel_x;     /* the list's place in the panel, in panel pixels; all 0: the list area's */
  int32_t panel_y;
  int32_t panel_width;
  int32_t panel_height;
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

QV_AT(QVListItem, kind, 0);
QV_AT(QVListItem, label, 4);
QV_AT(QVListItem, expanded, 68);
QV_AT(QVListItem, has_children, 72);
QV_AT(QVListItem, selected, 76);
QV_AT(QVListItem, depth, 80);
QV_AT(QVListItem, row, 84);
QV_AT(QVListItem, row_offset, 88);
QV_AT(QVListItem, ref_object, 96);
QV_AT(QVListItem, object, 104);
QV_AT(QVListItem, value, 112);
QV_AT(QVListItem, parent_entry, 120);
QV_AT(QVListItem, next, 128);
QV_AT(QVListItem, previous, 136);
QV_AT(QVListItem, sibling_entry, 144);
QV_SIZE(QVListItem, 152);
QV_AT(QVList, panel_x, 0);
QV_AT(QVList, panel_y, 4);
QV_AT(QVList, panel_width, 8);
QV_AT(QVList, panel_height, 12);
QV_AT(QVList, content_width, 16);
QV_AT(QVList, scroll_x, 24);
QV_AT(QVList, scroll_y, 32);
QV_AT(QVList, row_count, 40);
QV_AT(QVList, header, 48);
QV_AT(QVList, active_item, 200);
QV_AT(QVList, cursor_item, 208);
QV_SIZE(QVList, 216);
QV_AT(QVNamedList, name, 0);
QV_AT(QVNamedList, items, 8);
QV_AT(QVNamedList, first_child, 16);
QV_AT(QVNamedList, next, 24);
QV_SIZE(QVNamedList, 32);

#ifdef __cplusplus
}
#endif

#endif
