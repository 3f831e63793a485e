// The module SDK's example, built from examples/hello_mode and loaded by a whole activation from
// a plug-in folder of its own: it adds its object with the one-call creation, hears every pass
// of the main loop and greets the object that becomes active.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "stage.h"
#include "tovarin/sdk.h"

namespace {

namespace fs = std::filesystem;

// A copy of the plug-in with its companion library, the bundled handlers and the example mode.
class SdkExample : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path built = fs::path(TOVARIN_PLUGIN_PATH).parent_path();
    base = fs::temp_directory_path() / ("tovarin-sdk-example-" + std::to_string(getpid()));
    fs::create_directories(base / "tovarin" / "Modes");
    fs::copy(built / "tovarin" / "Handlers", base / "tovarin" / "Handlers");
    fs::copy_file(built / "tovarin.p", base / "tovarin.p");
    fs::copy_file(built / "libqvtools.so", base / "libqvtools.so");
    module_path = base / "tovarin" / "Modes" / "hello_mode.so";
    fs::copy_file(HELLO_MODE_PATH, module_path);
    // Held open here too, so that the mode's counters outlive the workspace's unloading.
    module = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    host = std::make_unique<stage::Stage>();
    std::string error;
    ASSERT_TRUE(host->Load((base / "tovarin.p").string(), &error)) << error;
  }
  void TearDown() override {
    host.reset();
    if (module) dlclose(module);
    fs::remove_all(base);
  }

  // One of the mode's own published counters, asked through its look-up.
  int32_t Counter(const char* name) {
    auto init = reinterpret_cast<QVInitModeEntry>(dlsym(module, QV_ENTRY_MODE));
    EXPECT_NE(init, nullptr);
    QVWorkspace ws{};
    ws.lookup = [](const char* n) -> void* {
      static const int32_t version = TOVARIN_SDK_VERSION;
      return std::strcmp(n, "iSDK_Version") == 0 ? const_cast<int32_t*>(&version) : nullptr;
    };
    QVMode record{};
    EXPECT_EQ(init(&ws, &record), 0);
    auto* value = static_cast<int32_t*>(record.lookup(name));
    return value ? *value : -1;
  }

  fs::path base, module_path;
  void* module = nullptr;
  std::unique_ptr<stage::Stage> host;
};

TEST_F(SdkExample, AddsItsNullHearsEveryPassAndGreets) {
  ASSERT_TRUE(host->QueueScript("select Hello\npass\npass\nclose\n", nullptr));
  std::string error;
  auto result = host->Activate(HOST_CLASS_LAYOUT_GENERIC, "tovarin", 2, nullptr, nullptr, &error);
  ASSERT_TRUE(result.has_value()) << error;
  EXPECT_EQ(*result, 0);
  EXPECT_TRUE(host->services().messages().empty());
  EXPECT_TRUE(host->problems().empty());
  auto lookup = host->services().lookup();
  ASSERT_NE(lookup, nullptr);
  EXPECT_STREQ(static_cast<const char*>(lookup("cInfo_Text")), "Hello, Hello!")
      << "the example's null exists under its name and can be selected";
  EXPECT_EQ(Counter("HelloCount"), 1);
  EXPECT_EQ(Counter("HelloPasses"), host->passes()) << "modes hear every pass of the main loop";
}

}  // namespace
