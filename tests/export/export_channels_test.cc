// The exported channels against the workspace's own evaluation: cubic splines that are the
// workspace's curves, steps that hold as its stepped keys do, and baked samples that keep the
// world transforms within the bound with fewer samples than frames where the motion is smooth.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>

#include "export/cubic_tangents.h"
#include "export_fixture.h"

namespace export_test {
namespace {

using gltf_export::SampleChannel;

// The workspace measures the time within a segment in single precision, so the times compared
// are single-precision numbers: at those the workspace's curve is exactly its cubic.
std::vector<double> RandomTimes(double first, double last, int count) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(static_cast<float>(first), static_cast<float>(last));
  std::vector<double> times;
  for (int i = 0; i < count; ++i) times.push_back(u(rng));
  return times;
}

TEST_F(ExportTest, KochanekBartelsTranslationAndScaleAreCubicSplinesOnTheWorkspacesCurves) {
  QVObject* parent = Add("parent");
  SetValue(parent, 9, 0.5);  // the child's translation is measured from this pivot
  SetValue(parent, 11, -2.0);
  QVObject* child = Add("child", parent);
  // Evenly spaced keys without tension: the time warp is then the identity up to the rounding
  // of its handles (tension, or continuity and bias on uneven spacing, bend it, and the channel
  // is baked instead).
  Keys(child, 0, {{0, 0.0}, {10, 4.0}, {20, -3.0}, {30, 1.5}, {40, 2.0}});
  Keys(child, 1, {{10, 2.0}, {30, 7.0}});
  Keys(child, 8, {{20, 1.0}, {40, 2.5}});
  child->motion.keys[1].continuity[0] = -0.3f;
  child->motion.keys[2].bias[0] = 0.4f;
  child->motion.keys[3].flags[1] = QV_KEY_LINEAR;
  UpdateKeys(&child->motion);
  ASSERT_TRUE(Build(0, 40));

  for (Path path : {Path::kTranslation, Path::kScale}) {
    const Channel* ch = ChannelOf(child, path);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->interpolation, Interpolation::kCubicSpline);
    const int c0 = path == Path::kTranslation ? 0 : 6;
    const double offset[3] = {path == Path::kTranslation ? 0.5 : 0.0, 0.0,
                              path == Path::kTranslation ? -2.0 : 0.0};
    double worst = 0.0;
    for (double t : RandomTimes(0, 40, 1000)) {
      double v[3];
      SampleChannel(*ch, t, v);
      for (int i = 0; i < 3; ++i) {
        worst = std::max(
            worst, std::fabs(v[i] - (EvaluateChannel(&child->motion, c0 + i, t) - offset[i])));
      }
    }
    EXPECT_LE(worst, 1e-9) << "path " << static_cast<int>(path);
    // Keys where the workspace has them, and at most one more a frame.
    EXPECT_LE(ch->KeyCount(), 41u);
  }
}

TEST_F(ExportTest, SteppedKeysBecomeStepChannelsThatHoldUntilTheNextKey) {
  QVObject* o = Add("stepper");
  Keys(o, 0, {{0, 1.0}, {7, 3.0}, {19, -2.0}});
  Keys(o, 4, {{0, 0.0}, {12, 0.8}});
  for (int k = 0; k < o->motion.key_count; ++k) {
    o->motion.keys[k].flags[0] |= QV_KEY_STEPPED;
    o->motion.keys[k].flags[4] |= QV_KEY_STEPPED;
  }
  UpdateKeys(&o->motion);
  ASSERT_TRUE(Build(0, 24));

  const Channel* move = ChannelOf(o, Path::kTranslation);
  const Channel* turn = ChannelOf(o, Path::kRotation);
  ASSERT_NE(move, nullptr);
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(move->interpolation, Interpolation::kStep);
  EXPECT_EQ(turn->interpolation, Interpolation::kStep);
  for (double t : RandomTimes(0, 24, 200)) {
    double v[4];
    SampleChannel(*move, t, v);
    EXPECT_EQ(v[0], EvaluateChannel(&o->motion, 0, t)) << t;
    SampleChannel(*turn, t, v);
    double q[4];
    gltf_export::QuatFromHPB(0, EvaluateChannel(&o->motion, 4, t), 0, q);
    EXPECT_LE(gltf_export::QuatAngle(v, q), 1e-12) << t;
  }
}

// Baked channels: every node's world transform within the bound at every frame and half frame,
// checked against a fresh evaluation of the workspace.
void ExpectWorldsWithinBound(const Document& doc, double first, double last) {
  const auto by_node = gltf_export::ChannelsByNode(doc);
  for (double t = first; t <= last; t += 0.5) {
    ForgetLastFrameTime();
    Perform_Frame(qv->root, t);
    std::vector<gltf_export::World> worlds(doc.nodes.size());
    for (size_t n = 0; n < doc.nodes.size(); ++n) {
      const auto& node = doc.nodes[n];
      worlds[n] = gltf_export::ComposeWorld(gltf_export::PoseAt(doc, by_node, int(n), t),
                                            node.parent >= 0 ? &worlds[node.parent] : nullptr);
      if (!node.object) continue;
      const auto e = gltf_export::CompareWorlds(worlds[n], gltf_export::ObjectWorld(node.object));
      EXPECT_LE(e.position, gltf_export::kWorldBound) << node.name << " at " << t;
      EXPECT_LE(e.rotation, gltf_export::kWorldBound) << node.name << " at " << t;
      EXPECT_LE(e.matrix, gltf_export::kWorldBound) << node.name << " at " << t;
    }
  }
}

TEST_F(ExportTest, BakedChannelsKeepTheBoundWithFewerSamplesThanFramesOnSmoothMotion) {
  // A slow turn (rotations are always baked) and an eased move, on a child of a scaled parent.
  QVObject* parent = Add("parent");
  SetValue(parent, 6, 2.0);
  SetValue(parent, 8, 0.5);
  QVObject* o = Add("turner", parent);
  Keys(o, 3, {{0, 0.0}, {96, 0.15}});
  Keys(o, 2, {{0, 0.0}, {96, 0.3}});
  o->motion.keys[0].ease_out[2] = 1.0f;  // eased: not a cubic in time, so baked
  UpdateKeys(&o->motion);
  ASSERT_TRUE(Build(0, 96));

  size_t samples = 0;
  for (Path path : {Path::kTranslation, Path::kRotation}) {
    const Channel* ch = ChannelOf(o, path);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->interpolation, Interpolation::kLinear);
    samples += ch->KeyCount();
  }
  EXPECT_LT(samples, 2u * 96u);
  std::cout << "baked samples per frame on smooth motion: " << samples / 2.0 / 96.0 << "\n";
  ExpectWorldsWithinBound(doc, 0, 96);
}

TEST_F(ExportTest, FastMotionKeepsTheBoundBetweenFramesWithSubframes) {
  QVObject* o = Add("spinner");
  Keys(o, 3, {{0, 0.0}, {12, 0.5}, {24, 0.2}});
  Keys(o, 0, {{0, 0.0}, {6, 0.5}, {24, -0.3}});
  o->motion.keys[1].ease_in[0] = 0.7f;
  UpdateKeys(&o->motion);

  ASSERT_TRUE(Build(0, 24));  // samples on whole frames only: the bound cannot hold between them
  ASSERT_EQ(summary.warnings.size(), 1u);
  EXPECT_NE(summary.warnings[0].second.find("subframes"), std::string::npos);
  for (const Channel& ch : doc.channels) EXPECT_LE(ch.KeyCount(), 25u);

  ASSERT_TRUE(Build(0, 24, true));
  EXPECT_TRUE(summary.warnings.empty()) << summary.warnings[0].first;
  ExpectWorldsWithinBound(doc, 0, 24);
}

}  // namespace
}  // namespace export_test
