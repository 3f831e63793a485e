/*
 * Loads and saves the user's settings as a small text file of "name value" lines after a version
 * header. ReadSettings opens the path, refuses anything but a small regular text file, and hands
 * the text to ParseSettings, which writes each accepted value through its Setting's address.
 * FormatSettings builds the text from those same addresses, and WriteSettings stores it through a
 * temporary file renamed over the old one. Refusal is applied both when loading and when
 * formatting, so a value left out on saving is one that loading would have rejected anyway.
 */
#include "settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

namespace standard_mode {
namespace {

constexpr const char* kHeader = "tovarin-settings";
constexpr int kVersion = 1;
// A settings file is a few hundred bytes; anything this large is not one.
constexpr off_t kMaxFileSize = 64 * 1024;

// Strips spaces, tabs and the '\r' of CRLF line ends from both sides; a line of only blanks gives
// an empty string.
std::string Trim(const std::string& s) {
  size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  size_t end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

bool ParseInt(const std::string& text, int32_t* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // A nonzero `*end` means trailing text, so "12x" fails; the range test matters where long is
  // wider than int32_t.
  if (errno || *end || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  *value = static_cast<int32_t>(v);
  return true;
}

bool ParseDouble(const std::string& text, double* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // An underflow (errno ERANGE) still gives a number, judged with the others; an overflow is
  // infinite.
  if (*end || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// Why `value` cannot be stored in the setting, or empty when it can.
std::string Refusal(const Setting& setting, double value, SettingCheck check) {
  // Subnormal doubles are refused but zero is allowed; ints never reach this test.
  if (setting.kind == Setting::kDouble && !std::isnormal(value) && value != 0.0) {
    return std::string("bad value for ") + setting.name + ": not a finite number of full precision";
  }
  // With no check, any value of the setting's type is accepted.
  const char* holds = check ? check(setting.name, value) : nullptr;
  if (holds) return std::string("bad value for ") + setting.name + ": it holds " + holds;
  return {};
}

ReadResult Result(ReadResult::Status status, std::string reason = {}) {
  ReadResult r;
  r.status = status;
  r.reason = std::move(reason);
  return r;
}

}  // namespace

ReadResult ParseSettings(const std::string& text, const std::vector<Setting>& settings,
                         SettingCheck check) {
  ReadResult result;
  std::istringstream in(text);
  std::string raw;
  int line_number = 0;
  bool header_seen = false;
  while (std::getline(in, raw)) {
    ++line_number;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find_first_of(" \t");
    std::string name = line.substr(0, space);
    std::string value = space == std::string::npos ? "" : Trim(line.substr(space));
    // Only the first non-blank, non-comment line can be the header; if it is not one, it is still
    // looked up as a setting below.
    if (!header_seen) {
      header_seen = true;
      int32_t version = 0;
      // "tovarin-settings 0" or a header without a number counts as no header.
      if (name == kHeader && ParseInt(value, &version) && version >= 1) {
        // A newer file is rejected before any value is stored, since the header is the first line
        // handled.
        if (version > kVersion) return Result(ReadResult::kNewerVersion);
        continue;
      }
      // No header: the lines that follow may still be sound settings.
      result.bad_lines.push_back({line_number, "it should be \"tovarin-settings 1\""});
    }
    const Setting* setting = nullptr;
    // If two settings share a name, the last one in `settings` is the one used.
    for (const Setting& s : settings) {
      if (name == s.name) setting = &s;
    }
    if (!setting) continue;  // written by another version: not ours to judge
    int32_t int_value = 0;
    double double_value = 0.0;
    bool ok = setting->kind == Setting::kInt ? ParseInt(value, &int_value)
                                             : ParseDouble(value, &double_value);
    if (!ok) {
      result.bad_lines.push_back(
          {line_number, std::string("bad value for ") + setting->name + ": \"" + value +
                            "\" is no " +
                            (setting->kind == Setting::kInt ? "whole number" : "number")});
      continue;
    }
    // Every int32_t fits exactly in a double, so Refusal sees the true value.
    double as_double = setting->kind == Setting::kInt ? int_value : double_value;
    std::string refusal = Refusal(*setting, as_double, check);
    if (!refusal.empty()) {
      result.bad_lines.push_back({line_number, refusal});
      continue;
    }
    // A setting without an address is still checked and reported, only never stored.
    if (!setting->address) continue;
    if (setting->kind == Setting::kInt) {
      *static_cast<int32_t*>(setting->address) = int_value;
    } else {
      *static_cast<double*>(setting->address) = double_value;
    }
  }
  if (!header_seen) {
    result.bad_lines.push_back({1, "it is empty, without \"tovarin-settings 1\""});
  }
  return result;
}

ReadResult ReadSettings(const std::string& path, const std::vector<Setting>& settings,
                        SettingCheck check) {
  // Opened without waiting: a pipe at the path must not hold the workspace up.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is its own status, unlike any other failure to open.
    if (errno == ENOENT) return Result(ReadResult::kMissing);
    return Result(ReadResult::kUnreadable,
                  std::string("it cannot be opened: ") + std::strerror(errno));
  }
  struct stat info {};
  std::string text;
  std::string fault;
  if (fstat(fd, &info) != 0) {
    fault = std::string("it cannot be examined: ") + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    fault = "it is not a regular file";
  } else if (info.st_size > kMaxFileSize) {
    fault = "it is far too large for a settings file";
  } else {
    text.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // Loops over short reads and EINTR; an early end of file, from a file that shrank since fstat,
    // just shortens the text.
    while (done < text.size()) {
      ssize_t n = read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    text.resize(done);
    // A NUL byte marks the file as binary rather than settings text.
    if (text.find('\0') != std::string::npos) fault = "it is not a text file";
  }
  // Closed on every path once opened, before any result is returned.
  close(fd);
  if (!fault.empty()) return Result(ReadResult::kUnreadable, fault);
  return ParseSettings(text, settings, check);
}

std::string FormatSettings(const std::vector<Setting>& settings, SettingCheck check) {
  std::string text = "# tovarin settings: the working settings kept between sessions\n";
  text += std::string(kHeader) + " " + std::to_string(kVersion) + "\n";
  for (const Setting& s : settings) {
    if (!s.address) continue;
    const double as_double = s.kind == Setting::kInt ? *static_cast<const int32_t*>(s.address)
                                                     : *static_cast<const double*>(s.address);
    // Values the check would refuse are left out, so reloading the file reports no bad lines.
    if (!Refusal(s, as_double, check).empty()) continue;
    char value[64];
    if (s.kind == Setting::kInt) {
      std::snprintf(value, sizeof value, "%d", *static_cast<const int32_t*>(s.address));
    } else {
      // %.17g gives back exactly the same double when read again.
      std::snprintf(value, sizeof value, "%.17g", *static_cast<const double*>(s.address));
    }
    text += std::string(s.name) + " " + value + "\n";
  }
  return text;
}

std::optional<std::string> WriteSettings(const std::string& path, const std::string& text) {
  // A slash at position 0 means the folder is the root, which is not created; mkdir makes only the
  // last folder level.
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      return folder + ": " + std::strerror(errno);
    }
  }
  // The process id in the temporary name keeps two processes saving at once from sharing one file.
  std::string temp = path + ".tmp" + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return temp + ": " + std::strerror(errno);
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // A write that stopped short without setting errno is reported as EIO.
  int error = written == text.size() ? 0 : (errno ? errno : EIO);
  // Syncing before the rename keeps a crash from leaving the new name on an empty or partial file.
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    // On any failure the temporary file is removed and the old settings file is left as it was.
    unlink(temp.c_str());
    return path + ": " + std::strerror(error);
  }
  return std::nullopt;
}

}  // namespace standard_mode
