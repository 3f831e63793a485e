// What both view window backends share: the window procedure, the record through which the host
// drives and reads the window, the cursor's display count and the timers.
#pragma once

#include <cstdint>
#include <map>

#include "platform/view_window_backend.h"

namespace platform {

class ChildWindow : public ViewWindow {
 public:
  ChildWindow(HostNativeWindow* parent, ViewWindowProc proc);
  ~ChildWindow() override;

  intptr_t Send(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  int ShowCursor(bool show) override;
  void SetTimer(uint32_t id, uint32_t interval_ms) override;
  void KillTimer(uint32_t id) override;

  // Offers the window to the host (parent->child) and delivers HOST_MSG_CREATE.
  void Announce();
  // Delivers the timers due at `now_ms`.
  void Pump(uint32_t now_ms);

 protected:
  // Called before a host-driven mouse message is delivered: the cursor moves to the client
  // point (x, y) and the buttons held are known.
  virtual void PlaceCursorForHost(int32_t x, int32_t y) = 0;
  // Called before a host-driven key message is delivered.
  virtual void NoteKeyForHost(uint32_t message, int32_t virtual_key) {
    (void)message, (void)virtual_key;
  }
  virtual void CursorShown(bool visible) { (void)visible; }

  HostNativeWindow* parent_;
  int cursor_count_ = 0;

 private:
  struct Timer {
    uint32_t interval_ms = 0;
    uint32_t due_ms = 0;
    bool started = false;
  };
  static void HostSize(void* self, int32_t* width, int32_t* height);
  static void HostMouse(void* self, uint32_t message, int32_t x, int32_t y, uint32_t buttons);
  static void HostKey(void* self, uint32_t message, int32_t virtual_key);
  static void HostMessage(void* self, uint32_t message);
  static void HostPump(void* self, uint32_t now_ms);
  static int32_t HostReadPixels(void* self, uint8_t* rgb, int32_t rgb_size);
  static void HostOrigin(void* self, int32_t* x, int32_t* y);

  ViewWindowProc proc_;
  HostChildWindow record_{};
  std::map<uint32_t, Timer> timers_;
};

// Reads width x height pixels of the current context's read buffer as RGB rows, top row first
// (OpenGL gives them bottom row first).
void ReadCurrentPixelsTopDown(uint8_t* rgb, int32_t width, int32_t height);

// The backends' constructors, each in its own file.
std::unique_ptr<ChildWindow> MakeHeadlessViewWindow(HostNativeWindow* parent, int32_t x, int32_t y,
                                                    int32_t width, int32_t height,
                                                    ViewWindowProc proc);
std::unique_ptr<ChildWindow> MakeDesktopViewWindow(HostNativeWindow* parent, int32_t x, int32_t y,
                                                   int32_t width, int32_t height,
                                                   ViewWindowProc proc);

}  // namespace platform
