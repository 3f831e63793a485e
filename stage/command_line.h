// The `tovarin` command line: which job to run and its options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "session.h"

namespace stage {

enum class CommandKind { kHelp, kServers, kSession, kDemo, kBake, kExport };

struct Command {
  CommandKind kind = CommandKind::kHelp;
  SessionOptions session;  // servers uses plugin_path only; scene open and save are sessions
  BakeOptions bake;
  ExportJob export_job;    // export
};

// `args` excludes the program name. Nullopt with `*error` on a bad command line.
std::optional<Command> ParseCommandLine(const std::vector<std::string>& args, std::string* error);

std::string UsageText();

}  // namespace stage
