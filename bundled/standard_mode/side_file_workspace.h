// Between the workspace and the side file: the scene taken from the workspace for saving, and a
// parsed scene put in its place on loading. Everything is reached through the workspace's
// published names.
#pragma once

#include <string>
#include <utility>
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

// Puts the records of each SideObject that an existing object can take in place (appearance,
// flags, display, the whole motion and its goal) into its object, without making the object
// again. The objects must carry the numbers of the scene the records come from. False when the
// workspace lacks a function this needs (nothing is changed).
bool PutObjectRecords(QVWorkspace* workspace,
                      const std::vector<std::pair<const SideObject*, QVObject*>>& objects);

// The object of the hierarchy or item list whose first field is `number`, or null.
QVObject* FindObjectByNumber(QVWorkspace* workspace, int32_t number);

}  // namespace standard_mode
