// Helpers for the module-system tests: a temporary module tree that the loader is pointed at,
// access to a loaded fixture's probe, a bare workspace, and a record of host messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/probe.h"
#include "tovarin/workspace.h"

namespace module_test {

// A temporary base folder ("<tmp>/modules-XXXXXX/") holding "tovarin/<Folder>/" copies of the
// fixture modules; removed with everything in it at destruction.
class ModuleTree {
 public:
  ModuleTree();
  ~ModuleTree();
  ModuleTree(const ModuleTree&) = delete;
  ModuleTree& operator=(const ModuleTree&) = delete;

  // Copies the fixture `fixture` (its target name) to "<root>/<folder>/<file_name>"; `root` is
  // the module root's spelling ("tovarin" by default). Returns the copy's path.
  std::string Add(const std::string& folder, const std::string& fixture,
                  const std::string& file_name, const std::string& root = "tovarin");
  // Writes a file with `contents` (not a module).
  std::string AddFile(const std::string& folder, const std::string& file_name,
                      const std::string& contents);
  // The base folder, with a trailing '/'.
  const std::string& base() const { return base_; }

  // The probe of the module at `path` (a copy made by Add). The library stays loaded until the
  // tree is destroyed, so its counters can be read after the workspace unloaded it.
  FixtureProbe* Probe(const std::string& path);
  // An exported symbol of the module at `path`.
  void* Symbol(const std::string& path, const char* name);

 private:
  std::string base_;
  std::vector<void*> handles_;
};

// A zero-filled workspace made the current one (`qv`) with the registry look-up, as allocation
// makes it but without loading anything; unloads and frees it at the end.
class BareWorkspace : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  QVWorkspace* ws = nullptr;
};

// Installs host message functions that record every message; restores the previous ones.
class MessageLog {
 public:
  MessageLog();
  ~MessageLog();
  struct Message {
    std::string kind, line1, line2;
  };
  static std::vector<Message> messages;
};

}  // namespace module_test
