/*
 * Writes text to a temporary file beside the target, syncs it and renames it over the target, and
 * reads a whole regular file back under a size limit. The save calls its steps through a SaveSteps
 * table, each returning 0 or an errno value, and the first failure stops the chain. The temporary
 * file is then removed, and the message names the failed step and the temporary path.
 */
#include "side_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace standard_mode {

namespace {

// O_EXCL makes creation fail if the name already exists, which is why the caller unlinks it first.
int OpenStep(const char* temp_path, int* fd) {
  *fd = ::open(temp_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return *fd < 0 ? errno : 0;
}

int WriteStep(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A write that accepts no bytes is reported as EIO, so the loop cannot spin forever.
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Writes go straight to the descriptor, so nothing is held back in our own buffers.
int FlushStep(int) {
  return 0;
}

int SyncStep(int fd) {
  return ::fsync(fd) != 0 ? errno : 0;
}

int RenameStep(const char* from, const char* to) {
  return std::rename(from, to) != 0 ? errno : 0;
}

}  // namespace

const SaveSteps& SystemSaveSteps() {
  static const SaveSteps steps{OpenStep, WriteStep, FlushStep, SyncStep, RenameStep};
  return steps;
}

std::optional<std::string> WriteFileAtomically(const std::string& path, const std::string& text,
                                               const SaveSteps& steps) {
  // The process id keeps two processes saving the same path from sharing one temporary file.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  ::unlink(temp.c_str());  // a leftover of an earlier crash
  int fd = -1;
  if (int e = steps.open(temp.c_str(), &fd)) return "creating " + temp + ": " + std::strerror(e);
  const char* step = nullptr;
  int error = 0;
  if ((error = steps.write(fd, text.data(), text.size()))) {
    step = "writing ";
  } else if ((error = steps.flush(fd))) {
    step = "flushing ";
  } else if ((error = steps.sync(fd))) {
    step = "syncing ";
  }
  // The descriptor is closed on every path, but a close failure counts only when no earlier step
  // failed.
  if (::close(fd) != 0 && !error) {
    error = errno;
    step = "closing ";
  }
  if (!error && (error = steps.rename(temp.c_str(), path.c_str()))) {
    ::unlink(temp.c_str());
    return "renaming " + temp + " to " + path + ": " + std::strerror(error);
  }
  if (error) {
    ::unlink(temp.c_str());
    return step + temp + ": " + std::strerror(error);
  }
  return std::nullopt;
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t limit,
                                         std::string* fault) {
  fault->clear();
  // O_NONBLOCK keeps the open from waiting on a FIFO; fstat then rejects it as not regular.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *fault = std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  std::string text;
  // The message shows the limit in whole MB, so a limit of 16777216 bytes reads as 16.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *fault = "it is not a regular file";
  } else if (static_cast<uint64_t>(info.st_size) > limit) {
    *fault = "it is larger than " + std::to_string(limit >> 20) + " MB";
  } else {
    // If the file shrinks while it is read, the loop ends early and the final resize trims the
    // text.
    text.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *fault = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    text.resize(done);
  }
  ::close(fd);
  if (!fault->empty()) return std::nullopt;
  return text;
}

}  // namespace standard_mode
