// The world view's keyboard commands and the record modules receive with a key.
#pragma once

#include <cstdint>

#include "hostapi/panel.h"
#include "tovarin/workspace.h"

// Virtual-key codes the world table acts on (letters and digits are their ASCII capitals).
enum : int32_t {
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkDelete = 0x2E,
  kVkNumpad0 = 0x60,
  kVkMultiply = 0x6A,
  kVkSubtract = 0x6D,
  kVkDivide = 0x6F,
  kVkF1 = 0x70,
  kVkF2 = 0x71,
  kVkF3 = 0x72,
  kVkEquals = 0xBB,
  kVkComma = 0xBC,
  kVkMinus = 0xBD,
  kVkPeriod = 0xBE,
  kVkBackquote = 0xC0,
  kVkOpenBracket = 0xDB,
  kVkBackslash = 0xDC,
  kVkCloseBracket = 0xDD,
};

// What modules receive with a key event: the key code and the modifier or qualifier bits.
struct WorldKeyRecord {
  int32_t key;
  int32_t modifier;
};
extern WorldKeyRecord worldKeyRecord;

// A key released in the world view: offered to the active object's handler, then the modes.
void WorldKeyUp(HostPanelServices* panels, QVWorkspace* workspace, int32_t key, int32_t modifiers);
