#include "modules/loader.h"

#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "model/alloc.h"
#include "modules/binding.h"
#include "modules/mode_selector.h"
#include "modules/publishing.h"
#include "platform/elf_check.h"
#include "platform/paths.h"
#include "core/host_services.h"
#include "tovarin/sdk.h"

WorkspaceHooks workspaceHooks = {};
ModuleLoadReport moduleLoadReport = {};

namespace {

namespace fs = std::filesystem;

// The module folders sit in "tovarin/" beside the plug-in. Function libraries are looked for in
// all eight, in this order; modes and handlers in their own folder only.
constexpr const char* kModuleRoot = "tovarin";
constexpr const char* kLibraryFolders[] = {"Flibs", "QV",        "Handlers",  "Modes",
                                           "Play",  "Utilize",   "Customize", "Interact"};
constexpr const char* kModeFolder = "Modes";
constexpr const char* kHandlerFolder = "handlers";
constexpr const char* kModuleSuffix = ".so";

// The hooks, in the order they are asked for.
constexpr const char* kHookNames[] = {QV_HOOK_COMPUTE_EXPRESSION, QV_HOOK_CREATE_VARIABLE_LIST,
                                      QV_HOOK_COPY_EFFECT_CONTROLS, QV_HOOK_SAVE_CONFIG,
                                      QV_HOOK_LOAD_CONFIG};

struct ModuleFile {
  std::string path;
  std::string name;
};

// Subfolders of `parent` named `name` without regard to case ("Handlers" and "handlers" are one
// folder), in name order. A missing or unreadable parent has none.
std::vector<fs::path> MatchingFolders(const fs::path& parent, const char* name) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (strcasecmp(it->path().filename().c_str(), name) == 0 && it->is_directory(type_ec)) {
      found.push_back(it->path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool HasModuleSuffix(const std::string& name) {
  size_t n = std::strlen(kModuleSuffix);
  return name.size() > n && strcasecmp(name.c_str() + name.size() - n, kModuleSuffix) == 0;
}

// The shared objects of one module folder, in name order (so that loading does not depend on
// the order in which the file system lists a folder).
std::vector<ModuleFile> ModuleFiles(const std::string& base, const char* folder) {
  std::vector<ModuleFile> files;
  for (const fs::path& root : MatchingFolders(base, kModuleRoot)) {
    for (const fs::path& dir : MatchingFolders(root, folder)) {
      std::vector<ModuleFile> here;
      std::error_code ec;
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code type_ec;
        if (!HasModuleSuffix(name) || it->is_directory(type_ec)) continue;
        here.push_back({it->path().string(), name});
      }
      std::sort(here.begin(), here.end(),
                [](const ModuleFile& a, const ModuleFile& b) { return a.name < b.name; });
      files.insert(files.end(), here.begin(), here.end());
    }
  }
  return files;
}

template <typename Record>
Record* Tail(Record* head) {
  while (head->next) head = head->next;
  return head;
}

// Loads every module of `folder` that exports `symbol` into the list headed by `head`, calling
// `init(record, entry)` for each. False when a record could not be allocated (the message has
// been shown): loading of this kind ends there.
// Libraries opened without the entry symbol of the kind being loaded stay open in `probed` until
// every kind has been loaded: a mode or handler library is probed as a function library first,
// and closing it in between would unload and reload it together with what it depends on.
template <typename Record, typename Init>
bool LoadFolder(Record* head, const std::string& base, const char* folder, const char* symbol,
                std::vector<void*>& probed, Init init) {
  for (const ModuleFile& file : ModuleFiles(base, folder)) {
    // Not a loadable shared object, or not a module of this kind: skipped without a word. A file
    // that dlopen would fault on or wait for (truncated, a FIFO, another machine's) is not
    // opened at all; an entry symbol that is not a function is no entry point.
    if (!platform::CheckSharedObjectFile(file.path).empty()) continue;
    void* handle = dlopen(file.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;
    void* entry = dlsym(handle, symbol);
    if (!entry || !platform::IsExportedFunction(entry)) {
      probed.push_back(handle);
      continue;
    }
    auto* record = static_cast<Record*>(QVCalloc(1, sizeof(Record)));
    if (!record) {
      dlclose(handle);
      ShowOutOfMemory();
      return false;
    }
    Record* tail = Tail(head);
    tail->next = record;
    record->prev = tail;
    record->init = entry;
    record->module_handle = handle;
    CopyModuleFileName(record->file_name, sizeof record->file_name, file.name.c_str());
    init(record, entry);
  }
  return true;
}

void LoadFunctionLibraries(QVWorkspace* ws, const std::string& base, std::vector<void*>& probed) {
  for (const char* folder : kLibraryFolders) {
    bool ok = LoadFolder(&ws->library_list, base, folder, QV_ENTRY_FUNCTION, probed,
                         [ws](QVFunctionLibrary* record, void* entry) {
                           BeginFunction();  // nothing left over from the previous module
                           reinterpret_cast<QVInitFunctionEntry>(entry)(ws, record);
                           ws->library_count += 1;
                           ws->function_total += record->function_count;
                         });
    if (!ok) return;
  }
}

void LoadHandlers(QVWorkspace* ws, const std::string& base, std::vector<void*>& probed) {
  LoadFolder(&ws->handler_list, base, kHandlerFolder, QV_ENTRY_HANDLER, probed,
             [ws](QVHandler* record, void* entry) {
               reinterpret_cast<QVInitHandlerEntry>(entry)(ws, record);
               ws->handler_count += 1;
             });
}

void LoadModes(QVWorkspace* ws, const std::string& base, std::vector<void*>& probed) {
  LoadFolder(&ws->mode_list, base, kModeFolder, QV_ENTRY_MODE, probed,
             [ws](QVMode* record, void* entry) {
               reinterpret_cast<QVInitModeEntry>(entry)(ws, record);
               ws->mode_count += 1;
             });
}

// Calls each record's exit (never a null one), lets `release` free what the workspace keeps in
// it, closes its library and frees it, from the first record on.
template <typename Record, typename Release>
void UnloadList(Record* head, Release release) {
  for (Record* record = head->next; record;) {
    Record* next = record->next;
    if (record->exit) record->exit();
    release(record);
    if (record->module_handle) {
      dlclose(record->module_handle);
      record->module_handle = nullptr;
    }
    std::free(record);
    head->next = next;
    if (next) next->prev = head;
    record = next;
  }
}

}  // namespace

void CopyModuleFileName(char* field, size_t field_size, const char* file_name) {
  if (!field || field_size == 0) return;
  size_t length = file_name ? std::strlen(file_name) : 0;
  if (length > field_size - 1) length = field_size - 1;
  if (length) std::memcpy(field, file_name, length);
  field[length] = '\0';
}

int OrderModes(QVWorkspace* ws) {
  if (!ws || !ws->mode_list.next || !ws->mode_list.next->next) return 0;
  QVMode* mode = ws->mode_list.next;
  while (mode->next) {
    QVMode* next = mode->next;
    if (mode->priority >= next->priority) {
      mode = next;
      continue;
    }
    // Swap the two neighbours; the head is a record too, so the first pair needs no special case.
    mode->prev->next = next;
    next->prev = mode->prev;
    mode->next = next->next;
    if (next->next) next->next->prev = mode;
    next->next = mode;
    mode->prev = next;
    mode = ws->mode_list.next;
  }
  return 1;
}

void ResolveWorkspaceHooks(QVWorkspace* ws) {
  void* answers[std::size(kHookNames)] = {};
  for (QVMode* mode = ws ? ws->mode_list.next : nullptr; mode; mode = mode->next) {
    if (!mode->lookup) continue;
    for (size_t i = 0; i < std::size(kHookNames); ++i) {
      if (!answers[i]) answers[i] = mode->lookup(kHookNames[i]);
    }
  }
  workspaceHooks.compute_expression = answers[0];
  workspaceHooks.create_variable_list = answers[1];
  workspaceHooks.copy_effect_controls =
      reinterpret_cast<decltype(workspaceHooks.copy_effect_controls)>(answers[2]);
  workspaceHooks.save_config = reinterpret_cast<decltype(workspaceHooks.save_config)>(answers[3]);
  workspaceHooks.load_config = reinterpret_cast<decltype(workspaceHooks.load_config)>(answers[4]);
}

int LoadModules(QVWorkspace* ws) { return LoadModulesFrom(ws, platform::PluginFolder()); }

int LoadModulesFrom(QVWorkspace* ws, const std::string& base) {
  workspaceHooks = {};
  moduleLoadReport = {};
  if (!ws) return 0;
  if (!base.empty()) {
    std::vector<void*> probed;
    LoadFunctionLibraries(ws, base, probed);
    LoadHandlers(ws, base, probed);
    LoadModes(ws, base, probed);
    for (void* handle : probed) dlclose(handle);
  }
  moduleLoadReport.mode_ordering_runs = OrderModes(ws);
  LinkHandlersAndEffects(ws);
  ResolveWorkspaceHooks(ws);
  return 0;
}

void UnloadModules(QVWorkspace* ws) {
  workspaceHooks = {};
  FreeModeNames();
  if (!ws) return;
  UnlinkHandlersAndEffects(ws);
  ws->active_mode = nullptr;
  UnloadList(&ws->mode_list, [](QVMode*) {});
  UnloadList(&ws->handler_list, [](QVHandler*) {});
  UnloadList(&ws->library_list, [](QVFunctionLibrary* lib) { FreePublishedFunctions(lib); });
  ws->mode_count = 0;
  ws->handler_count = 0;
  ws->library_count = 0;
  ws->function_total = 0;
  // Effect and extension records belong to the modules just released; the lists must not
  // point into them any more.
  ws->effect_list.next = nullptr;
  for (QVExtension& head : ws->extension_lists) head.next = nullptr;
}
