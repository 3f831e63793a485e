// The clipboard commands of the main panel's five key buttons: Create, Copy, Cut, Paste and
// Delete on the active object's keys, in the scope of the key-edit choice.
#pragma once

#include <cstdint>

enum PanelKeyCommand : int32_t {
  kCreateKeysCommand = 0,
  kCopyKeysCommand = 1,
  kCutKeysCommand = 2,
  kPasteKeysCommand = 3,
  kDeleteKeysCommand = 4,
};

// Scope: 0 "Key", 1 "Frame", 2 "Range" (the key-edit choice's value).
void RunPanelKeyCommand(PanelKeyCommand command, int32_t scope);
