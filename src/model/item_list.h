// Chains of list items, the one record shape of every list. A list is named by the address of
// its head pointer.
#pragma once

#include <cstdint>

#include "tovarin/list.h"
#include "tovarin/types.h"

// Appends a zero-filled item at the end of the chain (or makes it the head) and returns it;
// null after the out-of-memory message.
QV_EXTERN_C QVListItem* NewItem(QVListItem** head) noexcept;

// Unlinks item from the chain, releases it and lowers *count by one (not below 0; count may be
// null).
QV_EXTERN_C void RemoveItem(QVListItem** head, QVListItem* item, int32_t* count) noexcept;

// Releases every item of the chain; the head becomes null.
QV_EXTERN_C void ClearList(QVListItem** head) noexcept;

// A zero-filled item linked right after `after` (null: at the head); the caller knows where the
// chain ends, so long chains are built without walking them. Null after the out-of-memory
// message.
QVListItem* NewItemAfter(QVListItem** head, QVListItem* after);

// The last item of a chain, or null for an empty one.
QVListItem* LastItem(QVListItem* first);
