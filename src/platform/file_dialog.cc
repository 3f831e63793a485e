#include "platform/file_dialog.h"

namespace platform {
namespace {

// The desktop chooser comes with the desktop backend, which brings the window toolkit into the
// plug-in together with the view window; until then no desktop dialog can be shown.
int DesktopFileDialog(const FileDialogRequest&) {
  return 0;
}

FileDialogFunc backend = nullptr;

}  // namespace

void SetFileDialogBackend(FileDialogFunc b) {
  backend = b;
}

int ShowFileDialog(const FileDialogRequest& r, FileDialogFunc host_dialog) {
  if (!r.files || r.files_size < 2 || !r.name || r.name_size < 1) return 0;
  FileDialogFunc dialog = backend ? backend : host_dialog;
  int chosen = dialog ? dialog(r.save, r.title, r.initial_folder, r.filter, r.flags, r.files,
                               r.files_size, r.name, r.name_size)
                      : DesktopFileDialog(r);
  if (chosen != 1) return 0;
  // Callers read the file list up to its closing empty string: seal both buffers even when a
  // backend filled them to the last byte.
  r.files[r.files_size - 1] = '\0';
  r.files[r.files_size - 2] = '\0';
  r.name[r.name_size - 1] = '\0';
  return 1;
}

}  // namespace platform
