// What is checked about an object file before a reader is let at it: that it is a regular file
// (a pipe or a device would block or never end), and, for the formats whose headers announce
// sizes, that those sizes fit in the file. A reader trusts such sizes and reserves that much
// memory: a few bytes claiming gigabytes would cost gigabytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace qvtools {

// The file's size in bytes when it passes; otherwise what is wrong with it.
struct FileCheck {
  size_t size = 0;
  std::optional<std::string> fault;
};

FileCheck CheckObjectFile(const char* path);

}  // namespace qvtools
