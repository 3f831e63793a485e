// The document as a glTF 2.0 file, text (.gltf, its data embedded) or binary (.glb), written
// through a temporary file beside the target that is renamed over it only once complete, so
// that a failed export never leaves a partial file.
#pragma once

#include <cstdint>
#include <string>

#include "export/gltf_document.h"

namespace gltf_export {

// True when the path ends in .glb (any case); .gltf writes text.
bool IsBinaryPath(const std::string& path);
// True when the path ends in .gltf or .glb (any case).
bool HasGltfExtension(const std::string& path);

// Writes the file; false with `problem` saying what failed. `bytes` receives the file's size.
bool WriteGltf(const Document& doc, const std::string& path, std::string* problem,
               uint64_t* bytes = nullptr);

}  // namespace gltf_export
