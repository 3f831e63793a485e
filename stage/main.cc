// tovarin: the host stand-in's command. It loads the plug-in as the host would and runs it
// headless; see `tovarin help`.
#include <exception>
#include <iostream>

#include "command_line.h"
#include "session.h"

// Parses the arguments (the program name dropped) and runs the chosen command, returning that
// command's exit status. A parse failure prints the error and the usage to standard error and
// returns 2. An exception escaping any command is reported on standard error and gives status 1,
// as does a command kind the switch does not handle.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<stage::Command> command = stage::ParseCommandLine(args, &error);
  if (!command) {
    std::cerr << "tovarin: " << error << "\n" << stage::UsageText();
    return 2;
  }
  try {
    switch (command->kind) {
      case stage::CommandKind::kHelp:
        std::cout << stage::UsageText();
        return 0;
      case stage::CommandKind::kServers:
        return stage::ListServers(command->session.plugin_path, std::cout, std::cerr);
      case stage::CommandKind::kSession:
        return stage::RunSession(command->session, std::cin, std::cout, std::cerr);
      case stage::CommandKind::kDemo:
        return stage::RunDemo(command->session, std::cin, std::cout, std::cerr);
      case stage::CommandKind::kBake:
        return stage::RunBake(command->bake, std::cout, std::cerr);
      case stage::CommandKind::kExport:
        return stage::RunExport(command->export_job, std::cin, std::cout, std::cerr);
    }
  } catch (const std::exception& e) {
    std::cerr << "tovarin: " << e.what() << '\n';
  }
  return 1;
}
