#include "settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace standard_mode {
namespace {

constexpr const char* kHeader = "tovarin-settings";
constexpr int kVersion = 1;
// A settings file is a few hundred bytes; anything this large is not one.
constexpr std::streamoff kMaxFileSize = 64 * 1024;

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
  if (errno || *end || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// What each setting may hold beyond its type: playback runs at a positive rate, and the play
// mode is real time (0) or every frame (1).
bool InRange(const char* name, double value) {
  if (std::strcmp(name, "dFPS") == 0) return value > 0.0;
  if (std::strcmp(name, "iPlay_Mode") == 0) return value == 0 || value == 1;
  return true;
}

ReadResult Result(ReadResult::Status status) {
  ReadResult r;
  r.status = status;
  return r;
}

ReadResult Damaged(int line, std::string reason) {
  ReadResult r = Result(ReadResult::kDamaged);
  r.line = line;
  r.reason = std::move(reason);
  return r;
}

struct Parsed {
  const Setting* setting;
  int32_t int_value;
  double double_value;
};

}  // namespace

ReadResult ParseSettings(const std::string& text, const std::vector<Setting>& settings) {
  std::istringstream in(text);
  std::string raw;
  int line_number = 0;
  bool header_seen = false;
  std::vector<Parsed> values;
  while (std::getline(in, raw)) {
    ++line_number;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find_first_of(" \t");
    std::string name = line.substr(0, space);
    std::string value = space == std::string::npos ? "" : Trim(line.substr(space));
    if (!header_seen) {
      int32_t version = 0;
      if (name != kHeader || !ParseInt(value, &version) || version < 1) {
        return Damaged(line_number, "it does not start with \"tovarin-settings 1\"");
      }
      if (version > kVersion) return Result(ReadResult::kNewerVersion);
      header_seen = true;
      continue;
    }
    const Setting* setting = nullptr;
    for (const Setting& s : settings) {
      if (name == s.name) setting = &s;
    }
    if (!setting) continue;  // written by another version: not ours to judge
    Parsed parsed{setting, 0, 0.0};
    bool ok = setting->kind == Setting::kInt ? ParseInt(value, &parsed.int_value)
                                             : ParseDouble(value, &parsed.double_value);
    double as_double =
        setting->kind == Setting::kInt ? parsed.int_value : parsed.double_value;
    if (!ok || !InRange(setting->name, as_double)) {
      return Damaged(line_number, std::string("bad value for ") + setting->name);
    }
    values.push_back(parsed);
  }
  if (!header_seen) return Damaged(line_number, "it is empty");
  for (const Parsed& p : values) {
    if (!p.setting->address) continue;
    if (p.setting->kind == Setting::kInt) {
      *static_cast<int32_t*>(p.setting->address) = p.int_value;
    } else {
      *static_cast<double*>(p.setting->address) = p.double_value;
    }
  }
  return Result(ReadResult::kLoaded);
}

ReadResult ReadSettings(const std::string& path, const std::vector<Setting>& settings) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Result(ReadResult::kMissing);
  file.seekg(0, std::ios::end);
  std::streamoff size = file.tellg();
  if (size < 0 || size > kMaxFileSize) return Damaged(0, "it is far too large");
  file.seekg(0);
  std::string text(static_cast<size_t>(size), '\0');
  file.read(text.data(), size);
  if (!file) return Damaged(0, "it cannot be read");
  if (text.find('\0') != std::string::npos) return Damaged(0, "it is not a text file");
  return ParseSettings(text, settings);
}

std::string FormatSettings(const std::vector<Setting>& settings) {
  std::string text = "# tovarin settings: the working settings kept between sessions\n";
  text += std::string(kHeader) + " " + std::to_string(kVersion) + "\n";
  for (const Setting& s : settings) {
    if (!s.address) continue;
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
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      return folder + ": " + std::strerror(errno);
    }
  }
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
  int error = written == text.size() ? 0 : (errno ? errno : EIO);
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    unlink(temp.c_str());
    return path + ": " + std::strerror(error);
  }
  return std::nullopt;
}

}  // namespace standard_mode
