// The export functions published to modules by name.
#include "core/registry.h"
#include "export/export_gltf.h"

std::span<const RegistryRow> ExportRegistryRows() {
  static const RegistryRow rows[] = {
      QV_FUNCTION_ROW(ExportGLTF),
      QV_FUNCTION_ROW(ExportGLTFOptions),
  };
  return rows;
}
