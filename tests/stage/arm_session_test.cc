// The arm session headless: the plug-in driven through its view window by a script.
#include <gtest/gtest.h>

#include <sstream>

#include "arm_script.h"
#include "session.h"

namespace stage {
namespace {

TEST(ArmSession, DragsRecordKeysThatPlayBackWhereTheyWereLeft) {
  SessionOptions options;
  options.plugin_path = TOVARIN_PLUGIN_PATH;
  options.script_path = "-";
  options.headless = true;
  std::istringstream in(ArmScript());
  std::ostringstream out, errors;
  EXPECT_EQ(RunSession(options, in, out, errors), 0) << errors.str();
}

// A wrong expectation stops the script with both values and its line.
TEST(ArmSession, AnExpectationThatFailsNamesBothValues) {
  SessionOptions options;
  options.plugin_path = TOVARIN_PLUGIN_PATH;
  options.script_path = "-";
  options.headless = true;
  std::istringstream in("pass\nobject hand - 0 1 0\nexpect hand ypos 2\nclose\n");
  std::ostringstream out, errors;
  EXPECT_NE(RunSession(options, in, out, errors), 0);
  EXPECT_NE(errors.str().find("script line 3: expect hand ypos 2: is 1, not 2"), std::string::npos)
      << errors.str();
}

}  // namespace
}  // namespace stage
