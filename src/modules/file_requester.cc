#include "modules/file_requester.h"

#include <cstdlib>
#include <cstring>

#include "model/alloc.h"
#include "platform/file_dialog.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "tovarin/functions.h"

namespace {

// The dialog always shows the explorer style and hides the read-only box.
constexpr uint32_t kDialogFlags = QV_FILE_EXPLORER | QV_FILE_HIDEREADONLY;

// Copies `text` into a zero-filled buffer of `size` bytes, cut to fit.
void Prefill(char* buffer, int32_t size, const char* text) {
  if (!text) return;
  size_t length = std::strlen(text);
  if (length > static_cast<size_t>(size) - 1) length = static_cast<size_t>(size) - 1;
  std::memcpy(buffer, text, length);
}

// The folder part of the dialog's answer: for a multiple selection the first string is the
// folder itself; for a single one, the path up to its last separator.
size_t FolderLength(const char* files) {
  size_t head = std::strlen(files);
  if (files[head + 1] != '\0') return head;
  const char* slash = std::strrchr(files, '/');
  return slash ? static_cast<size_t>(slash - files) : 0;
}

}  // namespace

int32_t QVFileRequester(char* files, int32_t files_size, char* name, int32_t name_size,
                        char* folder, const char* initial_folder, const char* title,
                        uint32_t flags, int32_t mode, const char* filter) noexcept {
  // Only the open and the save dialog exist; buffers too small for a path and its closing
  // empty string could not hold any answer.
  if ((mode != QV_FILE_OPEN && mode != QV_FILE_SAVE) || !files || files_size < 2 || !name ||
      name_size < 1 || !folder) {
    return 0;
  }
  auto* file_buffer = static_cast<char*>(QVCalloc(files_size, 1));
  auto* title_buffer = static_cast<char*>(QVCalloc(name_size, 1));
  if (!file_buffer || !title_buffer) {
    std::free(file_buffer);
    std::free(title_buffer);
    ShowOutOfMemory();
    return 0;
  }
  Prefill(file_buffer, files_size, name);
  Prefill(title_buffer, name_size, name);

  platform::FileDialogRequest request;
  request.save = mode;
  request.title = title;
  request.initial_folder = initial_folder;
  request.filter = filter;
  request.flags = flags | kDialogFlags;
  request.files = file_buffer;
  request.files_size = files_size;
  request.name = title_buffer;
  request.name_size = name_size;
  // A headless host answers with its scripted dialog; otherwise the desktop's chooser shows.
  platform::FileDialogFunc host_dialog = hostStage ? hostStage->file_dialog : nullptr;
  if (!platform::ShowFileDialog(request, host_dialog)) {
    std::free(file_buffer);
    std::free(title_buffer);
    return 0;
  }

  size_t folder_length = FolderLength(file_buffer);
  std::memcpy(folder, file_buffer, folder_length);
  folder[folder_length] = '\0';
  std::memcpy(files, file_buffer, files_size);
  std::memcpy(name, title_buffer, name_size);  // NUL-terminated within name_size
  std::free(file_buffer);
  std::free(title_buffer);
  return 1;
}

int32_t QVParseFileList(const char* files, char* path, int32_t index) noexcept {
  if (index < 0 || !files || !path) return 0;
  const char* head = files;
  size_t head_length = std::strlen(head);
  // The chosen names follow the head, each NUL-ended, up to an empty string.
  int32_t count = 0;
  const char* wanted = nullptr;
  for (const char* p = head + head_length + 1; *p; p += std::strlen(p) + 1) {
    if (count == index) wanted = p;
    ++count;
  }
  if (count == 0) {
    if (index != 0) return 0;
    std::memcpy(path, head, head_length + 1);
    return 1;
  }
  if (!wanted) return 0;
  // "folder/name"; a folder that already ends in '/' (the root) gets no second one.
  size_t folder_length = head_length;
  std::memcpy(path, head, folder_length);
  if (folder_length == 0 || head[folder_length - 1] != '/') path[folder_length++] = '/';
  std::strcpy(path + folder_length, wanted);
  return 1;
}
