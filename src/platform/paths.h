// Where things live on disk: the plug-in's own folder and the temporary folder.
#pragma once

#include <string>

namespace platform {

// The folder that holds tovarin.p, with a trailing '/'; empty if it cannot be found.
std::string PluginFolder();

// $TEMP, else $TMPDIR, else /tmp; always with a trailing '/'.
std::string TempFolder();

// Makes `path` the current directory; false when that fails.
bool ChangeDirectory(const char* path);

}  // namespace platform
