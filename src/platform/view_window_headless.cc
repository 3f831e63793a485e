// The headless view window: an off-screen pbuffer of the window's size on Mesa's surfaceless EGL
// platform, with a compatibility OpenGL context. The "screen" is virtual: the window sits at
// the panel's screen corner plus its place in the panel, and the cursor, capture and keys are
// what the host's injected input made them.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "platform/view_window_child.h"

namespace platform {
namespace {

// The EXT entry point is looked up at run time; a missing entry point, no display or a failed
// initialisation all give EGL_NO_DISPLAY.
EGLDisplay OpenSurfacelessDisplay() {
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_display) return EGL_NO_DISPLAY;
  EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
  if (!eglInitialize(display, nullptr, nullptr)) return EGL_NO_DISPLAY;
  return display;
}

EGLint Attribute(EGLDisplay display, EGLConfig config, EGLint name) {
  EGLint value = 0;
  // value stays 0 when the query fails.
  eglGetConfigAttrib(display, config, name, &value);
  return value;
}

class HeadlessViewWindow final : public ChildWindow {
 public:
  // A negative size is kept as 0.
  HeadlessViewWindow(HostNativeWindow* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                     ViewWindowProc proc)
      : ChildWindow(parent, proc),
        x_(x),
        y_(y),
        width_(std::max(width, 0)),
        height_(std::max(height, 0)) {}

  // The context goes first, then the surface and the display through ReleaseDeviceContext.
  ~HeadlessViewWindow() override {
    Send(HOST_MSG_DESTROY, 0, 0);
    DeleteContext();
    ReleaseDeviceContext();
  }

  bool OpenDeviceContext() override {
    if (display_ == EGL_NO_DISPLAY) display_ = OpenSurfacelessDisplay();
    if (display_ == EGL_NO_DISPLAY) return false;
    EGLint count = 0;
    // The first call only counts; the second fills the list, and the resize after it trims to what
    // was returned.
    eglGetConfigs(display_, nullptr, 0, &count);
    configs_.resize(static_cast<size_t>(std::max(count, 0)));
    if (count > 0) eglGetConfigs(display_, configs_.data(), count, &count);
    configs_.resize(static_cast<size_t>(std::max(count, 0)));
    return true;
  }

  void ReleaseDeviceContext() override {
    if (display_ == EGL_NO_DISPLAY) return;
    // The display is the process's one surfaceless display, shared with every other context on
    // it; it is forgotten, never terminated.
    DestroySurface();
    display_ = EGL_NO_DISPLAY;
    configs_.clear();
    // A reopened display can take a new format.
    format_ = 0;
  }

  // The closest usable format: an OpenGL pbuffer format with at least the colour asked for and
  // the depth nearest to it (deeper preferred), then the fewest extra bits.
  int ChoosePixelFormat(const PixelFormatDescriptor& wanted) override {
    int best = 0;
    long best_score = 0;
    for (size_t i = 0; i < configs_.size(); ++i) {
      if (!Usable(configs_[i])) continue;
      EGLint colour = Attribute(display_, configs_[i], EGL_RED_SIZE) +
                      Attribute(display_, configs_[i], EGL_GREEN_SIZE) +
                      Attribute(display_, configs_[i], EGL_BLUE_SIZE);
      if (colour < wanted.cColorBits) continue;
      EGLint depth = Attribute(display_, configs_[i], EGL_DEPTH_SIZE);
      EGLint stencil = Attribute(display_, configs_[i], EGL_STENCIL_SIZE);
      EGLint samples = Attribute(display_, configs_[i], EGL_SAMPLES);
      long depth_gap = depth >= wanted.cDepthBits ? depth - wanted.cDepthBits
                                                  : 2L * (wanted.cDepthBits - depth) + 1;
      long score = depth_gap * 10000 + std::abs(stencil - wanted.cStencilBits) * 100 +
                   (colour - wanted.cColorBits) * 10 + samples;
      // Ties keep the earlier config; the result is 1-based, and 0 when nothing qualifies.
      if (!best || score < best_score) {
        best = static_cast<int>(i) + 1;
        best_score = score;
      }
    }
    return best;
  }

  bool SetPixelFormat(int index, const PixelFormatDescriptor&) override {
    if (index < 1 || index > static_cast<int>(configs_.size())) return false;
    if (format_) return index == format_;  // a window keeps its first format
    if (!Usable(configs_[index - 1])) return false;
    format_ = index;
    // The pbuffer is made at once; on failure the format is undone so another can be tried.
    if (!MakeSurface()) {
      format_ = 0;
      return false;
    }
    return true;
  }

  int DescribePixelFormat(int index, PixelFormatDescriptor* format) override {
    if (index < 1 || index > static_cast<int>(configs_.size())) return 0;
    if (format) {
      EGLConfig c = configs_[index - 1];
      *format = PixelFormatDescriptor{};
      format->nSize = sizeof(PixelFormatDescriptor);
      format->nVersion = 1;
      // A pbuffer-capable config is reported as drawing to a window.
      if (Attribute(display_, c, EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT) {
        format->dwFlags |= kPfdDrawToWindow;
      }
      if (Attribute(display_, c, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) {
        format->dwFlags |= kPfdSupportOpenGL;
      }
      format->cRedBits = static_cast<uint8_t>(Attribute(display_, c, EGL_RED_SIZE));
      format->cGreenBits = static_cast<uint8_t>(Attribute(display_, c, EGL_GREEN_SIZE));
      format->cBlueBits = static_cast<uint8_t>(Attribute(display_, c, EGL_BLUE_SIZE));
      format->cAlphaBits = static_cast<uint8_t>(Attribute(display_, c, EGL_ALPHA_SIZE));
      format->cColorBits =
          static_cast<uint8_t>(format->cRedBits + format->cGreenBits + format->cBlueBits);
      format->cDepthBits = static_cast<uint8_t>(Attribute(display_, c, EGL_DEPTH_SIZE));
      format->cStencilBits = static_cast<uint8_t>(Attribute(display_, c, EGL_STENCIL_SIZE));
    }
    // The count of all configs, usable or not, with or without a descriptor.
    return static_cast<int>(configs_.size());
  }

  bool CreateContext() override {
    // One context per window; a repeated call reports success.
    if (context_ != EGL_NO_CONTEXT) return true;
    // The OpenGL API, not OpenGL ES, is bound for this thread before the context is made.
    if (!format_ || !eglBindAPI(EGL_OPENGL_API)) return false;
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // The context shares with no other.
    context_ = eglCreateContext(display_, configs_[format_ - 1], EGL_NO_CONTEXT, attributes);
    return context_ != EGL_NO_CONTEXT;
  }

  bool MakeCurrent() override {
    if (context_ == EGL_NO_CONTEXT || surface_ == EGL_NO_SURFACE) return false;
    return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
  }

  void DeleteContext() override {
    if (context_ == EGL_NO_CONTEXT) return;
    // Unbound first when it is current on this thread.
    if (eglGetCurrentContext() == context_) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display_, context_);
    context_ = EGL_NO_CONTEXT;
  }

  bool HasContext() const override { return context_ != EGL_NO_CONTEXT; }

  void SwapBuffers() override {
    if (surface_ != EGL_NO_SURFACE) eglSwapBuffers(display_, surface_);
  }

  Rect ClientRect() override { return {0, 0, width_, height_}; }

  Rect WindowRect() override {
    // Example: a panel at screen (200, 100) and a window at (10, 20) of 640 x 480 give {210, 120,
    // 850, 600}; a null parent counts as the origin.
    int32_t left = (parent_ ? parent_->screen_x : 0) + x_;
    int32_t top = (parent_ ? parent_->screen_y : 0) + y_;
    return {left, top, left + width_, top + height_};
  }

  void Move(int32_t x, int32_t y, int32_t width, int32_t height) override {
    x_ = x;
    y_ = y;
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    // Noted before DestroySurface, which unbinds a current surface.
    bool current = context_ != EGL_NO_CONTEXT && eglGetCurrentContext() == context_;
    if (format_) {
      DestroySurface();
      MakeSurface();
      // The context is made current again on the new pbuffer.
      if (current) MakeCurrent();
    }
    // Sent only when the size changed; a pure move sends nothing.
    Send(HOST_MSG_SIZE, 0, PackPoint(width_, height_));
  }

  void Show() override {}

  Point CursorPos() override { return cursor_; }
  void SetCursorPos(int32_t x, int32_t y) override { cursor_ = {x, y}; }
  void SetCapture() override { captured_ = true; }
  void ReleaseCapture() override { captured_ = false; }
  void SetFocus() override { focused_ = true; }
  void FocusParent() override { focused_ = false; }
  bool HasFocus() override { return focused_; }
  // Only keys the host injected as held count.
  bool KeyDown(int32_t virtual_key) override { return keys_.count(virtual_key) != 0; }

  bool ReadPixels(uint8_t* rgb, int32_t width, int32_t height) override {
    // The size must match the window's exactly.
    if (!MakeCurrent() || width != width_ || height != height_) return false;
    glFinish();
    ReadCurrentPixelsTopDown(rgb, width, height);
    return true;
  }

 protected:
  void PlaceCursorForHost(int32_t x, int32_t y) override {
    Rect r = WindowRect();
    cursor_ = {r.left + x, r.top + y};
  }

  void NoteKeyForHost(uint32_t message, int32_t virtual_key) override {
    if (message == HOST_MSG_KEYDOWN) keys_.insert(virtual_key);
    if (message == HOST_MSG_KEYUP) keys_.erase(virtual_key);
  }

 private:
  // A config needs pbuffer support and the OpenGL API.
  bool Usable(EGLConfig config) const {
    return (Attribute(display_, config, EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT) &&
           (Attribute(display_, config, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT);
  }

  // A pbuffer has at least one pixel; a window of no size draws into one that is never read.
  bool MakeSurface() {
    // Example: a 0 x 0 window gets a 1 x 1 pbuffer.
    const EGLint attributes[] = {EGL_WIDTH, std::max(width_, 1), EGL_HEIGHT, std::max(height_, 1),
                                 EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, configs_[format_ - 1], attributes);
    return surface_ != EGL_NO_SURFACE;
  }

  void DestroySurface() {
    if (surface_ == EGL_NO_SURFACE) return;
    // Unbound first when it is this thread's draw surface.
    if (eglGetCurrentSurface(EGL_DRAW) == surface_) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroySurface(display_, surface_);
    surface_ = EGL_NO_SURFACE;
  }

  int32_t x_, y_, width_, height_;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  std::vector<EGLConfig> configs_;
  // The 1-based index into configs_; 0 while no format is set.
  int format_ = 0;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
  Point cursor_;
  bool captured_ = false;
  bool focused_ = false;
  std::set<int32_t> keys_;
};

}  // namespace

std::unique_ptr<ChildWindow> MakeHeadlessViewWindow(HostNativeWindow* parent, int32_t x, int32_t y,
                                                    int32_t width, int32_t height,
                                                    ViewWindowProc proc) {
  return std::make_unique<HeadlessViewWindow>(parent, x, y, width, height, proc);
}

}  // namespace platform
