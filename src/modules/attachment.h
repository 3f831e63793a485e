// The record through which an object carries its module bindings and instance data.
#pragma once

#include "tovarin/instance.h"

struct QVObject;

// The object's attachment record, created zero-filled when missing; null (after the
// out-of-memory message) when it cannot be created.
QVModuleAttachment* ObjectAttachment(QVObject* object);
