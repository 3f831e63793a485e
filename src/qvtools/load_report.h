// Loading an object file with the reason for a failure, for the workspace's own message: the
// library has no message service of its own.
#pragma once

#include <cstddef>

#include "alloc.h"
#include "tovarin/qvtools.h"

// QV_ObjectLoad, and on failure a short account of what is wrong with the file ("its header
// claims 2147483648 bytes but the file holds 22") in `reason` (`size` bytes, always
// terminated; null: not wanted). The reason does not repeat the path.
extern "C" QVTOOLS_INTERNAL_API int32_t QV_ObjectLoadWithReason(QVObject** slot, const char* path,
                                                                char* reason, size_t size) noexcept;
