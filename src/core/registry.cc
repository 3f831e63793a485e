#include "core/registry.h"

#include <strings.h>

#include <array>
#include <cstring>

#include "core/globals.h"

namespace {

// The subsystems' tables, asked in this order; each lives with its subsystem.
using RowTable = std::span<const RegistryRow> (*)();
constexpr RowTable kTables[] = {
    ShellRegistryRows,
    ModelRegistryRows,
    ListRegistryRows,
    MatrixRegistryRows,
    TransformRegistryRows,
    AnimRegistryRows,
    FrameRegistryRows,
    PanelRegistryRows,
    ViewWindowRegistryRows,
    ModuleRegistryRows,
    HostRegistryRows,
    ExportRegistryRows,
};

void* RowTarget(const RegistryRow& row) {
  switch (row.kind) {
    case RegistryKind::kValue: {
      // The variable is pointer-sized (a data or a function pointer); read it as it is now.
      void* value = nullptr;
      std::memcpy(&value, row.target, sizeof value);
      return value;
    }
    case RegistryKind::kAddress:
    case RegistryKind::kFunction:
      return const_cast<void*>(row.target);
  }
  return nullptr;
}

template <typename Record>
void* AskList(const Record* first, const char* name) {
  for (const Record* r = first; r; r = r->next) {
    if (!r->lookup) continue;
    if (void* answer = r->lookup(name)) return answer;
  }
  return nullptr;
}

// Modules answer for their own names after the workspace's: modes, effects, handlers, then the
// four extension lists. Function libraries are reached through GetFunction instead.
void* AskModules(const char* name) {
  if (!qv) return nullptr;
  if (void* a = AskList(qv->mode_list.next, name)) return a;
  if (void* a = AskList(qv->effect_list.next, name)) return a;
  if (void* a = AskList(qv->handler_list.next, name)) return a;
  for (const QVExtension& head : qv->extension_lists) {
    if (void* a = AskList(head.next, name)) return a;
  }
  return nullptr;
}

}  // namespace

const RegistryRow* FindRegistryRow(const char* name) {
  if (!name) return nullptr;
  for (RowTable table : kTables) {
    for (const RegistryRow& row : table()) {
      if (strcasecmp(row.name, name) == 0) return &row;
    }
  }
  return nullptr;
}

void* QVLookup(const char* name) noexcept {
  if (!name) return nullptr;
  if (const RegistryRow* row = FindRegistryRow(name)) return RowTarget(*row);
  return AskModules(name);
}
