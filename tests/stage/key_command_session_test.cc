// The panel's key commands driven by session scripts in the real plug-in, with the mouse button
// held that chooses the channels they act on.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "session.h"

namespace stage {
namespace {

// Runs a headless session of the real plug-in: *err gets the messages shown, *out the summary
// with the message boxes asked.
int RunScript(const std::string& script, std::string* err, std::string* out = nullptr) {
  SessionOptions options;
  options.plugin_path = TOVARIN_PLUGIN_PATH;
  options.script_path = "-";
  options.headless = true;
  std::istringstream in(script);
  std::ostringstream summary, errors;
  const int status = RunSession(options, in, summary, errors);
  *err = errors.str();
  if (out) *out = summary.str();
  return status;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Keys created at 10, 20 and 30; the range 10..20 copied and pasted at 50 (keys at 50 and 60).
const std::string kEdits =
    "pass\nselect Camera\n"
    "setting iCurrent 10\nkey-command create\n"
    "setting iCurrent 20\nkey-command create left\n"
    "setting iCurrent 30\nkey-command create key left\n"
    "setting iOut 20\nsetting iIn 10\nkey-command copy range\n"
    "setting iCurrent 50\nkey-command paste\n";

// Copying the range of one frame tells whether a key of the active channel lies there: when
// none does, the host shows "There are no keys within the range.".
std::string Probe(int frame) {
  const std::string f = std::to_string(frame);
  return "setting iOut 100\nsetting iIn " + f + "\nsetting iOut " + f +
         "\nkey-command copy range\n";
}

constexpr const char* kNoKeys = "There are no keys within the range.";

TEST(KeyCommandSession, KeysCreatedCopiedOverARangeAndPastedLandOnTheirFrames) {
  std::string err;
  std::string script = kEdits;
  for (int frame : {10, 20, 30, 50, 60}) script += Probe(frame);
  ASSERT_EQ(RunScript(script + "close\n", &err), 0) << err;
  EXPECT_EQ(Count(err, kNoKeys), 0) << err;

  script = kEdits;
  for (int frame : {40, 55, 70}) script += Probe(frame);
  ASSERT_EQ(RunScript(script + "close\n", &err), 0) << err;
  EXPECT_EQ(Count(err, kNoKeys), 3) << err;
}

TEST(KeyCommandSession, TheHeldMouseButtonChoosesTheChannels) {
  // Cutting a range with the right button held cuts whole keys, and asks first; "No" keeps them.
  std::string err, out;
  const std::string script = kEdits + "setting iOut 60\nsetting iIn 50\nanswer no\n" +
                             "key-command cut range right\nkey-command cut range left\n" +
                             Probe(50) + Probe(60) + "close\n";
  ASSERT_EQ(RunScript(script, &err, &out), 0) << err;
  EXPECT_EQ(Count(out, "This will cut all channels on the range keys."), 1) << out;
  EXPECT_EQ(Count(err, kNoKeys), 2) << "the left-button cut took both keys\n" << err;
}

}  // namespace
}  // namespace stage
