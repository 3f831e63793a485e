// The platform file dialog offered to modules. The host decides the backend: a headless host
// hands over its own (scripted) dialog; otherwise the desktop's file chooser is shown.
#pragma once

#include <cstdint>

namespace platform {

// Same contract as the stand-in's scripted dialog: on a choice, `files` receives the full path
// (with multiple selection the folder, a NUL, each name NUL-ended, and a final NUL) and `name`
// the chosen file's name, both within their sizes; returns 1. Cancelled: 0, nothing written.
using FileDialogFunc = int32_t (*)(int32_t save, const char* title, const char* initial_folder,
                                   const char* filter, uint32_t flags, char* files,
                                   int32_t files_size, char* name, int32_t name_size);

struct FileDialogRequest {
  int32_t save = 0;  // 0 open, 1 save
  const char* title = nullptr;
  const char* initial_folder = nullptr;
  const char* filter = nullptr;  // "label\0pattern\0...\0\0" or null
  uint32_t flags = 0;
  char* files = nullptr;  // in: the initial file name; out: the choice
  int32_t files_size = 0;
  char* name = nullptr;  // in: the initial file name; out: the chosen file's name
  int32_t name_size = 0;
};

// Installs a backend that takes precedence over everything else (tests use it); null removes it.
void SetFileDialogBackend(FileDialogFunc backend);

// Shows the dialog through the installed backend, else through `host_dialog` (the scripted
// dialog a headless host hands over), else through the desktop chooser. Returns 1 when a file
// was chosen, 0 when the dialog was cancelled or could not be shown. Whatever the backend
// wrote, `files` comes back ending in two NULs and `name` NUL-terminated, within their sizes.
int ShowFileDialog(const FileDialogRequest& request, FileDialogFunc host_dialog = nullptr);

}  // namespace platform
