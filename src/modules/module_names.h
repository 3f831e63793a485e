// Comparing the names that modules write into their records. A module may fill the whole
// 128-byte name field without a terminator; the comparisons never read past the field.
#pragma once

#include <cstddef>
#include <string>

#include "tovarin/module.h"

// `name` equals the field's text exactly / ignoring case.
bool ModuleNameEquals(const char (&field)[QV_MODULE_NAME_SIZE], const char* name);
bool ModuleNameEqualsIgnoreCase(const char (&field)[QV_MODULE_NAME_SIZE], const char* name);

// The field's text as a string.
std::string ModuleName(const char (&field)[QV_MODULE_NAME_SIZE]);
