// Loading the object that a frame pass's hierarchy walk steps to next while the current one is
// stepped, so that the walk does not wait for each object's record in turn.
#pragma once

#include "tovarin/object.h"

// Starts loading what every pass reads of an object: its links, its flags and its handler.
inline void PrefetchForWalk(const QVObject* obj) {
  __builtin_prefetch(&obj->parent);
  __builtin_prefetch(&obj->dependents);
  __builtin_prefetch(&obj->modules);
  __builtin_prefetch(&obj->motion.update_flags);
}

// The same for the object likely to follow obj in hierarchy order (its first child, else its
// next sibling); only a hint, so the climb past the last child is not followed.
inline void PrefetchNextInWalk(const QVObject* obj) {
  const QVObject* next = obj->first_child ? obj->first_child : obj->next_sibling;
  if (next) PrefetchForWalk(next);
}
