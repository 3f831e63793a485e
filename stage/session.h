// The `tovarin` command's jobs: list a plug-in's servers, run a headless session of the
// workspace, and the demo.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hostapi/services.h"
#include "session_script.h"

namespace stage {

struct SessionOptions {
  std::string plugin_path;      // empty: DefaultPluginPath()
  std::string script_path;      // empty: no script; "-": standard input
  int32_t passes = 0;           // close the panel at the N-th handle call (0: no limit)
  int32_t frames = 0;           // close the panel once N frames were shown (0: no limit)
  std::optional<int32_t> play;  // 1 forward, -1 backward: written when the panel first handles
  std::optional<int32_t> mode;  // 0 realtime, 1 everyframe: likewise
  std::string select;           // an object made active at the first handle call (empty: none)
  std::set<std::string> withheld;
  uint32_t system_type = HOST_SYSTEM_LAYOUT;
  int32_t version = 2;
  int32_t display_width = 1280;
  int32_t display_height = 1024;
  std::string content_folder;  // empty: the current directory
  // Headless even when a display is reachable (--headless). Otherwise the panel shows on the
  // desktop when DISPLAY names a display that opens.
  bool headless = false;
  // A person uses the session on the desktop (no script, no limit): the panel stays open until
  // they close it, dialogs are real and the clock is real time. Without a display the session
  // is refused.
  bool interactive = false;
  // A screenshot of the view window, written once this many frames were shown (0: none).
  int32_t snapshot_after_frames = 0;
  std::string snapshot_path;
  // Actions run after the script's (or alone, without one).
  std::vector<Action> extra_actions;
  // Scenes: a host scene opened before the workspace (its handlers and their instances), and
  // where the scene is saved when the session has ended (empty: not saved).
  std::string scene_path;
  std::string save_path;
};

// `tovarin bake`: the frames of a scene evaluated through its handlers.
struct BakeOptions {
  std::string plugin_path;  // empty: DefaultPluginPath()
  std::string scene_path;
  int32_t first = 0, last = 0;
  std::string out_path;  // .csv or .json; empty: CSV on standard output
};

// The plug-in beside which the command was built (TOVARIN_DEFAULT_PLUGIN) if it exists, else
// "tovarin.p" in the folder of the running executable.
std::string DefaultPluginPath();
// The demo's own plug-in folder (TOVARIN_DEMO_PLUGIN, else demo/tovarin.p beside bin/ in a build
// tree), whose modules build the demo scene; DefaultPluginPath() when there is none.
std::string DemoPluginPath();

// Each returns the command's exit status: 0 on success.
int ListServers(const std::string& plugin_path, std::ostream& out, std::ostream& err);
int RunSession(const SessionOptions& options, std::istream& in, std::ostream& out,
               std::ostream& err);
int RunDemo(SessionOptions options, std::istream& in, std::ostream& out, std::ostream& err);

// Opens the scene, evaluates each frame and writes, per frame, the position and rotation of
// every item a motion instance drives and the points of every displaced mesh. A progress line
// on `err` for long bakes.
int RunBake(const BakeOptions& options, std::ostream& out, std::ostream& err);

// The demo's settings, on top of which its command-line options apply.
SessionOptions DemoOptions();

// `tovarin export INPUT OUT`: what to export, where, and how.
struct ExportJob {
  std::string input;   // "demo" (the demo's arm), or a host scene or side file
  std::string output;  // .gltf or .glb
  std::optional<std::pair<int32_t, int32_t>> frames;  // else the workspace's in and out frames
  std::optional<double> fps;                          // else the workspace's dFPS
  bool subframes = false;
};

// The session that puts INPUT's scene into the workspace: for "demo" the demo's own plug-in
// folder, whose mode builds the arm. False with `problem` for an input it cannot open yet.
bool OpenExportInput(const std::string& input, SessionOptions* options, std::string* problem);

// Opens the input headless, exports through the plug-in's published export and closes.
int RunExport(const ExportJob& job, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace stage
