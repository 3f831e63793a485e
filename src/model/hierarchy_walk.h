// Walking the object hierarchy in its order (an object, then its children, then its next
// sibling) without recursion, so that neither 100,000 siblings nor a 10,000-deep chain can
// exhaust the stack.
#pragma once

#include "tovarin/object.h"

// The object after `obj` in hierarchy order: its first child when `enter_children` is set and
// it has one, else the next sibling of obj or of its nearest ancestor that has one; null at the
// end. `depth` (when given) follows the level: +1 into a child, -1 per ancestor climbed.
inline QVObject* NextInHierarchy(QVObject* obj, bool enter_children, int* depth = nullptr) {
  if (enter_children && obj->first_child) {
    if (depth) ++*depth;
    return obj->first_child;
  }
  while (obj) {
    if (obj->next_sibling) return obj->next_sibling;
    obj = obj->parent;
    if (depth) --*depth;
  }
  return nullptr;
}
