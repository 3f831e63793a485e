// The global registry: the names through which modules reach the workspace's host services,
// settings, shared lists and functions.
#pragma once

#include <cstddef>
#include <span>

#include "tovarin/types.h"

enum class RegistryKind {
  kValue,     // the current contents of a pointer-sized variable, read at look-up time
  kAddress,   // the address of a variable that modules read and write
  kFunction,  // the address of a workspace function
};

struct RegistryRow {
  const char* name;
  RegistryKind kind;
  const void* target;  // the variable (kValue, kAddress) or the function (kFunction)
  size_t size;         // the variable's size in bytes (kValue, kAddress); 0 for a function
};

// Shorthands for building row tables.
// clang-format off
#define QV_VALUE_ROW(name, variable) \
  RegistryRow{name, RegistryKind::kValue, &(variable), sizeof(variable)}
#define QV_ADDRESS_ROW(variable) \
  RegistryRow{#variable, RegistryKind::kAddress, &(variable), sizeof(variable)}
#define QV_FUNCTION_ROW(function) \
  RegistryRow{#function, RegistryKind::kFunction, reinterpret_cast<const void*>(&(function)), 0}
// clang-format on

// Each subsystem publishes its rows through one of these (in its registry_rows.cc or the like);
// the registry asks them in the order of registry.cc.
std::span<const RegistryRow> ShellRegistryRows();
std::span<const RegistryRow> ModelRegistryRows();
std::span<const RegistryRow> ListRegistryRows();
std::span<const RegistryRow> MatrixRegistryRows();
std::span<const RegistryRow> TransformRegistryRows();
std::span<const RegistryRow> AnimRegistryRows();
std::span<const RegistryRow> FrameRegistryRows();
std::span<const RegistryRow> PanelRegistryRows();
std::span<const RegistryRow> ViewWindowRegistryRows();
std::span<const RegistryRow> ModuleRegistryRows();
std::span<const RegistryRow> HostRegistryRows();
std::span<const RegistryRow> ExportRegistryRows();

// The workspace's own row of that name (ignoring case; the first match wins), or null: what a
// name is, for those that must not treat a function as a variable.
const RegistryRow* FindRegistryRow(const char* name);

// The look-up that modules receive in the workspace record: the workspace's own names first
// (ignoring case, first match wins), then the modules' own look-ups (modes, effects, handlers,
// extension lists 1 to 4). Null when nobody knows the name.
QV_EXTERN_C void* QVLookup(const char* name) noexcept;
