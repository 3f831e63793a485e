/*
 * Compares and copies module name fields up to the field's first terminator or its full size,
 * whichever comes first, so an unterminated field is never read past its end. A null name never
 * matches.
 */
#include "modules/module_names.h"

#include <strings.h>

#include <cstring>

namespace {

size_t FieldLength(const char (&field)[QV_MODULE_NAME_SIZE]) {
  return strnlen(field, QV_MODULE_NAME_SIZE);
}

}  // namespace

bool ModuleNameEquals(const char (&field)[QV_MODULE_NAME_SIZE], const char* name) {
  if (!name) return false;
  size_t length = FieldLength(field);
  // The length check rejects longer names before memcmp: "Edit" against "Editor" fails at 4 versus
  // 6.
  return std::strlen(name) == length && std::memcmp(field, name, length) == 0;
}

bool ModuleNameEqualsIgnoreCase(const char (&field)[QV_MODULE_NAME_SIZE], const char* name) {
  if (!name) return false;
  size_t length = FieldLength(field);
  return std::strlen(name) == length && strncasecmp(field, name, length) == 0;
}

std::string ModuleName(const char (&field)[QV_MODULE_NAME_SIZE]) {
  return std::string(field, FieldLength(field));
}
