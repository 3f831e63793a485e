#include "anim/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "anim/matrix.h"
#include "anim/update_flags.h"
#include "scene_fixture.h"
#include "core/globals.h"
#include "tovarin/instance.h"
#include "tovarin/module.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Compositions of a few rotations and scales up to 3 and offsets up to 5 over a handful of
// levels: rounding stays near 1e-13; any wrong order, sign or missing pivot is off by > 1e-2.
constexpr double kTol = 1e-9;

void Set12(QVObject* o, const double (&values)[12]) { SetChannels(o, 20, values, 0, 0); }

void ExpectVecNear(const double* expected, const double* actual, double tol = kTol) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(expected[i], actual[i], tol) << "entry " << i;
}

void ExpectMatrixNear(const QVMatrix expected, const QVMatrix actual, double tol = kTol) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(expected[r][c], actual[r][c], tol) << r << "," << c;
  }
}

bool AllFinite(const double* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

// ---- Setters mark only real changes -----------------------------------------------------------

TEST(Setters, WritingTheStoredValuesChangesNoBit) {
  TestScene scene;
  QVObject* parent = scene.Add();
  QVObject* child = scene.Add(parent);
  const double values[12] = {1, 2, 3, 0.1, 0.2, 0.3, 2, 2, 2, 0.5, 0.5, 0.5};
  Set12(parent, values);
  double world[3];
  GetWorldPos(parent, world);
  scene.ClearFlags();

  for (int32_t which : {0, 4, 7, 10, 15, 16, 17, 18, 19, 20, 0xfff}) {
    SCOPED_TRACE(which);
    double same[12];
    GetChannels(parent, which, dAnim_Clock, same);
    SetChannels(parent, which, same, 0, 0);
  }
  SetChannels(parent, 21, world, 0, 0);
  SetPosition(parent, values, 0, 0);
  SetRotation(parent, values + 3, 0, 0);
  EXPECT_EQ(parent->motion.update_flags, 0u);
  EXPECT_EQ(child->motion.update_flags, 0u);
}

TEST(Setters, ChangingAParentsHeadingMarksEveryDescendant) {
  TestScene scene;
  QVObject* parent = scene.Add();
  QVObject* child = scene.Add(parent);
  QVObject* grandchild = scene.Add(child);
  const double heading = 0.5;
  SetChannels(parent, 3, &heading, 0, 0);
  EXPECT_EQ(child->motion.update_flags, 0x27eu);
  EXPECT_EQ(grandchild->motion.update_flags, 0x27eu);
}

// ---- World values ------------------------------------------------------------------------------

TEST(WorldPosition, ChildIsMeasuredFromTheParentPivot) {
  TestScene scene;
  QVObject* parent = scene.Add();
  QVObject* child = scene.Add(parent);
  Set12(parent, {4, -2, 7, 0, 0, 0, 1, 1, 1, 1, 0, 0});
  Set12(child, {1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0});
  double parent_pos[3], child_pos[3];
  GetWorldPos(parent, parent_pos);
  GetWorldPos(child, child_pos);
  ExpectVecNear(parent_pos, child_pos, 0.0);
}

TEST(WorldPosition, ChildOffsetIsTurnedAndScaledByTheParent) {
  TestScene scene;
  QVObject* parent = scene.Add();
  QVObject* child = scene.Add(parent);
  // Heading π/2 turns z onto x; scale 2 doubles the offset from the pivot (0, 0, 1).
  Set12(parent, {10, 0, 0, kPi / 2, 0, 0, 2, 2, 2, 0, 0, 1});
  Set12(child, {0, 0, 4, 0, 0, 0, 1, 1, 1, 0, 0, 0});
  double pos[3];
  GetWorldPos(child, pos);
  const double expected[3] = {10 + 2 * 3, 0, 0};
  ExpectVecNear(expected, pos);
  // The child's own pivot does not move the child.
  const double pivot[3] = {5, 5, 5};
  SetChannels(child, 18, pivot, 0, 0);
  GetWorldPos(child, pos);
  ExpectVecNear(expected, pos);
}

TEST(WorldMatrix, IsTheLocalMatrixTimesTheParentsWorldMatrix) {
  TestScene scene;
  QVObject* parent = scene.Add();
  QVObject* child = scene.Add(parent);
  const double pc[12] = {0, 0, 0, 0.4, -0.2, 0.9, 1, 2, 3, 0, 0, 0};
  const double cc[12] = {0, 0, 0, -1.0, 0.3, 0.1, 0.5, 0.5, 0.5, 0, 0, 0};
  Set12(parent, pc);
  Set12(child, cc);
  QVMatrix pl, cl, expected, world;
  CreateObjectMatrix(pl, pc, 0);
  CreateObjectMatrix(cl, cc, 0);
  MultMatrix(expected, cl, pl, 0);
  GetWorldMatrix(child, world);
  ExpectMatrixNear(expected, world);
  EXPECT_EQ(child->motion.update_flags & (kStaleLocalMatrix | kStaleWorldMatrix), 0u);

  // A new parent heading reaches the child through the marks.
  const double heading = 2.0;
  SetChannels(parent, 3, &heading, 0, 0);
  double pc2[12];
  std::memcpy(pc2, pc, sizeof pc2);
  pc2[3] = heading;
  CreateObjectMatrix(pl, pc2, 0);
  MultMatrix(expected, cl, pl, 0);
  GetWorldMatrix(child, world);
  ExpectMatrixNear(expected, world);

  QVMatrix filtered, refiltered;
  GetFilteredWorldMatrix(child, filtered);
  FilterObjectMatrix(refiltered, expected, 0);
  ExpectMatrixNear(refiltered, filtered);
}

TEST(WorldRotation, CombinesTheRotationsOfTheChain) {
  TestScene scene;
  QVObject* parent = scene.Add();
  QVObject* child = scene.Add(parent);
  Set12(parent, {0, 0, 0, 0.3, 0, 0, 3, 3, 3, 0, 0, 0});
  Set12(child, {0, 0, 0, 0.4, 0, 0, 1, 1, 1, 0, 0, 0});
  double hpb[3];
  GetWorldRotation(child, hpb);
  EXPECT_NEAR(hpb[0], 0.7, kTol);
  EXPECT_NEAR(hpb[1], 0.0, kTol);
  EXPECT_NEAR(hpb[2], 0.0, kTol);
}

TEST(WorldValues, ZeroScaleGivesFiniteValuesDownTheChain) {
  TestScene scene;
  QVObject* parent = scene.Add();
  QVObject* child = scene.Add(parent);
  QVObject* grandchild = scene.Add(child);
  Set12(parent, {1, 2, 3, 0.5, 0.2, 0.1, 0, 0, 0, 0, 0, 0});
  Set12(child, {1, 1, 1, 0.3, 0, 0, 1, 1, 1, 0, 0, 0});
  Set12(grandchild, {0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0});
  double parent_pos[3], pos[3], hpb[3];
  GetWorldPos(parent, parent_pos);
  GetWorldPos(grandchild, pos);
  // Everything below a zero scale collapses onto the parent's place.
  ExpectVecNear(parent_pos, pos, 0.0);
  for (QVObject* o : {parent, child, grandchild}) {
    GetWorldRotation(o, hpb);
    EXPECT_TRUE(AllFinite(hpb, 3));
  }
  // A zero scale on one axis keeps the rest of the orientation.
  Set12(parent, {1, 2, 3, 0.5, 0.2, 0.1, 1, 1, 0, 0, 0, 0});
  GetWorldRotation(parent, hpb);
  EXPECT_NEAR(hpb[0], 0.5, 1e-7);
  EXPECT_NEAR(hpb[1], 0.2, 1e-7);
  EXPECT_NEAR(hpb[2], 0.1, 1e-7);
}

// A 10,000-deep chain read from the bottom: every ancestor is brought up to date without
// recursing once per level.
TEST(WorldValues, DeepChainReadFromTheLeaf) {
  TestScene scene;
  constexpr int kDepth = 10000;
  QVObject* top = scene.Add();
  QVObject* leaf = top;
  const double step[3] = {0, 0, 1};
  for (int i = 1; i < kDepth; ++i) {
    leaf = scene.Add(leaf);
    SetPosition(leaf, step, 0, 0);
  }
  const double x = 5;
  SetChannels(top, 0, &x, 0, 0);
  const double heading = kPi / 2;  // turns the whole chain's z onto x
  SetChannels(top, 3, &heading, 0, 0);
  double pos[3];
  GetWorldPos(leaf, pos);
  const double expected[3] = {5 + (kDepth - 1), 0, 0};
  ExpectVecNear(expected, pos, 1e-6);
  QVMatrix world;
  GetWorldMatrix(leaf, world);
  EXPECT_NEAR(world[2][0], 1.0, 1e-12);
}

// ---- Values at a time --------------------------------------------------------------------------

TEST(GetWorldPosTime, AtTheCurrentTimeEqualsTheCachedValuesOnARandomHierarchy) {
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> offset(-5, 5), angle(-kPi, kPi), scale(0.2, 3),
      pivot(-2, 2), coin(0, 1);
  TestScene scene;
  std::vector<QVObject*> objects;
  for (int i = 0; i < 80; ++i) {
    QVObject* parent = nullptr;
    if (!objects.empty() && coin(rng) < 0.8) {
      parent = objects[std::uniform_int_distribution<size_t>(0, objects.size() - 1)(rng)];
    }
    QVObject* o = scene.Add(parent);
    const double values[12] = {offset(rng), offset(rng), offset(rng), angle(rng), angle(rng) / 2,
                               angle(rng),  scale(rng),  scale(rng),  scale(rng), pivot(rng),
                               pivot(rng),  pivot(rng)};
    SetChannels(o, 20, values, 0, 0);
    objects.push_back(o);
  }
  scene.SyncKeys();
  const double other_time = dAnim_Clock + 7.5;  // one key: the same values at every time
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "object " << i);
    QVObject* o = objects[objects.size() - 1 - i];  // leaves first: ancestors come up on demand
    double cached[3], at_time[3], coordinate;
    GetWorldPos(o, cached);
    GetWorldPosTime(o, dAnim_Clock, at_time);
    ExpectVecNear(cached, at_time);
    for (int axis = 0; axis < 3; ++axis) {
      GetChannels(o, 12 + axis, other_time, &coordinate);
      EXPECT_NEAR(coordinate, cached[axis], kTol);
    }
    QVMatrix world, world_at_time, filtered, filtered_at_time;
    GetWorldMatrix(o, world);
    GetMatrix(o, 28, other_time, world_at_time);
    ExpectMatrixNear(world, world_at_time);
    GetMatrix(o, 29, other_time, filtered_at_time);
    GetMatrix(o, 29, dAnim_Clock, filtered);
    ExpectMatrixNear(filtered, filtered_at_time);
    double hpb[3], hpb_at_time[3];
    GetWorldRotation(o, hpb);
    GetChannels(o, 22, other_time, hpb_at_time);
    ExpectVecNear(hpb, hpb_at_time, 1e-7);
  }
}

TEST(GetChannels, EvaluatesTheMotionAtAnotherTime) {
  TestScene scene;
  QVObject* parent = scene.Add();
  QVObject* child = scene.Add(parent);
  // Two linear keys on the parent's xpos: 0 at frame 0, 10 at frame 10.
  QVMotion& m = parent->motion;
  std::free(m.keys);
  m.keys = static_cast<QVKey*>(std::calloc(2, sizeof(QVKey)));
  m.key_count = 2;
  for (int k = 0; k < 2; ++k) {
    m.keys[k].channel_mask = QV_ALL_CHANNELS;
    m.keys[k].time = 10.0 * k;
    for (int c = 6; c < 9; ++c) m.keys[k].value[c] = 1.0;
  }
  m.keys[1].value[0] = 10.0;
  m.keys[1].flags[0] = QV_KEY_LINEAR;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    m.channel_key_count[c] = 2;
    m.channel_first_key[c] = 0;
    m.channel_last_key[c] = 1;
  }
  scene.SyncKeys();  // key 0 of both: zero position, unit scale

  // The ease curve's control points are 0.333333 and 0.666666, not thirds: the value is 4 only
  // to within a few 1e-6.
  double x = 0;
  GetChannels(parent, 0, 4.0, &x);
  EXPECT_NEAR(x, 4.0, 1e-4);
  double pos[3];
  GetWorldPosTime(child, 4.0, pos);
  EXPECT_NEAR(pos[0], 4.0, 1e-4);
  // The caches still describe the current time.
  GetWorldPos(child, pos);
  EXPECT_EQ(pos[0], 0.0);
}

TEST(GetChannels, SelectorsWithoutValuesWriteNothing) {
  TestScene scene;
  QVObject* o = scene.Add();
  Set12(o, {1, 2, 3, 0.1, 0.2, 0.3, 2, 2, 2, 1, 1, 1});
  scene.SyncKeys();
  const double other_time = dAnim_Clock + 3;
  struct Case {
    int32_t which;
    double time;
  };
  for (Case c : {Case{18, other_time}, Case{12, dAnim_Clock}, Case{13, dAnim_Clock},
                 Case{14, dAnim_Clock}, Case{23, dAnim_Clock}, Case{27, other_time}}) {
    SCOPED_TRACE(testing::Message() << "selector " << c.which << " time " << c.time);
    double out[12];
    for (double& v : out) v = -99;
    GetChannels(o, c.which, c.time, out);
    for (double v : out) EXPECT_EQ(v, -99);
  }
  QVMatrix m;
  for (auto& row : m) {
    for (double& v : row) v = -99;
  }
  GetMatrix(o, 20, other_time, m);
  GetMatrix(o, 26, dAnim_Clock, m);
  EXPECT_EQ(m[0][0], -99);
}

// At another time, selector 19 writes nine values, as it does at the current time: a caller
// that holds nine doubles must not have a tenth written past its end.
TEST(GetChannels, PositionRotationScaleWritesNineValuesAtEveryTime) {
  TestScene scene;
  QVObject* o = scene.Add();
  Set12(o, {1, 2, 3, 0.1, 0.2, 0.3, 2, 2, 2, 1, 1, 1});
  scene.SyncKeys();
  for (double time : {dAnim_Clock, dAnim_Clock + 2}) {
    double out[12];
    for (double& v : out) v = -99;
    GetChannels(o, 19, time, out);
    EXPECT_EQ(out[8], 2.0);
    EXPECT_EQ(out[9], -99);
  }
}

// ---- Immediate updates -------------------------------------------------------------------------

TEST(SetChannels, UpdateNowRecomputesTheObjectInsteadOfMarkingIt) {
  TestScene scene;
  QVObject* parent = scene.Add();
  QVObject* child = scene.Add(parent);
  const double rotation[3] = {0.3, 0.4, 0.5};
  SetChannels(parent, 16, rotation, 1, 0);
  const uint32_t flags = parent->motion.update_flags;
  EXPECT_EQ(flags & (kStaleLocalMatrix | kStaleWorldMatrix | kStaleWorldPosition), 0u);
  EXPECT_EQ(flags & kChangedOwn, 0u);  // the own bits are not stored
  const double channels[9] = {0, 0, 0, 0.3, 0.4, 0.5, 1, 1, 1};
  QVMatrix expected;
  CreateObjectMatrix(expected, channels, 0);
  ExpectMatrixNear(expected, parent->motion.world_matrix);
  EXPECT_EQ(child->motion.update_flags, 0x27eu);  // descendants are still only marked
}

TEST(SetChannels, NoPropagateRecomputesTheDescendantsAtOnce) {
  TestScene scene;
  QVObject* parent = scene.Add();
  QVObject* child = scene.Add(parent);
  QVObject* grandchild = scene.Add(child);
  Set12(child, {0, 0, 2, 0, 0, 0, 1, 1, 1, 0, 0, 0});
  Set12(grandchild, {0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0});
  double pos[3];
  GetWorldPos(grandchild, pos);
  scene.ClearFlags();

  const double heading = kPi / 2;
  SetChannels(parent, 3, &heading, 0, 1);
  EXPECT_EQ(child->motion.update_flags & kChangedInherited, 0u);
  EXPECT_EQ(grandchild->motion.update_flags & (kStaleWorldMatrix | kStaleWorldPosition), 0u);
  // Read the fields directly: they must already hold the new values.
  const double expected[3] = {3, 0, 0};
  ExpectVecNear(expected, grandchild->motion.world_position);
  EXPECT_NEAR(grandchild->motion.world_matrix[2][0], 1.0, kTol);
}

// A world position written directly must survive the next read, with or without update_now:
// left marked stale, it would be recomputed from the channels and lost.
TEST(SetChannels, WorldPositionWrittenDirectlySurvivesTheNextRead) {
  for (int32_t update_now : {0, 1}) {
    SCOPED_TRACE(update_now);
    TestScene scene;
    QVObject* parent = scene.Add();
    QVObject* o = scene.Add(parent);
    QVObject* child = scene.Add(o);
    const double step[3] = {0, 0, 1};
    SetPosition(child, step, 0, 0);
    SetUpdateFlags(parent, 0);  // o's world position is stale now
    const double placed[3] = {7, 8, 9};
    SetChannels(o, 21, placed, update_now, 0);
    double pos[3];
    GetWorldPos(o, pos);
    ExpectVecNear(placed, pos, 0.0);
    GetWorldPos(child, pos);
    const double below[3] = {7, 8, 10};
    ExpectVecNear(below, pos, 0.0);
  }
}

// ---- SetMatrix ----------------------------------------------------------------------------------

TEST(SetMatrix, LocalAndWorldMarkAsTabledAndOtherSelectorsChangeNothing) {
  TestScene scene;
  QVObject* parent = scene.Add();
  QVObject* child = scene.Add(parent);
  const double channels[9] = {0, 0, 0, 0.7, 0.1, -0.4, 1, 2, 1};
  QVMatrix m;
  CreateObjectMatrix(m, channels, 0);

  for (int32_t which : {29, 0, 20, 26, 30}) {
    SCOPED_TRACE(which);
    SetMatrix(parent, which, m, 1, 0);
    EXPECT_EQ(parent->motion.update_flags, 0u);
    EXPECT_EQ(child->motion.update_flags, 0u);
    EXPECT_EQ(parent->motion.local_matrix[0][0], 1.0);
    EXPECT_EQ(parent->motion.world_matrix[0][0], 1.0);
    EXPECT_EQ(parent->motion.filtered_world_matrix[0][0], 1.0);
  }

  SetMatrix(parent, 27, m, 0, 0);
  EXPECT_EQ(parent->motion.update_flags, 0x26eu);
  EXPECT_EQ(child->motion.update_flags, 0x27eu);
  QVMatrix world;
  GetWorldMatrix(parent, world);  // from the new local matrix, not from the channels
  ExpectMatrixNear(m, world);

  scene.ClearFlags();
  SetMatrix(parent, 28, m, 0, 0);
  EXPECT_EQ(parent->motion.update_flags, 0x26cu);
  EXPECT_EQ(child->motion.update_flags, 0x27eu);
}

// ---- The linked object's flag word --------------------------------------------------------------

TEST(SetChannels, RefreshesTheLinkedObjectsWordFromItsEffect) {
  TestScene scene;
  QVObject* o = scene.Add();
  QVObject* linked = scene.Add();
  o->linked_object = linked;
  QVEffect effect{};
  effect.own_word_b = 0x1040;
  QVModuleAttachment attachment{};
  attachment.effect = &effect;
  linked->modules = &attachment;
  linked->motion.update_flags = 0x3;

  const double x = 0;  // the value it already has: no change, no refresh
  SetChannels(o, 0, &x, 0, 0);
  EXPECT_EQ(linked->motion.update_flags, 0x3u);
  const double y = 1;
  SetChannels(o, 1, &y, 0, 0);
  EXPECT_EQ(linked->motion.update_flags, 0x1040u);

  // Without a bound effect the word stays.
  attachment.effect = nullptr;
  linked->motion.update_flags = 0x3;
  const double z = 2;
  SetChannels(o, 2, &z, 0, 0);
  EXPECT_EQ(linked->motion.update_flags, 0x3u);
}

}  // namespace
