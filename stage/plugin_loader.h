// Loads a plug-in library the way the host does: open it, read and check its module descriptor,
// start the module, and find its servers by class and name. One owner of the library handle:
// it is closed on every failure path and when the Plugin goes away (after the module's
// shut-down).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hostapi/module.h"

namespace stage {

struct ServerEntry {
  std::string class_name;
  std::string server_name;
  HostActivateFunc activate = nullptr;  // may be null in a broken table; never called then
};

class Plugin {
 public:
  // Opens the library at `path` and starts the module. On failure returns null and sets
  // `*error` to one line naming the file and what is wrong.
  static std::unique_ptr<Plugin> Load(const std::string& path, std::string* error);

  ~Plugin();  // calls the module's shut-down, then closes the library
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const std::string& path() const { return path_; }
  // The server table in table order.
  const std::vector<ServerEntry>& servers() const { return servers_; }
  // The first server of this class and name, or null.
  const ServerEntry* Find(const std::string& class_name, const std::string& server_name) const;

  // Rows read before giving up on a table that has no end row.
  static constexpr size_t kMaxServers = 4096;

 private:
  Plugin(std::string path, void* handle, const HostModuleDescriptor* descriptor,
         std::vector<ServerEntry> servers);

  std::string path_;
  void* handle_;
  const HostModuleDescriptor* descriptor_;
  std::vector<ServerEntry> servers_;
};

}  // namespace stage
