// The demo as a person runs it: the stand-in command plays the demo's own plug-in folder, whose
// mode builds the arm, and prints the goal, the effector and their distance for every frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct DemoLine {
  double goal[3];
  double effector[3];
  double distance;
};

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

TEST(Demo, TheArmReachesTheCirclingGoalInEveryPlayedFrame) {
  // The standard mode keeps its settings file in TEMP: give it a folder of its own.
  const std::filesystem::path temp =
      std::filesystem::temp_directory_path() / ("tovarin-demo-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(temp);
  const std::string out =
      RunCommand("TEMP=" + temp.string() + " " + TOVARIN_STAGE_BINARY + " demo --frames 12 2>&1");
  std::filesystem::remove_all(temp);

  std::vector<DemoLine> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    DemoLine d;
    if (std::sscanf(line.c_str(), "  goal (%lf, %lf, %lf)  effector (%lf, %lf, %lf)  distance %lf",
                    &d.goal[0], &d.goal[1], &d.goal[2], &d.effector[0], &d.effector[1],
                    &d.effector[2], &d.distance) == 7) {
      lines.push_back(d);
    }
  }
  ASSERT_EQ(lines.size(), 12u) << out;
  for (const DemoLine& d : lines) EXPECT_LE(d.distance, 1e-5) << out;
  // The goal travels a quarter of its circle around (0, 1, 1.5) in 12 of 48 frames.
  EXPECT_NEAR(lines.front().goal[0], 1.0, 1e-9);
  EXPECT_NEAR(lines.back().goal[0], 0.1226, 1e-3);
  EXPECT_NEAR(lines.back().goal[1], 1.9899, 1e-3);
  EXPECT_NE(out.find("session ended: result 0"), std::string::npos) << out;
}

}  // namespace
