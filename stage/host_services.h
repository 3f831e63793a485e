// The host services the stand-in answers by name through the global function: messages,
// folders, a small list of host items, the scene, the application id, the display, the panel
// services and the stand-in's own "Stage Services" (scripted message boxes, a virtual clock,
// access to the plug-in's published settings, and the report of each played frame).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hostapi/services.h"
#include "options.h"
#include "panels.h"
#include "pointer_set.h"
#include "problems.h"

namespace stage {

struct HostMessage {
  std::string kind;  // "info", "error" or "warning"
  std::string line1;
  std::optional<std::string> line2;

  std::string Format() const;  // "error: LINE1 / LINE2", or "info: LINE1"
};

struct MessageBoxRecord {
  std::string caption;
  std::string text;
  uint32_t flags = 0;
  int32_t answer = 0;  // HOST_ID_...
};

struct FileDialogRecord {
  int32_t save = 0;  // 0 open, 1 save
  std::string title;
  std::string initial_folder;
  std::string initial_name;  // what the caller put in the file buffer
  uint32_t flags = 0;
  std::vector<std::string> chosen;  // what the script chose (absolute); empty: cancelled
  int32_t result = 0;               // 1 when the choice was handed over
};

struct ShownFrame {
  int32_t frame = 0;   // iCurrent
  double clock = 0.0;  // dAnim_Clock
  bool known = false;  // false when the settings could not be read through the look-up

  std::string Format() const;  // "frame 12  clock 12.000"
};

// One host item. Its address is its HostItemID.
struct HostItem {
  int32_t type = HOST_ITEM_OBJECT;
  std::string name;
  HostItem* parent = nullptr;
  std::string filename;      // objects: the object file
  double zoom_factor = 3.2;  // cameras
  // What motion handlers read and set: position and heading, pitch, bank.
  double position[3] = {0, 0, 0};
  double rotation[3] = {0, 0, 0};
};

class HostServices {
 public:
  using Lookup = void* (*)(const char* name);
  using Describe = void (*)(const char* name, HostNameInfo* info);

  HostServices(const StageOptions& options, Panels& panels, Problems& problems);
  HostServices(const HostServices&) = delete;
  HostServices& operator=(const HostServices&) = delete;

  // The global function's answer: the service record (or value) of that name, or null when
  // the name is unknown or withheld. Every request is recorded in order.
  void* Answer(const char* name);
  const std::vector<std::string>& requests() const { return requests_; }
  // Withholds a service from now on (or offers it again); starts as the options say.
  void Withhold(const std::string& name, bool withheld);

  // Host messages.
  void AddMessage(const char* kind, const char* line1, const char* line2);
  const std::vector<HostMessage>& messages() const { return messages_; }

  // Host items. The Stage starts with one camera, "Camera".
  HostItemID AddItem(int32_t type, std::string name, HostItemID parent = nullptr,
                     std::string filename = {});
  void ClearItems() {
    items_.clear();
    item_index_.Clear();
  }
  HostItem* FindItem(HostItemID id) const;
  const std::vector<std::unique_ptr<HostItem>>& items() const { return items_; }

  // Message boxes: answered from the queue; else, where a person answers (the options' desktop
  // dialogs), by a real dialog above the panel; else with `default_answer` when given, Yes
  // (yes/no sets) or OK.
  void QueueAnswer(int32_t answer) { answers_.push_back(answer); }
  int32_t MessageBox(const char* caption, const char* text, uint32_t flags,
                     std::optional<int32_t> default_answer = std::nullopt);
  const std::vector<MessageBoxRecord>& message_boxes() const { return message_boxes_; }

  // File dialogs: answered from the queue (files, or none for a cancel); else by a real file
  // chooser where a person answers; else cancelled.
  void QueueFileChoice(std::vector<std::string> paths) {
    file_choices_.push_back(std::move(paths));
  }
  int32_t FileDialog(int32_t save, const char* title, const char* initial_folder, uint32_t flags,
                     char* files, int32_t files_size, char* name, int32_t name_size);
  const std::vector<FileDialogRecord>& file_dialogs() const { return file_dialogs_; }

  // The millisecond clock (wraps at 2^32): virtual, or the time since the start where a person
  // uses the session (the options' real clock). Advance moves it on either way.
  uint32_t now_ms() const;
  void Advance(uint32_t ms) { now_ms_ += ms; }

  // The plug-in's registry look-up, once bound; cleared when the plug-in is unloaded.
  void BindLookup(Lookup lookup) { lookup_ = lookup; }
  Lookup lookup() const { return lookup_; }
  // What the plug-in's registry says each name is, once bound; cleared with the look-up.
  void BindDescribe(Describe describe) { describe_ = describe; }
  Describe describe() const { return describe_; }

  // Played frames.
  void FrameShown();
  const std::vector<ShownFrame>& frames() const { return frames_; }

  const char* Directory(const char* kind) const;
  const HostSceneInfo& scene() const { return scene_; }
  // The scene the host has open: its file (empty: unsaved) and frame rate.
  void SetScene(const std::string& filename, double frames_per_second);
  const HostDisplayInfo& display() const { return display_; }

 private:
  const StageOptions& options_;
  Panels& panels_;
  Problems& problems_;
  std::set<std::string> withheld_;
  std::vector<std::string> requests_;
  std::vector<HostMessage> messages_;
  std::vector<std::unique_ptr<HostItem>> items_;
  PointerSet item_index_;  // the items' identifiers, for FindItem
  std::deque<int32_t> answers_;
  std::vector<MessageBoxRecord> message_boxes_;
  std::deque<std::vector<std::string>> file_choices_;
  std::vector<FileDialogRecord> file_dialogs_;
  std::vector<ShownFrame> frames_;
  uint32_t now_ms_ = 0;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  Lookup lookup_ = nullptr;
  Describe describe_ = nullptr;
  std::string content_folder_;
  std::string scene_name_;
  std::string scene_filename_;
  // Each Stage hands out its own records, so nothing a plug-in does to them outlives the Stage.
  HostMessageFuncs message_funcs_{};
  HostItemInfo item_info_{};
  HostObjectInfo object_info_{};
  HostCameraInfo camera_info_{};
  HostStageServices stage_services_{};
  HostSceneInfo scene_{};
  HostDisplayInfo display_{};
  uintptr_t system_id_ = 0;
};

}  // namespace stage
