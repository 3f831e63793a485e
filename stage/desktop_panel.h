// The panel's window on a desktop: an FLTK window of the panel's size, shown while the panel is
// open, with an FLTK widget for each control. The window's background is the panel's picture
// (what the drawing functions drew); the plug-in's view window lives inside it as a child.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/panel.h"

namespace stage {

class Panels;
struct Panel;
struct Control;

// Opens the desktop's display; false (and the stand-in stays headless) when it cannot, with
// what is wrong in `*problem` when given ("DISPLAY is not set", "cannot open the display :9").
bool OpenDesktopDisplay(std::string* problem = nullptr);

// Shows the panel's window at its X and Y with its size and the widgets of its controls;
// returns its handle (the Fl_Window the plug-in receives).
void* ShowDesktopWindow(Panels& panels, Panel& panel);
void ResizeDesktopWindow(void* window, int32_t width, int32_t height);
// Where the window's top-left pixel is on the screen (the window manager may have moved it).
void DesktopWindowOrigin(void* window, int32_t* x, int32_t* y);
// Lets the window system deliver pending events, waiting up to `wait_seconds` for the first
// when there is none. False when the user asked to close the window (its close box) since the
// last call; the window stays until it is destroyed, so that the closing can be called off.
bool PumpDesktopWindow(void* window, double wait_seconds = 0.0);
void DestroyDesktopWindow(void* window);
// The panel's picture changed: the window shows it again at its next redraw.
void RedrawDesktopPanel(Panel& panel);

// The widget of a control added while the window is open / its place, value, visibility and
// ghosting from the control's record / forgetting it (its window deletes it).
void AttachDesktopWidget(Panels& panels, Control& control);
void SyncDesktopWidget(Control& control);
void ReleaseDesktopWidget(Control& control);
// An "OpenGLControl"'s GL window: draws now (its context current, then the frame shown) / reads
// its last frame back.
void DrawDesktopGl(Control& control, HostControlEventFunc draw, void* user_data);
bool ReadDesktopGl(Control& control, std::vector<uint8_t>* rgb, int32_t* width, int32_t* height);

// Gives the control's widget the keyboard focus, as a click into it would.
bool FocusDesktopWidget(Control& control);

// Real input on the desktop, through the X server as a user's would come (xdotool): each call
// runs one xdotool command line, then lets FLTK deliver the events it caused. False with
// `*error` when xdotool cannot be run or fails.
bool DesktopInput(const std::vector<std::string>& arguments, std::string* error);
// The X key name of a virtual-key code ("a", "Shift_L", "F5"); empty when there is none.
std::string DesktopKeyName(int32_t virtual_key);

}  // namespace stage
