// The key-array operations and the main panel's drawing helper, published to modules by name.
#include "panel/key_array.h"
#include "panel/main_panel.h"
#include "core/registry.h"

std::span<const RegistryRow> PanelRegistryRows() {
  static const RegistryRow rows[] = {
      QV_FUNCTION_ROW(VerifyActiveKey), QV_FUNCTION_ROW(IsKeyTime),
      QV_FUNCTION_ROW(CreateKey),       QV_FUNCTION_ROW(InsertKey),
      QV_FUNCTION_ROW(DeleteKey),       QV_FUNCTION_ROW(ErasePanelDrawing),
  };
  return rows;
}
