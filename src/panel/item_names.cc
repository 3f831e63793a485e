/*
 * Builds the names shown by the item pop-ups from the object list's rows, and alongside them
 * sObject_List, which holds the listed objects whose type is not the item type, in row order.
 * BuildItemNames counts the rows that are not channel rows, reserves that many slots, copies each
 * name in and ends the pointer list with a null. ItemPosition and ItemAtPosition skip channel rows
 * the same way, so a pop-up position is also an index into itemNames.names. FreeItemNames releases
 * both arrays and the side list.
 */
#include "panel/item_names.h"

#include <cstdlib>
#include <cstring>

#include "core/globals.h"
#include "core/host_services.h"
#include "model/item_list.h"
#include "model/named_lists.h"

ItemNameList itemNames;

namespace {

constexpr int32_t kKindChannelRow = 1;
constexpr int32_t kItemType = 128;

QVListItem* FirstRow() {
  // With no object list there are no rows, so every walk below sees an empty list.
  return qv ? qv->object_list.header.next : nullptr;
}

// Room for `count` names; the list moves only when it grows.
bool Reserve(int32_t count) {
  // Growing adds 64 spare slots (10 names in an empty list reserve 74); names gets one more entry
  // than slots for its terminating null.
  if (count < itemNames.capacity) return true;
  int32_t capacity = count + 64;
  auto* slots = static_cast<char(*)[kItemNameSize]>(
      std::realloc(itemNames.slots, static_cast<size_t>(capacity) * kItemNameSize));
  if (!slots) return false;
  itemNames.slots = slots;
  auto* names = static_cast<const char**>(
      std::realloc(itemNames.names, (static_cast<size_t>(capacity) + 1) * sizeof(const char*)));
  if (!names) return false;
  itemNames.names = names;
  itemNames.capacity = capacity;
  return true;
}

}  // namespace

void CopyItemName(char (&slot)[kItemNameSize], const char* name) {
  size_t n = name ? strnlen(name, kItemNameSize) : 0;
  // A length of 128 means the name fills or overruns the slot. For example, a two-byte character
  // at bytes 126 and 127 is dropped whole, leaving 126 bytes.
  if (n == kItemNameSize) {
    n = kItemNameSize - 1;
    // Back off over continuation bytes (10xxxxxx) to the start of the character that was cut.
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  }
  if (n) std::memcpy(slot, name, n);
  slot[n] = '\0';
}

bool BuildItemNames() {
  int32_t count = 0;
  for (QVListItem* row = FirstRow(); row; row = row->next) {
    if (row->kind != kKindChannelRow) ++count;
  }
  ClearList(&sObject_List.next);
  if (!Reserve(count)) {
    itemNames.count = 0;
    if (itemNames.names) itemNames.names[0] = nullptr;
    ShowWarning("There isn't enough memory available", "to perform this operation!");
    return false;
  }
  int32_t i = 0;
  QVListItem* last = nullptr;
  for (QVListItem* row = FirstRow(); row; row = row->next) {
    if (row->kind == kKindChannelRow) continue;
    QVObject* obj = row->object;
    // A row without an object is named by its own label.
    CopyItemName(itemNames.slots[i], obj ? obj->name : row->label);
    itemNames.names[i] = itemNames.slots[i];
    ++i;
    // Item-type objects get a name but no sObject_List node. Each node goes after the previous
    // one, so the side list keeps row order.
    if (obj && obj->type != kItemType) {
      QVListItem* node = NewItemAfter(&sObject_List.next, last);
      if (!node) break;  // the message has been shown; the list ends here
      node->object = obj;
      last = node;
    }
  }
  itemNames.count = i;
  itemNames.names[i] = nullptr;
  return true;
}

void FreeItemNames() {
  std::free(itemNames.slots);
  std::free(itemNames.names);
  itemNames = ItemNameList{};
  ClearList(&sObject_List.next);
}

int32_t ItemPosition(const QVObject* obj) {
  if (!obj) return -1;
  int32_t position = 0;
  for (QVListItem* row = FirstRow(); row; row = row->next) {
    if (row->kind == kKindChannelRow) continue;  // a channel row stands for its object
    if (row->object == obj) return position;
    ++position;
  }
  return -1;
}

QVObject* ItemAtPosition(int32_t position) {
  if (position < 0) return nullptr;
  for (QVListItem* row = FirstRow(); row; row = row->next) {
    if (row->kind == kKindChannelRow) continue;
    if (position-- == 0) return row->object;
  }
  return nullptr;
}
