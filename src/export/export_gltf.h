// Exporting the workspace's scene and animation as a glTF 2.0 file: the published ExportGLTF and
// the steps behind it, which tests and tools can call one by one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/gltf_document.h"
#include "export/scene_sampling.h"
#include "tovarin/published.h"

namespace gltf_export {

// How close the exported world transforms stay to the workspace's: positions in scene units,
// rotations in radians, rotation-and-scale elements as plain numbers.
inline constexpr double kWorldBound = 1e-4;

struct ExportOptions {
  double first = 0.0;  // frames
  double last = 0.0;
  double fps = 24.0;
  // Samples may lie between frames (sixteen a frame at most); otherwise on whole frames only.
  bool subframes = false;
};

struct ExportSummary {
  size_t nodes = 0;
  size_t channels[3] = {0, 0, 0};  // LINEAR, STEP, CUBICSPLINE
  size_t keys = 0;                 // keyframes over all channels
  size_t baked_keys = 0;           // keyframes of LINEAR channels
  size_t baked_channels = 0;
  double worst_position = 0.0;  // largest departure from the workspace at a recorded time
  double worst_rotation = 0.0;
  double worst_matrix = 0.0;
  uint64_t bytes = 0;  // size of the file written
  // Things the user should know, each as two message lines.
  std::vector<std::pair<std::string, std::string>> warnings;
};

// Evaluates the scene over the frames and builds the document (nodes, meshes, camera, channels);
// the scene is left evaluated at the last frame. False with the two lines of the message when
// the scene cannot be exported.
bool BuildExport(const ExportOptions& options, Document* doc, Recording* rec,
                 ExportSummary* summary, std::string error[2]);

// BuildExport, then the file; the workspace is evaluated at its own time again afterwards.
bool ExportToFile(const std::string& path, const ExportOptions& options, ExportSummary* summary,
                  std::string error[2]);

}  // namespace gltf_export

// Writes the scene from frame `first` to `last` at dFPS frames a second to `path` (.gltf or
// .glb). Returns 0 when written; otherwise 1, after an error message. Warnings (an error bound
// that only subframes could keep, objects without geometry, ...) are shown and the file written.
QV_EXTERN_C int32_t ExportGLTF(const char* path, int32_t first, int32_t last) noexcept;
// The same with QV_EXPORT_... flags.
QV_EXTERN_C int32_t ExportGLTFOptions(const char* path, int32_t first, int32_t last,
                                      uint32_t flags) noexcept;
