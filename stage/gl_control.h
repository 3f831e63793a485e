// The GL context of an "OpenGLControl": its own context and surface of the control's hot-area
// size, in the same backend as the plug-in's view window (headless: an EGL pbuffer on the
// surfaceless display; desktop: the control's FLTK GL window, see desktop_panel.cc).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hostapi/panel.h"

namespace stage {

class GlSurface {
 public:
  virtual ~GlSurface() = default;
  // Makes the context current at `width` x `height`, calls `draw(control, user_data)` and shows
  // the frame; the context that was current before is current again afterwards. False when
  // there is no context to draw with.
  virtual bool Draw(HostControlEventFunc draw, HostControl* control, void* user_data, int32_t width,
                    int32_t height) = 0;
  // The last frame drawn, rows top first, 3 bytes a pixel. False when nothing was drawn.
  virtual bool ReadPixels(std::vector<uint8_t>* rgb, int32_t* width, int32_t* height) = 0;
};

// Null when the surfaceless display or a context cannot be had.
std::unique_ptr<GlSurface> MakeHeadlessGlSurface();

}  // namespace stage
