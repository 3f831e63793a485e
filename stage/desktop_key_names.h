// X key names of the punctuation and keypad keys, for driving a desktop session with xdotool.
#pragma once

#include <cstdint>
#include <string>

namespace stage {

// The X keysym name of a virtual-key code among = - , . / ` [ ] \ ; ' and the keypad's digits
// and operators; empty for any other code.
std::string DesktopPunctuationKeyName(int32_t key);

}  // namespace stage
