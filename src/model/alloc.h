// The scene model's allocations: calloc and realloc, with a switch that lets tests make the n-th
// allocation fail so that every out-of-memory path can be reached on purpose.
#pragma once

#include <cstddef>

// calloc(count, size), or null when the armed failure falls on this call.
void* QVCalloc(size_t count, size_t size);
// realloc(memory, size), or null (memory untouched) when the armed failure falls on this call.
void* QVRealloc(void* memory, size_t size);

// Tests: the n-th QVCalloc/QVRealloc call from now fails (n >= 1); 0 disarms. Only one call
// fails; the ones after it succeed again.
void FailAllocationAt(long n);
// Number of QVCalloc/QVRealloc calls since the last FailAllocationAt.
long AllocationCalls();
