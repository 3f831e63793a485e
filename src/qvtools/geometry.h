// Internals of the companion library shared by its files.
#pragma once

#include "tovarin/qvtools.h"

namespace qvtools {

// Frees a geometry and everything it holds. Null is ignored.
void FreeGeometry(QVGeometry* geometry);

// A zero-filled record of the type, or null.
QVObject* NewObject(int32_t type);

}  // namespace qvtools
