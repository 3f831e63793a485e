/*
 * Checks the host services a Stage hands to plug-ins through its static global function, each
 * looked up by name as a plug-in would. Each test builds a Stage from StageOptions, fetches
 * service tables or functions by name, calls them, and compares the results with what the Stage
 * recorded. The recorded state covers printed and kept messages, item walks, display and scene
 * values, message boxes and file dialogs. Scripted answers are queued on the services object
 * before the box or dialog that takes them. Anything the Stage cannot pass on is counted in
 * problems().
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "stage.h"

namespace stage {
namespace {

// Asks the current Stage, as a plug-in does.
template <typename T>
T* Service(const char* name) {
  // The second argument is passed as 0 in every call here. The untyped answer is cast to whatever
  // table type the caller names, so T must match the service asked for.
  return static_cast<T*>(Stage::global_function()(name, 0));
}

TEST(HostServices, AnswersEveryServiceByNameAndWithholdsOnRequest) {
  const char* names[] = {
      HOST_SERVICE_MESSAGES,  HOST_SERVICE_DIRECTORY,    HOST_SERVICE_OBJECT_INFO,
      HOST_SERVICE_ITEM_INFO, HOST_SERVICE_CAMERA_INFO,  HOST_SERVICE_SCENE_INFO,
      HOST_SERVICE_SYSTEM_ID, HOST_SERVICE_HOST_DISPLAY, HOST_SERVICE_PANELS,
      HOST_SERVICE_STAGE,
  };
  // One Stage is built fresh for each withheld name, so only that single service goes missing in
  // each pass.
  for (const char* withheld : names) {
    SCOPED_TRACE(withheld);
    StageOptions options;
    options.withheld = {withheld};
    Stage stage(options);
    for (const char* name : names) {
      void* answer = Stage::global_function()(name, 0);
      // Comparing the pointers is enough here, because name and withheld both come from the same
      // array.
      EXPECT_EQ(answer == nullptr, name == withheld) << name;
    }
    // An unknown name is answered with null, whatever is withheld.
    EXPECT_EQ(Stage::global_function()("LW No Such Service", 0), nullptr);
  }
}

TEST(HostServices, SystemIdNamesTheApplicationAndIsNeverNull) {
  for (uint32_t type : {HOST_SYSTEM_LAYOUT, HOST_SYSTEM_MODELER, HOST_SYSTEM_RENDER_NODE}) {
    StageOptions options;
    options.system_type = type;
    Stage stage(options);
    // The identifier is an integer carried in the pointer itself, so it is read with
    // HOST_SYSTEM_ID_TYPE after a cast to uintptr_t and is never dereferenced.
    void* id = Stage::global_function()(HOST_SERVICE_SYSTEM_ID, 0);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(HOST_SYSTEM_ID_TYPE(reinterpret_cast<uintptr_t>(id)), type);
  }
}

TEST(HostServices, MessagesArePrintedAndKept) {
  std::ostringstream err;
  StageOptions options;
  options.err = &err;
  Stage stage(options);
  auto* ms = Service<HostMessageFuncs>(HOST_SERVICE_MESSAGES);
  ms->info("Loaded", nullptr);
  ms->error("Can't access Item Info", "second line");
  ms->warning(nullptr, "only the second");
  // A null line prints as empty, and " / " with the second line appears only when a second line is
  // given. So info with a null second line has no separator, and warning with a null first line
  // starts blank.
  EXPECT_EQ(err.str(),
            "info: Loaded\n"
            "error: Can't access Item Info / second line\n"
            "warning:  / only the second\n");
  ASSERT_EQ(stage.services().messages().size(), 3u);
  EXPECT_EQ(stage.services().messages()[1].kind, "error");
  // A missing second line is kept as an empty optional, not as an empty string.
  EXPECT_FALSE(stage.services().messages()[0].line2.has_value());
}

TEST(HostServices, ItemWalksFollowKindsAndParents) {
  Stage stage;
  HostServices& s = stage.services();
  // A fresh Stage already holds one camera, named "Camera", first in items().
  HostItemID camera = s.items().front().get();
  HostItemID body = s.AddItem(HOST_ITEM_OBJECT, "Body", nullptr, "/objects/body.obj");
  HostItemID arm = s.AddItem(HOST_ITEM_OBJECT, "Arm", body, "/objects/arm.obj");
  HostItemID cam2 = s.AddItem(HOST_ITEM_CAMERA, "Close-up", body);
  auto* it = Service<HostItemInfo>(HOST_SERVICE_ITEM_INFO);
  auto* ob = Service<HostObjectInfo>(HOST_SERVICE_OBJECT_INFO);

  EXPECT_STREQ(it->name(it->first(HOST_ITEM_CAMERA, nullptr)), "Camera");
  // next walks items of the same kind in order of addition. The default camera therefore leads to
  // cam2, although Body and Arm were added between them.
  EXPECT_EQ(it->next(camera), cam2);
  EXPECT_EQ(it->next(cam2), nullptr);
  EXPECT_EQ(it->first(HOST_ITEM_OBJECT, nullptr), body);
  EXPECT_EQ(it->next(body), arm);
  EXPECT_EQ(it->firstChild(body), arm);
  // Children of body are walked in order of addition whatever their kind: the object arm, then the
  // camera cam2.
  EXPECT_EQ(it->nextChild(body, arm), cam2);
  EXPECT_EQ(it->nextChild(body, cam2), nullptr);
  EXPECT_EQ(it->parent(cam2), body);
  EXPECT_EQ(it->type(cam2), HOST_ITEM_CAMERA);
  EXPECT_STREQ(ob->filename(arm), "/objects/arm.obj");
  // Only items added with a file name answer one; the camera was added without one.
  EXPECT_EQ(ob->filename(camera), nullptr);
  // An identifier the host never gave out is answered, not followed.
  int stranger = 0;
  EXPECT_EQ(it->name(&stranger), nullptr);
  EXPECT_EQ(it->next(&stranger), nullptr);
  EXPECT_EQ(it->type(&stranger), -1);
}

TEST(HostServices, SceneDisplayAndContentFolder) {
  StageOptions options;
  options.display_width = 800;
  options.display_height = 600;
  options.content_folder = "/content";
  Stage stage(options);
  auto* si = Service<HostSceneInfo>(HOST_SERVICE_SCENE_INFO);
  EXPECT_EQ(si->filename, nullptr);
  // With no scene loaded, the file name is null and the frame rate defaults to 24 a second.
  EXPECT_EQ(si->framesPerSecond, 24.0);
  auto* hd = Service<HostDisplayInfo>(HOST_SERVICE_HOST_DISPLAY);
  EXPECT_EQ(hd->headless, 1);
  EXPECT_EQ(hd->width, 800);
  EXPECT_EQ(hd->height, 600);
  auto dir =
      reinterpret_cast<HostDirectoryFunc>(Stage::global_function()(HOST_SERVICE_DIRECTORY, 0));
  // The directory service is a bare function rather than a table, hence the reinterpret_cast.
  // "Content" maps to options.content_folder and unknown names map to null.
  EXPECT_STREQ(dir("Content"), "/content");
  EXPECT_EQ(dir("Nonsense"), nullptr);
}

TEST(HostServices, MessageBoxesTakeQueuedAnswersElseTheDefault) {
  Stage stage;
  auto* ss = Service<HostStageServices>(HOST_SERVICE_STAGE);
  // With nothing queued, each box takes its default: YES for a yes/no box, OK for an OK box.
  EXPECT_EQ(ss->message_box("tovarin Message", "Delete?", HOST_MB_YESNO), HOST_ID_YES);
  EXPECT_EQ(ss->message_box("tovarin Message", "Done", HOST_MB_OK), HOST_ID_OK);
  stage.services().QueueAnswer(HOST_ID_NO);
  stage.services().QueueAnswer(HOST_ID_CANCEL);
  // Queued answers are taken first in, first out, one per box.
  EXPECT_EQ(ss->message_box("tovarin Message", "Delete?", HOST_MB_YESNOCANCEL), HOST_ID_NO);
  EXPECT_EQ(ss->message_box("tovarin Message", "Save?", HOST_MB_OKCANCEL), HOST_ID_CANCEL);
  // An answer the box does not offer is not passed on.
  stage.services().QueueAnswer(HOST_ID_NO);
  EXPECT_EQ(ss->message_box("tovarin Message", "Done", HOST_MB_OK), HOST_ID_OK);
  // The refused NO is the one problem logged, and the box falls back to its default OK.
  EXPECT_EQ(stage.problems().size(), 1u);

  const auto& boxes = stage.services().message_boxes();
  // Every box is recorded, the one with the refused answer included. Index 2 is the first box that
  // took a queued answer.
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[2].caption, "tovarin Message");
  EXPECT_EQ(boxes[2].text, "Delete?");
  EXPECT_EQ(boxes[2].flags, static_cast<uint32_t>(HOST_MB_YESNOCANCEL));
  EXPECT_EQ(boxes[2].answer, HOST_ID_NO);
}

TEST(HostServices, FileDialogsHandOverTheScriptedChoiceOrCancel) {
  Stage stage;
  auto* ss = Service<HostStageServices>(HOST_SERVICE_STAGE);
  HostServices& s = stage.services();
  char files[64];
  char name[16];
  // Each call refills both buffers with 'x' and puts "start.obj" at the front, so any byte the
  // dialog writes or leaves can be told apart. files_size lets a case offer less room than the
  // 64-byte array.
  auto dialog = [&](uint32_t flags, int32_t files_size = sizeof files) {
    std::memset(files, 'x', sizeof files);
    std::memset(name, 'x', sizeof name);
    std::strcpy(files, "start.obj");
    return ss->file_dialog(0, "Load Object", "/objects", nullptr, flags, files, files_size, name,
                           sizeof name);
  };

  EXPECT_EQ(dialog(0), 0);  // nothing queued: cancelled, nothing written
  EXPECT_STREQ(files, "start.obj");
  EXPECT_EQ(name[0], 'x');

  s.QueueFileChoice({"/objects/arm.obj"});
  ASSERT_EQ(dialog(0), 1);
  // A single choice is the full path followed by two NULs, and the file part alone goes to name.
  EXPECT_EQ(std::string(files, 18), std::string("/objects/arm.obj\0\0", 18));
  EXPECT_STREQ(name, "arm.obj");
  // The bytes after the path, all 'x' before the call, end up zeroed to the end of the buffer.
  EXPECT_EQ(files[62], '\0');
  EXPECT_EQ(files[63], '\0');

  s.QueueFileChoice({"/objects/arm.obj", "/objects/leg.obj"});
  ASSERT_EQ(dialog(HOST_FILE_MULTISELECT), 1);
  // With multiple selection the folder comes first, then each file name, each NUL-terminated, and
  // one more NUL closes the list: 26 bytes for two files here.
  EXPECT_EQ(std::string(files, 26), std::string("/objects\0arm.obj\0leg.obj\0\0", 26));

  // A choice that does not fit is not handed over in part.
  s.QueueFileChoice({"/objects/a-rather-long-name.obj"});
  // The 31-character path needs more than the 20 bytes offered, so the dialog cancels and files
  // keeps "start.obj".
  EXPECT_EQ(dialog(0, 20), 0);
  EXPECT_STREQ(files, "start.obj");

  s.QueueFileChoice({"/objects/arm.obj", "/objects/leg.obj"});
  EXPECT_EQ(dialog(0), 0);
  // Only the two-file choice in a single-file dialog counts as a problem; the choice that did not
  // fit logged none.
  ASSERT_EQ(stage.problems().size(), 1u);
  EXPECT_EQ(stage.problems()[0],
            "2 files chosen in a dialog without multiple selection; cancelled");

  // All five dialogs are recorded, cancelled ones included, and initial_name is read from the
  // files buffer as passed in.
  ASSERT_EQ(s.file_dialogs().size(), 5u);
  EXPECT_EQ(s.file_dialogs()[1].title, "Load Object");
  EXPECT_EQ(s.file_dialogs()[1].initial_folder, "/objects");
  EXPECT_EQ(s.file_dialogs()[1].initial_name, "start.obj");
}

}  // namespace
}  // namespace stage
