// The panel's window on a desktop: an FLTK window of the panel's size, shown while the panel is
// open. The plug-in's view window lives inside it as a child.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stage {

// Opens the desktop's display; false (and the stand-in stays headless) when it cannot.
bool OpenDesktopDisplay();

// Shows a window titled `title` at (x, y) with the given size; returns its handle (the
// Fl_Window the plug-in receives).
void* ShowDesktopWindow(const std::string& title, int32_t x, int32_t y, int32_t width,
                        int32_t height);
// Lets the window system deliver pending events without waiting. False once the user closed
// the window.
bool PumpDesktopWindow(void* window);
void DestroyDesktopWindow(void* window);

// Real input on the desktop, through the X server as a user's would come (xdotool): each call
// runs one xdotool command line, then lets FLTK deliver the events it caused. False with
// `*error` when xdotool cannot be run or fails.
bool DesktopInput(const std::vector<std::string>& arguments, std::string* error);
// The X key name of a virtual-key code ("a", "Shift_L", "F5"); empty when there is none.
std::string DesktopKeyName(int32_t virtual_key);

}  // namespace stage
