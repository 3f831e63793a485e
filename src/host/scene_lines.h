// The lines each handler instance keeps in the host scene, and the side file beside it that
// holds the whole workspace scene.
#pragma once

#include <string>

#include "hostapi/handler.h"
#include "tovarin/node.h"

// The side file of a scene file: "walk.lws" gives "walk.qvs"; a name shorter than six
// characters, or one not ending in ".lws", gets ".qvs" appended.
std::string SideFilePath(const char* scene_file);

// Writes the instance's lines: "Kova 0.99", the side-file path (first instance of a save pass,
// after the side file was written), "Node N" with the number of the instance's object.
void SaveSceneLines(QVObjectNode* node, const HostSaveState& state);
// Reads them back: the first instance of a load loads the side file; every instance is then
// bound to its object by number.
void LoadSceneLines(QVObjectNode* node, const HostLoadState& state);
