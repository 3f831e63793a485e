/*
 * Manages doubly linked chains of list items reached through a head pointer: it appends, inserts
 * after a given item, unlinks and frees. NewItem finds the tail by walking from the head, so each
 * append costs the length of the chain.
 */
#include "model/item_list.h"

#include <cstdlib>

#include "model/alloc.h"
#include "core/host_services.h"

QVListItem* LastItem(QVListItem* first) {
  while (first && first->next) first = first->next;
  return first;
}

QVListItem* NewItemAfter(QVListItem** head, QVListItem* after) {
  auto* item = static_cast<QVListItem*>(QVCalloc(1, sizeof(QVListItem)));
  if (!item) {
    ShowOutOfMemory();
    return nullptr;
  }
  if (after) {
    item->next = after->next;
    if (after->next) after->next->previous = item;
    after->next = item;
    item->previous = after;
  } else {
    item->next = *head;
    if (*head) (*head)->previous = item;
    *head = item;
  }
  return item;
}

QVListItem* NewItem(QVListItem** head) noexcept {
  if (!head) return nullptr;
  return NewItemAfter(head, LastItem(*head));
}

void RemoveItem(QVListItem** head, QVListItem* item, int32_t* count) noexcept {
  if (!head || !item) return;
  // An item with no previous is cleared from the head only when it really is the head, so an item
  // that is not in this chain leaves *head alone.
  if (item->previous) {
    item->previous->next = item->next;
  } else if (*head == item) {
    *head = item->next;
  }
  if (item->next) item->next->previous = item->previous;
  std::free(item);
  // The count never drops below 0.
  if (count && *count > 0) --*count;
}

// Frees every node but nothing the nodes point to. No count is updated, so the caller must reset
// it.
void ClearList(QVListItem** head) noexcept {
  if (!head) return;
  for (QVListItem* item = *head; item;) {
    QVListItem* next = item->next;
    std::free(item);
    item = next;
  }
  *head = nullptr;
}
