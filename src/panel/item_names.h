// The names of the item pop-ups: one 128-byte slot per object row of the item list (channel
// rows skipped) and a null-terminated list pointing at the slots. The list keeps its address
// while it has room, so a pop-up that holds it sees every rebuild.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tovarin/object.h"

constexpr size_t kItemNameSize = 128;  // 127 bytes of name and the terminator

struct ItemNameList {
  char (*slots)[kItemNameSize] = nullptr;
  const char** names = nullptr;  // count entries and a null
  int32_t count = 0;
  int32_t capacity = 0;
};
extern ItemNameList itemNames;

// Rebuilds the names from the object list and sObject_List (the listed objects that are not
// items kept outside the hierarchy). False after the out-of-memory message (the list is then
// empty).
bool BuildItemNames();
void FreeItemNames();
// Copies `name` into a slot, cut at a UTF-8 character boundary when it is longer than 127 bytes.
void CopyItemName(char (&slot)[kItemNameSize], const char* name);
// The pop-up position of an object (its row's; -1 when it is not listed) and back.
int32_t ItemPosition(const QVObject* obj);
QVObject* ItemAtPosition(int32_t position);
