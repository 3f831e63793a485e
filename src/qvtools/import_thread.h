// Runs a step on a thread of its own with a stack as large as asked, and waits for it. The
// object-file readers recurse along the nesting of a file's nodes; there, a deeply nested file
// needs much stack but cannot exhaust the caller's. Only the address space is reserved: pages
// that the recursion never reaches cost nothing. The caller waits at once, so the library still
// runs one thing at a time.
#pragma once

#include <cstddef>
#include <string>

namespace qvtools {

// Runs step(argument) on a new thread whose stack holds `stack_bytes` and returns when it has
// finished. False, with `reason` set, when no such thread could be started (the step did not
// run).
bool RunWithStack(void (*step)(void*), void* argument, size_t stack_bytes, std::string* reason);

}  // namespace qvtools
