// The millisecond tick that drives real-time playback: a steady clock as a wrapping uint32.
// A headless host (and a test) may install its own source, e.g. a virtual clock.
#pragma once

#include <cstdint>

namespace platform {

using TickSource = uint32_t (*)();

// Installs the source; null restores the steady clock.
void SetTickSource(TickSource source);

uint32_t TickMs();

}  // namespace platform
