// The companion library's own allocations: calloc and malloc, with a switch that lets tests make
// the n-th one fail so that every out-of-memory path of the library can be reached on purpose.
#pragma once

#include <cstddef>

#if defined(__GNUC__)
#define QVTOOLS_INTERNAL_API __attribute__((visibility("default")))
#else
#define QVTOOLS_INTERNAL_API
#endif

namespace qvtools {

// calloc(count, size) (at least one byte), or null when the armed failure falls on this call.
void* Calloc(size_t count, size_t size);
// malloc(size), or null likewise.
void* Malloc(size_t size);
// False when the armed failure falls on this call: for allocations made elsewhere (the record
// pool).
bool AllocationAllowed();

}  // namespace qvtools

// Tests: the n-th allocation of the library from now fails (n >= 1); 0 disarms. Only one call
// fails; the ones after it succeed again.
extern "C" QVTOOLS_INTERNAL_API void QVToolsFailAllocationAt(long n) noexcept;
