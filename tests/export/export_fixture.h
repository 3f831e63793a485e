// Scenes for the export tests, built in a real workspace: nulls keyed channel by channel, and
// the export's document of them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "anim/frame_fixture.h"
#include "anim/ik.h"
#include "anim/interpolation.h"
#include "export/export_gltf.h"
#include "export/world_check.h"

namespace export_test {

using gltf_export::Channel;
using gltf_export::Document;
using gltf_export::ExportOptions;
using gltf_export::ExportSummary;
using gltf_export::Interpolation;
using gltf_export::Path;
using gltf_export::Recording;

// Test fixture that adds two things to FrameTest's workspace: a scratch folder for each test, and
// the results of one export build (doc, rec, summary), which tests read through NodeOf and
// ChannelOf.
class ExportTest : public frame_test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The folder name joins the process id and the test's name, so separate test processes, and
    // tests within one process, each get a folder of their own.
    folder_ = std::filesystem::temp_directory_path() /
              ("tovarin-export-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    FrameTest::TearDown();
  }

  std::string File(const std::string& name) const { return (folder_ / name).string(); }

  // Keys at the given (time, value) pairs on one channel, in any order.
  void Keys(QVObject* o, int channel, std::initializer_list<std::pair<double, double>> keys) {
    for (const auto& [time, value] : keys) Key(o, time, channel, value);
  }

  bool Build(double first, double last, bool subframes = false) {
    ExportOptions options;
    options.first = first;
    options.last = last;
    options.subframes = subframes;
    // Only summary is reset before each build, so a second Build in one test starts from zero
    // counts; doc and rec are handed over as they stand.
    summary = ExportSummary{};
    std::string error[2];
    const bool ok = gltf_export::BuildExport(options, &doc, &rec, &summary, error);
    // Both error strings go into the failure message, and the result is also returned so a test
    // can stop early.
    EXPECT_TRUE(ok) << error[0] << " / " << error[1];
    return ok;
  }

  int NodeOf(const QVObject* o) const {
    for (size_t n = 0; n < doc.nodes.size(); ++n) {
      if (doc.nodes[n].object == o) return static_cast<int>(n);
    }
    return -1;
  }

  const Channel* ChannelOf(const QVObject* o, Path path) const {
    for (const Channel& ch : doc.channels) {
      // A channel matches only when both its node index and its path match. When no channel
      // matches, the result is null.
      if (ch.node == NodeOf(o) && ch.path == path) return &ch;
    }
    return nullptr;
  }

  Document doc;
  Recording rec;
  ExportSummary summary;
  std::filesystem::path folder_;
};

}  // namespace export_test
