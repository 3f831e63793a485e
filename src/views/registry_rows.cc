// The view window's functions published to modules by name.
#include "core/registry.h"
#include "views/view_icons.h"
#include "views/view_window.h"

std::span<const RegistryRow> ViewWindowRegistryRows() {
  static const RegistryRow rows[] = {
      QV_FUNCTION_ROW(GetViewportInfo),
      QV_FUNCTION_ROW(DrawQVImage),
  };
  return rows;
}
