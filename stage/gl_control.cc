/*
 * Draws an OpenGL control offscreen into an EGL pbuffer on the surfaceless platform display, then
 * reads the frame back as RGB bytes. MakeHeadlessGlSurface keeps a HeadlessGlSurface only if Open
 * found the display, a config with 8-bit red, green and blue and a 24-bit depth buffer, and a
 * compatibility-profile context. Draw makes the pbuffer current at the requested size, recreating
 * it when the size changes, runs the caller's callback and waits for GL to finish. ReadPixels
 * reads that same pbuffer back with rows top first. Both wrap their work in CurrentContextGuard,
 * so the caller's context is current again afterwards. ReadPixels needs a Draw at the present size
 * first, because a resize discards the frame.
 */
#include "gl_control.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <algorithm>

namespace stage {
namespace {

// The process's one surfaceless display; initialising it again only counts up, so it is
// opened once per surface and never terminated (other contexts on it may live on).
EGLDisplay SurfacelessDisplay() {
  // The entry point is an extension, so it is looked up at run time; a null pointer means no
  // surfaceless display can be had.
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_display) return EGL_NO_DISPLAY;
  EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  // Either failure gives EGL_NO_DISPLAY, which Open treats as having no GL at all.
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    return EGL_NO_DISPLAY;
  }
  return display;
}

// Puts back whatever EGL context was current when it was made.
class CurrentContextGuard {
 public:
  // When nothing is current, all four members hold EGL's "no" values, and the destructor relies on
  // that to tell the two cases apart.
  CurrentContextGuard()
      : display_(eglGetCurrentDisplay()),
        draw_(eglGetCurrentSurface(EGL_DRAW)),
        read_(eglGetCurrentSurface(EGL_READ)),
        context_(eglGetCurrentContext()) {}
  ~CurrentContextGuard() {
    // A context that was current before is rebound with its own display and surfaces. If none was
    // current but the guarded code left one bound, it is released, so the thread ends as it began.
    if (context_ != EGL_NO_CONTEXT) {
      eglMakeCurrent(display_, draw_, read_, context_);
    } else if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
      eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
  }
  // A copy would restore the binding twice, each time at its own destruction.
  CurrentContextGuard(const CurrentContextGuard&) = delete;
  CurrentContextGuard& operator=(const CurrentContextGuard&) = delete;

 private:
  EGLDisplay display_;
  EGLSurface draw_, read_;
  EGLContext context_;
};

class HeadlessGlSurface final : public GlSurface {
 public:
  // The steps run in order: display, API, config, context. eglBindAPI selects desktop OpenGL for
  // this thread, so eglCreateContext makes a GL context rather than a GLES one. The config must
  // allow pbuffers, because Current creates only pbuffer surfaces from it.
  bool Open() {
    display_ = SurfacelessDisplay();
    if (display_ == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) return false;
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_DEPTH_SIZE,
                             24,
                             EGL_NONE};
    EGLint count = 0;
    // Only one config is asked for; a count of 0 means that none matched.
    if (!eglChooseConfig(display_, wanted, &config_, 1, &count) || count < 1) return false;
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    context_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, attributes);
    return context_ != EGL_NO_CONTEXT;
  }

  // When Open never got a display, nothing was created. Otherwise the context is unbound if this
  // thread holds it, and only then are the surface and the context destroyed.
  ~HeadlessGlSurface() override {
    if (display_ == EGL_NO_DISPLAY) return;
    if (eglGetCurrentContext() == context_) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
  }

  bool Draw(HostControlEventFunc draw, HostControl* control, void* user_data, int32_t width,
            int32_t height) override {
    // The guard is declared first, so it is destroyed last and restores the caller's context even
    // after an early return.
    CurrentContextGuard keep;
    if (!Current(width, height)) return false;
    if (draw) draw(control, user_data);
    // glFinish blocks until every command of the callback has run, before the frame is counted as
    // drawn.
    glFinish();
    eglSwapBuffers(display_, surface_);  // a pbuffer keeps its one buffer: the frame stays
    drawn_ = true;
    return true;
  }

  bool ReadPixels(std::vector<uint8_t>* rgb, int32_t* width, int32_t* height) override {
    // drawn_ is false both before the first Draw and after Current has replaced the pbuffer.
    if (!drawn_) return false;
    CurrentContextGuard keep;
    // width_ and height_ are already clamped, so this call never recreates the surface and the
    // drawn frame survives.
    if (!Current(width_, height_)) return false;
    // For a 4 x 2 frame this is 4 * 2 * 3 = 24 bytes.
    std::vector<uint8_t> rows(static_cast<size_t>(width_) * height_ * 3);
    // With the default alignment of 4, a width of 5 would pad each 15-byte row to 16 bytes and
    // write past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    rgb->resize(rows.size());
    size_t stride = static_cast<size_t>(width_) * 3;
    for (int32_t y = 0; y < height_; ++y) {  // GL's rows start at the bottom
      // With a height of 2, output row 0 takes GL row 1, and output row 1 takes GL row 0.
      std::copy_n(rows.begin() + static_cast<ptrdiff_t>(height_ - 1 - y) * stride, stride,
                  rgb->begin() + static_cast<ptrdiff_t>(y) * stride);
    }
    *width = width_;
    *height = height_;
    return true;
  }

 private:
  // Each side is clamped to 1..8192, so a width of 0 becomes 1 and 10000 becomes 8192. A new
  // pbuffer is made only when none exists or the clamped size changed. The old one is unbound
  // first if it is this thread's draw surface. The size is recorded even when creation fails, and
  // surface_ is then EGL_NO_SURFACE, so the next call tries again. The new pbuffer holds no frame,
  // hence drawn_ is reset.
  bool Current(int32_t width, int32_t height) {
    width = std::clamp(width, 1, 8192);
    height = std::clamp(height, 1, 8192);
    if (surface_ == EGL_NO_SURFACE || width != width_ || height != height_) {
      if (surface_ != EGL_NO_SURFACE) {
        if (eglGetCurrentSurface(EGL_DRAW) == surface_) {
          eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroySurface(display_, surface_);
      }
      const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
      surface_ = eglCreatePbufferSurface(display_, config_, size);
      width_ = width;
      height_ = height;
      drawn_ = false;
      if (surface_ == EGL_NO_SURFACE) return false;
    }
    return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLConfig config_ = nullptr;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool drawn_ = false;
};

}  // namespace

// When Open fails, the unique_ptr destroys the partly opened surface, and its destructor releases
// whatever Open had created.
std::unique_ptr<GlSurface> MakeHeadlessGlSurface() {
  auto surface = std::make_unique<HeadlessGlSurface>();
  if (!surface->Open()) return nullptr;
  return surface;
}

}  // namespace stage
