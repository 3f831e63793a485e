// The OpenGL view window beside the item list: world pane on top, graph pane below, a 5-pixel
// separator bar between them that the user drags to share the height. It owns the one
// rendering context, routes the mouse and keys to the panes, and hides and wraps the cursor
// during a drag so that a drag never stops at the screen edge.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/view_window_backend.h"
#include "tovarin/types.h"
#include "tovarin/view.h"

// The view window's module-wide state; the workspace has exactly one view window.
struct ViewWindowState {
  char class_name[32] = {};
  bool class_registered = false;
  platform::ViewWindow* window = nullptr;  // set by the creation message
  int32_t created = 0;                     // the window has processed its creation message
  int32_t modifiers = 0;                   // 1 Shift, 2 Ctrl, 4 Alt
  int32_t w1 = 0;                          // client width + 1
  int32_t h1 = 0;                          // client height + 1
  platform::Point last_screen;             // last cursor position (screen)
  platform::Point last_client;             // the same point in client coordinates
  platform::Point press_screen;            // cursor at the button press (screen)
  int32_t wraps_x = 0;                     // wraps of the hidden cursor during a drag
  int32_t wraps_y = 0;
  platform::Point virtual_position;    // last virtual drag position
  int32_t bar_valid = 0;               // the separator bar has been flushed
  int32_t splitter_moved = 0;          // the separator bar was pressed or dragged
  platform::Point splitter_reference;  // last pointer position of a separator drag
  int32_t drawing_suppressed = 0;      // draw callbacks only notify and flush
};
extern ViewWindowState viewWindow;

// Creates the window and its rendering context once; later calls do nothing.
void CreateViewWindow();
// Repaints both panes and swaps buffers, when a rendering context exists.
void RedrawViewWindow();
// Calls the panes' draw callbacks and draws the separator bar.
void PaintViewPanes();
// Destroys the window and its context and frees the views' element arrays.
void ShutdownViewWindow();
// Places the world area beside the item list and moves the window there (repainting it).
void PlaceViewWindow();

intptr_t ViewWindowProc(platform::ViewWindow* window, uint32_t message, uintptr_t wparam,
                        intptr_t lparam);
void WrapViewCursor();
void PlaceCursorAfterDrag(const platform::Rect& r, int32_t w1, int32_t h1, int32_t press_x,
                          int32_t press_y);
void RouteMousePress(int32_t code, int32_t x, int32_t y);
void RouteMouseDrag(int32_t code, int32_t x, int32_t y);

// 1 when (x, y) lies strictly inside the view's viewport.
int32_t PointInView(const ViewRecord* view, int32_t x, int32_t y);

// Area 2 the list area, 4 the world area; item 0 width, 1 height, 2 x, 3 y, 4 x + width,
// 5 y + height. Anything else gives 0.
QV_EXTERN_C int32_t GetViewportInfo(int32_t area, int32_t item) noexcept;

// The graph pane's draw callback until the curve editor draws there: the pane's background.
void DrawGraphPaneBackground(ViewRecord* view);
