/*
 * Tests module loading into a bare workspace. Each test copies fixture shared objects into a
 * temporary ModuleTree, points LoadModulesFrom at its base folder, and checks the library, mode
 * and handler lists, their counts, the workspace hooks and the load report. ModeNames and
 * ExpectLinked read lists from their embedded heads. Modules are unloaded either explicitly or by
 * BareWorkspace's TearDown. Where a MessageLog is in scope, the test can demand that loading
 * showed no host message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostile_files.h"
#include "module_tree.h"
#include "modules/dispatch.h"
#include "modules/lifecycle.h"
#include "modules/loader.h"
#include "modules/mode_selector.h"
#include "modules/publishing.h"
#include "core/globals.h"
#include "core/registry.h"
#include "tovarin/events.h"
#include "tovarin/object.h"

namespace {

using module_test::BareWorkspace;
using module_test::MessageLog;
using module_test::ModuleTree;

// Walks from the embedded head's next, so the head record itself never contributes a name.
std::vector<std::string> ModeNames(const QVWorkspace* ws) {
  std::vector<std::string> names;
  for (const QVMode* m = ws->mode_list.next; m; m = m->next) names.push_back(m->name);
  return names;
}

// Every record's prev points at its predecessor, the first one's at the embedded head.
template <typename Record>
void ExpectLinked(const Record* head) {
  // The embedded head is the first record's predecessor, so a correct first record's prev points
  // at the head object and not at null.
  const Record* previous = head;
  for (const Record* r = head->next; r; r = r->next) {
    EXPECT_EQ(r->prev, previous);
    previous = r;
  }
}

using Loader = BareWorkspace;

// With no module root in the base folder, every list, count and hook stays at its zeroed value and
// no ordering run is counted.
TEST_F(Loader, NoModuleFoldersLeaveEverythingEmpty) {
  ModuleTree tree;  // an empty base folder: no "tovarin" in it
  MessageLog log;
  EXPECT_EQ(LoadModulesFrom(ws, tree.base()), 0);
  EXPECT_EQ(ws->library_list.next, nullptr);
  EXPECT_EQ(ws->handler_list.next, nullptr);
  EXPECT_EQ(ws->mode_list.next, nullptr);
  EXPECT_EQ(ws->library_count + ws->function_total + ws->mode_count + ws->handler_count, 0);
  EXPECT_EQ(moduleLoadReport.mode_ordering_runs, 0);
  EXPECT_EQ(workspaceHooks.load_config, nullptr);
  EXPECT_EQ(workspaceHooks.save_config, nullptr);

  // The workspace runs without modes: the interface steps and the dispatch find nobody.
  CreateModuleInterfaces();
  NotifyInterfaceOpened();
  EXPECT_EQ(ws->active_mode, nullptr);
  EXPECT_TRUE(modeSelector.names.empty());
  // With no mode loaded, the dispatch finds no receiver and returns 0 whatever event it is given.
  EXPECT_EQ(NotifyModesEx(nullptr, nullptr, 31, 2), 0);
  EXPECT_TRUE(log.messages.empty());
}

TEST_F(Loader, OneModeNeedsNoOrderingPass) {
  ModuleTree tree;
  // A single mode leaves the ordering-run counter at 0, while three modes in the next test raise
  // it to 1, so ordering is only counted when there is something to order.
  tree.Add("Modes", "mode_p1", "low.so");
  LoadModulesFrom(ws, tree.base());
  EXPECT_EQ(ws->mode_count, 1);
  EXPECT_EQ(ModeNames(ws), std::vector<std::string>{"Low"});
  EXPECT_EQ(moduleLoadReport.mode_ordering_runs, 0);
}

// Loaded in name order: priorities 1, 5, 5.
void AddThreeModes(ModuleTree& tree, std::string* high_a, std::string* high_b) {
  // The a_, b_ and c_ prefixes fix the load order, so the priority 1 mode is loaded first and must
  // be moved behind both priority 5 modes.
  tree.Add("Modes", "mode_p1", "a_low.so");
  *high_a = tree.Add("Modes", "mode_p5a", "b_high.so");
  *high_b = tree.Add("Modes", "mode_p5b", "c_high.so");
}

TEST_F(Loader, ModesAreOrderedByPriorityKeepingLoadOrderForTies) {
  ModuleTree tree;
  std::string a, b;
  AddThreeModes(tree, &a, &b);
  LoadModulesFrom(ws, tree.base());
  EXPECT_EQ(moduleLoadReport.mode_ordering_runs, 1);
  // Both priority 5 modes come before Low and keep their load order, A before B, so ties are not
  // reordered.
  EXPECT_EQ(ModeNames(ws), (std::vector<std::string>{"HighA", "HighB", "Low"}));
  ExpectLinked(&ws->mode_list);
  // The file name travels with the record, which shows whole records were relinked and not only
  // their names.
  EXPECT_STREQ(ws->mode_list.next->file_name, "b_high.so");
}

TEST_F(Loader, EachHookComesFromTheFirstModeInPriorityOrderThatAnswers) {
  ModuleTree tree;
  std::string a, b;
  AddThreeModes(tree, &a, &b);
  // Symbol dlopens the same file the loader will open later, and a second dlopen of an already
  // loaded path yields the same library, so these addresses are the ones the loader binds.
  void* hook_a = tree.Symbol(a, "fixture_hook");
  void* hook_b = tree.Symbol(b, "fixture_hook");
  // Different fixtures must export different hook addresses, or the test could not tell which mode
  // a hook came from.
  ASSERT_NE(hook_a, hook_b);
  LoadModulesFrom(ws, tree.base());
  // HighA answers SaveConfig and LoadConfig, HighB everything, Low (last) only SaveConfig.
  EXPECT_EQ(reinterpret_cast<void*>(workspaceHooks.save_config), hook_a);
  EXPECT_EQ(reinterpret_cast<void*>(workspaceHooks.load_config), hook_a);
  EXPECT_EQ(workspaceHooks.compute_expression, hook_b);
  EXPECT_EQ(workspaceHooks.create_variable_list, hook_b);
  EXPECT_EQ(reinterpret_cast<void*>(workspaceHooks.copy_effect_controls), hook_b);
  UnloadModules(ws);
  // UnloadModules clears the hook table, because the hooks point into libraries it closes.
  EXPECT_EQ(workspaceHooks.save_config, nullptr) << "hooks must not outlive their modules";
}

// dual_module serves as both a library and a mode from one file. Each role gets its own record
// with its own init and exit. The probe stays readable after unloading because the tree keeps its
// own handle open.
TEST_F(Loader, ALibraryThatIsAlsoAModeOwnsTwoRecordsAndExitsTwice) {
  ModuleTree tree;
  std::string path = tree.Add("Modes", "dual_module", "dual.so");
  FixtureProbe* probe = tree.Probe(path);
  ASSERT_NE(probe, nullptr);
  LoadModulesFrom(ws, tree.base());
  EXPECT_EQ(ws->library_count, 1);
  EXPECT_EQ(ws->mode_count, 1);
  ASSERT_NE(ws->library_list.next, nullptr);
  EXPECT_STREQ(ws->library_list.next->file_name, "dual.so");
  EXPECT_STREQ(ws->mode_list.next->file_name, "dual.so");
  EXPECT_EQ(probe->library_inits, 1);
  EXPECT_EQ(probe->mode_inits, 1);

  UnloadModules(ws);
  EXPECT_EQ(probe->library_exits, 1);
  EXPECT_EQ(probe->mode_exits, 1);
  EXPECT_EQ(ws->library_list.next, nullptr);
  EXPECT_EQ(ws->mode_list.next, nullptr);
  EXPECT_EQ(ws->library_count + ws->mode_count, 0);
}

// The candidates are a text file with a .so name, a shared object without an entry, a .dll name,
// and a mode placed in a library folder. Only c_mode.so loads, and none of the skips shows a
// message.
TEST_F(Loader, FilesThatAreNotModulesOfTheKindAreSkippedSilently) {
  ModuleTree tree;
  tree.AddFile("Modes", "a_text.so", "not a shared object\n");
  tree.Add("Modes", "no_entry", "b_no_entry.so");
  tree.Add("Modes", "mode_p1", "c_mode.so");
  tree.Add("Modes", "mode_p5a", "d_mode.dll");  // not a shared object name
  tree.Add("Flibs", "mode_p5b", "e_mode_only.so");  // a mode is not a function library
  MessageLog log;
  LoadModulesFrom(ws, tree.base());
  EXPECT_EQ(ModeNames(ws), std::vector<std::string>{"Low"});
  EXPECT_STREQ(ws->mode_list.next->file_name, "c_mode.so");
  EXPECT_EQ(ws->library_count, 0);
  EXPECT_TRUE(log.messages.empty());
}

// Files that dlopen would fault on (truncated copies of real modules) or wait on forever (a
// FIFO), and entry symbols that are data, are skipped as any file that is no module of the kind;
// the modules after them in the same folders still load.
TEST_F(Loader, HostileFilesAreSkippedAndLoadingGoesOn) {
  ModuleTree tree;
  std::string fixtures = std::string(MODULE_FIXTURE_DIR) + "/";
  for (const char* folder : {"Flibs", "Modes", "Handlers"}) {
    for (const char* source : {"flib_first", "mode_p5a", "handler_camera"}) {
      std::string module = fixtures + source + ".so";
      // Empty files are created first so the folders exist and CopyPrefix has a path to write. The
      // a_ and b_ prefixes place them before the real modules.
      std::string page = tree.AddFile(folder, std::string("a_page_") + source + ".so", "");
      std::string half = tree.AddFile(folder, std::string("b_half_") + source + ".so", "");
      // One copy keeps only the first 4096 bytes and the other the first half of the real module,
      // so each is a truncated shared object.
      hostile::CopyPrefix(module, page, 4096);
      hostile::CopyPrefix(module, half, hostile::FileSize(module) / 2);
    }
    tree.Add(folder, "data_entry", "c_data_entry.so");
  }
  // AddFile makes the folder and yields the path; the file is then removed so a FIFO can take the
  // same name.
  std::string fifo_path = tree.AddFile("Modes", "d_fifo.so", "");
  std::filesystem::remove(fifo_path);
  hostile::FifoGuard fifo(fifo_path);
  ASSERT_TRUE(fifo.made());
  // The z_ names sort after every hostile file, so these modules load only if the loader got past
  // all of them.
  tree.Add("Flibs", "flib_first", "z_flib.so");
  tree.Add("Modes", "mode_p1", "z_mode.so");
  tree.Add("Handlers", "handler_camera", "z_camera.so");
  MessageLog log;
  LoadModulesFrom(ws, tree.base());
  // A true result from Finish is reported as the loader having waited on the FIFO.
  EXPECT_FALSE(fifo.Finish()) << "the loader waited on the FIFO";
  EXPECT_EQ(ModeNames(ws), std::vector<std::string>{"Low"});
  ASSERT_EQ(ws->library_count, 1);
  EXPECT_STREQ(ws->library_list.next->file_name, "z_flib.so");
  ASSERT_EQ(ws->handler_count, 1);
  EXPECT_STREQ(ws->handler_list.next->file_name, "z_camera.so");
  EXPECT_TRUE(log.messages.empty());
}

// Both the root ("Tovarin") and the folders ("HANDLERS", "modes") are spelt in other cases than
// the loader's own names, yet both modules load.
TEST_F(Loader, FolderNamesMatchWithoutRegardToCase) {
  ModuleTree tree;
  std::string path = tree.Add("HANDLERS", "handler_camera", "camera.so", "Tovarin");
  tree.Add("modes", "mode_p1", "low.so", "Tovarin");
  FixtureProbe* probe = tree.Probe(path);
  LoadModulesFrom(ws, tree.base());
  EXPECT_EQ(ws->handler_count, 1);
  ASSERT_NE(ws->handler_list.next, nullptr);
  EXPECT_STREQ(ws->handler_list.next->name, "Camera");
  EXPECT_EQ(ws->handler_list.next->id, 8);
  EXPECT_EQ(ws->mode_count, 1);
  // The handler module was handed the workspace under test.
  EXPECT_EQ(probe->workspace, ws);
  UnloadModules(ws);
  EXPECT_EQ(probe->handler_exits, 1);
}

TEST_F(Loader, FunctionLibrariesFollowTheFolderOrder) {
  ModuleTree tree;
  // "Flibs" is scanned before "QV" whatever the file names say.
  tree.Add("QV", "flib_first", "a_qv.so");
  tree.Add("Flibs", "flib_second", "z_flibs.so");
  LoadModulesFrom(ws, tree.base());
  ASSERT_EQ(ws->library_count, 2);
  EXPECT_STREQ(ws->library_list.next->file_name, "z_flibs.so");
  EXPECT_STREQ(ws->library_list.next->next->file_name, "a_qv.so");
  ExpectLinked(&ws->library_list);
  // Each of flib_first and flib_second publishes two functions, giving a total of 4.
  EXPECT_EQ(ws->function_total, 4);
}

// A mode that sets nothing but its name leaves exit, create_interface, deactivate and draw null;
// the workspace must never call them.
TEST_F(Loader, NullModeFunctionsAreNeverCalled) {
  ModuleTree tree;
  tree.Add("Modes", "mode_bare", "bare.so");
  tree.Add("Modes", "mode_p1", "low.so");
  LoadModulesFrom(ws, tree.base());
  ASSERT_EQ(ws->mode_count, 2);
  CreateModuleInterfaces();
  // After the interfaces are created, Low is the active mode, not the bare one.
  EXPECT_STREQ(ws->active_mode->name, "Low");
  NotifyInterfaceOpened();
  // Selecting by the name "bare" reaches the mode named "Bare", so the name match ignores case.
  SetActiveMode(nullptr, "bare");
  EXPECT_STREQ(ws->active_mode->name, "Bare");
  // Passing a record and a null name selects that record. Switching away from Bare must skip its
  // null deactivate.
  SetActiveMode(ws->mode_list.next, nullptr);  // deactivates the bare mode
  EXPECT_STREQ(ws->active_mode->name, "Low");
  UnloadModules(ws);
  EXPECT_EQ(ws->mode_list.next, nullptr);
}

// The module SDK's example, loaded like any other mode.
TEST_F(Loader, TheSdkExampleGreetsTheActiveObject) {
  ModuleTree tree;
  tree.Add("Modes", "hello_mode", "hello_mode.so");
  LoadModulesFrom(ws, tree.base());
  CreateModuleInterfaces();
  ASSERT_NE(ws->active_mode, nullptr);
  EXPECT_STREQ(ws->active_mode->name, "Hello");
  // "HelloCount" is not a registry name of the workspace; the look-up gets it only by asking the
  // loaded modes.
  auto* count = static_cast<int32_t*>(QVLookup("HelloCount"));
  ASSERT_NE(count, nullptr) << "the registry asks the modes for names it does not know";
  char name[] = "Box";
  QVObject box{};
  box.name = name;
  ProcessModes(nullptr, &box, QV_CATEGORY_OBJECT, QV_OBJECT_SELECTED);
  // The example counts only the selection event, so the pick event leaves the count at 1.
  ProcessModes(nullptr, &box, QV_CATEGORY_OBJECT, QV_OBJECT_PICKED);  // not listened to
  EXPECT_EQ(*count, 1);
  EXPECT_STREQ(cInfo_Text, "Hello, Box!");
}

TEST(ModuleFileName, ALongNameIsCutToTheField) {
  QVMode record{};
  // Filling with 'x' beforehand means a missing terminator would show up as a longer string.
  std::memset(record.file_name, 'x', sizeof record.file_name);
  std::string long_name(300, 'n');
  CopyModuleFileName(record.file_name, sizeof record.file_name, long_name.c_str());
  EXPECT_EQ(std::strlen(record.file_name), sizeof record.file_name - 1);
  EXPECT_EQ(std::string(record.file_name), long_name.substr(0, sizeof record.file_name - 1));
  // own_b is value-initialised to zero, so a nonzero byte there would mean the copy ran past
  // file_name.
  EXPECT_EQ(record.own_b[0], 0) << "nothing written past the field";
}

}  // namespace
