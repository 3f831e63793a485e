#include "model/naming.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/globals.h"
#include "core/host_services.h"
#include "model/scene_index.h"

namespace {

bool Named(const QVObject* obj, const char* name) {
  return obj->name && std::strcmp(obj->name, name) == 0;
}

// Recurses along children only; siblings are walked in a loop.
bool NameInForest(const QVObject* first, const char* name) {
  for (const QVObject* obj = first; obj; obj = obj->next_sibling) {
    if (Named(obj, name)) return true;
    if (obj->linked_object && Named(obj->linked_object, name)) return true;
    if (obj->first_child && NameInForest(obj->first_child, name)) return true;
  }
  return false;
}

bool Taken(const std::string& candidate) {
  if (!qv) return false;
  // The scene index answers what CheckObjectName(qv->root, ...) would, without the walk.
  return HierarchyNameTaken(candidate.c_str()) ||
         CheckNamedListName(qv->named_lists, candidate.c_str());
}

bool AllDigits(const char* text) {
  if (!*text) return false;
  for (; *text; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

}  // namespace

int32_t CheckObjectName(const QVObject* obj, const char* name) noexcept {
  if (!obj || !name) return 0;
  return NameInForest(obj, name) ? 1 : 0;
}

int32_t CheckNamedListName(const QVNamedList* first, const char* name) {
  if (!name) return 0;
  for (const QVNamedList* list = first; list; list = list->next) {
    if (list->name && std::strcmp(list->name, name) == 0) return 1;
  }
  return 0;
}

int32_t CreateObjectNameIn(char* name, size_t capacity, int32_t flags) {
  if (!name || capacity == 0) return -1;
  const size_t length = strnlen(name, capacity);
  if (length == capacity) return -1;  // not terminated within the buffer

  std::string base(name, length);
  std::string candidate = base;
  size_t width = 0;  // 0: no numeric suffix
  if (flags & kNameCutNumber) {
    const size_t underscore = base.rfind('_');
    if (underscore != std::string::npos && AllDigits(base.c_str() + underscore + 1)) {
      width = base.size() - underscore - 1;
      base.resize(underscore);
    }
  }

  int32_t counter = 0;
  if (Taken(candidate)) {
    // The numbers below the hint are all taken: copying many objects of one name costs no more
    // than a look per name made.
    counter = FirstUntriedCounter(base, width) - 1;
    do {
      if (counter == INT32_MAX) return -1;
      ++counter;
      std::string number = std::to_string(counter);
      if (width > number.size()) number.insert(0, width - number.size(), '0');  // never cut
      candidate = base + "_" + number;
    } while (Taken(candidate));
    NoteCountersTaken(base, width, counter);
  }
  // Check the fit before changing anything, so a failure leaves the caller's text as it was.
  if ((flags & kNameWriteBack) && candidate.size() >= capacity) return -1;
  if (width > 0) name[base.size()] = '\0';  // the caller's text loses its old suffix
  if (flags & kNameWriteBack) std::memcpy(name, candidate.c_str(), candidate.size() + 1);
  return counter;
}

int32_t CreateObjectName(char* name, int32_t flags) noexcept {
  try {
    return CreateObjectNameIn(name, QV_OBJECT_NAME_SIZE, flags);
  } catch (...) {
    ShowOutOfMemory();  // no room for the candidate text
    return -1;
  }
}
