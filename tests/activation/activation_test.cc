// The workspace activation as the host drives it: tovarin.p loaded by the stand-in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapi/handler.h"
#include "stage.h"

namespace {

// The class under which the workspace itself is activated; the other entries of kServers are the
// handler and interface servers.
constexpr const char* kGeneric = HOST_CLASS_LAYOUT_GENERIC;

struct ServerName {
  const char* class_name;
  const char* name;
};
// The servers the plug-in must list, in its table's order; each of the displacer and mover names
// appears twice, once under a handler class and once under an interface class.
constexpr ServerName kServers[] = {
    {HOST_CLASS_LAYOUT_GENERIC, "tovarin"},
    {HOST_CLASS_DISPLACEMENT_HANDLER, "tovarin_displacer"},
    {HOST_CLASS_DISPLACEMENT_INTERFACE, "tovarin_displacer"},
    {HOST_CLASS_ITEM_MOTION_HANDLER, "tovarin_mover"},
    {HOST_CLASS_ITEM_MOTION_INTERFACE, "tovarin_mover"},
};

// Each recorded message goes through Format, so tests compare whole lines such as "error: ..."
// rather than message fields.
std::vector<std::string> Messages(stage::Stage& s) {
  std::vector<std::string> lines;
  for (const auto& m : s.services().messages()) lines.push_back(m.Format());
  return lines;
}

class Activation : public ::testing::Test {
 protected:
  void Load(stage::StageOptions options = {}) {
    host.reset();  // unload first, so that the plug-in starts afresh
    // Stage records the current stage as its previous one and restores it when dropped; building
    // the new one before the old one is gone would leave no current stage while the new one lives.
    host = std::make_unique<stage::Stage>(std::move(options));
    std::string error;
    // A failed fatal assertion returns only from this helper; the test then runs with no plug-in,
    // and Activate reports "no plug-in loaded".
    ASSERT_TRUE(host->Load(TOVARIN_PLUGIN_PATH, &error)) << error;
  }
  // Activates a server; the script (default: close at once) drives the panel.
  int32_t Activate(const char* class_name, const char* name, int32_t version = 2,
                   void* local = nullptr, const char* script = "close\n") {
    // Null queues nothing, for activations expected to end before any handle call; otherwise the
    // text is queued behind whatever earlier calls left in the runner.
    if (script) {
      EXPECT_TRUE(host->QueueScript(script, nullptr));
    }
    std::string error;
    // The result is empty only when no plug-in is loaded or it has no such server; anything the
    // server returns, refusals included, comes back as a value.
    auto result = host->Activate(class_name, name, version, local, nullptr, &error);
    EXPECT_TRUE(result.has_value()) << error;
    // -100 is none of the codes the tests expect (0, 1, 2), so a failed activation also fails the
    // caller's comparison.
    return result.value_or(-100);
  }

  // Null until Load; each Load replaces it with a new Stage.
  std::unique_ptr<stage::Stage> host;
  // Big enough for either handler table.
  alignas(void*) unsigned char handler_table[sizeof(HostDisplacementHandler)] = {};
};

TEST_F(Activation, ServersAreListedInTableOrder) {
  Load();
  const auto& servers = host->plugin()->servers();
  ASSERT_EQ(servers.size(), std::size(kServers));
  for (size_t i = 0; i < servers.size(); ++i) {
    EXPECT_EQ(servers[i].class_name, kServers[i].class_name);
    EXPECT_EQ(servers[i].server_name, kServers[i].name);
  }
}

TEST_F(Activation, UnsupportedVersionsAreRefusedWithoutTouchingTheHost) {
  Load();
  for (const ServerName& server : kServers) {
    for (int32_t version : {1, 4}) {
      SCOPED_TRACE(std::string(server.class_name) + " version " + std::to_string(version));
      // No script is queued, so the refusal must come before any panel runs; every server must
      // answer 1 to both version 1 and version 4.
      EXPECT_EQ(Activate(server.class_name, server.name, version, handler_table, nullptr), 1);
    }
  }
  // An empty request list shows the server asked the host for no global service before refusing.
  EXPECT_TRUE(host->services().requests().empty());
  EXPECT_TRUE(host->services().messages().empty());
}

TEST_F(Activation, OpensThePanelRunsTheLoopAndClosesNormally) {
  Load();
  // The default script "close" ends the panel at its first handle call, so one pass is enough for
  // the loop to finish and return 0.
  EXPECT_EQ(Activate(kGeneric, "tovarin"), 0);
  EXPECT_TRUE(host->services().messages().empty());
  EXPECT_GE(host->passes(), 1);
  ASSERT_EQ(host->panels().panels().size(), 1u);
  EXPECT_EQ(host->panels().panels()[0]->title, "tovarin 1.5");
  EXPECT_TRUE(host->panels().panels()[0]->destroyed) << "tear-down destroys the panel";
}

TEST_F(Activation, ModelerIsRefusedWithAMessageAndTheRenderNodeSilently) {
  stage::StageOptions modeler;
  modeler.system_type = HOST_SYSTEM_MODELER;
  Load(modeler);
  EXPECT_EQ(Activate(kGeneric, "tovarin", 2, nullptr, nullptr), 1);
  EXPECT_EQ(Messages(*host), (std::vector<std::string>{
                                 "error: Quovex is not a Modeler plugin!! / You can only load it "
                                 "in Layout."}));

  // Loading again replaces the whole Stage, so the messages checked below belong to the
  // render-node activation alone.
  stage::StageOptions node;
  node.system_type = HOST_SYSTEM_RENDER_NODE;
  Load(node);
  EXPECT_EQ(Activate(kGeneric, "tovarin", 3, nullptr, nullptr), 1);
  EXPECT_TRUE(host->services().messages().empty());
}

TEST_F(Activation, EachMissingServiceHasItsOwnMessage) {
  struct Case {
    const char* service;
    const char* message;  // null: the failure cannot be reported
  } cases[] = {
      {HOST_SERVICE_MESSAGES, nullptr},
      {HOST_SERVICE_DIRECTORY, "error: Unable to get Lightwave's Directory Information!"},
      {HOST_SERVICE_OBJECT_INFO, "error: Can't access Object Info"},
      {HOST_SERVICE_ITEM_INFO, "error: Can't access Item Info"},
      {HOST_SERVICE_CAMERA_INFO, "error: Can't access Camera Info"},
      {HOST_SERVICE_SCENE_INFO, "error: Unable to access scene information"},
      {HOST_SERVICE_SYSTEM_ID, "error: Unable to access host display"},
      {HOST_SERVICE_HOST_DISPLAY, "error: Unable to access host display"},
      {HOST_SERVICE_PANELS,
       "error: Unable to activate global LWPanelServices /      please add plugin lwpanels.p"},
  };
  // Each case starts a fresh Stage with one service withheld; the activation must answer 2 and
  // leave exactly the expected message, or none when the message service itself is the one
  // missing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    stage::StageOptions options;
    options.withheld = {c.service};
    Load(options);
    EXPECT_EQ(Activate(kGeneric, "tovarin", 2, nullptr, nullptr), 2);
    std::vector<std::string> expected;
    if (c.message) expected.push_back(c.message);
    EXPECT_EQ(Messages(*host), expected);
    EXPECT_TRUE(host->panels().panels().empty()) << "no panel is created before the services";
  }
}

// The mover fails for want of Item Info; once the service is given back, a displacer activation
// succeeds, and the next mover activation must not ask again.
TEST_F(Activation, HandlersAskForTheirServicesOnceAndRetryAfterAFailure) {
  stage::StageOptions options;
  options.withheld = {HOST_SERVICE_ITEM_INFO};
  Load(options);
  EXPECT_EQ(Activate(HOST_CLASS_ITEM_MOTION_HANDLER, "tovarin_mover", 2, handler_table, nullptr),
            2);
  EXPECT_EQ(Messages(*host), (std::vector<std::string>{"error: Can't access Item Info"}));

  host->services().Withhold(HOST_SERVICE_ITEM_INFO, false);
  EXPECT_EQ(
      Activate(HOST_CLASS_DISPLACEMENT_HANDLER, "tovarin_displacer", 2, handler_table, nullptr), 0);
  // Requests from here on belong to the second mover activation alone, after the displacer's
  // activation has already obtained Item Info.
  size_t requests = host->services().requests().size();
  EXPECT_EQ(Activate(HOST_CLASS_ITEM_MOTION_HANDLER, "tovarin_mover", 3, handler_table, nullptr),
            0);
  for (size_t i = requests; i < host->services().requests().size(); ++i) {
    EXPECT_NE(host->services().requests()[i], HOST_SERVICE_ITEM_INFO)
        << "the second handler activation asked for the services again";
  }
}

TEST_F(Activation, ASecondGenericInstanceIsRefusedOnceAsADuplicate) {
  Load();
  int first = 0, second = 0;
  EXPECT_EQ(Activate(kGeneric, "tovarin", 2, &first), 0);
  // A different local pointer, with no script, is refused with 2 and one message box.
  EXPECT_EQ(Activate(kGeneric, "tovarin", 2, &second, nullptr), 2);
  ASSERT_EQ(host->services().message_boxes().size(), 1u);
  const auto& box = host->services().message_boxes()[0];
  EXPECT_EQ(box.caption, "tovarin Message");
  EXPECT_EQ(box.text, "Duplicate Instance");
  EXPECT_EQ(box.flags, 0x30u);
  // The same second instance tried again is let through, and no further box is shown.
  EXPECT_EQ(Activate(kGeneric, "tovarin", 2, &second), 0);
  // The handlers' interfaces open the workspace without the duplicate test.
  EXPECT_EQ(Activate(HOST_CLASS_ITEM_MOTION_INTERFACE, "tovarin_mover"), 0);
  EXPECT_EQ(host->services().message_boxes().size(), 1u);
}

TEST_F(Activation, TheRegistryIsReachableWhileTheWorkspaceRunsAndEmptyAfter) {
  Load();
  EXPECT_EQ(Activate(kGeneric, "tovarin", 2, nullptr, "setting iOut 75\nclose\n"), 0);
  auto lookup = host->services().lookup();
  ASSERT_NE(lookup, nullptr);
  // iOut still holds the value the script wrote after the activation has returned, while the names
  // checked next are gone.
  EXPECT_EQ(*static_cast<int32_t*>(lookup("iOut")), 75);
  EXPECT_EQ(lookup("qv"), nullptr) << "the activation that created the workspace frees it";
  EXPECT_EQ(lookup("mn"), nullptr);
}

// The registry, not the spelling of a name, says what a script may write: a function published
// under an "i" name is refused, and a setting is found whatever the case of its name.
TEST_F(Activation, ScriptsWriteSettingsButNeverFunctions) {
  Load();
  // The lower-case "iout" reaches iOut; the refused second line is recorded as a problem, yet the
  // activation still returns 0 once the script runs out and the panel is closed.
  EXPECT_EQ(Activate(kGeneric, "tovarin", 2, nullptr, "setting iout 75\nsetting inverse_align 5\n"),
            0);
  EXPECT_EQ(*static_cast<int32_t*>(host->services().lookup()("iOut")), 75);
  ASSERT_EQ(host->problems().size(), 1u);
  EXPECT_EQ(host->problems()[0],
            "script line 2: setting inverse_align 5: \"inverse_align\" is a published function; "
            "only the workspace's int32 (i...) and double (d...) variables can be set");
}

std::vector<double> ShownClocks(stage::Stage& s) {
  std::vector<double> clocks;
  for (const auto& f : s.services().frames()) clocks.push_back(f.clock);
  return clocks;
}

TEST_F(Activation, PlaybackNeedsAnActiveObject) {
  Load();
  // Without a select no object is active, so playing forward and yielding shows no frame.
  EXPECT_EQ(Activate(kGeneric, "tovarin", 2, nullptr, "mode everyframe\nplay forward\npass\n"), 0);
  EXPECT_TRUE(host->services().frames().empty());
}

TEST_F(Activation, ClosingThePanelWhilePlayingEndsThePassAndTheLoop) {
  Load();
  EXPECT_EQ(Activate(kGeneric, "tovarin", 2, nullptr,
                     "select Camera\nmode everyframe\nplay forward\nframes 3\nclose\n"),
            0);
  // "frames 3" waits for three shown frames at clocks 0, 1 and 2 before close; an empty problem
  // list shows no stall was reported.
  EXPECT_EQ(ShownClocks(*host), (std::vector<double>{0, 1, 2}));
  EXPECT_TRUE(host->problems().empty());
}

TEST_F(Activation, RealTimePlaybackFollowsTheHostClock) {
  Load();
  EXPECT_EQ(Activate(kGeneric, "tovarin", 2, nullptr,
                     "select Camera\nsetting dFPS 24\nmode realtime\nplay forward\n"
                     "pass\nwait 500\nclose\n"),
            0);
  // The first frame is shown at clock 0 during pass; after 500 ms of virtual clock at 24 fps the
  // next one is at 0.5 × 24 = 12.
  EXPECT_EQ(ShownClocks(*host), (std::vector<double>{0, 12})) << "500 ms at 24 fps";
}

// The plug-in finds its module folders beside itself however long the path is.
TEST_F(Activation, ModulesAreFoundBesideAPlugInWithALongPath) {
  namespace fs = std::filesystem;
  fs::path built = fs::path(TOVARIN_PLUGIN_PATH).parent_path();
  // The process id keeps runs going at the same time from sharing one folder.
  fs::path base = fs::temp_directory_path() / ("tovarin-long-" + std::to_string(getpid()));
  fs::path folder = base;
  while (folder.string().size() < 300) folder /= "a-rather-long-folder-name";
  fs::create_directories(folder / "tovarin" / "Modes");
  fs::copy_file(built / "tovarin.p", folder / "tovarin.p");
  fs::copy_file(built / "libqvtools.so", folder / "libqvtools.so");
  fs::copy_file(built / "tovarin" / "Modes" / "standard_mode.so",
                folder / "tovarin" / "Modes" / "standard_mode.so");
  fs::path temp = base / "temp";
  fs::create_directories(temp);
  // TEMP points inside base, so the saved settings land where the test checks and go away with
  // base.
  setenv("TEMP", temp.c_str(), 1);

  host.reset();
  host = std::make_unique<stage::Stage>();
  std::string error;
  ASSERT_TRUE(host->Load((folder / "tovarin.p").string(), &error)) << error;
  EXPECT_EQ(Activate(kGeneric, "tovarin"), 0);
  // The standard mode, found in the module folder, saves the settings at the end.
  EXPECT_TRUE(fs::exists(temp / "tovarin" / "tovarin.cfg"));
  // The Stage is dropped, closing the copied library, before the folder that holds it is removed.
  host.reset();
  fs::remove_all(base);
}

// A panel size far out of range still lays the panel out: the working area is cleared with an
// empty box rather than a size that wrapped around.
TEST_F(Activation, AnExtremePanelSizeClearsAnEmptyArea) {
  Load();
  // -2147483648 is the smallest int32, written into both panel size settings before one pass draws
  // the panel.
  EXPECT_EQ(Activate(kGeneric, "tovarin", 2, nullptr,
                     "setting iPanel_Size_W -2147483648\nsetting iPanel_Size_H -2147483648\n"
                     "pass\nclose\n"),
            0);
  const stage::DrawCall* clear = nullptr;
  // The loop keeps the last matching five-argument box call, the one drawn after the sizes were
  // written.
  for (const auto& call : host->panels().draw_calls()) {
    if (call.kind == "box" && call.args.size() == 5 && call.args[1] == 4 && call.args[2] == 28) {
      clear = &call;
    }
  }
  ASSERT_NE(clear, nullptr);
  // Its last two arguments must be zero rather than the huge values an overflowing size would
  // give.
  EXPECT_EQ(clear->args[3], 0);
  EXPECT_EQ(clear->args[4], 0);
}

// The activation that made the workspace frees it, whatever was written into the published
// iLoaded_By_Interface in the meantime.
TEST_F(Activation, TheWorkspaceIsFreedWhateverILoadedByInterfaceSays) {
  Load();
  // Zero, a positive and a negative value are each written in turn; after each activation qv must
  // no longer be published.
  for (const char* value : {"0", "2", "-1"}) {
    SCOPED_TRACE(value);
    std::string script = std::string("setting iLoaded_By_Interface ") + value + "\nclose\n";
    EXPECT_EQ(Activate(kGeneric, "tovarin", 2, nullptr, script.c_str()), 0);
    EXPECT_EQ(host->services().lookup()("qv"), nullptr);
  }
}

TEST_F(Activation, APanelThatCannotOpenIsReported) {
  Load();
  // The panel services' open is made to fail, so the panel is created but never opened.
  host->panels().services()->open = [](HostPanelID, int32_t) -> int32_t { return 0; };
  EXPECT_EQ(Activate(kGeneric, "tovarin", 2, nullptr, nullptr), 2);
  EXPECT_EQ(Messages(*host),
            (std::vector<std::string>{"error: The host could not open the workspace panel. / "
                                      "Close some of the host's other windows and start tovarin "
                                      "again."}));
  // The panel created before the open failed must still be destroyed.
  ASSERT_EQ(host->panels().panels().size(), 1u);
  EXPECT_TRUE(host->panels().panels()[0]->destroyed);
  EXPECT_EQ(host->services().lookup()("qv"), nullptr) << "the workspace it made is freed";
}

// The host's font and first camera are handed to the modules.
TEST_F(Activation, TheHostFontAndCameraArePublished) {
  Load();
  EXPECT_EQ(Activate(kGeneric, "tovarin", 2, nullptr, "pass\nclose\n"), 0);
  auto lookup = host->services().lookup();
  auto* font = static_cast<const HostFont*>(lookup("wCurFont"));
  ASSERT_NE(font, nullptr);
  EXPECT_GT(font->pixel_height, 0);
  EXPECT_NE(lookup("lwCamera"), nullptr);
  // The published camera is the same object as the stage's first scene item.
  EXPECT_EQ(lookup("lwCamera"), host->services().items()[0].get());
}

// Under the asan preset a leak in any of these cycles fails the test at exit.
TEST_F(Activation, HundredCyclesOfActivationAndTearDown) {
  Load();
  int local = 0;
  for (int i = 0; i < 100; ++i) {
    // Each cycle passes the same local and alternates versions 2 and 3; every one must return 0,
    // so reusing one local never trips the duplicate-instance refusal.
    ASSERT_EQ(Activate(kGeneric, "tovarin", 2 + i % 2, &local, "pass\nclose\n"), 0) << i;
  }
  EXPECT_TRUE(host->services().messages().empty());
}

}  // namespace
