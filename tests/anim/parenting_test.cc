/*
 * Checks that ParentObject and UnParentObject rewrite a child's channels so that its world
 * position and filtered world orientation stay put once the caller relinks it. The rewrite comes
 * before TestScene::Move and the comparison after. Parents range from plain to turned, scaled,
 * pivoted and nested under a turned grandparent. Further tests check that the rewritten first key
 * holds the current values and that table playback matches key evaluation. They also check that an
 * unparented object gives null and is left alone, that AlignTo copies a target's world orientation
 * without marking update flags, and that a zero-scale parent leaves finite channels.
 */
#include "anim/parenting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "anim/interpolation.h"
#include "anim/key_index.h"
#include "model/motion.h"

#include "anim/matrix.h"
#include "anim/transform.h"
#include "anim/update_flags.h"
#include "scene_fixture.h"

namespace {

// Angles recovered with acos/asin carry ~1e-8 near their flat ends; a child that jumps or turns
// on relinking is off by far more.
constexpr double kTol = 1e-7;

// What the relinking tests compare: world position and the filtered world matrix, of which only
// the 3×3 part is checked.
struct Placement {
  double pos[3];
  QVMatrix rotation;  // filtered world matrix
};

Placement WorldPlacement(QVObject* o) {
  Placement p;
  GetWorldPos(o, p.pos);
  GetFilteredWorldMatrix(o, p.rotation);
  return p;
}

void ExpectSamePlacement(const Placement& a, const Placement& b) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.pos[i], b.pos[i], kTol) << "position " << i;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.rotation[r][c], b.rotation[r][c], kTol) << r << c;
  }
}

// Compares keys[0] with current exactly on the first six channels, position and heading, pitch,
// bank.
void ExpectFirstKeyHoldsCurrent(const QVObject* o) {
  for (int c = 0; c < 6; ++c) EXPECT_EQ(o->motion.keys[0].value[c], o->motion.current[c]) << c;
}

// Parents that a child must be able to move under without jumping: plain, turned, turned and
// scaled, with a pivot, and nested under a turned grandparent.
struct ParentCase {
  const char* name;
  double grandparent[12];
  double parent[12];
};

// Each row gives twelve channel values: position, heading, pitch, bank, three scales and, as the
// pivot row shows, three pivot values. The nested row also turns, scales and offsets the
// grandparent.
constexpr ParentCase kParents[] = {
    {"plain", {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0}},
    {"turned", {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0}, {3, -1, 2, 0.7, -0.4, 1.9, 1, 1, 1, 0, 0, 0}},
    {"scaled", {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0}, {3, -1, 2, 0.7, -0.4, 1.9, 2, 2, 2, 0, 0, 0}},
    {"pivot", {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0}, {3, -1, 2, 0.7, -0.4, 1.9, 1, 1, 1, 1, 2, -3}},
    {"nested",
     {5, 5, 5, -2.0, 0.3, 0.2, 1.5, 1.5, 1.5, 0.5, 0, 0},
     {3, -1, 2, 0.7, -0.4, 1.9, 1, 1, 1, 1, 2, -3}},
};

TEST(ParentObject, KeepsTheChildsWorldPlacement) {
  for (const ParentCase& pc : kParents) {
    SCOPED_TRACE(pc.name);
    TestScene scene;
    QVObject* grandparent = scene.Add();
    QVObject* parent = scene.Add(grandparent);
    QVObject* child = scene.Add();
    SetChannels(grandparent, 20, pc.grandparent, 0, 0);
    SetChannels(parent, 20, pc.parent, 0, 0);
    const double child_values[12] = {-4, 1, 6, 0.2, 0.9, -2.5, 1, 1, 1, 0, 0, 0};
    SetChannels(child, 20, child_values, 0, 0);
    const Placement before = WorldPlacement(child);

    // ParentObject rewrites the child's channels and returns the child; linking is left to
    // scene.Move, and placement is compared only after both.
    EXPECT_EQ(ParentObject(parent, child), child);
    scene.Move(child, parent);  // the caller links
    ExpectSamePlacement(before, WorldPlacement(child));
    ExpectFirstKeyHoldsCurrent(child);
  }
}

TEST(UnParentObject, KeepsTheWorldPlacementOnceUnlinked) {
  for (const ParentCase& pc : kParents) {
    SCOPED_TRACE(pc.name);
    TestScene scene;
    QVObject* grandparent = scene.Add();
    QVObject* parent = scene.Add(grandparent);
    QVObject* child = scene.Add(parent);
    SetChannels(grandparent, 20, pc.grandparent, 0, 0);
    SetChannels(parent, 20, pc.parent, 0, 0);
    const double child_values[12] = {-4, 1, 6, 0.2, 0.9, -2.5, 1, 1, 1, 0, 0, 0};
    SetChannels(child, 20, child_values, 0, 0);
    const Placement before = WorldPlacement(child);

    // Same order for unlinking: rewrite first, then scene.Move to the top level.
    EXPECT_EQ(UnParentObject(child), child);
    scene.Move(child, nullptr);
    ExpectSamePlacement(before, WorldPlacement(child));
    ExpectFirstKeyHoldsCurrent(child);
  }
}

// Parenting an animated object rewrites its first key: playback (the segment tables) and
// scrubbing (the keys) must both show the new placement.
TEST(ParentObject, PlaybackShowsTheRewrittenFirstKeyAsScrubbingDoes) {
  for (int unparent = 0; unparent < 2; ++unparent) {
    SCOPED_TRACE(unparent ? "unparent" : "parent");
    TestScene scene;
    QVObject* parent = scene.Add();
    QVObject* child = scene.Add(unparent ? parent : nullptr);
    const double parent_values[12] = {3, -1, 2, 0.7, -0.4, 1.9, 1, 1, 1, 0, 0, 0};
    SetChannels(parent, 20, parent_values, 0, 0);
    QVMotion& m = child->motion;
    // Grows the child to two keys. The copy of key 0 gets null hot-spot pointers so the two keys
    // do not share them, moves to time 10 and takes values 1 to 6.
    QVKey* keys = static_cast<QVKey*>(std::realloc(m.keys, 2 * sizeof(QVKey)));
    ASSERT_NE(keys, nullptr);
    m.keys = keys;
    keys[1] = keys[0];
    keys[1].key_hotspot = nullptr;
    keys[1].channel_hotspots = nullptr;
    keys[1].time = 10.0;
    for (int c = 0; c < 6; ++c) keys[1].value[c] = 1.0 + c;
    m.key_count = 2;
    // UpdateKeys follows the key change. The child's channels are then set to the curve's value at
    // time 0, so the relink starts from the placement playback shows.
    UpdateKeys(&m);
    double at_zero[QV_CHANNELS];
    double zero = 0.0;
    CalculateMotion(&m, &zero, QV_ALL_CHANNELS, 0, at_zero);
    SetChannels(child, 20, at_zero, 0, 0);
    if (unparent) {
      EXPECT_EQ(UnParentObject(child), child);
    } else {
      EXPECT_EQ(ParentObject(parent, child), child);
    }
    for (double t : {0.0, 2.5, 7.0}) {
      double scrubbed[QV_CHANNELS], played[QV_CHANNELS];
      double at = t;
      CalculateMotion(&m, &at, QV_ALL_CHANNELS, 0, scrubbed);
      // EXPECT_EQ, not NEAR: table playback must give the same bits as key evaluation at 0, 2.5
      // and 7.
      CalculateMotionFromTables(&m, t, QV_ALL_CHANNELS, 0, played);
      for (int c = 0; c < QV_CHANNELS; ++c) {
        EXPECT_EQ(played[c], scrubbed[c]) << "channel " << c << " at " << t;
      }
    }
    ExpectFirstKeyHoldsCurrent(child);
    ReleaseKeyIndex(&m);
  }
}

TEST(UnParentObject, TopLevelObjectGivesNull) {
  TestScene scene;
  QVObject* o = scene.Add();
  const double x = 3;
  SetChannels(o, 0, &x, 0, 0);
  // update_flags is cleared so the check after the call shows that UnParentObject marked nothing
  // on an object with no parent.
  o->motion.update_flags = 0;
  EXPECT_EQ(UnParentObject(o), nullptr);
  EXPECT_EQ(o->motion.current[0], 3.0);
  EXPECT_EQ(o->motion.update_flags, 0u);
}

TEST(AlignTo, TurnsTheObjectToTheTargetsWorldOrientation) {
  TestScene scene;
  QVObject* parent = scene.Add();
  QVObject* o = scene.Add(parent);
  QVObject* target_parent = scene.Add();
  QVObject* target = scene.Add(target_parent);
  const double parent_values[12] = {1, 2, 3, 0.6, -0.3, 0.2, 2, 2, 2, 0, 0, 0};
  const double target_parent_values[12] = {0, 0, 0, -1.2, 0.4, 0.8, 3, 3, 3, 0, 0, 0};
  const double target_values[12] = {0, 0, 0, 0.3, 0.1, -0.7, 1, 1, 1, 0, 0, 0};
  SetChannels(parent, 20, parent_values, 0, 0);
  SetChannels(target_parent, 20, target_parent_values, 0, 0);
  SetChannels(target, 20, target_values, 0, 0);
  QVMatrix wanted;
  GetFilteredWorldMatrix(target, wanted);
  for (QVObject* p : scene.objects()) p->motion.update_flags &= 0xff0;  // caches fresh
  const uint32_t flags_before = o->motion.update_flags;

  AlignTo(o, target);
  EXPECT_EQ(o->motion.update_flags, flags_before);  // AlignTo marks nothing
  SetUpdateFlags(o, 16);                            // the caller marks
  QVMatrix got;
  GetFilteredWorldMatrix(o, got);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[r][c], wanted[r][c], kTol) << r << c;
  }
}

TEST(ParentObject, ZeroScaleParentLeavesFiniteChannels) {
  TestScene scene;
  QVObject* parent = scene.Add();
  QVObject* child = scene.Add();
  // The parent's three scales are zero, so its matrix is singular; the child's twelve channels
  // must still come out finite.
  const double parent_values[12] = {1, 2, 3, 0.5, 0.5, 0.5, 0, 0, 0, 1, 1, 1};
  const double child_values[12] = {4, 5, 6, 0.1, 0.2, 0.3, 1, 1, 1, 0, 0, 0};
  SetChannels(parent, 20, parent_values, 0, 0);
  SetChannels(child, 20, child_values, 0, 0);
  ParentObject(parent, child);
  for (int c = 0; c < 12; ++c) EXPECT_TRUE(std::isfinite(child->motion.current[c])) << c;
}

}  // namespace
