// The platform view window: one child window of the host panel's native window with an OpenGL
// rendering context, cursor, capture, key state and timers. Two backends: off screen through
// EGL when the host runs headless (input is injected by the host), and an FLTK GL window on a
// desktop. The host's panel window says which one; the plug-in never guesses on its own.
//
// The window procedure receives the classic message codes (hostapi/window.h): mouse messages
// carry the held buttons (HOST_MK_) in `wparam` and the client point in `lparam` (x in the low
// 16 bits, y in the next 16); key messages the virtual-key code in `wparam`.
#pragma once

#include <cstdint>
#include <memory>

#include "hostapi/window.h"

namespace platform {

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

// The classic 40-byte pixel-format description the view window asks for and reads back.
struct PixelFormatDescriptor {
  uint16_t nSize;
  uint16_t nVersion;
  uint32_t dwFlags;
  uint8_t iPixelType;
  uint8_t cColorBits;
  uint8_t cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift;
  uint8_t cAlphaBits, cAlphaShift;
  uint8_t cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
  uint8_t cDepthBits;
  uint8_t cStencilBits;
  uint8_t cAuxBuffers;
  uint8_t iLayerType;
  uint8_t bReserved;
  uint32_t dwLayerMask;
  uint32_t dwVisibleMask;
  uint32_t dwDamageMask;
};
static_assert(sizeof(PixelFormatDescriptor) == 40);

constexpr uint32_t kPfdDoubleBuffer = 0x1;
constexpr uint32_t kPfdDrawToWindow = 0x4;
constexpr uint32_t kPfdSupportOpenGL = 0x20;
constexpr uint32_t kPfdNeedPalette = 0x80;

class ViewWindow;
using ViewWindowProc = intptr_t (*)(ViewWindow* window, uint32_t message, uintptr_t wparam,
                                    intptr_t lparam);

inline intptr_t PackPoint(int32_t x, int32_t y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(y) & 0xFFFFu) << 16 |
                               (static_cast<uint32_t>(x) & 0xFFFFu));
}

class ViewWindow {
 public:
  virtual ~ViewWindow() = default;

  // Device context: the connection to the display the context draws on. False when there is
  // none (no EGL display, no window system).
  virtual bool OpenDeviceContext() = 0;
  virtual void ReleaseDeviceContext() = 0;
  // The 1-based index of the format closest to `wanted`, or 0.
  virtual int ChoosePixelFormat(const PixelFormatDescriptor& wanted) = 0;
  // Gives the window format `index`; false when it cannot draw with it.
  virtual bool SetPixelFormat(int index, const PixelFormatDescriptor& format) = 0;
  // Describes format `index` into `*format` (when not null); returns the number of formats, or
  // 0 when `index` is not one of them.
  virtual int DescribePixelFormat(int index, PixelFormatDescriptor* format) = 0;
  virtual bool CreateContext() = 0;
  virtual bool MakeCurrent() = 0;
  virtual void DeleteContext() = 0;
  virtual bool HasContext() const = 0;
  virtual void SwapBuffers() = 0;

  // Client rectangle (0, 0, width, height) and window rectangle in screen coordinates.
  virtual Rect ClientRect() = 0;
  virtual Rect WindowRect() = 0;
  // Places the window at (x, y) inside its parent panel with the given size.
  virtual void Move(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void Show() = 0;

  // Cursor in screen coordinates.
  virtual Point CursorPos() = 0;
  virtual void SetCursorPos(int32_t x, int32_t y) = 0;
  // Raises (show) or lowers the display count and returns it; the cursor shows while it is >= 0.
  virtual int ShowCursor(bool show) = 0;
  virtual void SetCapture() = 0;
  virtual void ReleaseCapture() = 0;
  // The keyboard goes to the view window / back to the panel window it sits in (the host's
  // window, whose key callbacks then receive the keys).
  virtual void SetFocus() = 0;
  virtual void FocusParent() = 0;
  // True while the view window has the keyboard.
  virtual bool HasFocus() = 0;
  // True while the key with this virtual-key code is held.
  virtual bool KeyDown(int32_t virtual_key) = 0;
  // A timer delivers HOST_MSG_TIMER with `id` in wparam every `interval_ms`.
  virtual void SetTimer(uint32_t id, uint32_t interval_ms) = 0;
  virtual void KillTimer(uint32_t id) = 0;

  // Reads the pixels as last drawn: rows top first, RGB. False when there is nothing to read.
  virtual bool ReadPixels(uint8_t* rgb, int32_t width, int32_t height) = 0;

  // Delivers a message to the window procedure (the way the host's input reaches it).
  virtual intptr_t Send(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;

  Point ScreenToClient(Point screen) {
    Rect r = WindowRect();
    return {screen.x - r.left, screen.y - r.top};
  }
};

// Makes the view window as a child of the panel's native window at (x, y) inside the panel with
// the given size, and delivers HOST_MSG_CREATE to `proc` before it returns. Null when the native
// window is of a kind this build cannot serve. While it exists, the window is offered to the
// host as `parent->child`.
std::unique_ptr<ViewWindow> MakeViewWindow(HostNativeWindow* parent, int32_t x, int32_t y,
                                           int32_t width, int32_t height, ViewWindowProc proc);

// True when windows can be made for this kind of native window in this build.
bool CanMakeViewWindow(const HostNativeWindow* parent);

}  // namespace platform
