// Runs session-script actions at the panel's handle calls: each call runs actions until one
// yields (wait, pass, an unfinished frames), then returns to the plug-in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host_services.h"
#include "panels.h"
#include "problems.h"
#include "session_script.h"

namespace stage {

class ScriptRunner {
 public:
  ScriptRunner(HostServices& services, Panels& panels, Problems& problems)
      : services_(services), panels_(panels), problems_(problems) {}

  void Append(std::vector<Action> actions);
  // When the actions have run out: true keeps the panel open (every handle call yields),
  // false closes it.
  void set_keep_open(bool keep_open) { keep_open_ = keep_open; }

  // One handle call on `panel`. An action that fails reports a problem naming its script line,
  // stops the script and closes the panel.
  void Run(Panel& panel);

  bool finished() const { return next_ >= actions_.size(); }
  // The "frames" action being waited on, if any.
  const Action* waiting_for_frames() const;
  // Stops the script (after a stalled wait): later handle calls close the panel.
  void Abandon() {
    next_ = actions_.size();
    keep_open_ = false;
    frames_target_.reset();
  }

  // Where an action comes from, for messages: "script line 4" or "command line".
  static std::string Origin(const Action& action);

 private:
  enum class Step { kNext, kYield, kFail };
  Step Execute(const Action& action, Panel& panel, std::string* error);
  Step SetControl(const Action& action, Panel& panel, std::string* error);
  Step PressControl(const Action& action, Panel& panel, std::string* error);
  Step TypeInto(const Action& action, Panel& panel, std::string* error);
  Step Expect(const Action& action, std::string* error);
  // `choose CONTROL ITEM` when the panel has such a choice or pop-up; kNone otherwise.
  std::optional<Step> ChooseItem(const Action& action, Panel& panel, std::string* error);
  Step WriteSetting(const Action& action, std::string* error);
  Step SelectObject(const Action& action, std::string* error);
  Control* FindUsable(const Action& action, Panel& panel, std::string* error);
  Step Screenshot(const Action& action, Panel& panel, std::string* error);
  Step Pointer(const Action& action, Panel& panel, std::string* error);
  Step Key(const Action& action, Panel& panel, std::string* error);
  Step DesktopPointer(const Action& action, HostChildWindow& child, std::string* error);
  Step WriteView(const Action& action, std::string* error);
  Step CreateObject(const Action& action, std::string* error);
  Step ExpectChannel(const Action& action, std::string* error);
  Step Export(const Action& action, std::string* error);
  Step KeyCommand(const Action& action, Panel& panel, std::string* error);
  Step ListPointer(const Action& action, Panel& panel, std::string* error);
  Step GraphKeyDrag(const Action& action, Panel& panel, std::string* error);
  HostChildWindow* ViewWindow(Panel& panel, std::string* error);

  HostServices& services_;
  Panels& panels_;
  Problems& problems_;
  std::vector<Action> actions_;
  size_t next_ = 0;
  bool keep_open_ = false;
  std::optional<size_t> frames_target_;  // frames shown when the current "frames" is done
};

}  // namespace stage
