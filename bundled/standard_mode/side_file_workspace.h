// Between the workspace and the side file: the scene taken from the workspace for saving, and a
// parsed scene put in its place on loading. Everything is reached through the workspace's
// published names.
#pragma once

#include <string>
#include <vector>

#include "side_file_format.h"
#include "tovarin/sdk.h"

namespace standard_mode {

// The workspace scene as the side file holds it. Objects are numbered 1..N in hierarchy order
// (items last), and each object's number is written into its first field, so that the handler
// instances saved after it name their objects by these numbers.
SideScene CaptureScene(QVWorkspace* workspace);

// Replaces the workspace scene by `scene` (a parsed, checked one). Relative object file paths
// are taken from `folder` (the side file's, ending in '/'). Object files that cannot be loaded
// give nulls; their paths are added to `missing`.
void ApplyScene(QVWorkspace* workspace, const SideScene& scene, const std::string& folder,
                std::vector<std::string>* missing);

// The object of the hierarchy or item list whose first field is `number`, or null.
QVObject* FindObjectByNumber(QVWorkspace* workspace, int32_t number);

}  // namespace standard_mode
