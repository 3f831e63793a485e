// Dialogs a person answers on the desktop: modal, above the panel's window (the window manager
// is told they belong to it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stage {

// A message box with the buttons of `flags` (HOST_MB_); the HOST_ID_ answer of the button
// pressed. Closing the box answers as its cancelling button would (No in a Yes/No box).
int32_t DesktopMessageBox(const std::string& caption, const std::string& text, uint32_t flags);

// A file chooser to open (or save) files; the paths chosen, none when it was cancelled.
std::vector<std::string> DesktopFileChooser(bool save, const std::string& title,
                                            const std::string& folder, const std::string& name,
                                            bool multiple);

}  // namespace stage
