// The settings file of the standard mode: the user's working settings in a small, versioned
// text format, one "name value" line each after a header line.
//
//   # tovarin settings
//   tovarin-settings 1
//   dFPS 24
//   iPlay_Mode 0
//
// Lines starting with '#' and blank lines are skipped, unknown names ignored, so a file written
// by a later version still loads. A file is written whole beside the old one and then renamed
// over it, so a crash while saving never leaves half a file.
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

struct ReadResult {
  enum Status { kLoaded, kMissing, kDamaged, kNewerVersion } status = kLoaded;
  int line = 0;        // where the damage is (kDamaged)
  std::string reason;  // what is wrong (kDamaged)
};

// Parses `text` and, only if all of it is sound, stores the values of the known settings.
// Settings the file does not mention keep their values.
ReadResult ParseSettings(const std::string& text, const std::vector<Setting>& settings);

// Reads the file at `path` (see ParseSettings); a missing file is kMissing.
ReadResult ReadSettings(const std::string& path, const std::vector<Setting>& settings);

// The file text for the settings' current values.
std::string FormatSettings(const std::vector<Setting>& settings);

// Writes the text to `path` atomically, creating its folder when missing. An error text, or
// nothing on success.
std::optional<std::string> WriteSettings(const std::string& path, const std::string& text);

}  // namespace standard_mode
