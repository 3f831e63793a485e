// The host stand-in as one object: it loads a plug-in, answers the host's global function,
// offers the headless panel services, runs a session script at the panel's handle calls and
// records what the plug-in did (messages, message boxes, drawing calls, played frames).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "current.h"
#include "host_services.h"
#include "options.h"
#include "panels.h"
#include "plugin_loader.h"
#include "problems.h"
#include "script_runner.h"
#include "session_script.h"

namespace stage {

class Stage {
 public:
  explicit Stage(StageOptions options = {});
  ~Stage();  // unloads the plug-in first
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // Loads the plug-in (replacing one loaded before). False with `*error` (one line naming the
  // file) when it cannot be used.
  bool Load(const std::string& path, std::string* error);
  // Shuts the module down and closes the library; forgets the look-up it handed over.
  void Unload();
  const Plugin* plugin() const { return plugin_.get(); }

  // Calls the activation of the server of this class and name with the stand-in's global
  // function. Nullopt with `*error` when no plug-in is loaded or it has no such server.
  std::optional<int32_t> Activate(const std::string& class_name, const std::string& server_name,
                                  int32_t version, void* local, void* server_data,
                                  std::string* error);

  // Parses and queues script text behind what is queued already. False (nothing queued) with
  // the parse errors, each naming its line, in `*errors` (when given).
  bool QueueScript(std::string_view text, std::vector<std::string>* errors);
  void QueueActions(std::vector<Action> actions) { runner_.Append(std::move(actions)); }

  // The host's global function, as the plug-in receives it.
  static HostGlobalFunc global_function();

  HostServices& services() { return services_; }
  Panels& panels() { return panels_; }
  ScriptRunner& script() { return runner_; }
  const std::vector<std::string>& problems() const { return problems_.list(); }
  int32_t passes() const { return passes_; }  // handle calls on live panels
  const StageOptions& options() const { return options_; }

 private:
  int32_t OnHandle(Panel& panel);
  bool Stalled(Panel& panel);

  StageOptions options_;
  Problems problems_;
  Panels panels_;
  HostServices services_;
  ScriptRunner runner_;
  std::unique_ptr<Plugin> plugin_;
  Stage* previous_;
  int32_t passes_ = 0;
  bool in_handle_ = false;
  size_t frames_at_last_check_ = 0;
  size_t frames_at_last_handle_ = 0;  // frames shown when the last handle call ended
  int32_t passes_without_frame_ = 0;
};

}  // namespace stage
