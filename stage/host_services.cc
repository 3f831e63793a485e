/*
 * Supplies the host's services to plug-ins. Answer maps a requested service name to a record of C
 * function pointers or a data block owned by HostServices. The free C functions hold no state:
 * each finds the HostServices of the current Stage and forwards to it, returning null, 0, -1 or a
 * cancel when no stage is current. HostServices keeps the item list and the records of messages,
 * message boxes, file dialogs and shown frames. Message boxes and file dialogs are answered from
 * queued answers first, then desktop dialogs when enabled, and otherwise with a default or a
 * cancel. The constructor fills the scene, display and system-ID answers and adds a camera as the
 * first item.
 */
#include "host_services.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string_view>

#include "current.h"
#include "desktop_dialogs.h"
#include "stage.h"

namespace stage {
namespace {

// The font of the host's window: the panel font, whose cells are 8 x 16 pixels.
constexpr HostFont kPanelFont{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                              Panels::kTextHeight};

// Null when no stage is current, so every C function below has to handle a missing HostServices.
HostServices* Current() {
  Stage* stage = CurrentStage();
  return stage ? &stage->services() : nullptr;
}

// The service records are filled field by field: records only grow at the end, and fields
// added later stay null until the stand-in offers them.

// "Info Messages".
void CInfo(const char* a, const char* b) {
  // A null first line becomes empty in AddMessage, and a null second line means the message has
  // none.
  if (HostServices* s = Current()) s->AddMessage("info", a, b);
}
void CError(const char* a, const char* b) {
  if (HostServices* s = Current()) s->AddMessage("error", a, b);
}
void CWarning(const char* a, const char* b) {
  if (HostServices* s = Current()) s->AddMessage("warning", a, b);
}
HostMessageFuncs MakeMessageFuncs() {
  HostMessageFuncs f{};
  f.info = CInfo;
  f.error = CError;
  f.warning = CWarning;
  return f;
}

// "Directory Info".
const char* CDirectory(const char* kind) {
  // The returned text belongs to HostServices and lives as long as it does.
  HostServices* s = Current();
  return s ? s->Directory(kind) : nullptr;
}

// "LW Item Info 2". Walks follow the order in which the items were added.
HostItem* Item(HostItemID id) {
  HostServices* s = Current();
  return s ? s->FindItem(id) : nullptr;
}

// The first item after `from` (or from the start when `from` is null) that `match` accepts.
template <typename Match>
HostItemID NextWhere(const HostItem* from, Match match) {
  HostServices* s = Current();
  if (!s) return nullptr;
  bool started = from == nullptr;
  for (const auto& item : s->items()) {
    if (!started) {
      started = item.get() == from;
      continue;
    }
    if (match(*item)) return item.get();
  }
  return nullptr;
}

// `parent` matters to hosts with bone hierarchies only; objects and cameras start at the top.
HostItemID CFirst(int32_t type, HostItemID) {
  // Because the constructor adds a camera, the first camera is never null while a stage is
  // current.
  return NextWhere(nullptr, [type](const HostItem& i) { return i.type == type; });
}
HostItemID CNext(HostItemID id) {
  HostItem* item = Item(id);
  if (!item) return nullptr;
  // The type is captured by value, so the walk stays within the starting item's type.
  return NextWhere(item, [type = item->type](const HostItem& i) { return i.type == type; });
}
HostItemID CFirstChild(HostItemID id) {
  HostItem* parent = Item(id);
  if (!parent) return nullptr;
  // Children are found through their parent pointer, in the order they were added.
  return NextWhere(nullptr, [parent](const HostItem& i) { return i.parent == parent; });
}
HostItemID CNextChild(HostItemID parent_id, HostItemID previous) {
  HostItem* parent = Item(parent_id);
  if (!parent) return nullptr;
  HostItem* prev = Item(previous);
  // A null `previous` starts from the first child, while an unknown non-null one ends the walk
  // rather than restarting it.
  if (previous && !prev) return nullptr;
  return NextWhere(prev, [parent](const HostItem& i) { return i.parent == parent; });
}
HostItemID CParent(HostItemID id) {
  HostItem* item = Item(id);
  return item ? item->parent : nullptr;
}
int32_t CType(HostItemID id) {
  HostItem* item = Item(id);
  // -1 marks an id that names no item.
  return item ? item->type : -1;
}
const char* CName(HostItemID id) {
  HostItem* item = Item(id);
  return item ? item->name.c_str() : nullptr;
}
HostItemInfo MakeItemInfo() {
  HostItemInfo f{};
  f.first = CFirst;
  f.next = CNext;
  f.firstChild = CFirstChild;
  f.nextChild = CNextChild;
  f.parent = CParent;
  f.type = CType;
  f.name = CName;
  return f;
}

// "LW Object Info".
const char* CFilename(HostItemID id) {
  HostItem* item = Item(id);
  // Null for items that are not objects and for objects without a file, such as null objects.
  if (!item || item->type != HOST_ITEM_OBJECT || item->filename.empty()) return nullptr;
  return item->filename.c_str();
}
HostObjectInfo MakeObjectInfo() {
  HostObjectInfo f{};
  f.filename = CFilename;
  return f;
}

// "LW Camera Info".
double CZoomFactor(HostItemID id, double) {
  HostItem* item = Item(id);
  // The time argument is ignored, so each camera has one zoom factor for every frame.
  return item && item->type == HOST_ITEM_CAMERA ? item->zoom_factor : 0.0;
}
HostCameraInfo MakeCameraInfo() {
  HostCameraInfo f{};
  f.zoomFactor = CZoomFactor;
  return f;
}

// "Stage Services".
int32_t CMessageBox(const char* caption, const char* text, uint32_t flags) {
  HostServices* s = Current();
  return s ? s->MessageBox(caption, text, flags) : HOST_ID_CANCEL;
}
uint32_t CTickMs() {
  HostServices* s = Current();
  return s ? s->now_ms() : 0;
}
void CBindLookup(void* (*lookup)(const char*)) {
  if (HostServices* s = Current()) s->BindLookup(lookup);
}
void CBindDescribe(void (*describe)(const char*, HostNameInfo*)) {
  if (HostServices* s = Current()) s->BindDescribe(describe);
}
void CFrameShown() {
  if (HostServices* s = Current()) s->FrameShown();
}
// The unnamed fourth argument is dropped and never reaches FileDialog.
int32_t CFileDialog(int32_t save, const char* title, const char* initial_folder, const char*,
                    uint32_t flags, char* files, int32_t files_size, char* name,
                    int32_t name_size) {
  HostServices* s = Current();
  return s ? s->FileDialog(save, title, initial_folder, flags, files, files_size, name, name_size)
           : 0;
}
HostStageServices MakeStageServices() {
  HostStageServices f{};
  f.message_box = CMessageBox;
  f.tick_ms = CTickMs;
  f.bind_lookup = CBindLookup;
  f.bind_describe = CBindDescribe;
  f.frame_shown = CFrameShown;
  f.file_dialog = CFileDialog;
  return f;
}

// Whether a button set offers this answer. Sets we do not know accept anything.
bool AnswerFits(int32_t answer, uint32_t flags) {
  // Only the low four bits choose the button set; higher bits are ignored here.
  switch (flags & 0xf) {
    case HOST_MB_OK:
      return answer == HOST_ID_OK;
    case HOST_MB_OKCANCEL:
      return answer == HOST_ID_OK || answer == HOST_ID_CANCEL;
    case HOST_MB_YESNOCANCEL:
      return answer == HOST_ID_YES || answer == HOST_ID_NO || answer == HOST_ID_CANCEL;
    case HOST_MB_YESNO:
      return answer == HOST_ID_YES || answer == HOST_ID_NO;
    default:
      return true;
  }
}

int32_t DefaultAnswer(uint32_t flags) {
  uint32_t set = flags & 0xf;
  // Yes for the yes/no sets and OK otherwise, unknown sets included.
  return set == HOST_MB_YESNO || set == HOST_MB_YESNOCANCEL ? HOST_ID_YES : HOST_ID_OK;
}

std::string CurrentFolder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  // "." when the working folder cannot be read.
  return error ? std::string(".") : folder.string();
}

}  // namespace

std::string HostMessage::Format() const {
  // For example: "warning: a / b".
  std::string text = kind + ": " + line1;
  if (line2) text += " / " + *line2;
  return text;
}

std::string ShownFrame::Format() const {
  if (!known) return "frame ?  clock ?";
  char text[96];
  // For example: "frame 12  clock 0.500".
  std::snprintf(text, sizeof text, "frame %d  clock %.3f", frame, clock);
  return text;
}

HostServices::HostServices(const StageOptions& options, Panels& panels, Problems& problems)
    : options_(options), panels_(panels), problems_(problems), withheld_(options.withheld) {
  // withheld_ is a copy, so later Withhold calls leave the options untouched. scene_.name and
  // scene_.filename point into member strings, so they are set only after those strings hold their
  // final values.
  content_folder_ = options.content_folder.empty() ? CurrentFolder() : options.content_folder;
  if (options.scene_filename.empty()) {
    scene_name_ = "Untitled";
  } else {
    scene_name_ = std::filesystem::path(options.scene_filename).filename().string();
  }
  scene_.name = scene_name_.c_str();
  scene_filename_ = options.scene_filename;
  scene_.filename = scene_filename_.empty() ? nullptr : scene_filename_.c_str();
  scene_.framesPerSecond = options.frames_per_second;

  // Headless is 1 unless the desktop option is set.
  display_.headless = options.desktop ? 0 : 1;
  display_.width = options.display_width;
  display_.height = options.display_height;
  display_.font = &kPanelFont;

  // The low bits are a serial number: they keep a Layout answer (type 0) from being null.
  system_id_ = (static_cast<uintptr_t>(options.system_type & 0xfu) << 28) | 0x1u;

  message_funcs_ = MakeMessageFuncs();
  item_info_ = MakeItemInfo();
  object_info_ = MakeObjectInfo();
  camera_info_ = MakeCameraInfo();
  stage_services_ = MakeStageServices();

  // The camera becomes the first item, ahead of any the stage adds.
  AddItem(HOST_ITEM_CAMERA, "Camera");
}

void HostServices::Withhold(const std::string& name, bool withheld) {
  if (withheld) {
    withheld_.insert(name);
  } else {
    // Erasing a name that was never withheld does nothing.
    withheld_.erase(name);
  }
}

void* HostServices::Answer(const char* name) {
  if (!name) return nullptr;
  // Every named request is recorded, including withheld and unknown ones, before the withholding
  // check.
  requests_.push_back(name);
  if (withheld_.count(name)) return nullptr;
  std::string_view n = name;
  if (n == HOST_SERVICE_MESSAGES) return &message_funcs_;
  // The directory service is answered with the function itself rather than a record.
  if (n == HOST_SERVICE_DIRECTORY) return reinterpret_cast<void*>(&CDirectory);
  if (n == HOST_SERVICE_OBJECT_INFO) return &object_info_;
  if (n == HOST_SERVICE_ITEM_INFO) return &item_info_;
  if (n == HOST_SERVICE_CAMERA_INFO) return &camera_info_;
  if (n == HOST_SERVICE_SCENE_INFO) return &scene_;
  // The system ID is the value itself cast to a pointer, not the address of data.
  if (n == HOST_SERVICE_SYSTEM_ID) return reinterpret_cast<void*>(system_id_);
  if (n == HOST_SERVICE_HOST_DISPLAY) return &display_;
  if (n == HOST_SERVICE_PANELS) return panels_.services();
  if (n == HOST_SERVICE_STAGE) return &stage_services_;
  return nullptr;
}

void HostServices::AddMessage(const char* kind, const char* line1, const char* line2) {
  HostMessage m{kind, line1 ? line1 : "", std::nullopt};
  if (line2) m.line2 = line2;
  // Each message is echoed to the error stream when one is set.
  if (options_.err) *options_.err << m.Format() << '\n';
  messages_.push_back(std::move(m));
}

void HostServices::SetScene(const std::string& filename, double frames_per_second) {
  // The strings are reassigned first and the pointers then taken again, since reassignment may
  // move the text that c_str returned.
  scene_filename_ = filename;
  scene_name_ = filename.empty() ? "Untitled" : std::filesystem::path(filename).filename().string();
  scene_.name = scene_name_.c_str();
  scene_.filename = scene_filename_.empty() ? nullptr : scene_filename_.c_str();
  scene_.framesPerSecond = frames_per_second;
}

HostItemID HostServices::AddItem(int32_t type, std::string name, HostItemID parent,
                                 std::string filename) {
  auto item = std::make_unique<HostItem>();
  item->type = type;
  item->name = std::move(name);
  // Resolved through FindItem, so a null or unknown parent id leaves the item without a parent.
  item->parent = FindItem(parent);
  item->filename = std::move(filename);
  // The unique_ptr keeps each item's address fixed as the vector grows, so handed-out ids stay
  // valid.
  items_.push_back(std::move(item));
  item_index_.Insert(items_.back().get());
  return items_.back().get();
}

// An id is cast back to an item only once the index holds it, so a pointer the stage never made is
// not dereferenced.
HostItem* HostServices::FindItem(HostItemID id) const {
  // Handlers ask for every item on every frame: a scene of many items must not search them all.
  return item_index_.Contains(id) ? static_cast<HostItem*>(id) : nullptr;
}

uint32_t HostServices::now_ms() const {
  // Without real_clock, time moves only when now_ms_ is changed. With it, the milliseconds since
  // started_ are added on top.
  if (!options_.real_clock) return now_ms_;
  auto elapsed = std::chrono::steady_clock::now() - started_;
  return now_ms_ + static_cast<uint32_t>(
                       std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

int32_t HostServices::MessageBox(const char* caption, const char* text, uint32_t flags,
                                 std::optional<int32_t> default_answer) {
  MessageBoxRecord box{caption ? caption : "", text ? text : "", flags,
                       default_answer.value_or(DefaultAnswer(flags))};
  // The queue takes priority, and the desktop dialog is shown only when it is empty. With neither,
  // the box keeps its default answer. A queued answer that fits no button is still consumed: for
  // example, OK queued for a yes/no box is reported, and the box answers Yes.
  if (answers_.empty() && options_.desktop_dialogs) {
    box.answer = DesktopMessageBox(box.caption, box.text, flags);
  } else if (!answers_.empty()) {
    int32_t queued = answers_.front();
    answers_.pop_front();
    if (AnswerFits(queued, flags)) {
      box.answer = queued;
    } else {
      problems_.Add("the queued answer " + std::to_string(queued) +
                    " is not a button of the message box \"" + box.text +
                    "\"; answered with its default");
    }
  }
  message_boxes_.push_back(box);
  return box.answer;
}

void HostServices::FrameShown() {
  ShownFrame frame;
  // lookup_ is set by the plug-in through bind_lookup; both named variables must resolve for the
  // frame to be known.
  if (lookup_) {
    auto* current = static_cast<int32_t*>(lookup_("iCurrent"));
    auto* clock = static_cast<double*>(lookup_("dAnim_Clock"));
    if (current && clock) {
      frame.frame = *current;
      frame.clock = *clock;
      frame.known = true;
    }
  }
  // Only an unreadable first frame is reported, so a plug-in without a look-up produces one
  // problem rather than one per frame.
  if (!frame.known && frames_.empty()) {
    problems_.Add("a frame was shown but iCurrent and dAnim_Clock cannot be read (no look-up)");
  }
  if (options_.out) *options_.out << frame.Format() << '\n';
  frames_.push_back(frame);
}

// The dialog's answer as the system dialog gives it: one file as its full path; several as
// the folder, then each name, every string NUL-ended, and an empty string to close the list.
int32_t HostServices::FileDialog(int32_t save, const char* title, const char* initial_folder,
                                 uint32_t flags, char* files, int32_t files_size, char* name,
                                 int32_t name_size) {
  FileDialogRecord record;
  record.save = save;
  record.title = title ? title : "";
  record.initial_folder = initial_folder ? initial_folder : "";
  record.flags = flags;
  if (files && files_size > 0) {
    // strnlen stops at files_size, so an initial name without a terminating NUL is still read
    // within the buffer.
    record.initial_name.assign(files, strnlen(files, static_cast<size_t>(files_size)));
  }
  if (!file_choices_.empty()) {
    record.chosen = std::move(file_choices_.front());
    file_choices_.pop_front();
  } else if (options_.desktop_dialogs) {
    record.chosen = DesktopFileChooser(save != 0, record.title, record.initial_folder,
                                       record.initial_name, (flags & HOST_FILE_MULTISELECT) != 0);
  }
  auto answer = [&](int32_t result) {
    record.result = result;
    file_dialogs_.push_back(std::move(record));
    return result;
  };
  // An empty choice is a cancel, and returns 0.
  if (record.chosen.empty()) return answer(0);

  std::vector<std::filesystem::path> paths;
  for (std::string& chosen : record.chosen) {
    std::error_code error;
    // Each choice is made absolute and normalised; when that fails, it is kept as given.
    std::filesystem::path p = std::filesystem::absolute(chosen, error).lexically_normal();
    if (!error) chosen = p.string();
    paths.push_back(chosen);
  }
  std::string list;
  if (paths.size() == 1) {
    list = paths[0].string();
    // One file, such as "/a/b.txt", becomes "/a/b.txt\0\0": the path's NUL and then the list's
    // closing empty string.
    list.append(2, '\0');
  } else {
    if (!(flags & HOST_FILE_MULTISELECT)) {
      problems_.Add(std::to_string(paths.size()) +
                    " files chosen in a dialog without multiple selection; cancelled");
      return answer(0);
    }
    // Two files, /a/b.txt and /a/c.txt, become "/a\0b.txt\0c.txt\0\0".
    std::filesystem::path folder = paths[0].parent_path();
    list = folder.string();
    list += '\0';
    for (const std::filesystem::path& p : paths) {
      if (p.parent_path() != folder) {
        problems_.Add("the files chosen together are not in one folder (" + p.string() +
                      "); cancelled");
        return answer(0);
      }
      list += p.filename().string();
      list += '\0';
    }
    list += '\0';
  }
  std::string first_name = paths[0].filename().string();
  // A choice that does not fit the caller's buffers is not handed over in part.
  if (!files || !name || files_size < 2 || list.size() > static_cast<size_t>(files_size) ||
      name_size < 1 || first_name.size() >= static_cast<size_t>(name_size)) {
    return answer(0);
  }
  std::memcpy(files, list.data(), list.size());
  // The buffer's last two bytes are set to NUL whatever the list's length, so the buffer always
  // ends with the closing pair.
  files[files_size - 1] = '\0';
  files[files_size - 2] = '\0';
  std::memcpy(name, first_name.c_str(), first_name.size() + 1);
  return answer(1);
}

const char* HostServices::Directory(const char* kind) const {
  // Only the "Content" folder is answered; any other kind, or a null kind, gives null.
  if (kind && std::strcmp(kind, "Content") == 0) return content_folder_.c_str();
  return nullptr;
}

}  // namespace stage
