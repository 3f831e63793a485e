// Files that arrive where shared objects are expected but are not sound ones: truncated copies of
// a real library, and FIFOs. For the tests of the module loader and of the stand-in.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hostile {

inline size_t FileSize(const std::string& path) {
  return static_cast<size_t>(std::filesystem::file_size(path));
}

// Writes the first `length` bytes of `source` to `target` (all of it when shorter).
inline void CopyPrefix(const std::string& source, const std::string& target, size_t length) {
  if (length > FileSize(source)) length = FileSize(source);
  std::vector<char> bytes(length);
  std::ifstream(source, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(length));
  std::ofstream(target, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(length));
}

// A FIFO at `path`, with a watchdog: once `limit` has passed, or when the watch ends, whatever
// waits on the FIFO is let go (the watchdog opens the writing end and closes it again, so that a
// reader blocked in open or read gets end-of-file) instead of hanging the test. Finish()
// says whether it had to.
class FifoGuard {
 public:
  explicit FifoGuard(std::string path, std::chrono::seconds limit = std::chrono::seconds(10))
      : path_(std::move(path)) {
    made_ = mkfifo(path_.c_str(), 0600) == 0;
    watchdog_ = std::thread([this, limit] {
      // Once the limit has passed, every reader that comes is let go, until the end of the watch.
      std::unique_lock<std::mutex> lock(mutex_);
      auto finished = [this] { return finished_; };
      if (done_.wait_for(lock, limit, finished)) return;
      do {
        Release();
      } while (!done_.wait_for(lock, std::chrono::milliseconds(50), finished));
    });
  }
  ~FifoGuard() { Finish(); }
  FifoGuard(const FifoGuard&) = delete;
  FifoGuard& operator=(const FifoGuard&) = delete;

  bool made() const { return made_; }
  // Ends the watch; true when a reader was found blocked on the FIFO.
  bool Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
    // A reader blocked in open (no writer yet) can be released only by a writer; a non-blocking
    // open for writing succeeds exactly when someone has the reading end open.
    Release();
    return blocked_;
  }

 private:
  void Release() {
    int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      blocked_ = true;
      close(fd);
    }
  }

  std::string path_;
  bool made_ = false;
  bool blocked_ = false;
  bool finished_ = false;
  std::mutex mutex_;
  std::condition_variable done_;
  std::thread watchdog_;
};

}  // namespace hostile
