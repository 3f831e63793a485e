/*
 * Counts every allocation request, and the one whose count equals fail_at returns null; zero
 * counts or sizes are raised to one byte.
 */
#include "alloc.h"

#include <cstdlib>

namespace {

long fail_at = 0;  // 0: never
long calls = 0;

bool ThisCallFails() {
  ++calls;
  return fail_at != 0 && calls == fail_at;
}

}  // namespace

namespace qvtools {

void* Calloc(size_t count, size_t size) {
  if (ThisCallFails()) return nullptr;
  return std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
}

void* Malloc(size_t size) {
  if (ThisCallFails()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

bool AllocationAllowed() {
  return !ThisCallFails();
}

}  // namespace qvtools

void QVToolsFailAllocationAt(long n) noexcept {
  fail_at = n;
  calls = 0;
}
