// The key-array operations published to modules by name.
#include "panel/key_array.h"
#include "core/registry.h"

std::span<const RegistryRow> PanelRegistryRows() {
  static const RegistryRow rows[] = {
      QV_FUNCTION_ROW(VerifyActiveKey),
      QV_FUNCTION_ROW(IsKeyTime),
      QV_FUNCTION_ROW(CreateKey),
      QV_FUNCTION_ROW(InsertKey),
      QV_FUNCTION_ROW(DeleteKey),
  };
  return rows;
}
