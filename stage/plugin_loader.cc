#include "plugin_loader.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <utility>

#include "platform/elf_check.h"

namespace stage {
namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%" PRIx32, value);
  return text;
}

// dlerror() often repeats the path in front of its reason; the caller names the file already.
std::string DlReason(const std::string& path) {
  const char* raw = dlerror();
  std::string reason = raw ? raw : "unknown reason";
  std::string prefix = path + ": ";
  if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
  return reason;
}

// Closes the handle unless released: every early return of Load() closes it.
struct HandleGuard {
  void* handle;
  ~HandleGuard() {
    if (handle) dlclose(handle);
  }
  void* Release() { return std::exchange(handle, nullptr); }
};

// Checks the three identifying words of the descriptor; empty when all are right.
std::string CheckDescriptor(const HostModuleDescriptor& d) {
  if (d.sync != HOST_MODULE_SYNC) {
    return "wrong sync word " + Hex(d.sync) + " (expected " + Hex(HOST_MODULE_SYNC) + ")";
  }
  if (d.version != HOST_MODULE_VERSION) {
    return "wrong descriptor version " + std::to_string(d.version) + " (expected " +
           std::to_string(HOST_MODULE_VERSION) + ")";
  }
  if (d.machine != HOST_MODULE_MACHINE) {
    return "wrong machine type " + Hex(d.machine) + " (expected " + Hex(HOST_MODULE_MACHINE) + ")";
  }
  if (!d.startup) return "the module descriptor has no start-up function";
  if (!d.servers) return "the module descriptor has no server table";
  return {};
}

// Reads the server table up to its end row (class and server name both null), reading no more
// than `max_rows` rows. A row with only one of the names is still listed so that a broken table
// shows as such.
bool ReadServers(const HostServerRecord* rows, size_t max_rows, std::vector<ServerEntry>* out) {
  for (size_t i = 0; i < max_rows; ++i) {
    const HostServerRecord& row = rows[i];
    if (!row.class_name && !row.server_name) return true;
    out->push_back({row.class_name ? row.class_name : "", row.server_name ? row.server_name : "",
                    row.activate});
  }
  return false;
}

// How many server rows fit between `rows` and the end of what holds it in the plug-in at `path`
// (the table's own symbol, else its segment); at most Plugin::kMaxServers.
size_t ServerRowsWithin(void* handle, const std::string& path, const HostServerRecord* rows) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return 0;
  auto at = reinterpret_cast<uintptr_t>(rows);
  if (at < map->l_addr) return 0;
  size_t bytes = platform::ExtentInSharedObject(path, at - map->l_addr);
  return std::min(bytes / sizeof(HostServerRecord), Plugin::kMaxServers);
}

}  // namespace

std::unique_ptr<Plugin> Plugin::Load(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& what) {
    *error = (path.empty() ? std::string("(no path)") : path) + ": " + what;
    return nullptr;
  };
  if (path.empty()) return fail("no plug-in path given");

  // dlopen's own reasons for a missing file or a folder are cryptic; name them plainly first.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return fail(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return fail("is a folder, not a plug-in");
  // A file that dlopen would fault on (truncated) or wait for (a FIFO) is never handed to it.
  if (std::string wrong = platform::CheckSharedObjectFile(path); !wrong.empty()) {
    return fail("cannot be loaded: " + wrong);
  }

  dlerror();
  HandleGuard guard{dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)};
  if (!guard.handle) return fail("cannot be loaded: " + DlReason(path));

  dlerror();
  auto* descriptor =
      static_cast<const HostModuleDescriptor*>(dlsym(guard.handle, HOST_MODULE_DESCRIPTOR_SYMBOL));
  if (!descriptor) return fail("no module descriptor (" HOST_MODULE_DESCRIPTOR_SYMBOL " missing)");
  // Its symbol says how much of it there is: a short one is never read past its end.
  size_t size = platform::ExportedObjectSize(descriptor);
  if (size == 0) {
    return fail("the module descriptor (" HOST_MODULE_DESCRIPTOR_SYMBOL ") is not a data object");
  }
  if (size < sizeof *descriptor) {
    return fail("the module descriptor (" HOST_MODULE_DESCRIPTOR_SYMBOL ") has " +
                std::to_string(size) + " of the " + std::to_string(sizeof *descriptor) +
                " bytes of a descriptor");
  }
  if (std::string wrong = CheckDescriptor(*descriptor); !wrong.empty()) return fail(wrong);

  std::vector<ServerEntry> servers;
  size_t rows = ServerRowsWithin(guard.handle, path, descriptor->servers);
  if (rows == 0) return fail("the server table lies outside the plug-in");
  if (!ReadServers(descriptor->servers, rows, &servers)) {
    return fail("the server table has no end row (" + std::to_string(rows) + " rows read)");
  }
  if (descriptor->startup() == 0) return fail("the module refused start-up");

  return std::unique_ptr<Plugin>(new Plugin(path, guard.Release(), descriptor, std::move(servers)));
}

Plugin::Plugin(std::string path, void* handle, const HostModuleDescriptor* descriptor,
               std::vector<ServerEntry> servers)
    : path_(std::move(path)),
      handle_(handle),
      descriptor_(descriptor),
      servers_(std::move(servers)) {}

Plugin::~Plugin() {
  if (descriptor_->shutdown) descriptor_->shutdown(nullptr);
  dlclose(handle_);
}

const ServerEntry* Plugin::Find(const std::string& class_name,
                                const std::string& server_name) const {
  for (const ServerEntry& s : servers_) {
    if (s.class_name == class_name && s.server_name == server_name) return &s;
  }
  return nullptr;
}

}  // namespace stage
