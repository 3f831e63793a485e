// Writing the side file whole or not at all, and reading it back.
#pragma once

#include <optional>
#include <string>

namespace standard_mode {

// The steps of a save, each a call that can fail. Tests replace steps to fail each in turn;
// a step returns 0 on success or an errno value.
struct SaveSteps {
  int (*open)(const char* temp_path, int* fd);
  int (*write)(int fd, const char* data, size_t size);
  int (*flush)(int fd);  // hands buffered data to the system (the file's own buffers)
  int (*sync)(int fd);   // waits until the data is on the disk
  int (*rename)(const char* from, const char* to);
};

// The system's own steps.
const SaveSteps& SystemSaveSteps();

// Writes `text` to a temporary file in the folder of `path`, flushes and syncs it and renames it
// over `path`. Any failure removes the temporary file and leaves `path` as it was; the result is
// then what failed and why ("writing /a/walk.qvs.tmp: No space left on device").
std::optional<std::string> WriteFileAtomically(const std::string& path, const std::string& text,
                                               const SaveSteps& steps = SystemSaveSteps());

// Reads a whole regular file of at most `limit` bytes; on failure the result is empty and
// `fault` says why.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t limit, std::string* fault);

}  // namespace standard_mode
