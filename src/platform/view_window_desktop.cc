// The desktop view window: an FLTK GL window made a child of the panel's FLTK window. FLTK's
// events become the classic messages, the hidden cursor is warped through X11, and a paint
// request from FLTK reaches the window procedure as HOST_MSG_PAINT.
#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>
#include <FL/x.H>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "platform/view_window_child.h"

namespace platform {
namespace {

// The formats offered, best first: what FLTK can be asked for on this display.
constexpr int kModes[] = {FL_RGB8 | FL_DOUBLE | FL_DEPTH,
                          FL_RGB8 | FL_DOUBLE | FL_DEPTH | FL_STENCIL,
                          FL_RGB | FL_DOUBLE | FL_DEPTH,
                          FL_RGB8 | FL_DEPTH,
                          FL_RGB | FL_DOUBLE,
                          FL_RGB};
// Pixel format indices handed out are 1-based positions in kModes, so the valid ones run from 1 to
// kModeCount.
constexpr int kModeCount = static_cast<int>(sizeof(kModes) / sizeof(kModes[0]));

// FLTK key numbers to virtual-key codes (letters and digits are their upper-case ASCII codes).
int32_t VirtualKey(int key) {
  // Letters become upper case: 'q' (0x71) gives 'Q' (0x51).
  if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
  if ((key >= '0' && key <= '9') || key == ' ') return key;
  // F1 to F12 give 0x70 to 0x7B: FL_F + 5 gives 0x70 + 4 = 0x74.
  if (key >= FL_F + 1 && key <= FL_F + 12) return 0x70 + (key - FL_F - 1);
  // Keypad digits give 0x60 to 0x69: FL_KP + '7' gives 0x67.
  if (key >= FL_KP + '0' && key <= FL_KP + '9') return 0x60 + (key - FL_KP - '0');
  // Keypad operators and punctuation take their classic codes too.
  static constexpr struct {
    int key;
    int32_t code;
  } kMore[] = {{FL_KP + '*', 0x6A}, {FL_KP + '+', 0x6B}, {FL_KP + '-', 0x6D}, {FL_KP + '.', 0x6E},
               {FL_KP + '/', 0x6F}, {';', 0xBA},         {'=', 0xBB},         {',', 0xBC},
               {'-', 0xBD},         {'.', 0xBE},         {'/', 0xBF},         {'`', 0xC0},
               {'[', 0xDB},         {'\\', 0xDC},        {']', 0xDD},         {'\'', 0xDE}};
  // A linear search; a key not in the table falls through to the switch.
  for (const auto& m : kMore) {
    if (key == m.key) return m.code;
  }
  switch (key) {
    case FL_Shift_L:
    case FL_Shift_R:
      return HOST_VK_SHIFT;
    case FL_Control_L:
    case FL_Control_R:
      return HOST_VK_CONTROL;
    case FL_Alt_L:
    case FL_Alt_R:
      return HOST_VK_MENU;
    case FL_BackSpace:
      return 0x08;
    case FL_Tab:
      return 0x09;
    case FL_Enter:
    case FL_KP_Enter:
      return 0x0D;
    case FL_Escape:
      return 0x1B;
    case FL_Page_Up:
      return 0x21;
    case FL_Page_Down:
      return 0x22;
    case FL_End:
      return 0x23;
    case FL_Home:
      return 0x24;
    case FL_Left:
      return 0x25;
    case FL_Up:
      return 0x26;
    case FL_Right:
      return 0x27;
    case FL_Down:
      return 0x28;
    case FL_Insert:
      return 0x2D;
    case FL_Delete:
      return 0x2E;
    default:
      // A key with no code gives 0, which Dispatch leaves unhandled for FLTK.
      return 0;
  }
}

// Declared ahead because HeldForKey calls it before its definition.
uint32_t HeldButtons();

// Answers from FLTK's live key and button state; letters are looked up by FLTK's lower-case key
// numbers because VirtualKey upper-cased them, and any other code is reported as not held.
bool HeldForKey(int32_t virtual_key) {
  switch (virtual_key) {
    case 0x01:  // the mouse buttons, as the key state reports them
      return (HeldButtons() & HOST_MK_LBUTTON) != 0;
    case 0x02:
      return (HeldButtons() & HOST_MK_RBUTTON) != 0;
    case 0x04:
      return (HeldButtons() & HOST_MK_MBUTTON) != 0;
    case HOST_VK_SHIFT:
      return Fl::get_key(FL_Shift_L) || Fl::get_key(FL_Shift_R);
    case HOST_VK_CONTROL:
      return Fl::get_key(FL_Control_L) || Fl::get_key(FL_Control_R);
    case HOST_VK_MENU:
      return Fl::get_key(FL_Alt_L) || Fl::get_key(FL_Alt_R);
    default:
      // 'A' is asked of FLTK as 'a'.
      if (virtual_key >= 'A' && virtual_key <= 'Z') return Fl::get_key(virtual_key - 'A' + 'a');
      if (virtual_key >= '0' && virtual_key <= '9') return Fl::get_key(virtual_key);
      return false;
  }
}

uint32_t HeldButtons() {
  // The state of the event being handled; FLTK's second button is the middle one, hence MBUTTON.
  int state = Fl::event_state();
  uint32_t held = 0;
  if (state & FL_BUTTON1) held |= HOST_MK_LBUTTON;
  if (state & FL_BUTTON2) held |= HOST_MK_MBUTTON;
  if (state & FL_BUTTON3) held |= HOST_MK_RBUTTON;
  return held;
}

class DesktopViewWindow;

// The FLTK GL widget: it hands every event and draw to its owner, and in_draw is true while the
// owner's Paint runs inside FLTK's draw.
class GlChild final : public Fl_Gl_Window {
 public:
  GlChild(DesktopViewWindow* owner, int x, int y, int w, int h)
      : Fl_Gl_Window(x, y, w, h), owner_(owner) {}
  ~GlChild() override;
  int handle(int event) override;
  void draw() override;
  bool in_draw = false;

 private:
  DesktopViewWindow* owner_;
};

// The FLTK backend; the GL window stays a child of the panel until either side destroys it.
class DesktopViewWindow final : public ChildWindow {
 public:
  DesktopViewWindow(HostNativeWindow* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                    ViewWindowProc proc)
      : ChildWindow(parent, proc) {
    // The factory has checked that the handle is present; it is taken to be the panel's Fl_Window.
    auto* panel = static_cast<Fl_Window*>(parent->handle);
    // Between begin() and end() the new window is added to the panel rather than to whatever group
    // is current.
    panel->begin();
    // A zero or negative size becomes one pixel: 0 x 300 gives 1 x 300.
    window_ = new GlChild(this, x, y, std::max(width, 1), std::max(height, 1));
    window_->end();
    panel->end();
  }

  // The GL window goes with its panel, or here when the plug-in destroys the view window
  // first; either way its destruction sends HOST_MSG_DESTROY once.
  ~DesktopViewWindow() override {
    // Null when the panel already destroyed the GL window and WindowGone ran.
    if (!window_) return;
    // Taken out of the panel first so the panel keeps no pointer to it; the delete runs ~GlChild,
    // which calls WindowGone.
    if (auto* panel = window_->parent()) panel->remove(window_);
    delete window_;
  }

  // Called from ~GlChild; nulling window_ makes a second call do nothing, so HOST_MSG_DESTROY is
  // sent once.
  void WindowGone() {
    if (!window_) return;
    Send(HOST_MSG_DESTROY, 0, 0);
    window_ = nullptr;
    has_context_ = false;
  }

  bool OpenDeviceContext() override {
    // The X connection is FLTK's own and is opened on first use.
    if (!fl_display) fl_open_display();
    return fl_display != nullptr;
  }
  void ReleaseDeviceContext() override {}

  // First pass: a mode FLTK can do whose double buffering and presence of depth both match the
  // request; stencil is not compared, so index 1 wins over 2. Second pass: any mode FLTK can do; 0
  // when none.
  int ChoosePixelFormat(const PixelFormatDescriptor& wanted) override {
    bool want_double = wanted.dwFlags & kPfdDoubleBuffer;
    for (int i = 0; i < kModeCount; ++i) {
      bool is_double = kModes[i] & FL_DOUBLE;
      bool has_depth = kModes[i] & FL_DEPTH;
      if (is_double == want_double && has_depth == (wanted.cDepthBits > 0) &&
          Fl_Gl_Window::can_do(kModes[i])) {
        return i + 1;
      }
    }
    for (int i = 0; i < kModeCount; ++i) {
      if (Fl_Gl_Window::can_do(kModes[i])) return i + 1;
    }
    return 0;
  }

  bool SetPixelFormat(int index, const PixelFormatDescriptor&) override {
    if (!window_) return false;
    if (index < 1 || index > kModeCount || !Fl_Gl_Window::can_do(kModes[index - 1])) return false;
    // Once a format is set, only the same index succeeds again.
    if (format_) return index == format_;
    format_ = index;
    return window_->mode(kModes[index - 1]) != 0;
  }

  // Every mode is described as 24-bit colour, 8 bits a channel, with 24 depth bits and 8 stencil
  // bits where the mode has them; the count is returned with or without a descriptor.
  int DescribePixelFormat(int index, PixelFormatDescriptor* format) override {
    if (index < 1 || index > kModeCount) return 0;
    if (format) {
      int mode = kModes[index - 1];
      *format = PixelFormatDescriptor{};
      format->nSize = sizeof(PixelFormatDescriptor);
      format->nVersion = 1;
      format->dwFlags = kPfdDrawToWindow | kPfdSupportOpenGL;
      if (mode & FL_DOUBLE) format->dwFlags |= kPfdDoubleBuffer;
      format->cColorBits = 24;
      format->cRedBits = format->cGreenBits = format->cBlueBits = 8;
      format->cDepthBits = (mode & FL_DEPTH) ? 24 : 0;
      format->cStencilBits = (mode & FL_STENCIL) ? 8 : 0;
    }
    return kModeCount;
  }

  bool CreateContext() override {
    if (!format_ || !window_) return false;
    // The window must be shown and flushed so that its X window exists before make_current can
    // give it a context.
    window_->show();
    Fl::flush();
    if (!window_->shown()) return false;
    window_->make_current();
    // context() is non-null once make_current has made one.
    has_context_ = window_->context() != nullptr;
    return has_context_;
  }

  bool MakeCurrent() override {
    if (!has_context_ || !window_ || !window_->shown()) return false;
    window_->make_current();
    return true;
  }

  // Only the flag is cleared; the FLTK window's context is left in place.
  void DeleteContext() override { has_context_ = false; }
  bool HasContext() const override { return has_context_; }

  // Inside FLTK's own draw the buffers are swapped by FLTK when the draw returns.
  void SwapBuffers() override {
    if (has_context_ && window_ && !window_->in_draw) window_->swap_buffers();
  }

  Rect ClientRect() override { return window_ ? Rect{0, 0, window_->w(), window_->h()} : Rect{}; }

  // The screen position of the window's top-left corner, from x_root and y_root.
  Rect WindowRect() override {
    if (!window_) return {};
    int left = window_->x_root();
    int top = window_->y_root();
    return {left, top, left + window_->w(), top + window_->h()};
  }

  void Move(int32_t x, int32_t y, int32_t width, int32_t height) override {
    if (!window_) return;
    // Example: a 640 x 480 window moved to 800 x 480 is resized and sends PackPoint(800, 480), the
    // size FLTK then reports.
    bool resized = width != window_->w() || height != window_->h();
    window_->resize(x, y, std::max(width, 1), std::max(height, 1));
    if (resized) Send(HOST_MSG_SIZE, 0, PackPoint(window_->w(), window_->h()));
  }

  void Show() override {
    if (window_) window_->show();
  }

  // While an event is handled the cursor is where that event happened: events queued behind it
  // must not show through.
  Point CursorPos() override {
    if (in_event_) return event_cursor_;
    int x = 0, y = 0;
    // Screen coordinates of the pointer.
    Fl::get_mouse(x, y);
    return {x, y};
  }

  void SetCursorPos(int32_t x, int32_t y) override {
    // Recorded first so that CursorPos during an event reports the warped position.
    event_cursor_ = {x, y};
    if (!fl_display) return;
    // With no source window the pointer moves to (x, y) on the root window; XFlush sends the
    // request at once.
    XWarpPointer(fl_display, None, RootWindow(fl_display, fl_screen), 0, 0, 0, 0, x, y);
    XFlush(fl_display);
  }

  void SetCapture() override {}  // FLTK sends the drag to the window that took the press
  void ReleaseCapture() override {}
  void SetFocus() override {
    if (window_) Fl::focus(window_);
  }
  void FocusParent() override {
    // Focus moves to the panel that holds the GL window, if there is one.
    if (Fl_Group* panel = window_ ? window_->parent() : nullptr) Fl::focus(panel);
  }
  bool HasFocus() override { return window_ && Fl::focus() == window_; }
  bool KeyDown(int32_t virtual_key) override {
    // Live FLTK state or a key the host injected as held.
    return HeldForKey(virtual_key) || host_held_.count(virtual_key) != 0;
  }

  bool ReadPixels(uint8_t* rgb, int32_t width, int32_t height) override {
    if (!MakeCurrent()) return false;
    // Drawing is finished before the read.
    glFinish();
    // The back buffer keeps the last frame after a swap here (Mesa copies on swap); the front
    // buffer of a window cannot be read back on every X server.
    glReadBuffer(GL_BACK);
    ReadCurrentPixelsTopDown(rgb, width, height);
    return true;
  }

  // in_event_ and the event's screen position hold only while Dispatch runs.
  int HandleEvent(int event) {
    in_event_ = true;
    event_cursor_ = {Fl::event_x_root(), Fl::event_y_root()};
    int handled = Dispatch(event);
    in_event_ = false;
    return handled;
  }

  // Returns 1 for a handled event; 0 sends the event on to Fl_Gl_Window::handle. x and y are
  // relative to the window.
  int Dispatch(int event) {
    int x = Fl::event_x();
    int y = Fl::event_y();
    switch (event) {
      case FL_PUSH: {
        int button = Fl::event_button();
        // Any button other than right or middle is taken as the left one.
        uint32_t message = button == FL_RIGHT_MOUSE    ? HOST_MSG_RBUTTONDOWN
                           : button == FL_MIDDLE_MOUSE ? HOST_MSG_MBUTTONDOWN
                                                       : HOST_MSG_LBUTTONDOWN;
        Send(message, HeldButtons(), PackPoint(x, y));
        return 1;
      }
      case FL_RELEASE: {
        int button = Fl::event_button();
        uint32_t message = button == FL_RIGHT_MOUSE    ? HOST_MSG_RBUTTONUP
                           : button == FL_MIDDLE_MOUSE ? HOST_MSG_MBUTTONUP
                                                       : HOST_MSG_LBUTTONUP;
        Send(message, HeldButtons(), PackPoint(x, y));
        return 1;
      }
      case FL_DRAG:
      case FL_MOVE:
        Send(HOST_MSG_MOUSEMOVE, HeldButtons(), PackPoint(x, y));
        return 1;
      case FL_KEYDOWN:
      case FL_KEYUP: {
        int32_t key = VirtualKey(Fl::event_key());
        // Unmapped keys stay unhandled.
        if (!key) return 0;
        Send(event == FL_KEYDOWN ? HOST_MSG_KEYDOWN : HOST_MSG_KEYUP, static_cast<uintptr_t>(key),
             0);
        return 1;
      }
      case FL_FOCUS:
        Send(HOST_MSG_SETFOCUS, 0, 0);
        return 1;
      case FL_UNFOCUS:
        Send(HOST_MSG_KILLFOCUS, 0, 0);
        return 1;
      case FL_ENTER:
      case FL_LEAVE:
        // FLTK only sends FL_MOVE to a widget that returned non-zero for FL_ENTER.
        return 1;
      default:
        return 0;
    }
  }

  // window_ is checked again after Send, because the window procedure can destroy the GL window,
  // which nulls window_ through WindowGone.
  void Paint() {
    if (!window_) return;
    window_->in_draw = true;
    Send(HOST_MSG_PAINT, 0, 0);
    if (window_) window_->in_draw = false;
  }

 protected:
  void PlaceCursorForHost(int32_t x, int32_t y) override {
    // Example: the client point (10, 20) of a window at screen (100, 50) puts the cursor at (110,
    // 70).
    Rect r = WindowRect();
    SetCursorPos(r.left + x, r.top + y);
  }

  // Keys (and mouse buttons) the host says are held, as a script holds them.
  void NoteKeyForHost(uint32_t message, int32_t virtual_key) override {
    // host_held_ adds to what FLTK reports in KeyDown.
    if (message == HOST_MSG_KEYDOWN) host_held_.insert(virtual_key);
    if (message == HOST_MSG_KEYUP) host_held_.erase(virtual_key);
  }

  void CursorShown(bool visible) override {
    // FL_CURSOR_NONE hides the pointer over the GL window.
    if (window_) window_->cursor(visible ? FL_CURSOR_DEFAULT : FL_CURSOR_NONE);
  }

 private:
  // Null once the GL window is destroyed; every method checks it.
  GlChild* window_ = nullptr;
  bool in_event_ = false;
  Point event_cursor_;
  // The 1-based index into kModes; 0 until SetPixelFormat succeeds.
  int format_ = 0;
  bool has_context_ = false;
  std::set<int32_t> host_held_;
};

// Whether the panel or ~DesktopViewWindow deletes it, the owner hears of it here.
GlChild::~GlChild() {
  owner_->WindowGone();
}

int GlChild::handle(int event) {
  int handled = owner_->HandleEvent(event);
  // Events the owner leaves are FLTK's default handling.
  return handled ? handled : Fl_Gl_Window::handle(event);
}

void GlChild::draw() {
  owner_->Paint();
}

}  // namespace

std::unique_ptr<ChildWindow> MakeDesktopViewWindow(HostNativeWindow* parent, int32_t x, int32_t y,
                                                   int32_t width, int32_t height,
                                                   ViewWindowProc proc) {
  // Without a panel window there is nothing to attach the GL window to.
  if (!parent || !parent->handle) return nullptr;
  return std::make_unique<DesktopViewWindow>(parent, x, y, width, height, proc);
}

}  // namespace platform
