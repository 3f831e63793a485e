/*
 * Maps keypad and punctuation virtual-key codes to X keysym names for xdotool.
 */
#include "desktop_key_names.h"

namespace stage {

std::string DesktopPunctuationKeyName(int32_t key) {
  // The ten keypad digits are consecutive codes, so 0x63 gives "KP_3".
  if (key >= 0x60 && key <= 0x69) return "KP_" + std::to_string(key - 0x60);
  switch (key) {
    case 0x6A:
      return "KP_Multiply";
    case 0x6B:
      return "KP_Add";
    case 0x6D:
      return "KP_Subtract";
    case 0x6E:
      return "KP_Decimal";
    case 0x6F:
      return "KP_Divide";
    case 0xBA:
      return "semicolon";
    case 0xBB:
      return "equal";
    case 0xBC:
      return "comma";
    case 0xBD:
      return "minus";
    case 0xBE:
      return "period";
    case 0xBF:
      return "slash";
    case 0xC0:
      return "grave";
    case 0xDB:
      return "bracketleft";
    case 0xDC:
      return "backslash";
    case 0xDD:
      return "bracketright";
    case 0xDE:
      return "apostrophe";
    // An empty name tells the caller this code has no punctuation or keypad name.
    default:
      return {};
  }
}

}  // namespace stage
