// A private X display for the desktop tests: Xvfb on a free display number, which it writes to a
// pipe once it accepts clients. Stopped when the record goes.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

extern char** environ;

class XvfbDisplay {
 public:
  static constexpr const char* kBinary = "/usr/bin/Xvfb";
  static bool Installed() { return std::filesystem::exists(kBinary); }

  XvfbDisplay() = default;
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  ~XvfbDisplay() { Stop(); }

  // Starts the server; its display name (":N"), or empty when it did not start.
  std::string Start() {
    int ready[2];
    if (pipe(ready) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end is closed first: it may be fd 3 itself.
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    const char* argv[] = {kBinary,        "-displayfd", "3",   "-screen", "0",
                          "1400x1100x24", "-nolisten",  "tcp", nullptr};
    const int spawned =
        posix_spawn(&pid_, kBinary, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    std::string number;
    if (spawned == 0) {
      char c = 0;
      while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    } else {
      pid_ = 0;
    }
    close(ready[0]);
    return number.empty() ? std::string() : ":" + number;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};
