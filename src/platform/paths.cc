#include "platform/paths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::string PluginFolder() {
  // Any symbol of this library names the file it was loaded from; no fixed-size buffer.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&PluginFolder), &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

std::string TempFolder() {
  for (const char* name : {"TEMP", "TMPDIR"}) {
    const char* value = std::getenv(name);
    if (value && *value) return WithSlash(value);
  }
  return "/tmp/";
}

bool ChangeDirectory(const char* path) {
  return path && *path && chdir(path) == 0;
}

}  // namespace platform
