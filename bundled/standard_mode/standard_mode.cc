// The standard mode. It keeps the panel as the workspace lays it out (no controls or drawing
// of its own) and supplies its services by name: "LoadConfig" and "SaveConfig", which keep
// the user's working settings in the settings file between sessions, "GetExpressionValue",
// which evaluates the frame expressions typed into the time fields, and the scene functions
// "SceneSaveKova", "SceneLoadKova" and "GetObjectPointerFromIndex", which keep the whole
// workspace scene in the side file beside the host's scene.
#include <cstdio>
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "expression.h"
#include "settings_file.h"
#include "side_file_format.h"
#include "side_file_io.h"
#include "side_file_workspace.h"
#include "hostapi/services.h"
#include "tovarin/node.h"
#include "tovarin/sdk.h"

namespace {

using standard_mode::ReadResult;
using standard_mode::Setting;

QVWorkspace* workspace = nullptr;

void* Lookup(const char* name) {
  return workspace ? workspace->lookup(name) : nullptr;
}

// The host's message functions, reached like every other published name.
void Warn(const std::string& line1, const std::string& line2) {
  auto* messages = static_cast<HostMessageFuncs*>(Lookup("ms"));
  if (messages && messages->warning) messages->warning(line1.c_str(), line2.c_str());
}

void Error(const std::string& line1, const std::string& line2) {
  auto* messages = static_cast<HostMessageFuncs*>(Lookup("ms"));
  if (messages && messages->error) messages->error(line1.c_str(), line2.c_str());
}

// The settings kept between sessions, at their published addresses.
std::vector<Setting> KeptSettings() {
  return {
      {"dFPS", Setting::kDouble, Lookup("dFPS")},
      {"iPlay_Mode", Setting::kInt, Lookup("iPlay_Mode")},
      {"iDraw_Curve", Setting::kInt, Lookup("iDraw_Curve")},
      {"iDraw_Controller", Setting::kInt, Lookup("iDraw_Controller")},
      {"iUse_Channel_Groups", Setting::kInt, Lookup("iUse_Channel_Groups")},
      {"iHide_Excluded_Keys", Setting::kInt, Lookup("iHide_Excluded_Keys")},
      {"iHide_Locked_Objects", Setting::kInt, Lookup("iHide_Locked_Objects")},
  };
}

// The workspace's rule of what each setting may hold, shared by every writer.
standard_mode::SettingCheck Check() {
  return reinterpret_cast<standard_mode::SettingCheck>(Lookup("CheckSetting"));
}

// "line 3: bad value for dFPS: ...; line 7: ..." for the first few bad lines.
std::string DescribeBadLines(const std::vector<standard_mode::BadLine>& bad) {
  constexpr size_t kShown = 3;
  std::string text;
  for (size_t i = 0; i < bad.size() && i < kShown; ++i) {
    if (i > 0) text += "; ";
    text += "line " + std::to_string(bad[i].line) + ": " + bad[i].reason;
  }
  if (bad.size() > kShown) text += "; and " + std::to_string(bad.size() - kShown) + " more";
  return text;
}

void LoadConfig(const char* path) noexcept {
  if (!path) return;
  try {
    ReadResult result = standard_mode::ReadSettings(path, KeptSettings(), Check());
    switch (result.status) {
      case ReadResult::kLoaded:
        if (!result.bad_lines.empty()) {
          Warn(std::string("The settings file ") + path +
                   " has bad lines: " + DescribeBadLines(result.bad_lines) + ".",
               "Those settings keep their values; the other lines were loaded, and saving "
               "rewrites the file without the bad lines.");
        }
        break;
      case ReadResult::kMissing:  // the first session: the defaults stand
        break;
      case ReadResult::kNewerVersion:
        Warn(std::string("The settings file was written by a newer version: ") + path,
             "The default settings are used; saving will replace that file.");
        break;
      case ReadResult::kUnreadable:
        Warn(std::string("The settings file cannot be read: ") + path + " (" + result.reason + ").",
             "The default settings are used; remove or replace it to keep settings again.");
        break;
    }
  } catch (...) {
    Warn(std::string("The settings could not be read: ") + path, "The default settings are used.");
  }
}

void SaveConfig(const char* path) noexcept {
  if (!path) return;
  try {
    std::string text = standard_mode::FormatSettings(KeptSettings(), Check());
    if (auto error = standard_mode::WriteSettings(path, text)) {
      Warn("The settings could not be saved:", *error);
    }
  } catch (...) {
    Warn("The settings could not be saved:", path);
  }
}

template <typename T>
double Read(const char* name) {
  auto* value = static_cast<T*>(Lookup(name));
  return value ? static_cast<double>(*value) : 0.0;
}

int32_t GetExpressionValue(const char* text, double* result) noexcept {
  if (!text || !result) return 1;
  try {
    standard_mode::FrameVariables variables;
    variables.in = Read<int32_t>("iIn");
    variables.out = Read<int32_t>("iOut");
    variables.current = Read<int32_t>("iCurrent");
    variables.fps = Read<double>("dFPS");
    double value = 0.0;
    std::string error;
    if (standard_mode::EvaluateExpression(text, variables, &value, &error)) {
      *result = value;
      return 0;
    }
    Warn(std::string("Can't evaluate \"") + text + "\": " + error,
         "Use numbers, + - * / ( ) and in, out, current, fps.");
  } catch (...) {
    Warn(std::string("Can't evaluate \"") + text + "\"", "The expression could not be read.");
  }
  return 1;
}

// A side file larger than this is not one we wrote.
constexpr size_t kSideFileLimit = size_t{1} << 30;

void SceneSaveKova(const char* path) noexcept {
  if (!workspace || !path) return;
  try {
    const std::string text = standard_mode::FormatSideFile(standard_mode::CaptureScene(workspace));
    if (auto error = standard_mode::WriteFileAtomically(path, text)) {
      Error(std::string("The scene's side file could not be saved: ") + *error + ".",
            "The previous side file is unchanged; free some space or save the scene in a "
            "folder you can write to.");
    }
  } catch (...) {
    Error(std::string("The scene's side file could not be saved: ") + path,
          "There isn't enough memory available; the previous side file is unchanged.");
  }
}

void SceneLoadKova(const char* path, int32_t, int32_t) noexcept {
  if (!workspace || !path) return;
  try {
    std::string fault;
    auto text = standard_mode::ReadWholeFile(path, kSideFileLimit, &fault);
    if (!text) {
      Error(std::string("Can't read the scene's side file ") + path + " (" + fault + ").",
            "The workspace keeps its scene; put the side file back beside the scene and load "
            "it again.");
      return;
    }
    standard_mode::SideScene scene;
    standard_mode::SideFileError error;
    if (!standard_mode::ParseSideFile(*text, &scene, &error)) {
      const std::string where = error.line > 0 ? ", line " + std::to_string(error.line) : "";
      Error(std::string("The scene's side file ") + path + where + " is damaged: " + error.reason +
                ".",
            "Nothing was loaded and the workspace keeps its scene; restore the side file from a "
            "copy and load the scene again.");
      return;
    }
    std::vector<std::string> missing;
    const char* slash = std::strrchr(path, '/');
    const std::string folder =
        slash ? std::string(path, static_cast<size_t>(slash - path) + 1) : "";
    standard_mode::ApplyScene(workspace, scene, folder, &missing);
    if (!missing.empty()) {
      std::string list = missing.front();
      if (missing.size() > 1) list += " and " + std::to_string(missing.size() - 1) + " more";
      Warn("Can't load the object files " + list + ":",
           "Nulls stand in for them; put the files back and load the scene again.");
    }
  } catch (...) {
    Error(std::string("The scene's side file could not be loaded: ") + path,
          "There isn't enough memory available.");
  }
}

void GetObjectPointerFromIndex(QVObjectNode* node, int32_t number) noexcept {
  if (!workspace || !node) return;
  node->object = standard_mode::FindObjectByNumber(workspace, number);
}

void* ModeLookup(const char* name) {
  if (!name) return nullptr;
  if (std::strcmp(name, QV_HOOK_LOAD_CONFIG) == 0) return qv_pointer((QVPublishedFn)LoadConfig);
  if (std::strcmp(name, QV_HOOK_SAVE_CONFIG) == 0) return qv_pointer((QVPublishedFn)SaveConfig);
  if (std::strcmp(name, QV_GET_EXPRESSION_VALUE) == 0) {
    return qv_pointer((QVPublishedFn)GetExpressionValue);
  }
  if (std::strcmp(name, "SceneSaveKova") == 0) return qv_pointer((QVPublishedFn)SceneSaveKova);
  if (std::strcmp(name, "SceneLoadKova") == 0) return qv_pointer((QVPublishedFn)SceneLoadKova);
  if (std::strcmp(name, "GetObjectPointerFromIndex") == 0) {
    return qv_pointer((QVPublishedFn)GetObjectPointerFromIndex);
  }
  return nullptr;
}

// The standard mode builds no controls and draws nothing of its own, so creating its interface,
// being deactivated and drawing are empty steps; it holds nothing to release at unload.
void Exit() {
  workspace = nullptr;
}
void CreateInterface() {}
void Deactivate() {}
void Draw() {}

}  // namespace

// The expression parser and the OpenMP runtime it brings in lose small allocations each time
// they are unloaded, and the workspace unloads its modules at the end of every session. Keeping
// both resident once they are in makes reopening the workspace leak-free.
static void KeepParserRuntimeResident() {
  for (const char* library : {"libmuparser.so.2", "libgomp.so.1"}) {
    dlopen(library, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
}

extern "C" QV_MODULE_EXPORT int32_t InitMode(QVWorkspace* ws, QVMode* record) {
  KeepParserRuntimeResident();
  workspace = ws;
  std::strncpy(record->name, "Standard", sizeof record->name - 1);
  record->priority = 0;
  record->exit = Exit;
  record->create_interface = CreateInterface;
  record->deactivate = Deactivate;
  record->draw = Draw;
  record->lookup = ModeLookup;
  record->layout = 0;
  return 0;
}
