// The settings file of the standard mode: the user's working settings in a small, versioned
// text format, one "name value" line each after a header line.
//
//   # tovarin settings
//   tovarin-settings 1
//   dFPS 24
//   iPlay_Mode 0
//
// Lines starting with '#' and blank lines are skipped, unknown names ignored, so a file written
// by a later version still loads. A bad line (a value its setting does not hold) is skipped and
// reported, and every other line still loads; the next save writes only sound lines. A file is
// written whole beside the old one and then renamed over it, so a crash while saving never
// leaves half a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standard_mode {

// One published setting: where it lives and what it may hold.
struct Setting {
  const char* name;
  enum Kind { kInt, kDouble } kind;
  void* address;  // int32_t* or double*, from the registry
};

// The workspace's rule of what a setting may hold: null when `value` may be stored, else what
// the setting holds (the published "CheckSetting"). Null: any value of the setting's type.
using SettingCheck = const char* (*)(const char* name, double value);

struct BadLine {
  int line;            // counted from 1
  std::string reason;  // what is wrong with it
};

struct ReadResult {
  // kUnreadable: not a settings file at all (not a regular file, far too large, binary).
  enum Status { kLoaded, kMissing, kNewerVersion, kUnreadable } status = kLoaded;
  std::vector<BadLine> bad_lines;  // kLoaded: the lines that were skipped
  std::string reason;              // kUnreadable: why
};

// Parses `text` and stores the value of every sound line of a known setting; bad lines are
// skipped and listed. Settings the file does not mention keep their values.
ReadResult ParseSettings(const std::string& text, const std::vector<Setting>& settings,
                         SettingCheck check);

// Reads the file at `path` (see ParseSettings); a missing file is kMissing. Only a regular file
// is read: anything else would block or never end.
ReadResult ReadSettings(const std::string& path, const std::vector<Setting>& settings,
                        SettingCheck check);

// The file text for the settings' current values; a value the settings would refuse on loading
// is left out, so that setting keeps its default next time.
std::string FormatSettings(const std::vector<Setting>& settings, SettingCheck check);

// Writes the text to `path` atomically, creating its folder when missing. An error text, or
// nothing on success.
std::optional<std::string> WriteSettings(const std::string& path, const std::string& text);

}  // namespace standard_mode
