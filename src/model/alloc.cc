/*
 * Wraps calloc and realloc behind one shared call counter, so a test can make exactly one chosen
 * allocation return null; FailAllocationAt arms that failure and restarts the count.
 */
#include "model/alloc.h"

#include <cstdlib>

namespace {

long fail_at = 0;  // 0: never
long calls = 0;

bool ThisCallFails() {
  ++calls;
  return fail_at != 0 && calls == fail_at;
}

}  // namespace

void* QVCalloc(size_t count, size_t size) {
  if (ThisCallFails()) return nullptr;
  return std::calloc(count, size);
}

void* QVRealloc(void* memory, size_t size) {
  if (ThisCallFails()) return nullptr;
  return std::realloc(memory, size);
}

void FailAllocationAt(long n) {
  fail_at = n;
  calls = 0;
}

long AllocationCalls() { return calls; }
