/*
 * Opens a path without blocking and rejects anything that is not a regular file. For a file that
 * begins with the glTF magic, it walks the binary headers with pread to confirm that each
 * announced length fits. CheckObjectFile owns the descriptor and closes it on every path after a
 * successful open. The helpers only read through it. Each failure comes back as a readable reason
 * in FileCheck.fault.
 */
#include "object_file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace qvtools {

namespace {

uint32_t Little32(const unsigned char* b) {
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

bool ReadAt(int fd, unsigned char* into, size_t bytes, size_t offset) {
  size_t done = 0;
  while (done < bytes) {
    ssize_t n = pread(fd, into + done, bytes - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A read of zero means the file ended before the wanted bytes arrived, which counts as
    // failure.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string Claim(const char* what, uint64_t claimed, uint64_t room) {
  return std::string("its ") + what + " claims " + std::to_string(claimed) +
         " bytes where the file holds " + std::to_string(room);
}

// Binary glTF: a 12-byte header (magic, version, total length) and then chunks of an 8-byte
// header (length, type) and their data; version 1 has one content block announced in a 20-byte
// header instead.
std::optional<std::string> CheckBinaryGltf(int fd, size_t size) {
  unsigned char head[20] = {};
  if (size < 12 || !ReadAt(fd, head, 12, 0)) return "its binary glTF header is cut short";
  const uint32_t version = Little32(head + 4);
  // It is widened to 64 bits so that offset plus 8 plus a chunk length cannot wrap.
  const uint64_t length = Little32(head + 8);
  if (length > size) return Claim("binary glTF header", length, size);
  if (version == 1) {
    // Requiring at least 20 bytes first keeps length - 20 below from underflowing.
    if (length < 20 || !ReadAt(fd, head + 12, 8, 12)) return "its binary glTF header is cut short";
    const uint64_t content = Little32(head + 12);
    if (content > length - 20) return Claim("content block", content, length - 20);
    return std::nullopt;
  }
  uint64_t offset = 12;
  while (offset < length) {
    unsigned char chunk[8];
    if (length - offset < 8 || !ReadAt(fd, chunk, 8, offset)) {
      return "a binary glTF chunk header is cut short";
    }
    const uint64_t chunk_length = Little32(chunk);
    // Each chunk must fit in what remains after its own header. For example, with length 28 at
    // offset 12, a chunk of 8 brings offset to 28 and the walk ends.
    if (chunk_length > length - offset - 8) {
      return Claim("binary glTF chunk", chunk_length, length - offset - 8);
    }
    offset += 8 + chunk_length;
  }
  return std::nullopt;
}

}  // namespace

FileCheck CheckObjectFile(const char* path) {
  FileCheck check;
  // Opened without waiting, so that a pipe with no writer cannot hold the workspace up.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    check.fault = std::string("it cannot be opened: ") + std::strerror(errno);
    return check;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    check.fault = std::string("it cannot be examined: ") + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    check.fault = "it is not a regular file";
  } else {
    // The size is recorded even when a header check below reports a fault.
    check.size = static_cast<size_t>(info.st_size);
    unsigned char magic[4] = {};
    // Files shorter than 4 bytes, or with other magic, pass with only their size checked.
    if (check.size >= 4 && ReadAt(fd, magic, 4, 0) && std::memcmp(magic, "glTF", 4) == 0) {
      check.fault = CheckBinaryGltf(fd, check.size);
    }
  }
  close(fd);
  return check;
}

}  // namespace qvtools
