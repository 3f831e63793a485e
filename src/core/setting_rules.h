// What the published settings may hold beyond their type.
#pragma once

#include "tovarin/types.h"

// The one rule of what a published setting may hold beyond its type, for every writer (the
// host's scripts, the settings file): null when `value` may be stored in the setting `name`
// (ignoring case; settings without a rule take any value of their type), otherwise what the
// setting holds, for the message that refuses it ("a frame rate from 0.001 to 1000").
// Published as "CheckSetting".
QV_EXTERN_C const char* CheckSetting(const char* name, double value) noexcept;
