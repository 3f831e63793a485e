/*
 * Tests the splitting of dialog file lists and QVFileRequester over a scripted dialog backend.
 * List builds the dialog's format: entries separated by NULs and ended by a second NUL. The
 * fixture installs ScriptedDialog, which records what it was offered and writes the script's
 * answer into the caller's buffers, or cancels when answer_files is empty. The buffers start with
 * old contents so tests can tell what was changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "modules/file_requester.h"
#include "platform/file_dialog.h"
#include "core/globals.h"
#include "tovarin/functions.h"

namespace {

// A file list as the dialog returns it; std::string keeps the embedded NULs.
std::string List(std::initializer_list<const char*> parts) {
  // For example {"/dir", "a.txt"} gives "/dir\0a.txt\0\0".
  std::string list;
  for (const char* p : parts) list.append(p).push_back('\0');
  list.push_back('\0');
  return list;
}

// With several entries the first is the folder and index i names entry i+1 joined to it, and "/"
// is joined without a second slash. A single entry is already the full path. Any index past the
// last file, or below 0, returns 0 and leaves path untouched.
TEST(QVParseFileList, TakesASelectionApart) {
  std::string folder_and_two = List({"/dir", "a.txt", "b.txt"});
  std::string single = List({"/dir/a.txt"});
  std::string root = List({"/", "a.txt"});
  struct Case {
    const std::string* files;
    int32_t index;
    int32_t result;
    const char* path;
  } cases[] = {
      {&folder_and_two, 0, 1, "/dir/a.txt"}, {&folder_and_two, 1, 1, "/dir/b.txt"},
      {&folder_and_two, 2, 0, nullptr},       {&folder_and_two, -1, 0, nullptr},
      {&single, 0, 1, "/dir/a.txt"},          {&single, 1, 0, nullptr},
      {&root, 0, 1, "/a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " of a list of " + std::to_string(c.files->size()));
    char path[64] = "untouched";
    EXPECT_EQ(QVParseFileList(c.files->data(), path, c.index), c.result);
    EXPECT_STREQ(path, c.path ? c.path : "untouched");
  }
}

// The scripted dialog: what it was asked and what it answers.
struct Script {
  int calls = 0;
  int32_t save = -1;
  uint32_t flags = 0;
  std::string offered_file, offered_name;
  std::string answer_files;  // empty: cancel
  std::string answer_name;
} script;

int32_t ScriptedDialog(int32_t save, const char*, const char*, const char*, uint32_t flags,
                       char* files, int32_t files_size, char* name, int32_t name_size) {
  ++script.calls;
  script.save = save;
  script.flags = flags;
  script.offered_file = files;
  script.offered_name = name;
  // An empty answer stands for cancel: the buffers are not written.
  if (script.answer_files.empty()) return 0;
  // Copies at most files_size bytes, so an answer as long as the buffer arrives with no
  // terminator.
  std::memcpy(files, script.answer_files.data(),
              std::min<size_t>(script.answer_files.size(), files_size));
  std::strncpy(name, script.answer_name.c_str(), name_size);
  return 1;
}

class FileRequester : public ::testing::Test {
 protected:
  void SetUp() override {
    script = Script{};
    platform::SetFileDialogBackend(ScriptedDialog);
  }
  void TearDown() override { platform::SetFileDialogBackend(nullptr); }

  // Sends the fixture's buffers, with "/start" as the start folder and "Pick" as the title.
  int32_t Ask(int32_t mode, uint32_t flags = 0) {
    return QVFileRequester(files, sizeof files, name, sizeof name, folder, "/start", "Pick",
                           flags, mode, nullptr);
  }
  char files[64] = "old files";
  char name[16] = "scene.qv";
  char folder[64] = "old folder";
};

// In save mode the dialog gets save = 1 and is offered the current name in both fields. The folder
// is the chosen path up to its last slash: "/data/scenes".
TEST_F(FileRequester, ASingleChoiceGivesPathNameAndFolder) {
  script.answer_files = List({"/data/scenes/walk.qv"});
  script.answer_name = "walk.qv";
  EXPECT_EQ(Ask(QV_FILE_SAVE), 1);
  EXPECT_EQ(script.save, 1);
  EXPECT_EQ(script.flags & 0x80004u, 0x80004u);
  EXPECT_EQ(script.offered_file, "scene.qv") << "the dialog opens with the name filled in";
  EXPECT_EQ(script.offered_name, "scene.qv");
  EXPECT_STREQ(files, "/data/scenes/walk.qv");
  EXPECT_STREQ(name, "walk.qv");
  EXPECT_STREQ(folder, "/data/scenes");
}

TEST_F(FileRequester, AMultipleChoiceKeepsTheWholeListForParsing) {
  script.answer_files = List({"/data", "a.qv", "b.qv"});
  script.answer_name = "a.qv";
  EXPECT_EQ(Ask(QV_FILE_OPEN, QV_FILE_ALLOWMULTISELECT), 1);
  EXPECT_EQ(script.flags & QV_FILE_ALLOWMULTISELECT, QV_FILE_ALLOWMULTISELECT);
  // For several files the folder is the list's first entry, and files keeps the whole list for
  // QVParseFileList.
  EXPECT_STREQ(folder, "/data");
  char path[64];
  EXPECT_EQ(QVParseFileList(files, path, 1), 1);
  EXPECT_STREQ(path, "/data/b.qv");
}

TEST_F(FileRequester, CancelOrAnUnknownModeLeavesEverythingAsItWas) {
  EXPECT_EQ(Ask(QV_FILE_OPEN), 0);  // the script cancels
  EXPECT_EQ(script.calls, 1);
  script.answer_files = List({"/x"});
  // Mode 2 is neither open nor save, so no dialog opens and the buffers keep their old contents.
  EXPECT_EQ(Ask(2), 0);
  EXPECT_EQ(script.calls, 1) << "no dialog for a mode other than open or save";
  EXPECT_STREQ(files, "old files");
  EXPECT_STREQ(name, "scene.qv");
  EXPECT_STREQ(folder, "old folder");
}

TEST_F(FileRequester, AnAnswerFillingTheBufferStaysTerminated) {
  script.answer_files = std::string(sizeof files, 'p');  // no terminator at all
  script.answer_name = std::string(sizeof name + 4, 'n');
  EXPECT_EQ(Ask(QV_FILE_OPEN), 1);
  // 64 bytes of 'p' leave a 62-character path, which keeps the list's two terminators. The
  // 20-character name is cut to 15.
  EXPECT_EQ(std::strlen(files), sizeof files - 2);
  EXPECT_EQ(std::strlen(name), sizeof name - 1);
}

TEST_F(FileRequester, AHeadlessHostAnswersWithItsScriptedDialog) {
  platform::SetFileDialogBackend(nullptr);
  // With no backend and no host stage, the request is cancelled without any dialog, so the script
  // is first called by the host's dialog below.
  EXPECT_EQ(Ask(QV_FILE_OPEN), 0) << "no host dialog and no desktop: cancelled";
  HostStageServices stage{};
  stage.file_dialog = ScriptedDialog;
  hostStage = &stage;
  script.answer_files = List({"/host/pick.qv"});
  script.answer_name = "pick.qv";
  EXPECT_EQ(Ask(QV_FILE_OPEN), 1);
  // Reset so later tests do not reach this stack record.
  hostStage = nullptr;
  EXPECT_EQ(script.calls, 1);
  EXPECT_STREQ(folder, "/host");
}

}  // namespace
