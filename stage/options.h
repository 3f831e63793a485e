// What a Stage is set up with: the host it pretends to be, and where it reports.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>

#include "hostapi/services.h"

namespace stage {

struct StageOptions {
  // Display metrics handed to the plug-in ("Host Display Info", the drawing functions).
  int32_t display_width = 1280;
  int32_t display_height = 1024;
  // Panels show as FLTK windows on the desktop (the display must be open); otherwise headless.
  bool desktop = false;
  // The application named by "System ID": HOST_SYSTEM_LAYOUT, _MODELER or _RENDER_NODE.
  uint32_t system_type = HOST_SYSTEM_LAYOUT;
  // Services answered with null, by exact name, so that failure paths can be exercised.
  std::set<std::string> withheld;
  // Controls the panel services refuse to add (addControl answers null): "KIND" refuses every
  // control of that kind, "KIND:N" the N-th of that kind (1-based, counted per stand-in).
  std::set<std::string> refused_controls;
  // "Directory Info" "Content"; empty: the current directory when the Stage is made.
  std::string content_folder;
  // "LW Scene Info 2".
  double frames_per_second = 24.0;
  std::string scene_filename;  // empty: an unsaved scene (null filename)
  // Closes the panel at the N-th handle call (0: no limit).
  int32_t passes_limit = 0;
  // Closes the panel at the first handle call after N frames were shown (0: no limit).
  int32_t frames_limit = 0;
  // A person uses the session on the desktop: message boxes and file dialogs not answered by a
  // script are real dialogs, and the clock is real time.
  bool desktop_dialogs = false;
  bool real_clock = false;
  // When the script has run out: keep the panel open (handle yields) instead of closing it.
  // Only sensible together with a limit.
  bool keep_open_after_script = false;
  // Handle calls without a new frame, while frames are awaited, before the wait is given up as
  // stalled (the panel is closed and a problem reported) rather than spinning forever.
  int32_t stall_passes = 1000;
  // Played frames are printed to `out`; host messages and the stand-in's own problems to `err`.
  // Null: recorded only.
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
};

}  // namespace stage
