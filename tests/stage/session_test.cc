/*
 * Drives the stage's session runner, server listing, command-line parser and exporter, checking
 * exit status and exact text output. Each in-process session gets its script from a string stream
 * and writes to two string streams, so standard output (frames and summary) and standard error
 * (messages and failures) are checked separately. The tests show status 0 for success, 1 for a
 * failed run and 2 for a script the parser rejects. One test runs the built binary through a
 * shell, because refusing a person's session without a display depends on the real environment.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_line.h"
#include "session.h"

namespace stage {
namespace {

// `status` is what RunSession returned; `out` and `err` hold everything written to each stream.
struct SessionRun {
  int status;
  std::string out;
  std::string err;
};

// A session of the fixture's miniature workspace with `script` on standard input.
SessionRun Session(SessionOptions options, const std::string& script) {
  // An empty plugin path falls back to the good fixture, so only tests that set a path load
  // something else.
  if (options.plugin_path.empty()) options.plugin_path = FIXTURE_GOOD;
  // "-" makes the session read `in`. With an empty script, `script_path` stays as the caller set
  // it, so an options-only session runs without a script.
  if (!script.empty()) options.script_path = "-";
  std::istringstream in(script);
  std::ostringstream out, err;
  int status = RunSession(options, in, out, err);
  return {status, out.str(), err.str()};
}

// The summary records the box's answer as 7 after `answer no`, and counts 5 passes although the
// script has one `pass` line.
TEST(Session, ScriptDrivesThePanelAndPlayback) {
  SessionRun run = Session({}, R"(# answer the fixture's question, then play three frames
answer no
press Ask
mode everyframe
set Direction Fwd
frames 3
play stop
pass
)");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "frame 0  clock 0.000\n"
            "frame 1  clock 1.000\n"
            "frame 2  clock 2.000\n"
            "session ended: result 0, 5 passes, 3 frames shown, 2 messages, 1 message box\n"
            "  info: answered / not yes\n"
            "  info: fixture closed\n"
            "  box \"Fixture\": Proceed? -> 7\n");
  // Messages go to standard error as they happen and are repeated in the summary on standard
  // output.
  EXPECT_EQ(run.err, "info: answered / not yes\ninfo: fixture closed\n");
}

TEST(Session, RealTimePlaybackFollowsTheVirtualClock) {
  // Each `wait 500` in real-time mode is followed by one frame line, at 12 and then 24. So each
  // wait advances the virtual clock by 12 frames.
  SessionRun run = Session({}, "mode realtime\nplay forward\nwait 500\nwait 500\nclose\n");
  EXPECT_EQ(run.status, 0) << run.err;
  // Cutting at "session" keeps only the frame lines and drops the summary.
  EXPECT_EQ(run.out.substr(0, run.out.find("session")),
            "frame 12  clock 12.000\nframe 24  clock 24.000\n");
}

// The frame limit alone ends the session. Four frames are numbered 0 to 3, so the last line before
// the summary is frame 3.
TEST(Session, OptionsPlayUntilTheFrameLimit) {
  SessionOptions options;
  options.play = 1;
  options.mode = 1;
  options.frames = 4;
  SessionRun run = Session(options, "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("frame 3  clock 3.000\nsession ended: result 0, 5 passes, 4 frames"),
            std::string::npos)
      << run.out;
}

TEST(Session, FailuresGiveANonZeroStatusAndSayWhy) {
  SessionOptions missing;
  missing.plugin_path = "/nonexistent/tovarin.p";
  SessionRun run = Session(missing, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tovarin: /nonexistent/tovarin.p: No such file or directory\n");

  // Script errors name the input, the line and the accepted words. They give status 2, apart from
  // run-time failures, which give 1.
  run = Session({}, "pass\nplay fast\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(
      run.err,
      "tovarin: (standard input): line 2: unknown play 'fast' (play forward|backward|stop)\n");

  SessionOptions old_host;
  old_host.version = 1;
  run = Session(old_host, "");
  EXPECT_EQ(run.status, 1);
  // An rfind at position 0 checks the prefix: the session still ends with a summary, but its
  // result is 1.
  EXPECT_EQ(run.out.rfind("session ended: result 1,", 0), 0u) << run.out;

  SessionOptions no_panels;
  // Withholding the panel services makes the plug-in fail before any panel opens. Only its error
  // line reaches standard error.
  no_panels.withheld = {"LWPanelServices"};
  run = Session(no_panels, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "error: no panels\n");

  // A script that fails at run time fails the session even though the plug-in returned 0.
  run = Session({}, "set Nobody 1\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("stage: script line 1: set Nobody 1: no control"), std::string::npos);
}

// A session for a person (no script, no limit) needs a display: without one it says so in one
// line and points to --headless, instead of closing at once as if all had gone well.
TEST(Session, APersonsSessionWithoutADisplayIsRefusedInOneLine) {
  struct Case {
    const char* display;
    const char* problem;
  } cases[] = {{"env -u DISPLAY", "DISPLAY is not set"},
               {"DISPLAY=/nonexistent:7", "cannot open the display /nonexistent:7 (DISPLAY)"}};
  for (const Case& c : cases) {
    // `2>&1` merges the binary's standard error into the pipe, so `out` holds everything it
    // printed.
    const std::string command = std::string(c.display) + " " + TOVARIN_STAGE_BINARY +
                                " scene open " TOVARIN_EXAMPLES "/arm.lws 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // pclose returns a wait status, which is why the WIFEXITED and WEXITSTATUS macros read it.
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << out;
    EXPECT_EQ(out, std::string("tovarin: no display to show the workspace on (") + c.problem +
                       "): add --headless, with --script or --passes, to run without one\n");
  }
}

TEST(Servers, ListsTheTableInOrder) {
  std::ostringstream out, err;
  EXPECT_EQ(ListServers(FIXTURE_GOOD, out, err), 0);
  // The plug-in's path comes first, then one indented line per server in table order, with the
  // class padded to a column.
  EXPECT_EQ(out.str(), std::string(FIXTURE_GOOD) +
                           "\n"
                           "  LayoutGeneric           tovarin\n"
                           "  LayoutGeneric           echo\n"
                           "  ItemMotionHandler       echo\n");
}

TEST(CommandLine, ParsesOptionsAndRejectsBadOnes) {
  std::string error;
  auto demo = ParseCommandLine(
      {"demo", "--frames", "10", "--display", "640x480", "--withhold", "System ID", "--headless"},
      &error);
  ASSERT_TRUE(demo) << error;
  EXPECT_EQ(demo->kind, CommandKind::kDemo);
  EXPECT_EQ(demo->session.frames, 10);
  EXPECT_EQ(demo->session.play, 1);  // the demo's own settings stay
  EXPECT_EQ(demo->session.display_width, 640);
  EXPECT_EQ(demo->session.withheld.count("System ID"), 1u);

  auto job = ParseCommandLine(
      {"export", "demo", "arm.glb", "--frames", "-2-30", "--fps", "25", "--subframes"}, &error);
  ASSERT_TRUE(job) << error;
  EXPECT_EQ(job->kind, CommandKind::kExport);
  EXPECT_EQ(job->export_job.input, "demo");
  EXPECT_EQ(job->export_job.output, "arm.glb");
  // In "-2-30" the first dash is a sign, so the range is -2 to 30.
  EXPECT_EQ(job->export_job.frames, std::make_pair(-2, 30));
  EXPECT_EQ(job->export_job.fps, 25.0);
  EXPECT_TRUE(job->export_job.subframes);

  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"run"}, "unknown command 'run'"},
      {{"session", "--passes", "0"}, "--passes 0: expected a whole number from 1"},
      {{"session", "--frames"}, "--frames needs a value"},
      {{"session", "--display", "800x"},
       "--display 800x: expected WIDTHxHEIGHT, each from 1 to 32767"},
      {{"session", "--play", "sideways"}, "--play sideways: expected forward or backward"},
      {{"session", "--system", "desktop"},
       "--system desktop: expected layout, modeler or render-node"},
      {{"servers", "--frames", "3"}, "unknown option '--frames'"},
      {{"session", "extra"}, "unknown option 'extra'"},
      {{"export", "demo"},
       "export needs an input (a host scene .lws, or demo) and an output file (.gltf or .glb)"},
      {{"export", "demo", "a.glb", "--frames", "9-3"},
       "--frames 9-3: expected A-B, whole frames with A no later than B"},
      {{"export", "demo", "a.glb", "--fps", "0"},
       "--fps 0: expected a number of frames a second above 0"},
  };
  for (const Case& c : cases) {
    // Failures are labelled with each case's last argument, which names the offending value.
    SCOPED_TRACE(c.args.back());
    // `error` is reused for every case. Each failed parse must overwrite it with its own message.
    EXPECT_FALSE(ParseCommandLine(c.args, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(Export, AnInputThatIsNoHostSceneIsRefusedWithWhatIsExpected) {
  std::ostringstream out, err;
  std::istringstream in;
  ExportJob job;
  job.input = "arm.qvs";
  job.output = "arm.glb";
  // An input that is neither a .lws scene nor `demo` fails with status 1 before any output file is
  // written.
  EXPECT_EQ(RunExport(job, in, out, err), 1);
  EXPECT_NE(err.str().find("\"arm.qvs\": expected a host scene (.lws; its side file opens with "
                           "it) or demo"),
            std::string::npos)
      << err.str();
}

}  // namespace
}  // namespace stage
