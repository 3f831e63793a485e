// The clipboard commands of the main panel's five key buttons: Create, Copy, Cut, Paste and
// Delete on the active object's keys, in the scope of the key-edit choice.
#pragma once

#include <cstdint>

#include "tovarin/types.h"

enum PanelKeyCommand : int32_t {
  kCreateKeysCommand = 0,
  kCopyKeysCommand = 1,
  kCutKeysCommand = 2,
  kPasteKeysCommand = 3,
  kDeleteKeysCommand = 4,
};

// Scope: 0 "Key", 1 "Frame", 2 "Range" (the key-edit choice's value). The edit mode comes from
// the mouse buttons held as the command starts: left 1 (the active channel), else right 2
// (whole keys), else 4 (every channel but the active one). Published as "RunPanelKeyCommand"
// (command: a PanelKeyCommand; any other number does nothing).
QV_EXTERN_C void RunPanelKeyCommand(int32_t command, int32_t scope) noexcept;

// The same with the edit mode given (1, 2 or 4); the mode lasts for this command only.
void RunKeyCommand(PanelKeyCommand command, int32_t scope, int32_t mode);

// The edit mode that the held mouse buttons choose.
int32_t EditModeFromButtons();

// The edit mode of the command under way; 1 between commands.
int32_t CurrentEditMode();
