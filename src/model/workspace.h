// Allocation and release of the one workspace record `qv`.
#pragma once

#include "tovarin/workspace.h"

// Allocates the record zero-filled with its world and graph views, fills the allocator and
// look-up pointers, loads the modules and sends the start-up event. 0 on success; otherwise the
// out-of-memory message has been shown, nothing is left allocated and HOST_AFUNC_BADGLOBAL is
// returned.
int AllocateWorkspace();

// Frees every object, unloads the modules, frees the view records and the record; `qv` is null
// afterwards. Does nothing when no workspace exists.
void FreeWorkspace();
