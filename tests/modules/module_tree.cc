/*
 * Implements the test helpers. ModuleTree makes a unique temporary folder, copies fixture shared
 * objects or writes plain files under it, and keeps every dlopen handle it takes. Those handles
 * keep symbols and probes valid until its destructor closes them and deletes the folder.
 * BareWorkspace allocates a zero-filled workspace, sets its current list and look-up, and makes it
 * the global qv; TearDown unloads its modules before freeing it. MessageLog swaps the global host
 * message functions for three recorders that append to one shared vector, and restores the
 * previous ones when destroyed.
 */
#include "module_tree.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "modules/loader.h"
#include "platform/paths.h"
#include "core/globals.h"
#include "core/registry.h"

namespace module_test {

namespace fs = std::filesystem;

ModuleTree::ModuleTree() {
  std::string pattern = platform::TempFolder() + "modules-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so pattern holds the created path afterwards. On failure
  // the test fails but base_ is still set.
  char* made = mkdtemp(pattern.data());
  if (!made) ADD_FAILURE() << "cannot create a temporary folder";
  base_ = pattern + "/";
}

ModuleTree::~ModuleTree() {
  // Closing these handles drops the references that kept fixture libraries loaded after the
  // workspace unloaded them; the folder goes only after that.
  for (void* handle : handles_) dlclose(handle);
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing if removal fails.
  fs::remove_all(base_, ec);
}

std::string ModuleTree::Add(const std::string& folder, const std::string& fixture,
                            const std::string& file_name, const std::string& root) {
  fs::path dir = fs::path(base_) / root / folder;
  fs::create_directories(dir);
  fs::path target = dir / file_name;
  // overwrite_existing lets a test reuse a file name.
  fs::copy_file(fs::path(MODULE_FIXTURE_DIR) / (fixture + ".so"), target,
                fs::copy_options::overwrite_existing);
  return target.string();
}

std::string ModuleTree::AddFile(const std::string& folder, const std::string& file_name,
                                const std::string& contents) {
  // Unlike Add, the root is always spelt "tovarin".
  fs::path dir = fs::path(base_) / "tovarin" / folder;
  fs::create_directories(dir);
  fs::path target = dir / file_name;
  std::ofstream(target) << contents;
  return target.string();
}

void* ModuleTree::Symbol(const std::string& path, const char* name) {
  // RTLD_NOW resolves every symbol at open time. A file that fails to open fails the test and
  // yields null instead of a symbol.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    ADD_FAILURE() << "cannot open " << path << ": " << dlerror();
    return nullptr;
  }
  handles_.push_back(handle);
  // Null when the symbol is absent; callers check it.
  return dlsym(handle, name);
}

FixtureProbe* ModuleTree::Probe(const std::string& path) {
  return static_cast<FixtureProbe*>(Symbol(path, "fixture_probe"));
}

void BareWorkspace::SetUp() {
  // calloc zero-fills, so every list head, count and pointer starts empty.
  ws = static_cast<QVWorkspace*>(std::calloc(1, sizeof(QVWorkspace)));
  ws->current_list = &ws->object_list;
  ws->lookup = QVLookup;
  qv = ws;
}

void BareWorkspace::TearDown() {
  // Modules are unloaded while the workspace still exists, then qv is cleared so nothing reaches
  // the freed block through the global.
  UnloadModules(ws);
  qv = nullptr;
  std::free(ws);
}

std::vector<MessageLog::Message> MessageLog::messages;

namespace {

HostMessageFuncs* saved_messages = nullptr;

void Record(const char* kind, const char* line1, const char* line2) {
  // Null lines are stored as empty strings, since a std::string cannot be built from a null
  // pointer.
  MessageLog::messages.push_back({kind, line1 ? line1 : "", line2 ? line2 : ""});
}
void Info(const char* a, const char* b) { Record("info", a, b); }
void Error(const char* a, const char* b) { Record("error", a, b); }
void Warning(const char* a, const char* b) { Record("warning", a, b); }
HostMessageFuncs recording = {Info, Error, Warning};

}  // namespace

MessageLog::MessageLog() {
  messages.clear();
  // The functions in place are saved before being replaced, and the destructor puts them back. The
  // vector is cleared at each construction, so a new log starts empty.
  saved_messages = hostMessages;
  hostMessages = &recording;
}

MessageLog::~MessageLog() { hostMessages = saved_messages; }

}  // namespace module_test
