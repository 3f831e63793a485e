/*
 * Runs one command-line session against a host plug-in. It gathers actions from the options, a
 * script file and any extra actions into one queue, sets up a Stage from the options, and loads
 * the plug-in. It then opens an optional scene, activates the generic workspace server, saves the
 * scene if asked, and prints a summary. The demo and export entry points only fill in
 * SessionOptions and then go through RunSession. The path helpers find the plug-in relative to the
 * running executable.
 */
#include "session.h"

#include "desktop_panel.h"

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "hostapi/module.h"
#include "scene_host.h"
#include "stage.h"

namespace stage {
namespace {

// Used twice: as the server name passed to Activate and as the command string that GenericLocal
// points to.
constexpr const char* kWorkspaceServer = "tovarin";

// The generic command's local data. The workspace reads nothing from it; it keeps the address
// to tell a second instance from the first, so it stays put for the whole session.
struct GenericLocal {
  const char* command = kWorkspaceServer;
};

// A path of "-" reads the script from the given stream instead of a file. Binary mode keeps the
// bytes as they are. Only a file that cannot be opened makes this return false.
bool ReadScript(const std::string& path, std::istream& in, std::string* text, std::string* error) {
  std::ostringstream buffer;
  if (path == "-") {
    buffer << in.rdbuf();
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      *error = "cannot read the script " + path;
      return false;
    }
    buffer << file.rdbuf();
  }
  *text = buffer.str();
  return true;
}

// For example, Count(1, "pass", "passes") gives "1 pass" and Count(0, "pass", "passes") gives "0
// passes".
std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// Prints one line of totals, then each host message and each message box with the answer it got.
// Problems are only counted here, not listed.
void PrintSummary(int32_t result, Stage& stage, std::ostream& out) {
  HostServices& s = stage.services();
  out << "session ended: result " << result << ", "
      << Count(static_cast<size_t>(stage.passes()), "pass", "passes") << ", "
      << Count(s.frames().size(), "frame", "frames") << " shown, "
      << Count(s.messages().size(), "message", "messages") << ", "
      << Count(s.message_boxes().size(), "message box", "message boxes") << '\n';
  for (const HostMessage& m : s.messages()) out << "  " << m.Format() << '\n';
  for (const MessageBoxRecord& b : s.message_boxes()) {
    out << "  box \"" << b.caption << "\": " << b.text << " -> " << b.answer << '\n';
  }
  if (!stage.problems().empty()) {
    out << Count(stage.problems().size(), "problem", "problems") << " (see above)\n";
  }
}

// Closing the workspace of an opened scene: Yes saves it once the session has ended, No closes
// without saving (the answer when nobody gives one), Cancel keeps the panel open.
bool AskToSave(Stage& stage, const std::string& scene_path, bool* save) {
  const std::string text = "Save the scene " + scene_path + " before closing?";
  int32_t answer = stage.services().MessageBox(
      "tovarin", text.c_str(), HOST_MB_YESNOCANCEL | HOST_MB_ICONQUESTION, HOST_ID_NO);
  // Returning false refuses the close request and leaves *save untouched. Because the default
  // button is No, an unanswered box closes without saving.
  if (answer == HOST_ID_CANCEL) return false;
  *save = answer == HOST_ID_YES;
  return true;
}

}  // namespace

// Tries, in order: the build-time path if that file exists, then ../stage/tovarin.p from the
// executable's folder, then tovarin.p beside the executable. For example, /x/bin/tovarin gives
// /x/stage/tovarin.p when that file exists. If /proc/self/exe cannot be read, it falls back to a
// relative "tovarin.p".
std::string DefaultPluginPath() {
  std::error_code error;
#ifdef TOVARIN_DEFAULT_PLUGIN
  if (std::filesystem::exists(TOVARIN_DEFAULT_PLUGIN, error)) return TOVARIN_DEFAULT_PLUGIN;
#endif
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "tovarin.p";
  // A build tree keeps the command in bin/ and the plug-in in stage/; elsewhere they sit together.
  std::filesystem::path built = exe.parent_path().parent_path() / "stage" / "tovarin.p";
  if (std::filesystem::exists(built, error)) return built.string();
  return (exe.parent_path() / "tovarin.p").string();
}

// Searches like DefaultPluginPath but looks in demo/ instead of stage/, and ends with
// DefaultPluginPath itself when nothing is found.
std::string DemoPluginPath() {
  std::error_code error;
#ifdef TOVARIN_DEMO_PLUGIN
  if (std::filesystem::exists(TOVARIN_DEMO_PLUGIN, error)) return TOVARIN_DEMO_PLUGIN;
#endif
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    // A build tree keeps the demo's plug-in folder in demo/ beside bin/.
    std::filesystem::path built = exe.parent_path().parent_path() / "demo" / "tovarin.p";
    if (std::filesystem::exists(built, error)) return built.string();
  }
  return DefaultPluginPath();
}

// Prints the plug-in path, then one line per server with its class name padded to 24 columns and
// its server name. Returns 1 only when loading fails.
int ListServers(const std::string& plugin_path, std::ostream& out, std::ostream& err) {
  std::string path = plugin_path.empty() ? DefaultPluginPath() : plugin_path;
  std::string error;
  std::unique_ptr<Plugin> plugin = Plugin::Load(path, &error);
  if (!plugin) {
    err << "tovarin: " << error << '\n';
    return 1;
  }
  out << path << '\n';
  for (const ServerEntry& s : plugin->servers()) {
    out << "  " << std::left << std::setw(24) << s.class_name << s.server_name
        << (s.activate ? "" : "  (no activation function)") << '\n';
  }
  return 0;
}

// The queue order is select, mode, play, frames plus screenshot, script actions, then extra
// actions. Returns 2 for script read or parse errors. Returns 1 for a missing display, a failed
// load, open or activation, a non-OK result, a failed save or any recorded problem. Returns 0
// otherwise.
int RunSession(const SessionOptions& options, std::istream& in, std::ostream& out,
               std::ostream& err) {
  std::vector<Action> actions;
  if (!options.select.empty()) {
    Action select;
    select.kind = ActionKind::kSelect;
    select.target = options.select;
    actions.push_back(select);
  }
  if (options.mode) actions.push_back(ModeAction(*options.mode));
  if (options.play) actions.push_back(PlayAction(*options.play));
  // A snapshot needs both a positive frame count and a path. The screenshot is queued after a
  // frames action, so it runs once that many frames have been shown.
  if (options.snapshot_after_frames > 0 && !options.snapshot_path.empty()) {
    Action frames;
    frames.kind = ActionKind::kFrames;
    frames.number = options.snapshot_after_frames;
    actions.push_back(frames);
    Action screenshot;
    screenshot.kind = ActionKind::kScreenshot;
    screenshot.target = options.snapshot_path;
    actions.push_back(screenshot);
  }
  if (!options.script_path.empty()) {
    std::string text;
    std::string error;
    if (!ReadScript(options.script_path, in, &text, &error)) {
      err << "tovarin: " << error << '\n';
      return 2;
    }
    ParsedScript script = ParseScript(text);
    std::string name = options.script_path == "-" ? "(standard input)" : options.script_path;
    for (const std::string& e : script.errors) err << "tovarin: " << name << ": " << e << '\n';
    // Every parse error is printed before the session gives up.
    if (!script.ok()) return 2;
    for (Action& a : script.actions) actions.push_back(std::move(a));
  }
  for (const Action& a : options.extra_actions) actions.push_back(a);

  StageOptions stage_options;
  stage_options.display_width = options.display_width;
  stage_options.display_height = options.display_height;
  stage_options.system_type = options.system_type;
  stage_options.withheld = options.withheld;
  stage_options.content_folder = options.content_folder;
  std::string display_problem;
  // The desktop is used only when not headless and the display opens. Otherwise display_problem
  // holds the reason used in the message below.
  stage_options.desktop = !options.headless && OpenDesktopDisplay(&display_problem);
  if (options.interactive && !stage_options.desktop) {
    err << "tovarin: no display to show the workspace on (" << display_problem
        << "): add --headless, with --script or --passes, to run without one\n";
    return 1;
  }
  stage_options.desktop_dialogs = options.interactive;
  stage_options.real_clock = options.interactive;
  stage_options.passes_limit = options.passes;
  stage_options.frames_limit = options.frames;
  // Without a script a limit decides when the session ends; with neither, it ends at once.
  // A person at the desktop closes it themselves.
  stage_options.keep_open_after_script =
      options.interactive || (options.script_path.empty() && options.extra_actions.empty() &&
                              (options.passes > 0 || options.frames > 0));
  stage_options.out = &out;
  stage_options.err = &err;

  Stage stage(stage_options);
  stage.QueueActions(std::move(actions));
  std::string path = options.plugin_path.empty() ? DefaultPluginPath() : options.plugin_path;
  std::string error;
  if (!stage.Load(path, &error)) {
    err << "tovarin: " << error << '\n';
    return 1;
  }
  SceneHost scene(stage);
  if (!options.scene_path.empty() && !scene.Open(options.scene_path, &error)) {
    err << "tovarin: " << error << '\n';
    return 1;
  }
  bool save_on_close = false;
  // The close hook is installed only for an opened scene with no explicit save path. Panels
  // without a native child close without asking. The hook writes save_on_close by reference
  // through AskToSave.
  if (!options.scene_path.empty() && options.save_path.empty()) {
    stage.panels().on_close_request = [&](Panel& panel) {
      return !panel.native.child || AskToSave(stage, options.scene_path, &save_on_close);
    };
  }
  GenericLocal local;
  std::optional<int32_t> result = stage.Activate(HOST_CLASS_LAYOUT_GENERIC, kWorkspaceServer,
                                                 options.version, &local, nullptr, &error);
  if (!result) {
    err << "tovarin: " << error << '\n';
    return 1;
  }
  bool saved = true;
  // With the hook installed, options.save_path is empty, so answering No leaves save_path empty
  // and nothing is saved. A Yes answer saves back over the opened scene.
  const std::string& save_path = save_on_close ? options.scene_path : options.save_path;
  if (!save_path.empty()) {
    saved = scene.Save(save_path, &error);
    if (!saved) err << "tovarin: " << error << '\n';
  }
  scene.Close();
  PrintSummary(*result, stage, out);
  // The session succeeds only if the result is HOST_AFUNC_OK, any save succeeded, and no problem
  // was recorded.
  return *result == HOST_AFUNC_OK && saved && stage.problems().empty() ? 0 : 1;
}

SessionOptions DemoOptions() {
  SessionOptions options;
  // The demo mode makes its arm's hand the active object, for which playback runs.
  options.play = 1;
  options.mode = 1;
  // With no script and frames set above zero, RunSession keeps the panel open after the actions,
  // so this 48-frame limit is what ends the demo.
  options.frames = 48;
  options.headless = true;  // the demo runs anywhere, display or not
  // Playing starts at frame 0, so the 25th frame shown is frame 24.
  options.snapshot_after_frames = 25;
  options.snapshot_path = "demo-frame-24.png";
  return options;
}

int RunDemo(SessionOptions options, std::istream& in, std::ostream& out, std::ostream& err) {
  if (options.plugin_path.empty()) options.plugin_path = DemoPluginPath();
  // The wording follows the options: a negative play value reads as backward, and mode 1 reads as
  // every frame.
  out << "demo: " << options.plugin_path << ": an arm reaching for a circling goal, played "
      << (options.play.value_or(0) < 0 ? "backward" : "forward") << ", "
      << (options.mode.value_or(0) == 1 ? "every frame" : "in real time") << ", until "
      << options.frames << " frames were shown (headless)";
  if (!options.snapshot_path.empty())
    out << "; the world view at frame 24 goes to " << options.snapshot_path;
  out << '\n';
  return RunSession(options, in, out, err);
}

bool OpenExportInput(const std::string& input, SessionOptions* options, std::string* problem) {
  // Sets headless even when the input is rejected.
  options->headless = true;
  if (input == "demo") {
    options->plugin_path = DemoPluginPath();
    return true;
  }
  auto ends = [&](const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    // The input must be longer than the suffix, so "a.lws" (5 > 4) passes while ".lws" alone does
    // not.
    return input.size() > n && input.compare(input.size() - n, n, suffix) == 0;
  };
  if (ends(".lws")) {  // the host scene, whose handlers load the side file beside it
    options->scene_path = input;
    return true;
  }
  *problem =
      "\"" + input + "\": expected a host scene (.lws; its side file opens with it) or " + "demo";
  return false;
}

// Queues a pass, an optional dFPS setting carrying both its real and text value, and the export
// action. The success line is printed only when the session returns 0.
int RunExport(const ExportJob& job, std::istream& in, std::ostream& out, std::ostream& err) {
  SessionOptions options;
  std::string problem;
  if (!OpenExportInput(job.input, &options, &problem)) {
    err << "tovarin: " << problem << '\n';
    return 1;
  }
  // The first handle call lets the modules build the scene; the export runs at the next.
  Action pass;
  pass.kind = ActionKind::kPass;
  options.extra_actions.push_back(pass);
  if (job.fps) {
    Action fps;
    fps.kind = ActionKind::kSetting;
    fps.target = "dFPS";
    fps.real = *job.fps;
    fps.value = std::to_string(*job.fps);
    options.extra_actions.push_back(fps);
  }
  Action export_action;
  export_action.kind = ActionKind::kExport;
  export_action.target = job.output;
  // coords carries the optional first and last frame of the range to export.
  if (job.frames) export_action.coords = {job.frames->first, job.frames->second};
  // number is 1 to export subframes and 0 otherwise.
  export_action.number = job.subframes ? 1 : 0;
  options.extra_actions.push_back(export_action);
  const int status = RunSession(options, in, out, err);
  if (status == 0) out << "exported " << job.input << " to " << job.output << '\n';
  return status;
}

}  // namespace stage
