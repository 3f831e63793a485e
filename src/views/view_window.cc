/*
 * Creates and runs the one OpenGL child window that holds the world pane above the graph pane,
 * with a 5-pixel bar between them. CreateViewWindow places the area and makes the window; the
 * window's creation message sets up the device context, pixel format and rendering context. After
 * that, RedrawViewWindow makes the context current, paints the panes through PaintViewPanes and
 * swaps buffers. Mouse messages become press, release and drag codes that RouteMousePress and
 * RouteMouseDrag hand to the pane under the cursor or to the separator bar. During a drag the
 * hidden cursor wraps at the window edges, and the shared `viewWindow` state carries the client
 * size, cursor points, wrap counts, modifier bits and separator flags between the handlers.
 */
#include "views/view_window.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/globals.h"
#include "core/host_services.h"
#include "core/refresh_request.h"
#include "core/session_state.h"
#include "hostapi/panel.h"
#include "views/pane_input.h"
#include "views/world_view.h"

// The one instance that every handler here reads and writes; ShutdownViewWindow resets its flags
// so that the window can be created again.
ViewWindowState viewWindow;

namespace {

using platform::PixelFormatDescriptor;

// The window itself; `viewWindow.window` points at it once its creation message has come.
std::unique_ptr<platform::ViewWindow> ownedWindow;

// The pixel format asked for; the format calls write the chosen format's description back.
PixelFormatDescriptor pixelFormat = {
    40, 1,  platform::kPfdDrawToWindow | platform::kPfdSupportOpenGL | platform::kPfdDoubleBuffer,
    0,  24, 0,
    0,  0,  0,
    0,  0,  0,
    0,  0,  0,
    0,  0,  0,
    32, 0,  0,
    0,  0,  0,
    0,  0};

// Second line of the messages for failures after which no rendering context is usable.
constexpr const char* kNoDrawing = "The views stay empty; the rest of the workspace works.";

// Height of the separator bar in pixels; the graph pane's height is always the world pane's
// viewport_y minus this value.
constexpr int32_t kBarHeight = 5;
// No window side beyond what any OpenGL implementation draws into.
constexpr int32_t kMaxWindowSide = 16384;

// Widens to 64 bits before clamping, so sums of published sizes that overflow int32 still land in
// range; for example, 20000 becomes 16384 and -5 becomes 0.
int32_t Clamp(int64_t value, int32_t low, int32_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}
constexpr int32_t kWorldMinHeight = 20;
constexpr int32_t kGraphMinHeight = 34;  // the world view leaves at least this to the graph

ViewRecord* WorldView() {
  return qv ? qv->world_area.first_view : nullptr;
}
ViewRecord* GraphView() {
  return qv ? qv->graph_area.first_view : nullptr;
}

void CallDraw(ViewRecord* view) {
  if (view && view->draw) view->draw(view);
}

// The value's type is set to pointer before the call and checked after it, so a get that fills in
// another type yields null.
HostNativeWindow* PanelNativeWindow() {
  if (!QV_PAN || !QV_PAN->get || !QV_PANID) return nullptr;
  HostValue value{};
  value.type = HOST_VALUE_POINTER;
  QV_PAN->get(QV_PANID, HOST_PAN_WINDOW, &value);
  return value.type == HOST_VALUE_POINTER ? static_cast<HostNativeWindow*>(value.pointer) : nullptr;
}

// The first split of the window between the panes, for views that have no size yet: the
// world view takes all but 34 pixels, the graph view the rest below the bar.
void SplitPanesIfUnsized() {
  ViewRecord* world = WorldView();
  ViewRecord* graph = GraphView();
  // A world viewport height above zero means the panes were already split, so a split chosen by
  // the user is kept.
  if (!world || !graph || world->viewport_height > 0) return;
  const ViewRegion& area = qv->world_area;
  if (world->width_ratio <= 0.0) world->width_ratio = 1.0;
  // Example: with an area height of 300, the world pane is 266 high at y 34, the graph pane is 29
  // high at y 0, and rows 29 to 33 are left for the bar.
  world->viewport_height = std::max(area.height - kGraphMinHeight, kWorldMinHeight);
  world->viewport_y = kGraphMinHeight;
  world->viewport_x = 0;
  world->viewport_width = area.width;
  graph->viewport_height = world->viewport_y - kBarHeight;
  graph->viewport_x = 0;
  graph->viewport_y = 0;
  graph->viewport_width = area.width;
}

// Step 1 of the pixel-format set-up when the chosen format is refused: the others in turn.
bool TryAllFormats(platform::ViewWindow* window) {
  // The count comes back from describing format 1; each index from 1 to that count is then
  // described into pixelFormat and tried, and the first one accepted stays described there.
  ShowError("Could not set that format, trying all others");
  int count = window->DescribePixelFormat(1, &pixelFormat);
  char line[64];
  std::snprintf(line, sizeof line, "number of formats=%d", count);
  ShowInfo("pixel formats", line);
  for (int i = 1; i <= count; ++i) {
    window->DescribePixelFormat(i, &pixelFormat);
    if (window->SetPixelFormat(i, pixelFormat)) return true;
  }
  ShowError("Could not set any pixel formats", kNoDrawing);
  return false;
}

// Pixel format and rendering context. Each failure is reported once; a failure that leaves
// nothing for the later steps to work on ends the set-up there (no device context, no format,
// no context), so one cause gives one message rather than a cascade.
void SetupViewPixelFormat(platform::ViewWindow* window, bool have_dc) {
  // Without a device context none of the later calls can work, so the set-up stops after one
  // message.
  if (!have_dc) {
    ShowError("Device context is NULL", kNoDrawing);
    return;
  }
  int chosen = window->ChoosePixelFormat(pixelFormat);
  if (chosen == 0) ShowError("Could not choose pixel format");
  // A refused format falls back to trying every format; the set-up ends here only when that also
  // fails.
  if (!window->SetPixelFormat(chosen, pixelFormat) && !TryAllFormats(window)) return;
  window->DescribePixelFormat(chosen, &pixelFormat);
  if (!window->CreateContext()) {
    ShowError("Could not create GL context", kNoDrawing);
    return;
  }
  if (!window->MakeCurrent()) ShowError("Could not make rendering context current", kNoDrawing);
  if (pixelFormat.dwFlags & platform::kPfdNeedPalette) {
    ShowError("return a need palette pixel mode");
  }
  // Clearing bar_valid makes the first paint draw the separator bar.
  viewWindow.bar_valid = 0;
  RedrawViewWindow();
}

// Runs at the start of every message, so each handler sees the current size; for example, a client
// rectangle with right 399 gives w1 400.
void RefreshClientExtent(platform::ViewWindow* window) {
  platform::Rect client = window->ClientRect();
  viewWindow.w1 = client.right + 1;
  viewWindow.h1 = client.bottom + 1;
}

platform::Point ReadCursor(platform::ViewWindow* window) {
  viewWindow.last_screen = window->CursorPos();
  viewWindow.last_client = window->ScreenToClient(viewWindow.last_screen);
  return viewWindow.last_client;
}

// Keeps the press position for Release, resets the wrap counts, and captures the mouse so that
// moves outside the window still arrive.
void Press(platform::ViewWindow* window, int32_t code) {
  ReadCursor(window);
  viewWindow.press_screen = viewWindow.last_screen;
  viewWindow.wraps_x = 0;
  viewWindow.wraps_y = 0;
  window->SetFocus();
  window->SetCapture();
  // The loop repeats until the returned count is negative, so earlier shows that were counted
  // cannot leave the cursor visible.
  while (window->ShowCursor(false) >= 0) {
  }
  // Pane coordinates count up from the bottom like GL viewports, so client y is flipped; for
  // example, with h1 401, client y 0 becomes 401.
  RouteMousePress(code, viewWindow.last_client.x, viewWindow.h1 - viewWindow.last_client.y);
}

void Release(platform::ViewWindow* window, int32_t code) {
  ReadCursor(window);
  // This must run before hotspot_drag is cleared below, because PlaceCursorAfterDrag reads that
  // flag to decide where the cursor goes.
  PlaceCursorAfterDrag(window->WindowRect(), viewWindow.w1, viewWindow.h1,
                       viewWindow.press_screen.x, viewWindow.press_screen.y);
  window->ReleaseCapture();
  window->ShowCursor(true);
  worldInput.hotspot_drag = 0;
  RouteMousePress(code, viewWindow.last_client.x, viewWindow.h1 - viewWindow.last_client.y);
}

// While a key is dragged in the graph, the graph scrolls to keep it between the bar and the
// bottom margin.
void ScrollGraphToDraggedKey() {
  ViewRecord* world = WorldView();
  ViewRecord* graph = GraphView();
  double key_x = 0.0, key_y = 0.0;
  double* offset = GraphValueOffset();
  double scale = GraphValueScale();
  if (!world || !graph || !offset || scale == 0.0 || !GraphActiveKeyPosition(&key_x, &key_y)) {
    return;
  }
  // Example: world viewport_y 300 gives limit 282, and a graph height of 228 gives margin 20. A
  // key at y 290 then lowers the offset by (20 + 8) / scale; a key below 14 raises it by the same
  // rule.
  double limit = world->viewport_y - 18;
  double margin = (graph->viewport_height - 28) * 0.1;
  if (limit < key_y) {
    *offset -= (margin + (key_y - limit)) / scale;
  } else if (key_y < 14) {
    *offset += (margin + (14 - key_y)) / scale;
  } else {
    return;
  }
  UpdateQVInterface(kRefreshQualityMedium);
  RedrawViewWindow();
}

void Drag(platform::ViewWindow* window, uintptr_t buttons) {
  // Drag codes are the press codes without bit 0x80 (0xA0 becomes 0x20, and so on); the left
  // button wins when several are held, and a move with no button is ignored.
  int32_t code = 0;
  if (buttons & HOST_MK_LBUTTON) {
    code = 0x20;
  } else if (buttons & HOST_MK_RBUTTON) {
    code = 0x60;
  } else if (buttons & HOST_MK_MBUTTON) {
    code = 0x40;
  } else {
    return;
  }
  ReadCursor(window);
  // Wrapping may move the cursor to the opposite edge and count a wrap, which the virtual position
  // below adds back. For example, with w1 400, one wrap to the right and client x 10, the position
  // becomes 401 + 10 = 411.
  WrapViewCursor();
  // The drag has the press's origin (y = H1 - client y), so that the first move of a drag
  // does not jump by a pixel; each wrap adds a period of W1 + 1 or H1 + 1.
  platform::Point v{
      (viewWindow.w1 + 1) * viewWindow.wraps_x + viewWindow.last_client.x,
      (viewWindow.h1 + 1) * viewWindow.wraps_y + viewWindow.h1 - viewWindow.last_client.y};
  viewWindow.virtual_position = v;
  RouteMouseDrag(code, v.x, v.y);
  // Auto-scrolling applies only while the graph is active and session.edit_drag is at least 2.
  if (iActive_View == 2 && session.edit_drag >= 2) ScrollGraphToDraggedKey();
}

// The host reports mouse buttons held with these codes in its key state; they are not keys.
bool IsMouseButtonCode(int32_t key) {
  return key == 0x01 || key == 0x02 || key == 0x04;
}

void KeyDown(int32_t key) {
  // Modifier keys only set their bit and are not forwarded. Other keys go to the world pane when
  // iActive_View is 3 or to the graph pane when it is 2; any other active view drops them.
  if (IsMouseButtonCode(key)) return;
  switch (key) {
    case HOST_VK_SHIFT:
      viewWindow.modifiers |= 1;
      return;
    case HOST_VK_CONTROL:
      viewWindow.modifiers |= 2;
      return;
    case HOST_VK_MENU:
      viewWindow.modifiers |= 4;
      return;
    default:
      break;
  }
  if (iActive_View == 3) {
    WorldKey(QV_PAN, qv, key, viewWindow.modifiers);
  } else if (iActive_View == 2) {
    GraphKey(QV_PAN, qv, key, viewWindow.modifiers);
  }
}

// Modifier bits are cleared before the early return; among the panes, only the graph receives
// key-up events.
void KeyUp(int32_t key) {
  if (key == HOST_VK_SHIFT) viewWindow.modifiers &= ~1;
  if (key == HOST_VK_CONTROL) viewWindow.modifiers &= ~2;
  if (key == HOST_VK_MENU) viewWindow.modifiers &= ~4;
  if (key == HOST_VK_SHIFT || key == HOST_VK_CONTROL || key == HOST_VK_MENU) return;
  if (IsMouseButtonCode(key)) return;
  if (iActive_View == 2) GraphKeyUp(QV_PAN, qv, key, viewWindow.modifiers);
}

void FreeViewInput(ViewRecord* view) {
  if (!view) return;
  // The element array and mouse state are reset, so a window created later starts with empty
  // input.
  std::free(view->elements);  // the world view keeps room beyond the elements drawn
  view->element_count = 0;
  view->elements = nullptr;
  view->mouse = ViewMouse{};
}

}  // namespace

void CreateViewWindow() {
  // The guard is checked before anything else, so a second call does nothing. viewWindow.window is
  // set only by the creation message, not by this function.
  if (viewWindow.created || ownedWindow) return;
  std::snprintf(viewWindow.class_name, sizeof viewWindow.class_name, "%s%d", "KovaWindow", 0);
  HostNativeWindow* parent = PanelNativeWindow();
  viewWindow.class_registered = platform::CanMakeViewWindow(parent);
  if (!viewWindow.class_registered) {
    ShowInfo("Couldn't register class", "The host's panel offers no window to draw in.");
    return;
  }
  // The area is placed first, so the window is made at the computed position; the +12 and +6
  // offsets match the Move in PlaceViewWindow.
  PlaceViewWindow();
  const ViewRegion area = qv ? qv->world_area : ViewRegion{};
  ownedWindow = platform::MakeViewWindow(parent, area.x + 12, area.y + 6,
                                         std::max(area.width - 12, 0), area.height, ViewWindowProc);
  if (!ownedWindow) {
    viewWindow.window = nullptr;
    ShowInfo("Couldn't create window", "The host's panel refused a child window.");
    return;
  }
  ownedWindow->Show();
  // The paint message makes the first redraw happen as soon as the window exists.
  ownedWindow->Send(HOST_MSG_PAINT, 0, 0);
}

void RedrawViewWindow() {
  platform::ViewWindow* window = viewWindow.window;
  // Before the creation message, or after a failed context set-up, the redraw is skipped and
  // nothing is swapped.
  if (!window || !window->HasContext()) return;
  if (!window->MakeCurrent()) return;
  PaintViewPanes();
  window->SwapBuffers();
}

void PaintViewPanes() {
  if (!qv) return;
  ViewRecord* world = WorldView();
  ViewRecord* graph = GraphView();
  // Unless all viewports are drawn, the bits in 5 select the world pane and the bits in 10 select
  // the graph pane. The bar is skipped when it is already valid and the separator is not being
  // pressed (world_area.flag 0).
  if (iDraw_All_Viewports != 0) {
    CallDraw(world);
    CallDraw(graph);
  } else {
    if (iGL_Render & 5) CallDraw(world);
    if (iGL_Render & 10) CallDraw(graph);
    if (qv->world_area.flag == 0 && viewWindow.bar_valid) return;
  }
  if (!viewWindow.bar_valid) {
    glFlush();
    viewWindow.bar_valid = 1;
  }
  const int32_t width = qv->world_area.width;
  const int32_t bar_y = graph ? graph->viewport_height : 0;
  // The scissor state is saved and restored, so drawing the bar does not leave scissoring on for
  // later drawing that had it off.
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, bar_y, width, kBarHeight);
  glScissor(0, bar_y, width, kBarHeight);
  glClearColor(0.53f, 0.53f, 0.53f, 0.1f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The projection maps one unit to one pixel with depth 1 to 100; the -50 translation puts the
  // lines inside that range, and the 0.375 offset is the usual nudge that puts one-pixel lines on
  // pixel centres.
  glOrtho(0, width, 0, kBarHeight, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.375f, 0.375f, -50.0f);
  // Three lines are drawn: light ones near the top and a dark one at the bottom.
  const struct { float y, grey; } lines[] = {{4, 0.85f}, {3, 0.65f}, {0, 0.35f}};
  glBegin(GL_LINES);
  for (const auto& line : lines) {
    glColor3f(line.grey, line.grey, line.grey);
    glVertex2f(0, line.y);
    glVertex2f(static_cast<float>(width), line.y);
  }
  glEnd();
  if (!scissor) glDisable(GL_SCISSOR_TEST);
  glFlush();
}

intptr_t ViewWindowProc(platform::ViewWindow* window, uint32_t message, uintptr_t wparam,
                        intptr_t) {
  RefreshClientExtent(window);
  switch (message) {
    case HOST_MSG_CREATE: {
      // The window is stored before the set-up, because SetupViewPixelFormat ends with
      // RedrawViewWindow, which reads viewWindow.window.
      viewWindow.window = window;
      viewWindow.bar_valid = 0;
      bool have_dc = window->OpenDeviceContext();
      SetupViewPixelFormat(window, have_dc);
      viewWindow.created = 1;
      window->Show();
      window->SetFocus();
      return 0;
    }
    case HOST_MSG_DESTROY:
      // The context is made current before it is deleted; viewWindow.window is cleared only when
      // it still refers to this window.
      if (window->HasContext()) window->MakeCurrent();
      window->DeleteContext();
      window->ReleaseDeviceContext();
      // No quit message: the window goes only when the workspace closes, and the host's own
      // loop must go on.
      if (viewWindow.window == window) viewWindow.window = nullptr;
      return 0;
    case HOST_MSG_SIZE:
      RedrawViewWindow();
      return 0;
    case HOST_MSG_SETFOCUS:
      return 0;
    case HOST_MSG_KILLFOCUS:
      // Modifiers are cleared so that none stays set after focus leaves, and the bar is marked for
      // redrawing.
      viewWindow.modifiers = 0;
      viewWindow.bar_valid = 0;
      return 0;
    case HOST_MSG_PAINT:
      viewWindow.bar_valid = 0;
      RedrawViewWindow();
      return 0;
    case HOST_MSG_CLOSE:
      iPlay = 0;
      // While this refresh runs, DrawGraphPaneBackground only flushes instead of clearing the
      // pane.
      viewWindow.drawing_suppressed = 1;
      UpdateQVInterface(kRefreshRedraw | kRefreshQualityFull);
      viewWindow.drawing_suppressed = 0;
      return 0;
    case HOST_MSG_NCLBUTTONDOWN:
      viewWindow.modifiers = 0;
      return 0;
    case HOST_MSG_KEYDOWN:
      KeyDown(static_cast<int32_t>(wparam));
      return 0;
    case HOST_MSG_KEYUP:
      KeyUp(static_cast<int32_t>(wparam));
      return 0;
    case HOST_MSG_LBUTTONDOWN:
      // Press codes carry bit 0x80, which RouteMousePress tests; the release codes below lack it.
      Press(window, 0xA0);
      return 0;
    case HOST_MSG_RBUTTONDOWN:
      Press(window, 0xE0);
      return 0;
    case HOST_MSG_MBUTTONDOWN:
      Press(window, 0xC0);
      return 0;
    case HOST_MSG_LBUTTONUP:
      Release(window, 0x20);
      return 0;
    case HOST_MSG_RBUTTONUP:
      Release(window, 0x60);
      return 0;
    case HOST_MSG_MBUTTONUP:
      Release(window, 0x40);
      return 0;
    case HOST_MSG_MOUSEMOVE:
      Drag(window, wparam);
      return 0;
    default:
      return 0;  // nothing else needs the default handling
  }
}

// Moves the cursor to the opposite edge when it reaches or crosses one, updating both stored
// copies so that Drag works from the new place. Client y grows downward and virtual y upward, so
// leaving through the top raises wraps_y. Example: with h1 401, client y 0 gives virtual y 401;
// after the wrap, client y is 401 with wraps_y 1, which gives 402.
void WrapViewCursor() {
  platform::ViewWindow* window = viewWindow.window;
  if (!window) return;
  platform::Rect r = window->WindowRect();
  platform::Point& screen = viewWindow.last_screen;
  platform::Point& client = viewWindow.last_client;
  if (client.x <= 0) {
    window->SetCursorPos(r.right, screen.y);
    screen.x = r.right;
    client.x = viewWindow.w1;
    --viewWindow.wraps_x;
  } else if (client.x > viewWindow.w1) {
    window->SetCursorPos(r.left, screen.y);
    screen.x = r.left;
    client.x = 0;
    ++viewWindow.wraps_x;
  }
  if (client.y <= 0) {
    window->SetCursorPos(screen.x, r.bottom);
    screen.y = r.bottom;
    client.y = viewWindow.h1;
    ++viewWindow.wraps_y;
  } else if (client.y > viewWindow.h1) {
    window->SetCursorPos(screen.x, r.top);
    screen.y = r.top;
    client.y = 0;
    --viewWindow.wraps_y;
  }
}

void PlaceCursorAfterDrag(const platform::Rect& r, int32_t w1, int32_t h1, int32_t press_x,
                          int32_t press_y) {
  platform::ViewWindow* window = viewWindow.window;
  // The cursor is placed only when session.edit_drag is at least 2. In the world pane without a
  // hotspot drag, it goes back to the press point.
  if (!window || session.edit_drag < 2) return;
  ViewRecord* world = WorldView();
  const int32_t world_y = world ? world->viewport_y : 0;
  double kx = 0.0, ky = 0.0;
  bool visible = false;
  if (iActive_View == 3) {
    if (!worldInput.hotspot_drag) {
      window->SetCursorPos(press_x, press_y);
      return;
    }
    visible = DraggedHotSpotPosition(&kx, &ky) && kx >= 0 && kx <= w1 && ky <= h1 && ky >= world_y;
  } else {
    visible =
        GraphActiveKeyPosition(&kx, &ky) && kx >= 0 && kx <= w1 && ky <= world_y - 18 && ky >= 14;
  }
  if (visible) {
    // The pane point (up-y) becomes a screen point by subtracting it from the window's bottom
    // edge; a key outside the pane's limits sends the cursor back to the press point instead.
    window->SetCursorPos(static_cast<int32_t>(r.left + kx), static_cast<int32_t>(r.bottom - ky));
  } else {
    window->SetCursorPos(press_x, press_y);
  }
}

void RouteMousePress(int32_t code, int32_t x, int32_t y) {
  if (!qv) return;
  ViewRecord* graph = GraphView();
  qv->world_area.flag = 0;
  // The reference is set on every press, so the first separator drag measures from this point.
  viewWindow.splitter_reference = {x, y};
  const int32_t previous = iActive_View;
  // A press tries the graph pane first and then each world view in list order. A press inside none
  // of them, such as on the bar, sets world_area.flag and splitter_moved, which RouteMouseDrag
  // reads as a separator drag.
  if (code & 0x80) {
    if (graph && PointInView(graph, x, y)) {
      iActive_View = 2;
      GraphMouse(graph, code, x, y);
      UpdateQVInterface(kRefreshQualityMedium);
      if (previous == 1) UpdateQVInterface(kRefreshListView);
      return;
    }
    for (ViewRecord* view = WorldView(); view; view = view->next) {
      if (!PointInView(view, x, y)) continue;
      UpdateQVInterface(kRefreshQualityLow);
      iActive_View = 3;
      WorldMouse(view, code, x, y);
      if (previous == 1) UpdateQVInterface(kRefreshListView);
      return;
    }
    qv->world_area.flag = 1;
    viewWindow.splitter_moved = 1;
    return;
  }
  // A release goes to both panes whichever was pressed, then clears the separator flag; an extra
  // redraw follows only when the separator moved.
  if (graph) GraphMouse(graph, code, x, y);
  if (ViewRecord* world = WorldView()) WorldMouse(world, code, x, y);
  qv->world_area.flag = 0;
  UpdateQVInterface(kRefreshQualityFull);
  if (viewWindow.splitter_moved) {
    viewWindow.splitter_moved = 0;
    UpdateQVInterface(kRefreshRedraw);
  }
}

void RouteMouseDrag(int32_t code, int32_t x, int32_t y) {
  if (!qv) return;
  ViewRecord* world = WorldView();
  ViewRecord* graph = GraphView();
  // A press on the separator bar moves the bar, also when a pane kept its capture from an
  // earlier drag (the world view holds it until its next press).
  if (graph && graph->captured && !qv->world_area.flag) {
    GraphDrag(graph, code, x, y);
  } else if (world && world->captured && !qv->world_area.flag) {
    WorldDrag(world, code, x, y);
  } else if (qv->world_area.flag && world && graph) {
    const ViewRegion& area = qv->world_area;
    viewWindow.splitter_moved = 1;
    // Moving down (smaller y) makes the world pane taller. Example: area height 400, world height
    // 266, reference y 200 and pointer y 180 give 286, so viewport_y becomes 114, the graph height
    // 109 and height_ratio 0.715. The height is kept between 20 and the area height minus 34.
    int64_t height = int64_t{world->viewport_height} + viewWindow.splitter_reference.y - y;
    if (height > area.height - kGraphMinHeight) height = area.height - kGraphMinHeight;
    if (height < kWorldMinHeight) height = kWorldMinHeight;
    world->viewport_height = static_cast<int32_t>(height);
    world->viewport_y = area.height - world->viewport_height;
    world->height_ratio =
        area.height != 0 ? static_cast<double>(world->viewport_height) / area.height : 0.0;
    graph->viewport_height = world->viewport_y - kBarHeight;
    viewWindow.splitter_reference = {x, y};
    UpdateQVInterface(kRefreshRedraw | kRefreshQualityFull);
  }
}

int32_t PointInView(const ViewRecord* view, int32_t x, int32_t y) {
  if (!view) return 0;
  // The comparisons are strict, so edge pixels belong to no pane; with the initial split, rows 29
  // to 34 fall outside both panes and count as the separator.
  return x > view->viewport_x && y > view->viewport_y &&
                 x < view->viewport_x + view->viewport_width &&
                 y < view->viewport_y + view->viewport_height
             ? 1
             : 0;
}

int32_t GetViewportInfo(int32_t area, int32_t item) noexcept {
  if (!qv) return 0;
  // Only areas 2 and 4 are answered; any other area gives 0, as does a missing workspace record.
  const ViewRegion* region = area == 2 ? &qv->list_area : area == 4 ? &qv->world_area : nullptr;
  if (!region) return 0;
  switch (item) {
    case 0:
      return region->width;
    case 1:
      return region->height;
    case 2:
      return region->x;
    case 3:
      return region->y;
    case 4:
      return region->x + region->width;
    case 5:
      return region->y + region->height;
    default:
      return 0;
  }
}

void ShutdownViewWindow() {
  // The window is destroyed first, while the views still exist. After that the element arrays and
  // world buffers are freed and the flags are cleared, so CreateViewWindow can run again.
  ownedWindow.reset();  // its destruction message deletes the context
  viewWindow.window = nullptr;
  viewWindow.created = 0;
  if (qv) {
    FreeViewInput(WorldView());
    FreeViewInput(GraphView());
  }
  ReleaseWorldViewBuffers();
  viewWindow.class_registered = false;
  viewWindow.modifiers = 0;
  viewWindow.bar_valid = 0;
  viewWindow.splitter_moved = 0;
  viewWindow.drawing_suppressed = 0;
}

void PlaceViewWindow() {
  if (!qv) return;
  ViewRegion& area = qv->world_area;
  const ViewRegion& list = qv->list_area;
  // The panel size and the list area are published: any value may come in. The narrow margin
  // of configuration 2 still keeps the window (12 pixels in) clear of the list's control (14
  // pixels in).
  const int64_t x = int64_t{list.x} + list.width + (iInterface_Configuration == 2 ? 2 : 14);
  area.x = Clamp(x, 0, kMaxWindowSide);
  area.y = 46;
  area.width = Clamp(int64_t{iPanel_Size_W} - x - 18, 0, kMaxWindowSide);
  area.height = Clamp(int64_t{iPanel_Size_H} - 46 - 90, 0, kMaxWindowSide);
  SplitPanesIfUnsized();
  if (ViewRecord* world = WorldView()) {
    // width_ratio scales the world pane's width. A result that is not positive, including NaN,
    // gives 0, and one at or above the limit gives the full area width.
    double width = area.width * world->width_ratio;
    world->viewport_width = width > 0.0 && width < kMaxWindowSide ? static_cast<int32_t>(width)
                                                                  : (width > 0.0 ? area.width : 0);
  }
  if (ViewRecord* graph = GraphView()) {
    graph->viewport_width = area.width;
    // The default background callback is installed only when the graph view has no draw callback
    // yet.
    if (!graph->draw) graph->draw = DrawGraphPaneBackground;
  }
  if (ownedWindow) {
    ownedWindow->Move(area.x + 12, area.y + 6, std::max(area.width - 12, 0), area.height);
    ownedWindow->Send(HOST_MSG_PAINT, 0, 0);
  }
}

void DrawGraphPaneBackground(ViewRecord* view) {
  if (!view) return;
  // While drawing_suppressed is set, the pane is only flushed and not cleared.
  if (viewWindow.drawing_suppressed) {
    glFlush();
    return;
  }
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glEnable(GL_SCISSOR_TEST);
  glViewport(view->viewport_x, view->viewport_y, view->viewport_width, view->viewport_height);
  glScissor(view->viewport_x, view->viewport_y, view->viewport_width, view->viewport_height);
  glClearColor(0.25f, 0.25f, 0.27f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!scissor) glDisable(GL_SCISSOR_TEST);
}
