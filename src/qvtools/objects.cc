#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "alloc.h"
#include "geometry.h"
#include "record_changes.h"
#include "platform/slab_pool.h"

namespace qvtools {

namespace {

// Object records side by side, so that the frame's walks over them read few pages in order.
platform::SlabPool& Records() {
  static platform::SlabPool records(sizeof(QVObject));
  return records;
}

// Every named record under its name, for QV_ForEachRecordNamed.
using NameIndex = std::unordered_map<std::string, std::unordered_set<QVObject*>>;

NameIndex& Named() {
  static NameIndex named;
  return named;
}

// The name each record is indexed under (a module may have written over the record's own).
std::unordered_map<const QVObject*, std::string>& KeyOf() {
  static std::unordered_map<const QVObject*, std::string> keys;
  return keys;
}

void Unname(QVObject* object) {
  auto key = KeyOf().find(object);
  if (key == KeyOf().end()) return;
  auto found = Named().find(key->second);
  if (found != Named().end()) {
    found->second.erase(object);
    if (found->second.empty()) Named().erase(found);
  }
  KeyOf().erase(key);
}

// Indexes object under name; false when memory ran out (nothing changed then).
bool IndexName(QVObject* object, const char* name) {
  try {
    std::string key(name);
    std::string& slot = KeyOf()[object];
    try {
      Named()[key].insert(object);
    } catch (const std::bad_alloc&) {
      KeyOf().erase(object);
      return false;
    }
    slot = std::move(key);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Renames and frees so far, and the record of the last one (see record_changes.h).
uint32_t record_changes = 0;
const QVObject* last_changed = nullptr;

}  // namespace

void FreeGeometry(QVGeometry* geometry) {
  if (!geometry) return;
  if (geometry->polygons) {
    for (int32_t i = 0; i < geometry->polygon_count; ++i) std::free(geometry->polygons[i].points);
  }
  if (geometry->surfaces) {
    for (int32_t i = 0; i < geometry->surface_count; ++i) std::free(geometry->surfaces[i].name);
  }
  std::free(geometry->points);
  std::free(geometry->world_points);
  std::free(geometry->point_normals);
  std::free(geometry->point_values);
  std::free(geometry->polygons);
  std::free(geometry->surfaces);
  std::free(geometry);
}

QVObject* NewObject(int32_t type) {
  if (!AllocationAllowed()) return nullptr;
  auto* object = static_cast<QVObject*>(Records().Allocate());
  if (object) object->type = type;
  return object;
}

}  // namespace qvtools

int32_t QV_ObjectAdd(QVObject** slot, int32_t type) noexcept {
  if (!slot) return 0;
  *slot = qvtools::NewObject(type);
  return *slot ? 1 : 0;
}

int32_t QV_ObjectRename(QVObject* object, const char* name) noexcept {
  if (!object) return 0;
  char* copy = nullptr;
  if (name) {
    const size_t size = std::strlen(name) + 1;
    copy = static_cast<char*>(qvtools::Malloc(size));
    if (!copy) return 0;
    std::memcpy(copy, name, size);
  }
  qvtools::Unname(object);
  if (copy && !qvtools::IndexName(object, copy)) {
    if (object->name) qvtools::IndexName(object, object->name);  // the old name stays
    std::free(copy);
    return 0;
  }
  std::free(object->name);
  object->name = copy;
  ++qvtools::record_changes;
  qvtools::last_changed = object;
  return 1;
}

void QV_FreeObject(QVObject** slot) noexcept {
  if (!slot || !*slot) return;
  QVObject* object = *slot;
  qvtools::Unname(object);
  qvtools::FreeGeometry(object->geometry);
  std::free(object->name);
  std::free(object->source_file);
  qvtools::Records().Release(object);
  *slot = nullptr;
  ++qvtools::record_changes;
  qvtools::last_changed = object;  // only compared, never read again
}

void QV_ForEachRecordNamed(const char* name, void (*visit)(QVObject*, void*), void* data) noexcept {
  if (!name || !visit) return;
  try {
    auto found = qvtools::Named().find(name);
    if (found == qvtools::Named().end()) return;
    for (QVObject* object : found->second) {
      if (object->name && std::strcmp(object->name, name) == 0) visit(object, data);
    }
  } catch (const std::bad_alloc&) {
    // the key could not be made: nothing is visited
  }
}

uint32_t QV_RecordChanges(const QVObject** last) noexcept {
  if (last) *last = qvtools::last_changed;
  return qvtools::record_changes;
}
