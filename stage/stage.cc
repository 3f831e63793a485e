#include "stage.h"

namespace stage {
namespace {

// The one pointer to the current stand-in (see current.h).
Stage* current_stage = nullptr;

void* StageGlobal(const char* name, int32_t) {
  return current_stage ? current_stage->services().Answer(name) : nullptr;
}

}  // namespace

Stage* CurrentStage() {
  return current_stage;
}

Stage::Stage(StageOptions options)
    : options_(std::move(options)),
      problems_(options_.err),
      panels_(options_, problems_),
      services_(options_, panels_, problems_),
      runner_(services_, panels_, problems_),
      previous_(current_stage) {
  runner_.set_keep_open(options_.keep_open_after_script);
  panels_.on_handle = [this](Panel& panel) { return OnHandle(panel); };
  current_stage = this;
}

Stage::~Stage() {
  Unload();
  current_stage = previous_;  // stages are made and dropped in nested order
}

HostGlobalFunc Stage::global_function() {
  return StageGlobal;
}

bool Stage::Load(const std::string& path, std::string* error) {
  Unload();
  plugin_ = Plugin::Load(path, error);
  return plugin_ != nullptr;
}

void Stage::Unload() {
  services_.BindLookup(nullptr);  // both point into the library about to be closed
  services_.BindDescribe(nullptr);
  plugin_.reset();
}

std::optional<int32_t> Stage::Activate(const std::string& class_name,
                                       const std::string& server_name, int32_t version, void* local,
                                       void* server_data, std::string* error) {
  if (!plugin_) {
    *error = "no plug-in loaded";
    return std::nullopt;
  }
  const ServerEntry* server = plugin_->Find(class_name, server_name);
  if (!server) {
    *error =
        plugin_->path() + ": no server \"" + server_name + "\" of class \"" + class_name + "\"";
    return std::nullopt;
  }
  if (!server->activate) {
    *error = plugin_->path() + ": the server \"" + server_name + "\" of class \"" + class_name +
             "\" has no activation function";
    return std::nullopt;
  }
  return server->activate(version, StageGlobal, local, server_data);
}

bool Stage::QueueScript(std::string_view text, std::vector<std::string>* errors) {
  ParsedScript script = ParseScript(text);
  if (!script.ok()) {
    if (errors) *errors = std::move(script.errors);
    return false;
  }
  runner_.Append(std::move(script.actions));
  return true;
}

int32_t Stage::OnHandle(Panel& panel) {
  // A control callback fired by the script may itself call handle: let it return at once
  // rather than run the script from inside one of its own actions.
  if (in_handle_) return 0;
  ++passes_;
  if (options_.passes_limit > 0 && passes_ >= options_.passes_limit) {
    panels_.Close(panel);
    return -1;
  }
  if (options_.frames_limit > 0 &&
      services_.frames().size() >= static_cast<size_t>(options_.frames_limit)) {
    panels_.Close(panel);
    return -1;
  }
  if (Stalled(panel)) return -1;
  // The view window's timers run on the stand-in's clock.
  if (HostChildWindow* child = panel.native.child; child && child->pump) {
    child->pump(child->self, services_.now_ms());
  }
  in_handle_ = true;
  runner_.Run(panel);
  in_handle_ = false;
  // A person at the desktop: between their events the loop rests rather than spins, unless
  // frames are being shown (playback shows them between handle calls).
  const size_t shown = services_.frames().size();
  const bool idle = options_.real_clock && runner_.finished() && shown == frames_at_last_handle_;
  frames_at_last_handle_ = shown;
  panels_.idle_wait_seconds = idle ? 0.01 : 0.0;
  return panel.live() ? 0 : -1;
}

// A wait for frames that the plug-in never shows (playback stopped, nothing to play) would
// otherwise keep the session running forever.
bool Stage::Stalled(Panel& panel) {
  size_t shown = services_.frames().size();
  const Action* waiting = runner_.waiting_for_frames();
  bool limit_wait =
      options_.frames_limit > 0 && runner_.finished() && options_.keep_open_after_script;
  if (shown != frames_at_last_check_ || (!waiting && !limit_wait)) {
    frames_at_last_check_ = shown;
    passes_without_frame_ = 0;
    return false;
  }
  if (++passes_without_frame_ < options_.stall_passes) return false;
  std::string what = waiting ? ScriptRunner::Origin(*waiting) + ": " + ActionText(*waiting)
                             : "--frames " + std::to_string(options_.frames_limit);
  problems_.Add(what + ": no frame shown in " + std::to_string(options_.stall_passes) +
                " passes (is playback running?); closing the panel");
  runner_.Abandon();
  panels_.Close(panel);
  return true;
}

}  // namespace stage
