// The workspace session's module-wide state beyond the published settings: what activation, the
// main loop, playback and the refresh dispatcher share, and the edit-drag level that evaluation
// reads.
#pragma once

#include <cstdint>
#include <string>

struct SessionState {
  int32_t edit_drag = 0;             // 0..2; 2 while a key or hot-spot drag is under way
  int32_t playback_start_frame = 0;  // frame at which the current real-time pass started
  uint32_t playback_start_tick = 0;  // millisecond tick at that moment
  double playback_offset = 0.0;      // frames elapsed since the start tick
  int32_t restart_clock = 0;         // the next played frame restarts the clock from iCurrent
  int32_t was_playing = 0;           // iPlay was non-zero at the last playback pass
  int32_t first_pass_done = 0;       // the main loop's first pass has created the view window
  void* registered_local = nullptr;  // local data of the first generic activation
  int32_t workspace_created = 0;     // this activation made the workspace and frees it at the end
  int32_t view_reset = 0;            // 2 workspace allocated or freed, 1 camera made, 0 ended
  int32_t handlers_have_services = 0;  // the handlers acquired the host services (never cleared)
  std::string config_path;           // "<temp>/tovarin/tovarin.cfg"
};

extern SessionState session;
