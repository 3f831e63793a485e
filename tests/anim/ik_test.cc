/*
 * Tests the inverse kinematics solver and its helper functions on small rigs of objects built with
 * the frame fixture. The IK fixture builds a chain, gives its last object a goal and registers it
 * as an end effector, evaluates a frame, then checks the chain's channels and world positions. The
 * tests treat channel 2 as the z offset and channel 4 as the pitch. The second fixture poses a
 * parent and child once and checks each helper against the world matrices. Tests that loop over
 * cases call ClearScene(1) between them because the scene, the end-effector list, the session and
 * the status text are shared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "anim/ik.h"
#include "anim/matrix.h"
#include "anim/update_flags.h"
#include "frame_fixture.h"
#include "host/scene_clear.h"
#include "model/item_list.h"
#include "core/session_state.h"

namespace {

using frame_test::Dist;
using frame_test::FrameTest;
using frame_test::WorldPos;

constexpr double kPi = 3.14159265358979323846;
// Positions built from a few turns and products: this close is the same point.
constexpr double kClose = 1e-12;

// Each link sits `length` along its parent's z axis with no turn, so a fresh chain is straight and
// its reach is the sum of the lengths.
class IK : public FrameTest {
 protected:
  // A chain top -> links... -> effector along +z, each link `lengths[i]` from the one before;
  // returns {top, ..., effector}. The goal is a separate top-level null.
  std::vector<QVObject*> Chain(std::initializer_list<double> lengths) {
    std::vector<QVObject*> chain{Add("top")};
    for (double length : lengths) {
      QVObject* next = Add("link", chain.back());
      SetValue(next, 2, length);
      chain.push_back(next);
    }
    return chain;
  }

  // The goal has no parent, so its channels are world coordinates. RebuildEndEffectorList must
  // follow setting the goal, or the next pass does not know about this effector.
  QVObject* Reach(QVObject* effector, double x, double y, double z) {
    QVObject* goal = Add("goal");
    Place(goal, x, y, z);
    effector->motion.goal = goal;
    effector->motion.ik_enabled = 1;
    RebuildEndEffectorList();
    return goal;
  }

  void Place(QVObject* o, double x, double y, double z) {
    SetValue(o, 0, x);
    SetValue(o, 1, y);
    SetValue(o, 2, z);
  }

  // Clears the remembered frame time before evaluating at time 0, so repeated calls after edits
  // are evaluated again rather than treated as the same frame.
  void Evaluate() {
    ForgetLastFrameTime();
    Perform_Frame(qv->root, 0.0);
  }

  // The direction from a to b's world positions.
  std::vector<double> Direction(QVObject* a, QVObject* b) {
    std::vector<double> pa = WorldPos(a), pb = WorldPos(b);
    double d[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
    Normalize(d);
    return {d[0], d[1], d[2]};
  }

  void ExpectSameDirection(const std::vector<double>& a, const std::vector<double>& b) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], kClose) << "component " << k;
  }

  void ExpectAllFinite() {
    // Walks the whole tree depth first without recursion. It goes to the first child when there is
    // one, otherwise climbs until an ancestor has a next sibling; the walk ends when it climbs
    // past the root.
    for (QVObject* o = qv->root; o;) {
      for (int c = 0; c < QV_CHANNELS; ++c) EXPECT_TRUE(std::isfinite(o->motion.current[c])) << o->name << " " << c;
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(o->motion.world_position[k])) << o->name;
      if (o->first_child) {
        o = o->first_child;
        continue;
      }
      while (o && !o->next_sibling) o = o->parent;
      if (o) o = o->next_sibling;
    }
  }
};

// ---- Solving ---------------------------------------------------------------------------------

TEST_F(IK, AnEffectorAtItsGoalIsNotTouchedAndItsChangeBitIsCleared) {
  std::vector<QVObject*> arm = Chain({1.0, 1.0});
  Evaluate();
  QVObject* effector = arm.back();
  std::vector<double> at = WorldPos(effector);
  QVObject* goal = Reach(effector, at[0], at[1], at[2]);
  Evaluate();
  std::vector<double> before[3];
  for (int i = 0; i < 3; ++i) before[i].assign(arm[i]->motion.current, arm[i]->motion.current + 12);
  // The changed bit is set by hand so the test can see SolveEffector clear it even when it returns
  // 0 and moves nothing.
  effector->motion.update_flags |= kChangedInherited;
  EXPECT_EQ(SolveEffector(effector), 0);
  EXPECT_EQ(effector->motion.update_flags & kChangedInherited, 0u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::vector<double>(arm[i]->motion.current, arm[i]->motion.current + 12), before[i]);
  }
  (void)goal;
}

// The goal lies sqrt(0.25 + 9 + 1) ≈ 3.2 from the top, beyond the reach of 2. The chain stays
// straight, with pitch exactly 0 and the effector 2 from the top, and points along the top-to-goal
// line.
TEST_F(IK, AnUnreachableGoalLeavesTheInnerLinkStraightAndTheTopAimedAtIt) {
  std::vector<QVObject*> arm = Chain({1.0, 1.0});
  QVObject* goal = Reach(arm[2], 0.5, 3.0, -1.0);
  Evaluate();
  EXPECT_EQ(arm[1]->motion.current[4], 0.0);
  ExpectSameDirection(Direction(arm[0], arm[2]), Direction(arm[0], goal));
  EXPECT_NEAR(Dist(WorldPos(arm[0]).data(), WorldPos(arm[2]).data()), 2.0, kClose);
}

// The shortest reach of links 2 and 1 is 2 − 1 = 1, which is more than 0.5, so the inner link
// folds completely. The expected pitch is pi rounded to float, the exact value this solver stores.
TEST_F(IK, AGoalCloserThanTheLinksAllowFoldsTheInnerLink) {
  std::vector<QVObject*> arm = Chain({2.0, 1.0});
  QVObject* goal = Reach(arm[2], 0.5, 0.0, 0.0);
  Evaluate();
  EXPECT_EQ(arm[1]->motion.current[4], static_cast<double>(3.14159265358979f));
  ExpectSameDirection(Direction(arm[0], arm[2]), Direction(arm[0], goal));
}

// 2.5 lies inside the reachable band [1, 3], so a flipped link reaches the goal with a negative
// pitch. The later 0.5 goal folds it fully, to minus float pi.
TEST_F(IK, AFlippedLinkBendsAndFoldsTheOtherWay) {
  std::vector<QVObject*> arm = Chain({2.0, 1.0});
  arm[1]->motion.bend_flip = 1;
  QVObject* goal = Reach(arm[2], 0.0, 2.5, 0.0);
  Evaluate();
  EXPECT_LT(arm[1]->motion.current[4], 0.0);
  EXPECT_LE(Dist(WorldPos(arm[2]).data(), WorldPos(goal).data()), kClose);
  Place(goal, 0.5, 0.0, 0.0);
  Evaluate();
  EXPECT_EQ(arm[1]->motion.current[4], -static_cast<double>(3.14159265358979f));
}

TEST_F(IK, PitchLimitsHoldWhateverTheGoalAsks) {
  struct Case {
    double distance;
    double pitch;  // what the limits [0, 1] leave
  };
  // With two unit links, distance² = 2 + 2·cos(pitch), so 1.9 needs acos((3.61 − 2) / 2) ≈ 0.635,
  // which lies inside [0, 1]. The distance 1.2 needs ≈ 1.86 and 0.3 needs ≈ 2.84, so both clamp to
  // 1; 3.0 is out of reach and stays straight at 0.
  const double free_bend = std::acos((1.9 * 1.9 - 2.0) / 2.0);  // law of cosines, links 1 and 1
  for (const Case& c : {Case{0.3, 1.0}, Case{1.2, 1.0}, Case{1.9, free_bend}, Case{3.0, 0.0}}) {
    SCOPED_TRACE(testing::Message() << "distance " << c.distance);
    std::vector<QVObject*> arm = Chain({1.0, 1.0});
    QVMotion& m = arm[1]->motion;
    // Mask bit 4 (0x10) turns on the limits for channel 4, the pitch.
    m.limit_mask = 0x10;
    // Given inverted: the solver puts them the right way round for good.
    m.limit_min[4] = 1.0f;
    m.limit_max[4] = 0.0f;
    Reach(arm[2], 0.0, c.distance, 0.0);
    Evaluate();
    EXPECT_NEAR(m.current[4], c.pitch, kClose);
    EXPECT_EQ(m.limit_min[4], 0.0f);
    EXPECT_EQ(m.limit_max[4], 1.0f);
    ClearScene(1);
  }
}

TEST_F(IK, AStiffLinkTakesNoShareOfTheBend) {
  std::vector<QVObject*> arm = Chain({1.0, 1.0, 1.0});
  // Stiffness 1 on the middle link's pitch leaves all of the bend to arm[1]. The 1e-5 tolerance
  // matches the point where bending stops.
  arm[2]->motion.stiffness[4] = 1.0f;
  QVObject* goal = Reach(arm[3], 1.0, 1.0, 0.5);
  Evaluate();
  EXPECT_EQ(arm[2]->motion.current[4], 0.0);
  EXPECT_GT(arm[1]->motion.current[4], 0.0);
  EXPECT_LE(Dist(WorldPos(arm[3]).data(), WorldPos(goal).data()), 1e-5);
}

TEST_F(IK, AChainStopOnTheParentOnlyAimsTheParent) {
  std::vector<QVObject*> arm = Chain({1.0, 1.0});
  // chain_stop on arm[1] ends the chain there. The top keeps its default channels: zero offsets
  // and turns, unit scale. Only arm[1] is aimed at the goal.
  arm[1]->motion.chain_stop = 1;
  QVObject* goal = Reach(arm[2], 2.0, 1.0, 3.0);
  Evaluate();
  const std::vector<double> top(arm[0]->motion.current, arm[0]->motion.current + 12);
  EXPECT_EQ(top, std::vector<double>({0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0}));
  ExpectSameDirection(Direction(arm[1], arm[2]), Direction(arm[1], goal));
}

TEST_F(IK, StretchModeReachesAGoalAlongTheChain) {
  std::vector<QVObject*> arm = Chain({1.0, 1.0});
  arm[2]->motion.ik_mode = 1;
  QVObject* goal = Reach(arm[2], 2.0, 2.0, 1.5);  // beyond the unstretched reach of 2
  Evaluate();
  const double distance = std::sqrt(2.0 * 2.0 + 2.0 * 2.0 + 1.5 * 1.5);
  // The goal is sqrt(4 + 4 + 2.25) ≈ 3.2016 away. Stretch mode adds the missing 1.2016 to arm[1]'s
  // z offset, giving ≈ 2.2016, so the effector lands on the goal.
  EXPECT_NEAR(arm[1]->motion.current[2], 1.0 + distance - 2.0, 1e-9);
  EXPECT_LE(Dist(WorldPos(arm[2]).data(), WorldPos(goal).data()), 1e-9);
}

TEST_F(IK, ZposLimitsHoldWhenStretching) {
  std::vector<QVObject*> arm = Chain({1.0, 1.0});
  arm[2]->motion.ik_mode = 1;
  // Mask 0x4 limits channel 2. Reaching 5 would need a z offset of 4, so it clamps to the maximum
  // of 1.5.
  arm[1]->motion.limit_mask = 0x4;
  arm[1]->motion.limit_min[2] = 0.5f;
  arm[1]->motion.limit_max[2] = 1.5f;
  Reach(arm[2], 0.0, 0.0, 5.0);
  Evaluate();
  EXPECT_EQ(arm[1]->motion.current[2], 1.5);
}

TEST_F(IK, AGoalCirclingWithinReachIsReachedEveryFrame) {
  std::vector<QVObject*> arm = Chain({1.0, 1.0, 1.0});
  QVObject* goal = Reach(arm[3], 1.5, 0.5, 0.0);
  // Keys at frames 6 to 48 move the goal round a circle of radius 1.5 in the xz plane, well inside
  // the reach of 3. The loop plays frames 0 to 47.
  for (int i = 1; i <= 8; ++i) {
    const double angle = 2.0 * kPi * i / 8.0;
    Key(goal, 6.0 * i, 0, 1.5 * std::cos(angle));
    Key(goal, 6.0 * i, 2, 1.5 * std::sin(angle));
  }
  // iPlay is shared state, so it is set only for this loop and reset afterwards.
  iPlay = 1;
  for (int frame = 0; frame < 48; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    Perform_Frame(qv->root, frame);
    // The bend stops once the chain's reach is within 1e-5 of the goal distance; the aim then
    // puts the effector on the line to the goal, so that is the distance left at most.
    EXPECT_LE(Dist(WorldPos(arm[3]).data(), WorldPos(goal).data()), 1e-5);
  }
  iPlay = 0;
}

TEST_F(IK, AnEffectorWithoutAParentTurnsItselfTowardTheGoal) {
  QVObject* effector = Add("effector");
  Reach(effector, 1.0, 1.0, 0.0);
  Evaluate();
  QVMatrix m;
  GetFilteredWorldMatrix(effector, m);
  // With no parent to turn, the effector's own z axis, row 2 of its filtered world matrix, must
  // point at the goal's direction (1, 1, 0)/√2.
  ExpectSameDirection({m[2][0], m[2][1], m[2][2]}, {std::sqrt(0.5), std::sqrt(0.5), 0.0});
}

TEST_F(IK, DuringADragTheLinksStartFromTheirAnimatedPitch) {
  struct Case {
    int32_t drag;
    double pitch;
  };
  // With edit_drag 2 the stiff link starts from its animated pitch, 0, since it has no keys. With
  // 0 it keeps the 0.5 written just before the solve.
  for (const Case& c : {Case{2, 0.0}, Case{0, 0.5}}) {
    SCOPED_TRACE(testing::Message() << "drag " << c.drag);
    std::vector<QVObject*> arm = Chain({1.0, 1.0, 1.0});
    arm[2]->motion.stiffness[4] = 1.0f;  // keeps whatever pitch it starts from
    Reach(arm[3], 1.0, 1.0, 0.5);
    Evaluate();
    const double left = 0.5;
    SetChannels(arm[2], 4, &left, 0, 0);
    session.edit_drag = c.drag;
    SolveEffector(arm[3]);
    EXPECT_NEAR(arm[2]->motion.current[4], c.pitch, 1e-9);
    // session is shared, so the drag state is cleared before the next case.
    session.edit_drag = 0;
    ClearScene(1);
  }
}

// ---- Failures and degenerate rigs ------------------------------------------------------------

TEST_F(IK, FailuresGoToTheStatusLineOnly) {
  // The buffer is emptied first so any message checked below was written by this test.
  cInfo_Text[0] = '\0';
  EXPECT_EQ(SolveEffector(nullptr), 0);
  EXPECT_STREQ(cInfo_Text, "Error No end effector");
  std::vector<QVObject*> arm = Chain({1.0, 1.0});
  QVObject* goal = Reach(arm[2], 0.0, 3.0, 0.0);
  arm[2]->motion.ik_enabled = 0;
  Evaluate();
  EXPECT_STREQ(cInfo_Text, "IK is OFF for this end effector");
  // When IK is off, the top's heading and pitch channels are left at 0 even though the goal is out
  // of reach.
  EXPECT_EQ(arm[0]->motion.current[3], 0.0);
  EXPECT_EQ(arm[0]->motion.current[4], 0.0);
  (void)goal;
}

TEST_F(IK, DegenerateRigsStayFinite) {
  struct Case {
    const char* what;
    double length1, length2;
    double goal[3];
  };
  // Each case has zero lengths or coincident points, which could lead to zero-length directions.
  // The check is only that every channel and cached world position in the tree stays finite.
  for (const Case& c : {Case{"zero-length links", 0.0, 0.0, {1.0, 0.0, 0.0}},
                        Case{"goal on the top", 1.0, 1.0, {0.0, 0.0, 0.0}},
                        Case{"everything at one point", 0.0, 0.0, {0.0, 0.0, 0.0}},
                        Case{"goal straight behind", 1.0, 1.0, {0.0, 0.0, -1.0}},
                        Case{"one zero link", 0.0, 1.0, {0.3, 0.2, 0.1}}}) {
    SCOPED_TRACE(c.what);
    std::vector<QVObject*> arm = Chain({c.length1, c.length2});
    Reach(arm[2], c.goal[0], c.goal[1], c.goal[2]);
    Evaluate();
    ExpectAllFinite();
    ClearScene(1);
  }
}

TEST_F(IK, AnEffectorWhoseGoalWentAwayIsSkipped) {
  std::vector<QVObject*> arm = Chain({1.0, 1.0});
  QVObject* goal = Reach(arm[2], 0.0, 3.0, 0.0);
  Evaluate();
  // ReleaseGoal must also clear the effector's goal pointer. After that, moving the top and
  // evaluating leaves it unaimed.
  ReleaseGoal(goal);
  EXPECT_EQ(arm[2]->motion.goal, nullptr);
  Place(arm[0], 1.0, 0.0, 0.0);
  Evaluate();
  EXPECT_EQ(arm[0]->motion.current[3], 0.0);  // no longer aimed
  // A node left in the list by a module that cleared the goal itself is skipped as well.
  QVListItem* stale = NewItem(&sEnd_Effector_List.next);
  stale->object = arm[2];
  arm[2]->motion.update_flags |= kChangedInherited;
  EXPECT_FALSE(RunIKPass());
}

// ---- The published helpers -------------------------------------------------------------------

// A parent turned, scaled and pivoted, with a child below it.
class Helpers : public FrameTest {
 protected:
  // Every parent channel is set away from its default, and the child is offset and turned.
  // Perform_Frame fills the cached world positions the helper tests compare against.
  void SetUp() override {
    FrameTest::SetUp();
    parent = Add("parent");
    const double values[12] = {1.0, -2.0, 0.5, 0.4, -0.3, 0.9, 1.5, 0.5, 2.0, 0.2, 0.1, -0.4};
    for (int c = 0; c < 12; ++c) SetValue(parent, c, values[c]);
    child = Add("child", parent);
    const double child_values[12] = {0.3, 0.7, -1.1, 1.2, 0.1, -0.6, 1, 1, 1, 0, 0, 0};
    for (int c = 0; c < 12; ++c) SetValue(child, c, child_values[c]);
    Perform_Frame(qv->root, 0.0);
  }
  QVObject* parent = nullptr;
  QVObject* child = nullptr;
};

TEST_F(Helpers, EndeffPosAgreesWithTheCachedWorldPosition) {
  double p[3];
  EndeffPos(child, p);
  const std::vector<double> cached = WorldPos(child);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], cached[k], kClose);
}

TEST_F(Helpers, InverseAlignUndoesTheParentsWorldMatrix) {
  QVMatrix m;
  GetWorldMatrix(parent, m);
  const double local[3] = {0.3, -1.2, 2.5};
  double world[3];
  TransformPoint(m, world, local, 0);
  // inverse_align(child, …) maps a world point into the frame the child's channels live in, which
  // is its parent's frame. So a point pushed through the parent's world matrix must come back as
  // it was.
  inverse_align(child, world, nullptr, nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(world[k], local[k], kClose);
}

TEST_F(Helpers, InverseAlignInvertsAUnitDiagonalThatIsNoIdentity) {
  // Scale s with bank 1 gives a world matrix with diagonal (1, 1, 1) that still turns.
  const double c = std::cos(1.0);
  double s = 1.0 / c;
  // 1/c may round so that s·c misses 1.0. The code tries one step up, and if that still misses,
  // two steps down (one below the first guess), so the diagonal comes out exactly 1.
  if (s * c != 1.0) s = std::nextafter(s, 2.0 * s);
  if (s * c != 1.0) s = std::nextafter(std::nextafter(s, 0.0), 0.0);
  // Bank 1 with x and y scaled by s turns the frame yet gives a unit diagonal. The inverse
  // therefore cannot be skipped just because the diagonal looks like an identity.
  const double values[12] = {0, 0, 0, 0, 0, 1.0, s, s, 1, 0, 0, 0};
  for (int ch = 0; ch < 12; ++ch) SetValue(parent, ch, values[ch]);
  Perform_Frame(qv->root, 1.0);
  QVMatrix m;
  GetWorldMatrix(parent, m);
  ASSERT_EQ(m[0][0], 1.0);
  ASSERT_EQ(m[1][1], 1.0);
  const double local[3] = {1.0, 0.0, 0.0};
  double world[3];
  TransformPoint(m, world, local, 0);
  inverse_align(child, world, nullptr, nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(world[k], local[k], kClose);
}

TEST_F(Helpers, MoveAToBBringsTheChildOntoTheTarget) {
  QVObject* target = Add("target");
  const double at[3] = {4.0, -3.0, 2.0};
  SetChannels(target, 15, at, 0, 0);
  // The flags are cleared first, so kStaleWorldPosition afterwards can only have been set by
  // movea_to_b.
  child->motion.update_flags = 0;
  movea_to_b(child, target);
  EXPECT_TRUE(child->motion.update_flags & kStaleWorldPosition);
  const std::vector<double> p = WorldPos(child);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], at[k], 1e-9);
}

TEST_F(Helpers, AlignAToBTurnsTheChildsAxisOntoTheDirection) {
  QVMatrix local;
  GetLocalMatrix(child, local);
  // The child's z axis is taken from row 2 of its local matrix, that is, in its parent's frame.
  // After the call, that axis must be parallel to `to`.
  double from[3] = {local[2][0], local[2][1], local[2][2]};  // the child's z axis, parent frame
  double to[3] = {-1.0, 2.0, 0.5};
  const double want[3] = {to[0], to[1], to[2]};
  alignAtoB_minmax(child, from, to);
  GetLocalMatrix(child, local);
  double z[3] = {local[2][0], local[2][1], local[2][2]};
  double w[3] = {want[0], want[1], want[2]};
  Normalize(z);
  Normalize(w);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(z[k], w[k], kClose);

  const std::vector<double> before(child->motion.current, child->motion.current + 12);
  double zero[3] = {0.0, 0.0, 0.0};
  double any[3] = {1.0, 0.0, 0.0};
  // A zero-length `from` gives no direction to turn, and every channel must be left bit for bit as
  // it was.
  alignAtoB_minmax(child, zero, any);
  EXPECT_EQ(std::vector<double>(child->motion.current, child->motion.current + 12), before);
}

}  // namespace
