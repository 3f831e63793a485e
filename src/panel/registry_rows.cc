// The key-array operations and the main panel's drawing helper, published to modules by name.
#include "panel/key_array.h"
#include "panel/key_commands.h"
#include "panel/key_selection.h"
#include "panel/main_panel.h"
#include "core/registry.h"

// The table is a function-local static, so the returned span stays valid for the rest of the
// program; each row comes from QV_FUNCTION_ROW applied to one function name.
std::span<const RegistryRow> PanelRegistryRows() {
  static const RegistryRow rows[] = {
      QV_FUNCTION_ROW(VerifyActiveKey),   QV_FUNCTION_ROW(IsKeyTime),
      QV_FUNCTION_ROW(CreateKey),         QV_FUNCTION_ROW(InsertKey),
      QV_FUNCTION_ROW(DeleteKey),         QV_FUNCTION_ROW(SetActiveChannel),
      QV_FUNCTION_ROW(CheckKeySelection), QV_FUNCTION_ROW(SelectKey),
      QV_FUNCTION_ROW(DeselectKey),       QV_FUNCTION_ROW(CheckChannelInclusion),
      QV_FUNCTION_ROW(IncludeChannel),    QV_FUNCTION_ROW(ExcludeChannel),
      QV_FUNCTION_ROW(ToggleChannel),     QV_FUNCTION_ROW(ErasePanelDrawing),
      QV_FUNCTION_ROW(RunPanelKeyCommand),
  };
  return rows;
}
