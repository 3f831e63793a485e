/*
 * Tests the bundled standard mode once it is loaded into a bare workspace. The fixture opens the
 * mode library, records the frame rate, play mode and curve globals, loads the modules from the
 * bundled folder and points a settings path into a scratch tree. Each test then drives the mode
 * through what it publishes: the expression evaluator, the workspace's load_config and save_config
 * hooks, and the CheckSetting rule. It checks the globals, the bytes of the settings file and the
 * MessageLog. TearDown puts the three recorded globals back after the base teardown; tests that
 * change other globals reset them themselves.
 */
#include <dlfcn.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "module_tree.h"
#include "modules/binding.h"
#include "modules/dispatch.h"
#include "modules/loader.h"
#include "core/globals.h"
#include "core/registry.h"
#include "core/setting_rules.h"
#include "tovarin/object.h"
#include "tovarin/sdk.h"

namespace {

namespace fs = std::filesystem;
using module_test::MessageLog;

// The bundled modules, loaded from the module folders they were built into.
class StandardMode : public module_test::BareWorkspace {
 protected:
  void SetUp() override {
    // The expression parser's library allocates in its static initialisers; once unloaded,
    // those blocks would look leaked to the sanitizer build's leak checker. Keep it loaded.
    std::string mode = std::string(BUNDLED_MODULE_DIR) + "/Modes/standard_mode.so";
    // RTLD_NODELETE keeps the library mapped even if every handle is closed, and the returned
    // handle is not kept, so the library stays loaded for the whole run.
    ASSERT_NE(dlopen(mode.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE), nullptr);
    BareWorkspace::SetUp();
    // These are recorded before LoadModulesFrom, so TearDown also undoes any value set while the
    // modules load.
    saved_fps = dFPS;
    saved_play_mode = iPlay_Mode;
    saved_curve = iDraw_Curve;
    // The loader gets the folder above the mode's own folder, with a trailing slash: for a bundled
    // dir of X/Modes it is given X/.
    LoadModulesFrom(ws, fs::path(BUNDLED_MODULE_DIR).parent_path().string() + "/");
    // The settings folder is not created here; Write or save_config has to make it.
    folder = tree.base() + "settings";
    path = folder + "/tovarin.cfg";
  }
  void TearDown() override {
    BareWorkspace::TearDown();
    // Restored after the base teardown so that nothing it runs can leave the changed values
    // behind.
    dFPS = saved_fps;
    iPlay_Mode = saved_play_mode;
    iDraw_Curve = saved_curve;
  }
  // The evaluator is looked up on every call. If it is missing, the lookup fails the expectation
  // and the call returns -1, which the tests treat like any other non-zero failure.
  int32_t Evaluate(const char* text, double* result) {
    auto get = reinterpret_cast<QVExpressionValueFunc>(QVLookup(QV_GET_EXPRESSION_VALUE));
    EXPECT_NE(get, nullptr);
    return get ? get(text, result) : -1;
  }
  // The ofstream is a temporary, so it is flushed and closed at the end of the statement, before
  // load_config reads the file.
  void Write(const std::string& text) {
    fs::create_directories(folder);
    std::ofstream(path) << text;
  }
  // A file that cannot be opened reads back as an empty string.
  std::string Read(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  module_test::ModuleTree tree;  // a scratch folder for settings files
  std::string folder, path;
  double saved_fps;
  int32_t saved_play_mode, saved_curve;
};

TEST_F(StandardMode, TheBundledModulesAreLoaded) {
  ASSERT_NE(ws->mode_list.next, nullptr);
  EXPECT_STREQ(ws->mode_list.next->name, "Standard");
  // The count is two here, matching the Camera and Null handlers checked below.
  EXPECT_EQ(ws->handler_count, 2);
  EXPECT_NE(workspaceHooks.load_config, nullptr);
  EXPECT_NE(workspaceHooks.save_config, nullptr);

  QVObject camera{};
  camera.type = QV_TYPE_CAMERA;
  SetObjectHandler(&camera, "Camera");
  // CheckObjectModule returns 1 once SetObjectHandler has attached the handler named for the
  // object's type.
  EXPECT_EQ(CheckObjectModule(&camera, nullptr, "Camera"), 1);
  EXPECT_EQ(camera.modules->handler->id, QV_TYPE_CAMERA);
  QVObject null_object{};
  null_object.type = QV_TYPE_NULL;
  SetObjectHandler(&null_object, "Null");
  EXPECT_EQ(CheckObjectModule(&null_object, nullptr, "Null"), 1);
  // The objects live on the stack, so their attached modules are released before they go out of
  // scope.
  ReleaseObjectModules(&camera);
  ReleaseObjectModules(&null_object);
}

TEST_F(StandardMode, FrameExpressionsUseTheTimeSettings) {
  // Worked values: "in + current" is 5+10=15, "out-12" is 60-12=48 and "fps/2" is 24/2=12.
  iIn = 5;
  iOut = 60;
  iCurrent = 10;
  dFPS = 24.0;
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"24*2+1", 49}, {"out-12", 48}, {"in + current", 15}, {"fps/2", 12}, {"7", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double result = -1;
    EXPECT_EQ(Evaluate(c.text, &result), 0);
    EXPECT_EQ(result, c.value);
  }
  // The fixture restores only fps, play mode and curve, so the test puts these back itself.
  iIn = 0;
  iCurrent = 0;
}

TEST_F(StandardMode, AMalformedExpressionIsReportedAndChangesNothing) {
  MessageLog log;
  // Each input fails with exactly one warning and leaves the 12.5 sentinel alone. The cases are an
  // unclosed bracket, empty text, an unknown name, division by zero and a dangling operator.
  for (const char* text : {"2*(3", "", "frames+1", "1/0", "24**"}) {
    SCOPED_TRACE(text);
    log.messages.clear();
    double result = 12.5;
    EXPECT_NE(Evaluate(text, &result), 0);
    EXPECT_EQ(result, 12.5);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].kind, "warning");
  }
  double result = 0;
  // Null text is refused as well; no message count is checked for it.
  EXPECT_NE(Evaluate(nullptr, &result), 0);
}

TEST_F(StandardMode, SettingsSurviveASaveAndALoad) {
  MessageLog log;
  dFPS = 29.97;
  iPlay_Mode = 1;
  iDraw_Curve = 0;
  // save_config creates the missing folder itself and reports nothing.
  workspaceHooks.save_config(path.c_str());  // the folder does not exist yet
  EXPECT_TRUE(log.messages.empty());
  std::string text = Read(path);
  EXPECT_NE(text.find("tovarin-settings 1\n"), std::string::npos);
  EXPECT_NE(text.find("iPlay_Mode 1\n"), std::string::npos);
  // Written beside and renamed: nothing else is left in the folder.
  int files = 0;
  // Only one regular file may remain, so the file written beside the target must have been renamed
  // over it.
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);

  dFPS = 24.0;
  iPlay_Mode = 0;
  iDraw_Curve = 1;
  workspaceHooks.load_config(path.c_str());
  // Exact equality means the saved text turns 29.97 back into the very same double.
  EXPECT_EQ(dFPS, 29.97) << "the value comes back exactly";
  EXPECT_EQ(iPlay_Mode, 1);
  EXPECT_EQ(iDraw_Curve, 0);
  EXPECT_TRUE(log.messages.empty());
}

TEST_F(StandardMode, UnknownLinesAreIgnoredAndAMissingFileIsNoError) {
  MessageLog log;
  workspaceHooks.load_config(path.c_str());
  EXPECT_TRUE(log.messages.empty());
  // A comment line with CRLF, a blank line and an unknown setting all pass silently; only dFPS is
  // applied.
  Write("# kept settings\r\n\ntovarin-settings 1\nfuture_setting some words\ndFPS 30\n");
  workspaceHooks.load_config(path.c_str());
  EXPECT_EQ(dFPS, 30.0);
  // The test never sets iPlay_Mode, so it must still hold whatever it had before.
  EXPECT_EQ(iPlay_Mode, saved_play_mode) << "a setting the file does not name keeps its value";
  EXPECT_TRUE(log.messages.empty());
}

// A bad line costs only its own setting: every sound line loads, the warning names the file and
// the line, nothing is renamed away, and the next save leaves the bad line out.
TEST_F(StandardMode, BadLinesAreSkippedReportedAndDroppedOnSave) {
  // In the last case the header is missing, yet the other lines still load: a bad line costs only
  // that line.
  struct Case {
    const char* text;
    const char* bad;  // the line the warning names, and what it says about it
    double fps;       // after loading
  } cases[] = {
      {"tovarin-settings 1\niPlay_Mode 1\ndFPS -3\niDraw_Curve 0\n", "line 3: bad value for dFPS",
       25.0},
      {"tovarin-settings 1\niPlay_Mode 1\ndFPS 24x\niDraw_Curve 0\n", "line 3: bad value for dFPS",
       25.0},
      {"tovarin-settings 1\ndFPS 4.9e-320\niPlay_Mode 1\niDraw_Curve 0\n",
       "line 2: bad value for dFPS", 25.0},
      {"tovarin-settings 1\ndFPS 30\niPlay_Mode 7\niDraw_Curve 0\n",
       "line 3: bad value for iPlay_Mode: it holds 0 (real time) or 1 (every frame)", 30.0},
      {"iPlay_Mode 1\niDraw_Curve 0\n", "line 1: it should be \"tovarin-settings 1\"", 25.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MessageLog log;
    // The globals are reset before each case, so fps and curve show exactly which lines were
    // applied.
    dFPS = 25.0;
    iPlay_Mode = 0;
    iDraw_Curve = 1;
    Write(c.text);
    workspaceHooks.load_config(path.c_str());
    EXPECT_EQ(dFPS, c.fps);
    EXPECT_EQ(iDraw_Curve, 0) << "the sound lines are loaded";
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].kind, "warning");
    EXPECT_NE(log.messages[0].line1.find(path), std::string::npos) << log.messages[0].line1;
    EXPECT_NE(log.messages[0].line1.find(c.bad), std::string::npos) << log.messages[0].line1;
    EXPECT_EQ(Read(path), c.text) << "the user's file stays where it is";
    EXPECT_FALSE(fs::exists(path + ".damaged"));

    // The globals now hold only accepted values, so the save writes none of the bad lines.
    workspaceHooks.save_config(path.c_str());
    log.messages.clear();
    workspaceHooks.load_config(path.c_str());
    EXPECT_TRUE(log.messages.empty()) << "the saved file holds no bad line";
    EXPECT_EQ(dFPS, c.fps);
    EXPECT_EQ(iDraw_Curve, 0);
  }
}

// Values that reached a setting without passing its rule (a module writing through the
// published address) are not saved: the file the mode writes is one it reads back whole.
TEST_F(StandardMode, ValuesTheLoaderWouldRefuseAreNotSaved) {
  // Every value here lies outside 0.001 to 1000, including the subnormal and the huge one; play
  // mode 2 is outside 0 or 1.
  for (double fps : {-24.0, 0.0, 4.9e-320, 1e300}) {
    SCOPED_TRACE(fps);
    MessageLog log;
    dFPS = fps;
    iPlay_Mode = 2;
    iDraw_Curve = 0;
    workspaceHooks.save_config(path.c_str());
    // Refused values are left out of the file, not clamped.
    EXPECT_EQ(Read(path).find("dFPS"), std::string::npos);
    EXPECT_EQ(Read(path).find("iPlay_Mode"), std::string::npos);
    dFPS = 25.0;
    iPlay_Mode = 1;
    iDraw_Curve = 1;
    // The reload warns about nothing and changes only the curve, because the refused settings were
    // never written.
    workspaceHooks.load_config(path.c_str());
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(dFPS, 25.0);
    EXPECT_EQ(iPlay_Mode, 1);
    EXPECT_EQ(iDraw_Curve, 0);
  }
}

// The writers' rule is the loader's rule.
TEST_F(StandardMode, TheRuleIsPublishedForEveryWriter) {
  // The rule returns null for an accepted value and, for a refused one, text describing what the
  // setting holds.
  auto check = reinterpret_cast<const char* (*)(const char*, double)>(QVLookup("CheckSetting"));
  ASSERT_NE(check, nullptr);
  // NaN is refused along with the out-of-range numbers.
  for (double refused : {-24.0, 0.0, 4.9e-320, std::nan(""), 1e300}) {
    EXPECT_STREQ(check("dFPS", refused), "a frame rate from 0.001 to 1000") << refused;
  }
  // "dfps" gets no rule from this lookup, so it accepts any value.
  EXPECT_EQ(check("dfps", 29.97), nullptr);
  EXPECT_NE(check("iPlay_Mode", 2), nullptr);
  EXPECT_EQ(check("iPlay_Mode", 1), nullptr);
  EXPECT_NE(check("iPlay", 2), nullptr);
  EXPECT_EQ(check("iDraw_Curve", 7), nullptr) << "a setting without a rule takes any value";
}

// Only a regular file is read: a pipe at the settings path does not hold activation up.
TEST_F(StandardMode, ASettingsPathThatIsNoRegularFileIsReportedWithoutWaiting) {
  MessageLog log;
  fs::create_directories(folder);
  // A named pipe would block a plain read until a writer appeared, so load_config must report it
  // instead of opening it.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  dFPS = 25.0;
  workspaceHooks.load_config(path.c_str());
  EXPECT_EQ(dFPS, 25.0);
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_NE(log.messages[0].line1.find("it is not a regular file"), std::string::npos);
  EXPECT_NE(log.messages[0].line1.find(path), std::string::npos);
}

TEST_F(StandardMode, AFileFromANewerVersionKeepsTheDefaults) {
  MessageLog log;
  dFPS = 25.0;
  // A version 2 header makes the whole file be skipped, with one warning, so the value of 50 is
  // never applied.
  Write("tovarin-settings 2\ndFPS 50\n");
  workspaceHooks.load_config(path.c_str());
  EXPECT_EQ(dFPS, 25.0);
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_NE(log.messages[0].line1.find("newer version"), std::string::npos);
}

TEST_F(StandardMode, ASettingsFileThatCannotBeWrittenIsReported) {
  MessageLog log;
  // A directory at the file's path makes the write fail; the message's first line is the fixed
  // heading.
  fs::create_directories(path);  // a folder where the file should be
  workspaceHooks.save_config(path.c_str());
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0].line1, "The settings could not be saved:");
}

}  // namespace
