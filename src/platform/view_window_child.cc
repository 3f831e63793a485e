/*
 * Holds the backend-independent half of a view window: it connects the host's callback record to
 * the window procedure. The constructor fills record_ with static trampolines that cast `self`
 * back to the window; Announce publishes the record as parent->child and sends HOST_MSG_CREATE,
 * and the destructor withdraws it. Timers are driven by the host calling the pump callback with
 * its own millisecond clock. MakeViewWindow builds the desktop or headless subclass first and
 * announces only once that exists.
 */
#include "platform/view_window_child.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

namespace platform {

ChildWindow::ChildWindow(HostNativeWindow* parent, ViewWindowProc proc)
    : parent_(parent), proc_(proc) {
  // Every Host* trampoline receives this pointer and casts it back.
  record_.self = this;
  record_.size = HostSize;
  record_.mouse = HostMouse;
  record_.key = HostKey;
  record_.message = HostMessage;
  record_.pump = HostPump;
  record_.read_pixels = HostReadPixels;
  record_.origin = HostOrigin;
}

ChildWindow::~ChildWindow() {
  // Another window may have taken the slot since; only our own record is withdrawn.
  if (parent_ && parent_->child == &record_) parent_->child = nullptr;
}

void ChildWindow::Announce() {
  if (parent_) parent_->child = &record_;
  // Called from MakeViewWindow once the subclass is fully built, so the procedure sees a complete
  // window.
  Send(HOST_MSG_CREATE, 0, 0);
}

intptr_t ChildWindow::Send(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return proc_ ? proc_(this, message, wparam, lparam) : 0;
}

int ChildWindow::ShowCursor(bool show) {
  // CursorShown runs only when the count crosses zero: from 0, hiding gives -1 and hides the
  // cursor; hiding again gives -2 with no call.
  bool was_visible = cursor_count_ >= 0;
  cursor_count_ += show ? 1 : -1;
  if (was_visible != (cursor_count_ >= 0)) CursorShown(cursor_count_ >= 0);
  return cursor_count_;
}

void ChildWindow::SetTimer(uint32_t id, uint32_t interval_ms) {
  timers_[id] = Timer{interval_ms, 0, false};
}

void ChildWindow::KillTimer(uint32_t id) {
  timers_.erase(id);
}

void ChildWindow::Pump(uint32_t now_ms) {
  std::vector<uint32_t> due;
  for (auto& [id, timer] : timers_) {
    // The first pump after SetTimer only arms the timer, so it fires at the earliest one interval
    // later.
    if (!timer.started) {
      timer.started = true;
      timer.due_ms = now_ms + timer.interval_ms;
      continue;
    }
    // The signed difference survives clock wraparound: now 5 and due 0xFFFFFFFE give 7, so the
    // timer is due.
    if (static_cast<int32_t>(now_ms - timer.due_ms) >= 0) {
      // Rescheduling from now rather than from the due time keeps a late pump from firing a burst
      // of catch-up messages.
      timer.due_ms = now_ms + timer.interval_ms;
      due.push_back(id);
    }
  }
  // A timer's message may kill timers: deliver only those still set.
  for (uint32_t id : due) {
    if (timers_.count(id)) Send(HOST_MSG_TIMER, id, 0);
  }
}

void ChildWindow::HostSize(void* self, int32_t* width, int32_t* height) {
  Rect r = static_cast<ChildWindow*>(self)->ClientRect();
  // Client rectangles start at (0, 0), so right and bottom are width and height.
  if (width) *width = r.right;
  if (height) *height = r.bottom;
}

void ChildWindow::HostMouse(void* self, uint32_t message, int32_t x, int32_t y, uint32_t buttons) {
  auto* window = static_cast<ChildWindow*>(self);
  // The cursor is placed first so that a procedure reading CursorPos sees the host's point.
  window->PlaceCursorForHost(x, y);
  window->Send(message, buttons, PackPoint(x, y));
}

void ChildWindow::HostKey(void* self, uint32_t message, int32_t virtual_key) {
  auto* window = static_cast<ChildWindow*>(self);
  window->NoteKeyForHost(message, virtual_key);
  window->Send(message, static_cast<uintptr_t>(virtual_key), 0);
}

void ChildWindow::HostMessage(void* self, uint32_t message) {
  static_cast<ChildWindow*>(self)->Send(message, 0, 0);
}

void ChildWindow::HostPump(void* self, uint32_t now_ms) {
  static_cast<ChildWindow*>(self)->Pump(now_ms);
}

int32_t ChildWindow::HostReadPixels(void* self, uint8_t* rgb, int32_t rgb_size) {
  auto* window = static_cast<ChildWindow*>(self);
  Rect r = window->ClientRect();
  // 64-bit arithmetic keeps width × height × 3 from overflowing; a zero-size window gives 0 and
  // reads nothing.
  int64_t needed = int64_t{r.right} * r.bottom * 3;
  if (!rgb || needed <= 0 || rgb_size < needed) return 0;
  return window->ReadPixels(rgb, r.right, r.bottom) ? 1 : 0;
}

void ChildWindow::HostOrigin(void* self, int32_t* x, int32_t* y) {
  Rect r = static_cast<ChildWindow*>(self)->WindowRect();
  if (x) *x = r.left;
  if (y) *y = r.top;
}

bool CanMakeViewWindow(const HostNativeWindow* parent) {
  if (!parent) return false;
  // A desktop parent needs its native handle; a headless one needs none.
  return parent->kind == HOST_WINDOW_HEADLESS ||
         (parent->kind == HOST_WINDOW_FLTK && parent->handle != nullptr);
}

std::unique_ptr<ViewWindow> MakeViewWindow(HostNativeWindow* parent, int32_t x, int32_t y,
                                           int32_t width, int32_t height, ViewWindowProc proc) {
  if (!CanMakeViewWindow(parent)) return nullptr;
  std::unique_ptr<ChildWindow> window =
      parent->kind == HOST_WINDOW_FLTK ? MakeDesktopViewWindow(parent, x, y, width, height, proc)
                                       : MakeHeadlessViewWindow(parent, x, y, width, height, proc);
  if (!window) return nullptr;
  window->Announce();
  return window;
}

void ReadCurrentPixelsTopDown(uint8_t* rgb, int32_t width, int32_t height) {
  GLint alignment = 4;
  // Rows are packed with alignment 1 so each is exactly width × 3 bytes; the caller's alignment is
  // restored after.
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> bottom_up(static_cast<size_t>(width) * height * 3);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  const size_t row = static_cast<size_t>(width) * 3;
  for (int32_t y = 0; y < height; ++y) {
    // OpenGL returns the bottom row first; output row 0 takes the last row read.
    std::memcpy(rgb + row * y, bottom_up.data() + row * (height - 1 - y), row);
  }
}

}  // namespace platform
