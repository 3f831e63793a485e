#include "host/scene_lines.h"

#include <cstdio>
#include <cstring>

#include "core/globals.h"
#include "core/host_services.h"
#include "core/refresh_request.h"
#include "host/handler_nodes.h"
#include "model/selection.h"
#include "model/undo_history.h"
#include "tovarin/object.h"

namespace {

constexpr int32_t kLineBufferSize = 512;
// What an instance without a bound object writes as its object number; its load leaves the
// instance unbound.
constexpr int32_t kNoObject = -1;

void WriteLine(const HostSaveState& state, const char* text) {
  if (state.write) state.write(state.data, text, static_cast<int32_t>(std::strlen(text)) + 1);
}

// The next line of the instance's block; false when there is none.
bool ReadLine(const HostLoadState& state, char (&buffer)[kLineBufferSize], int32_t* length) {
  buffer[0] = '\0';
  *length = state.read ? state.read(state.data, buffer, kLineBufferSize) : -1;
  buffer[kLineBufferSize - 1] = '\0';
  return *length >= 0;
}

// "Node N": the word, a space, a whole number and nothing else.
bool IsNodeLine(const char* line) {
  if (std::strncmp(line, "Node ", 5) != 0) return false;
  const char* p = line + 5;
  if (*p == '-') ++p;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') ++p;
  return *p == '\0';
}

void BindByNumber(QVObjectNode* node, const char* line) {
  char word[16];
  int number = kNoObject;
  if (std::sscanf(line, "%15s %d", word, &number) != 2 || number < 0) return;
  if (handlers.bind_node) handlers.bind_node(node, number);
}

// The first instance of a load reads the side file: the workspace scene is replaced by it.
void LoadSideFile(const char* path, int32_t length) {
  if (length >= kLineBufferSize - 1) {
    ShowError("The side file's path in the scene is too long to be read.",
              "Move the scene to a shorter path and save it again.");
    return;
  }
  if (!handlers.scene_load) {
    ShowWarning("The scene names a side file, but no mode can read it:",
                "install the mode that saved it; the workspace keeps its scene.");
    return;
  }
  // A relative path (a scene written by hand, or moved with its side file) is taken from the
  // scene's folder, not from wherever the host happens to run.
  std::string resolved = path;
  const char* scene = hostSceneInfo ? hostSceneInfo->filename : nullptr;
  if (path[0] != '/' && scene) {
    const char* slash = std::strrchr(scene, '/');
    if (slash) resolved = std::string(scene, static_cast<size_t>(slash - scene) + 1) + path;
  }
  const int32_t history = iLoad_History;
  iLoad_History = 0;
  handlers.scene_load(resolved.c_str(), handlers.load_started, 0);
  undoHistory.Clear();  // the steps belong to the scene that was replaced
  handlers.side_file_loaded = 1;
  handlers.load_started = 1;
  iLoad_History = history;
  UpdateQVInterface(kRefreshEvaluate | static_cast<uint32_t>(ActivateFirstObject()));
}

}  // namespace

std::string SideFilePath(const char* scene_file) {
  std::string path = scene_file ? scene_file : "";
  if (path.size() >= 6 && path.compare(path.size() - 4, 4, ".lws") == 0) {
    path.replace(path.size() - 4, 4, ".qvs");
  } else {
    path += ".qvs";
  }
  return path;
}

void SaveSceneLines(QVObjectNode* node, const HostSaveState& state) {
  char line[64];
  std::snprintf(line, sizeof line, "Kova %1.2f", dQVversion);
  WriteLine(state, line);
  if (!handlers.side_file_written) {
    // An unsaved scene has no file name and so no side file.
    const char* scene = hostSceneInfo ? hostSceneInfo->filename : nullptr;
    if (handlers.scene_save && scene && *scene) {
      const std::string path = SideFilePath(scene);
      handlers.scene_save(path.c_str());
      WriteLine(state, path.c_str());
    }
    handlers.side_file_written = 1;
  }
  if (++handlers.save_counter >= handlers.instance_count) {
    handlers.save_counter = 0;
    handlers.side_file_written = 0;
  }
  const int32_t number =
      node->object ? static_cast<int32_t>(node->object->object_number) : kNoObject;
  std::snprintf(line, sizeof line, "Node %d", number);
  WriteLine(state, line);
}

void LoadSceneLines(QVObjectNode* node, const HostLoadState& state) {
  char line[kLineBufferSize];
  int32_t length = 0;
  if (!ReadLine(state, line, &length)) return;  // "Kova 0.99": nothing in it is used
  if (!ReadLine(state, line, &length)) return;
  // A save without a side file (no scene function, an unsaved scene) wrote no path line, so the
  // line after the first may already be the node line.
  if (!IsNodeLine(line)) {
    if (!handlers.side_file_loaded) LoadSideFile(line, length);
    if (!ReadLine(state, line, &length)) return;
  }
  if (IsNodeLine(line)) BindByNumber(node, line);
}
