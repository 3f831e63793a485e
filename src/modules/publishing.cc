#include "modules/publishing.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/alloc.h"
#include "core/globals.h"
#include "core/host_services.h"

namespace {

QVFunctionDeclaration declaration = {};
// Set when a module declared more than the state holds; reported with the publication.
bool types_dropped = false;
bool description_cut = false;

void ResetDeclaration() {
  declaration.arg_count = 0;
  declaration.description[0] = '\0';
  types_dropped = false;
  description_cut = false;
}

char* CopyText(const char* text) {
  size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(QVCalloc(size, 1));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

// A module that declares more than the state holds loses the excess; say so once per
// publication instead of dropping it without a word.
void ReportCutDeclaration(const char* name) {
  if (!types_dropped && !description_cut) return;
  std::string line = std::string("The function \"") + name + "\" was published shortened:";
  ShowWarning(line.c_str(),
              "only 56 argument types and 2047 characters of description are kept.");
}

}  // namespace

int32_t BeginFunction(void) noexcept {
  ResetDeclaration();
  return 0;
}

int32_t ArgType(uint32_t code) noexcept {
  // The state holds 56 codes; one more would write past it.
  if (declaration.arg_count < QV_MAX_ARG_TYPES) {
    declaration.arg_types[declaration.arg_count++] = code;
  } else {
    types_dropped = true;
  }
  return declaration.arg_count;
}

int32_t FunctionDescription(const char* text) noexcept {
  if (!text) text = "";
  size_t length = std::strlen(text);
  // The buffer holds 2,047 characters and the terminator; a longer text would overrun it.
  if (length >= QV_DESCRIPTION_SIZE) {
    length = QV_DESCRIPTION_SIZE - 1;
    description_cut = true;
  } else {
    description_cut = false;
  }
  std::memcpy(declaration.description, text, length);
  declaration.description[length] = '\0';
  return 0;
}

int32_t PublishFunction(QVFunctionLibrary* library, QVPublishedFn function,
                        const char* name) noexcept {
  if (!library || !function || !name || !*name) {
    ResetDeclaration();
    return 1;
  }
  // Everything the entry owns is allocated before the table grows, so that a failure leaves
  // the table and every entry published so far exactly as they were.
  char* name_copy = CopyText(name);
  uint32_t* types = nullptr;
  if (declaration.arg_count > 0) {
    types = static_cast<uint32_t*>(QVCalloc(declaration.arg_count, sizeof(uint32_t)));
  }
  char* description = nullptr;
  if (std::strlen(declaration.description) >= 2) description = CopyText(declaration.description);

  bool failed = !name_copy || (declaration.arg_count > 0 && !types) ||
                (std::strlen(declaration.description) >= 2 && !description);
  QVPublishedFunction* table = nullptr;
  if (!failed) {
    size_t count = static_cast<size_t>(library->function_count) + 1;
    table = static_cast<QVPublishedFunction*>(
        QVRealloc(library->functions, count * sizeof(QVPublishedFunction)));
    failed = !table;
  }
  if (failed) {
    std::free(name_copy);
    std::free(types);
    std::free(description);
    ResetDeclaration();
    ShowOutOfMemory();
    return 1;
  }

  library->functions = table;
  QVPublishedFunction& entry = table[library->function_count];
  std::memset(&entry, 0, sizeof entry);
  entry.name = name_copy;
  entry.description = description;
  entry.arg_count = declaration.arg_count;
  if (types) std::memcpy(types, declaration.arg_types, declaration.arg_count * sizeof(uint32_t));
  entry.arg_types = types;
  entry.function = function;
  library->function_count += 1;

  ReportCutDeclaration(name);
  ResetDeclaration();
  return 0;
}

int32_t GetFunction(const char* name, QVFunctionLibrary** library, QVPublishedFn* function,
                    int32_t* index) noexcept {
  if (!name || !qv) return 1;
  for (QVFunctionLibrary* lib = qv->library_list.next; lib; lib = lib->next) {
    if (!lib->functions) continue;
    for (int32_t i = 0; i < lib->function_count; ++i) {
      const QVPublishedFunction& entry = lib->functions[i];
      if (!entry.name || std::strcmp(entry.name, name) != 0) continue;
      if (library) *library = lib;
      if (function) *function = entry.function;
      if (index) *index = i;
      return 0;
    }
  }
  return 1;
}

const QVFunctionDeclaration& CurrentDeclaration() { return declaration; }

void FreePublishedFunctions(QVFunctionLibrary* library) {
  if (!library) return;
  if (library->functions) {
    for (int32_t i = 0; i < library->function_count; ++i) {
      QVPublishedFunction& entry = library->functions[i];
      std::free(entry.name);
      std::free(entry.description);
      std::free(entry.arg_types);
    }
    std::free(library->functions);
  }
  library->functions = nullptr;
  library->function_count = 0;
}
