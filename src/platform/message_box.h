// The platform message box. The host decides the backend: a headless host hands over its own
// (scripted) message box, which the activation installs here; otherwise the box is shown on
// the desktop, or, with no desktop at all, written to stderr and answered with its default.
#pragma once

#include <cstdint>

namespace platform {

using MessageBoxFunc = int32_t (*)(const char* caption, const char* text, uint32_t flags);

// Installs the backend; null restores the default.
void SetMessageBoxBackend(MessageBoxFunc backend);

// Shows the box and returns the button pressed (HOST_ID_OK, HOST_ID_YES, ...).
int MessageBox(const char* caption, const char* text, unsigned flags);

}  // namespace platform
