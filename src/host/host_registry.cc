// The host integration as published to modules by name.
#include "core/registry.h"
#include "host/scene_import.h"

std::span<const RegistryRow> HostRegistryRows() {
  static const RegistryRow rows[] = {
      QV_FUNCTION_ROW(GetLWObjects),
      QV_FUNCTION_ROW(FreeLWObjects),
      QV_FUNCTION_ROW(ClearLWObjects),
  };
  return rows;
}
