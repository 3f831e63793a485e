// The object list shown in the panel's list area: one row per shown object, its linked object
// and its channels, in hierarchy order.
#pragma once

#include "tovarin/list.h"
#include "tovarin/object.h"
#include "tovarin/types.h"

// One row is 15 units high.
constexpr int kRowHeight = 15;

// Makes `list` the list shown in the panel (ignored when null).
QV_EXTERN_C void SetActiveList(QVList* list) noexcept;

// Rebuilds the object list from the hierarchy that starts at `first` (null: the workspace's
// root list), unless the active mode builds a list of its own. RegenerateList also keeps the
// scroll offset within the rows.
QV_EXTERN_C void CreateList(QVObject* first) noexcept;
QV_EXTERN_C void RegenerateList(QVObject* first) noexcept;

// Published for modules; they leave the list as it is.
QV_EXTERN_C void AlphabetizeList(void* list) noexcept;
QV_EXTERN_C void HierarchyOrderList(void* list) noexcept;

// The row of the active object's active channel (owned by its motion), or null.
QVListItem* ActiveChannelRow();

// The text width of a row label in panel pixels (8 per character when no panel is at hand).
int LabelWidth(const char* label);

// Takes the object list apart when the scene is cleared: frees the rows the list owns (linked
// and channel rows), unlinks the objects' own rows and forgets the active and cursor rows.
void ReleaseObjectList();
