// Runs the Khronos glTF validator (node and the validator package that ./do installs) on a file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace export_test {

struct Validation {
  bool ran = false;
  std::string why_not;  // when it did not run
  int errors = -1;
  int warnings = -1;
  std::string report;  // one line per error or warning, then the counts
};

inline bool NodeAvailable() {
  return std::system("command -v node >/dev/null 2>&1") == 0;
}

inline Validation Validate(const std::string& file) {
  Validation v;
  if (!NodeAvailable()) {
    v.why_not = "node is not installed, so the glTF validator cannot run (./do installs it)";
    return v;
  }
  v.ran = true;
  const std::string command = std::string("node ") + TOVARIN_GLTF_VALIDATE_SCRIPT + " '" + file +
                              "' " + TOVARIN_GLTF_VALIDATOR_MODULE + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return v;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    v.report += line;
    std::sscanf(line, "errors %d warnings %d", &v.errors, &v.warnings);
  }
  pclose(pipe);
  return v;
}

}  // namespace export_test
