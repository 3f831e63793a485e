/*
 * Tests loading plug-in libraries and finding their servers. Plugin::Load must either give a
 * plugin listing its server table, or return null with an error that begins with the path and a
 * stated fault. A failed or finished plugin must leave no mapping of its file in the process.
 * Fixture libraries whose paths come from the build each break one rule of the module descriptor
 * or server table. Truncated copies and a FIFO check that bad files are turned away before dlopen,
 * and the Stage tests activate servers by class and name through a loaded plugin.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hostile_files.h"
#include "plugin_loader.h"
#include "stage.h"

namespace stage {
namespace {

// Whether the library at `path` is still mapped into this process.
bool IsMapped(const std::string& path) {
  // The kernel lists the full path of each mapped file here, so searching for the canonical path
  // tells whether the library is still loaded.
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(std::filesystem::canonical(path).string()) != std::string::npos;
}

std::string WriteTempFile(const char* name, const char* contents) {
  // The process id in the name keeps the files of overlapping test runs apart.
  auto path = std::filesystem::temp_directory_path() / (std::to_string(getpid()) + name);
  std::ofstream(path) << contents;
  return path.string();
}

TEST(PluginLoad, FailuresNameTheFileAndTheFaultAndCloseTheLibrary) {
  std::string not_elf = WriteTempFile("_stage_not_a_plugin.p", "this is no shared object\n");
  std::string folder = std::filesystem::temp_directory_path().string();
  struct Case {
    std::string path;
    std::string fault;
  } cases[] = {
      {"/nonexistent/tovarin.p", "No such file or directory"},
      {not_elf, "cannot be loaded"},
      {folder, "is a folder"},
      {FIXTURE_NO_DESCRIPTOR, "no module descriptor (_mod_descrip missing)"},
      {FIXTURE_BAD_SYNC, "wrong sync word 0x12345678 (expected 0x4121994)"},
      {FIXTURE_BAD_VERSION, "wrong descriptor version 3 (expected 2)"},
      {FIXTURE_BAD_MACHINE, "wrong machine type 0x14c (expected 0x300)"},
      {FIXTURE_REFUSES, "the module refused start-up"},
      {FIXTURE_TINY_DESCRIPTOR,
       "the module descriptor (_mod_descrip) has 1 of the 40 bytes of a descriptor"},
      {FIXTURE_NO_END_ROW, "the server table has no end row (3 rows read)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(Plugin::Load(c.path, &error), nullptr);
    std::string expected = c.path + ": " + c.fault;
    // Only the start is compared, since the message may carry more detail after the fault.
    EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
    // The missing path and the folder have no mapping to look for, and canonical would fail on a
    // path that does not exist.
    if (std::filesystem::is_regular_file(c.path)) {
      EXPECT_FALSE(IsMapped(c.path));
    }
  }
  std::filesystem::remove(not_elf);
}

// Truncated copies of real plug-ins would fault inside dlopen, and a FIFO would keep it waiting
// for a writer: both are refused with a reason before dlopen sees them.
TEST(PluginLoad, TruncatedFilesAndFifosAreRefusedBeforeDlopen) {
  namespace fs = std::filesystem;
  std::string base = fs::temp_directory_path() / (std::to_string(getpid()) + "_stage_hostile_");
  std::vector<std::string> truncated;
  // From each source this makes one copy of the first 4096 bytes and one of half the file. The
  // names count up from 0, so the four files are 0.p to 3.p.
  for (const char* source : {TOVARIN_DEFAULT_PLUGIN, FIXTURE_GOOD}) {
    std::string page = base + std::to_string(truncated.size()) + ".p";
    hostile::CopyPrefix(source, page, 4096);
    std::string half = base + std::to_string(truncated.size() + 1) + ".p";
    hostile::CopyPrefix(source, half, hostile::FileSize(source) / 2);
    truncated.insert(truncated.end(), {page, half});
  }
  for (const std::string& path : truncated) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_EQ(Plugin::Load(path, &error), nullptr);
    std::string expected = path + ": cannot be loaded: truncated: ";
    EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
    EXPECT_FALSE(IsMapped(path));
    fs::remove(path);
  }

  std::string fifo_path = base + "fifo.p";
  hostile::FifoGuard fifo(fifo_path);
  ASSERT_TRUE(fifo.made());
  std::string error;
  EXPECT_EQ(Plugin::Load(fifo_path, &error), nullptr);
  // A true result from Finish is taken as the loader having waited on the FIFO.
  EXPECT_FALSE(fifo.Finish()) << "the loader waited on the FIFO";
  EXPECT_EQ(error, fifo_path + ": cannot be loaded: not a regular file");
  fs::remove(fifo_path);
}

TEST(PluginLoad, ListsServersInTableOrderAndUnloadsAtTheEnd) {
  std::string error;
  {
    auto plugin = Plugin::Load(FIXTURE_GOOD, &error);
    ASSERT_NE(plugin, nullptr) << error;
    // The good fixture has three servers, and Find answers null for a name that is not in its
    // table.
    ASSERT_EQ(plugin->servers().size(), 3u);
    EXPECT_EQ(plugin->servers()[0].class_name, "LayoutGeneric");
    EXPECT_EQ(plugin->servers()[0].server_name, "tovarin");
    EXPECT_EQ(plugin->servers()[2].class_name, "ItemMotionHandler");
    EXPECT_EQ(plugin->servers()[2].server_name, "echo");
    EXPECT_EQ(plugin->Find("LayoutGeneric", "mover"), nullptr);
    EXPECT_TRUE(IsMapped(FIXTURE_GOOD));
  }
  // Leaving the scope destroys the plugin, which must unload the library.
  EXPECT_FALSE(IsMapped(FIXTURE_GOOD));
}

// Laid out as the fixture's echo servers fill the block they are activated with: the version asked
// for, the global function and the server data.
struct FixtureEcho {
  int32_t version;
  HostGlobalFunc global;
  void* server_data;
};

TEST(StageActivate, FindsTheServerByClassAndName) {
  Stage stage;
  std::string error;
  ASSERT_TRUE(stage.Load(FIXTURE_GOOD, &error)) << error;
  int server_data = 0;
  FixtureEcho generic{}, handler{};
  EXPECT_EQ(stage.Activate("LayoutGeneric", "echo", 3, &generic, &server_data, &error), 0);
  EXPECT_EQ(stage.Activate("ItemMotionHandler", "echo", 2, &handler, nullptr, &error), 0);
  EXPECT_EQ(generic.version, 3);
  EXPECT_EQ(generic.global, Stage::global_function());
  EXPECT_EQ(generic.server_data, &server_data);
  // The ItemMotionHandler echo writes the version negated, which shows that the server of the
  // class asked for is the one that ran.
  EXPECT_EQ(handler.version, -2);

  EXPECT_FALSE(stage.Activate("DisplacementHandler", "echo", 2, &handler, nullptr, &error));
  // A known server name under a class that lacks it is refused, and the error names the class.
  EXPECT_EQ(error,
            std::string(FIXTURE_GOOD) + ": no server \"echo\" of class \"DisplacementHandler\"");
}

}  // namespace
}  // namespace stage
