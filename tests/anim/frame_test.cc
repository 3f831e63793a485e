#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "anim/frame_dependencies.h"
#include "anim/geometry_output.h"
#include "anim/interpolation.h"
#include "anim/update_flags.h"
#include "frame_fixture.h"
#include "host/scene_clear.h"
#include "model/dependents.h"
#include "model/object_delete.h"
#include "shell/playback.h"
#include "core/refresh_request.h"
#include "core/session_state.h"

namespace {

using frame_test::FrameTest;
using frame_test::handler_action;
using frame_test::handler_heard;
using frame_test::handler_takes;
using frame_test::Heard;
using frame_test::mode_heard;

constexpr double kPi = 3.14159265358979323846;
// Mid-curve values of a two-key curve: its handles are stored in single precision.
constexpr double kCurveTolerance = 1e-5;

// ---- Perform_Frame: skipping, phases, subject ------------------------------------------------

// The module attachment of o, made when missing (released with o).
QVModuleAttachment* Attachment(QVObject* o) {
  if (!o->modules) {
    o->modules = static_cast<QVModuleAttachment*>(std::calloc(1, sizeof(QVModuleAttachment)));
  }
  return o->modules;
}

// Binds `effect` (recording `flag_value`) to o.
void BindEffect(QVObject* o, QVEffect* effect, uint32_t flag_value) {
  effect->own_word_b = flag_value;
  Attachment(o)->effect = effect;
}

// Makes source's effects act on o.
void AddSource(QVObject* o, QVObject* source) {
  auto* item = static_cast<QVListItem*>(std::calloc(1, sizeof(QVListItem)));
  item->object = source;
  item->next = Attachment(o)->effect_sources;
  Attachment(o)->effect_sources = item;
}

TEST_F(FrameTest, SameTimeIsEvaluatedOnceOnlyWhilePlayingInTheInterface) {
  struct Case {
    int32_t active, play, evaluations;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{1, 0, 2}, Case{0, 1, 2}}) {
    SCOPED_TRACE(testing::Message() << "active " << c.active << " play " << c.play);
    ListenMode();
    mode_heard.clear();
    ForgetLastFrameTime();
    iInterface_Active = c.active;
    iPlay = c.play;
    Perform_Frame(qv->root, 5.0);
    Perform_Frame(qv->root, 5.0);
    EXPECT_EQ(FramesEvaluated(), c.evaluations);
    Perform_Frame(qv->root, 6.0);
    EXPECT_EQ(FramesEvaluated(), c.evaluations + 1);
  }
  iInterface_Active = 0;
  iPlay = 0;
}

TEST_F(FrameTest, ModesHearEveryPhaseInOrderWithTheDraggedObjectAsSubject) {
  QVObject* a = Add("a");
  Add("b");
  MakeActive(a);
  ListenMode();
  const std::vector<uint32_t> order = {0x2,   0x80, 0x4,   0x100, 0x10,   0x400,   0x20,
                                       0x800, 0x8,  0x200, 0x40,  0x1000, 0x200000};
  struct Case {
    int32_t drag, play;
    QVObject* subject;
  };
  for (const Case& c : {Case{2, 0, a}, Case{1, 0, nullptr}, Case{2, 1, nullptr}}) {
    SCOPED_TRACE(testing::Message() << "drag " << c.drag << " play " << c.play);
    mode_heard.clear();
    session.edit_drag = c.drag;
    iPlay = c.play;
    Perform_Frame(qv->root, 1.0);
    std::vector<uint32_t> flags;
    for (const Heard& h : mode_heard) {
      ASSERT_EQ(h.category, QV_CATEGORY_FRAME);
      EXPECT_EQ(h.subject, c.subject);
      flags.push_back(h.flag);
    }
    EXPECT_EQ(flags, order);
  }
  session.edit_drag = 0;
  iPlay = 0;
}

TEST_F(FrameTest, DuringADragOnlyTheActiveTreeIsEvaluated) {
  QVObject* dragged = Add("dragged");
  QVObject* other = Add("other");
  Key(dragged, 10.0, 0, 10.0);
  Key(other, 10.0, 0, 10.0);
  MakeActive(dragged);
  session.edit_drag = 2;
  Perform_Frame(qv->root, 5.0);
  // Spline handles are kept in single precision, so mid-curve values are that close.
  EXPECT_NEAR(dragged->motion.current[0], 5.0, kCurveTolerance);
  EXPECT_EQ(other->motion.current[0], 0.0);
  session.edit_drag = 0;
  Perform_Frame(qv->root, 5.0);
  EXPECT_NEAR(other->motion.current[0], 5.0, kCurveTolerance);
}

// ---- Handlers --------------------------------------------------------------------------------

void WriteSeven(QVObject* subject, uint32_t flag) {
  if (flag == QV_FRAME_MOTION_BEFORE) subject->motion.frame_values[0] = 7.0;
}

TEST_F(FrameTest, AHandlerThatTakesTheMotionStepReplacesCalculateMotion) {
  struct Case {
    uint32_t takes;
    double xpos;
  };
  for (const Case& c : {Case{QV_FRAME_MOTION_BEFORE, 7.0}, Case{0, 5.0}}) {
    SCOPED_TRACE(testing::Message() << "takes " << c.takes);
    QVObject* obj = Add("driven");
    SetValue(obj, 0, 5.0);
    BindHandler(obj);
    handler_takes = c.takes;
    handler_action = WriteSeven;
    handler_heard.clear();
    Perform_Frame(qv->root, 0.0);
    // The handler's values are applied all the same; without its answer the motion wins.
    EXPECT_EQ(obj->motion.current[0], c.xpos);
    std::vector<uint32_t> motion_phases;
    for (const Heard& h : handler_heard) {
      if (h.subject != obj) continue;
      if (h.flag == QV_FRAME_MOTION_BEFORE || h.flag == QV_FRAME_MOTION_AFTER) {
        motion_phases.push_back(h.flag);
      }
    }
    EXPECT_EQ(motion_phases,
              (std::vector<uint32_t>{QV_FRAME_MOTION_BEFORE, QV_FRAME_MOTION_AFTER}));
  }
}

// The passes load objects ahead by the order the last frame visited them; a handler that
// deletes an object in the middle of the walk must leave the walk to follow the hierarchy as it
// now is (under the address sanitizer, nothing may be read from the deleted object).
QVObject* doomed = nullptr;
void DeleteDoomed(QVObject*, uint32_t flag) {
  if (flag != QV_FRAME_MOTION_BEFORE || !doomed) return;
  RemoveObject(doomed, 1);
  FreeSceneObject(doomed);
  --qv->object_count;
  doomed = nullptr;
}

TEST_F(FrameTest, AHandlerDeletingTheNextObjectsMidFrameIsFollowed) {
  QVObject* first = Add("first");
  QVObject* victim = Add("victim");
  QVObject* last = Add("last");
  QVObject* child = Add("child", last);
  SetValue(last, 0, 3.0);
  SetValue(child, 1, 4.0);
  Perform_Frame(qv->root, 0.0);  // the walk order now lists the victim

  BindHandler(first);
  doomed = victim;
  handler_action = DeleteDoomed;
  SetValue(last, 0, 5.0);
  SetValue(child, 1, 6.0);
  Perform_Frame(qv->root, 1.0);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(last->motion.current[0], 5.0);
  EXPECT_EQ(child->motion.current[1], 6.0);
  EXPECT_EQ(frame_test::WorldPos(child), (std::vector<double>{5.0, 6.0, 0.0}));
  Perform_Frame(qv->root, 2.0);  // and the next frame walks the order recorded without it
  EXPECT_EQ(frame_test::WorldPos(child), (std::vector<double>{5.0, 6.0, 0.0}));
}

TEST_F(FrameTest, AHandlerThatTakesTheFinalStepKeepsThePointsWhereTheyAre) {
  QVObject* mesh = Load(TOVARIN_TEST_DATA "/cube.obj");
  BindHandler(mesh);
  handler_takes = QV_FRAME_FINAL_BEFORE;
  SetValue(mesh, 0, 3.0);
  Perform_Frame(qv->root, 0.0);
  EXPECT_EQ(mesh->geometry->world_points[0][0], -1.0);
  EXPECT_TRUE(mesh->motion.update_flags & kChangedPosition);  // not consumed
}

// ---- Output pass -----------------------------------------------------------------------------

TEST_F(FrameTest, AnObjectWithoutGeometryHasItsChangeBitsCleared) {
  QVObject* obj = Add("null");
  SetValue(obj, 0, 2.0);
  SetValue(obj, 3, 1.0);
  Perform_Frame(qv->root, 0.0);
  EXPECT_EQ(obj->motion.update_flags & (kChangedOrientation | kChangedPosition), 0u);
  EXPECT_TRUE(obj->motion.update_flags & kChangedOwn);
}

TEST_F(FrameTest, ATranslationMovesEveryPointByExactlyTheWorldPositionDifference) {
  QVObject* parent = Add("parent");
  SetValue(parent, 3, 0.3);  // the child moves in a turned frame
  QVObject* mesh = Load(TOVARIN_TEST_DATA "/cube.obj", parent);
  SetValue(mesh, 4, 0.2);
  Perform_Frame(qv->root, 0.0);
  const int32_t n = mesh->geometry->point_count;
  ASSERT_EQ(n, 8);
  std::vector<double> before(mesh->geometry->world_points[0],
                             mesh->geometry->world_points[0] + 3 * n);
  const std::vector<double> from = frame_test::WorldPos(mesh);

  SetValue(mesh, 0, 0.7);
  SetValue(mesh, 1, -1.3);
  Perform_Frame(qv->root, 1.0);
  const std::vector<double> to = frame_test::WorldPos(mesh);
  for (int32_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(mesh->geometry->world_points[i][k], before[3 * i + k] + (to[k] - from[k]));
    }
  }
  EXPECT_EQ(mesh->motion.update_flags & (kChangedOrientation | kChangedPosition), 0u);
}

// A scale that makes scale x cos(bank) exactly 1.
double UnitDiagonalScale(double bank) {
  const double c = std::cos(bank);
  double s = 1.0 / c;
  for (double step : {0.0, 1.0, -1.0}) {
    const double t = step == 0.0 ? s : std::nextafter(s, step > 0 ? 2.0 * s : 0.0);
    if (t * c == 1.0) return t;
  }
  return s;
}

TEST_F(FrameTest, ATurnedScaledObjectPlacesPointsThroughItsWorldMatrix) {
  struct Case {
    double heading, bank, xscale, yscale;
  };
  const double s = UnitDiagonalScale(1.0);
  // The last case has a world matrix whose diagonal is exactly (1, 1, 1) without being the
  // identity: its points must still be turned.
  for (const Case& c :
       {Case{kPi / 2, 0.0, 1.0, 1.0}, Case{0.4, 0.2, 1.5, 0.5}, Case{0.0, 1.0, s, s}}) {
    SCOPED_TRACE(testing::Message() << "heading " << c.heading << " bank " << c.bank);
    QVObject* mesh = Load(TOVARIN_TEST_DATA "/cube.obj");
    SetValue(mesh, 0, 4.0);
    SetValue(mesh, 3, c.heading);
    SetValue(mesh, 5, c.bank);
    SetValue(mesh, 6, c.xscale);
    SetValue(mesh, 7, c.yscale);
    SetValue(mesh, 9, 1.0);  // pivot
    Perform_Frame(qv->root, 0.0);
    QVMatrix m;
    GetWorldMatrix(mesh, m);
    if (c.bank == 1.0) {
      ASSERT_EQ(m[0][0], 1.0);
      ASSERT_EQ(m[1][1], 1.0);
      ASSERT_EQ(m[2][2], 1.0);
      ASSERT_NE(m[0][1], 0.0);
    }
    const QVGeometry* g = mesh->geometry;
    for (int32_t i = 0; i < g->point_count; ++i) {
      const double p[3] = {g->points[i][0] - 1.0, g->points[i][1], g->points[i][2]};
      for (int k = 0; k < 3; ++k) {
        const double want = p[0] * m[0][k] + p[1] * m[1][k] + p[2] * m[2][k] + (k == 0 ? 4.0 : 0.0);
        EXPECT_NEAR(g->world_points[i][k], want, 1e-12);
      }
    }
    for (int i = 0; i < 8; ++i) {
      const double p[3] = {g->box[i][0] - 1.0, g->box[i][1], g->box[i][2]};
      const double x = p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0] + 4.0;
      EXPECT_NEAR(g->world_box[i][0], x, 1e-12);
    }
  }
}

TEST_F(FrameTest, DuringInteractionALowDetailObjectMovesOnlyItsBox) {
  QVObject* mesh = Load(TOVARIN_TEST_DATA "/cube.obj");
  Perform_Frame(qv->root, 0.0);
  mesh->appearance = 1;
  MakeActive(mesh);
  session.edit_drag = 2;
  SetValue(mesh, 0, 3.0);
  Perform_Frame(qv->root, 0.0);
  EXPECT_EQ(mesh->geometry->world_points[0][0], -1.0);
  EXPECT_EQ(mesh->geometry->world_box[0][0], 2.0);
  EXPECT_TRUE(mesh->motion.update_flags & kChangedOrientation);  // the points catch up later

  session.edit_drag = 0;
  Perform_Frame(qv->root, 0.0);
  EXPECT_EQ(mesh->geometry->world_points[0][0], 2.0);
}

// ---- Dependency pass -------------------------------------------------------------------------

TEST_F(FrameTest, AGoalPassesTheChangeToItsEffectorAndTheEffectorsAncestors) {
  QVObject* top = Add("top");
  QVObject* link = Add("link", top);
  QVObject* effector = Add("effector", link);
  QVObject* bystander = Add("bystander");
  QVObject* goal = Add("goal");
  effector->motion.goal = goal;
  RebuildEndEffectorList();
  for (QVObject* o : {top, link, effector, bystander, goal}) o->motion.update_flags = 0;
  iPlay = 1;  // no re-applied frame values to mark anything
  RunDependencyPass(nullptr, 0xdf);
  for (QVObject* o : {top, link, effector}) EXPECT_EQ(o->motion.update_flags, 0xdfu) << o->name;
  EXPECT_EQ(bystander->motion.update_flags, 0u);
  EXPECT_EQ(goal->motion.update_flags, 0u);
  for (QVObject* o : {top, link, effector, bystander, goal}) EXPECT_EQ(o->eval_flags & 0xf0, 0);
  iPlay = 0;
}

TEST_F(FrameTest, WhenNotPlayingEveryObjectStartsAgainFromItsAnimatedValues) {
  QVObject* obj = Add("obj");
  Perform_Frame(qv->root, 0.0);
  struct Case {
    int32_t play;
    double pitch;
  };
  for (const Case& c : {Case{0, 0.0}, Case{1, 0.7}}) {
    SCOPED_TRACE(testing::Message() << "play " << c.play);
    const double left_by_ik = 0.7;
    SetChannels(obj, 4, &left_by_ik, 0, 0);
    iPlay = c.play;
    RunDependencyPass(nullptr, 0xdf);
    EXPECT_EQ(obj->motion.current[4], c.pitch);
  }
  iPlay = 0;
}

TEST_F(FrameTest, AnItemCarriesTheChangeToTheObjectsLinkedToIt) {
  QVObject* source = Add("source");
  QVObject* driven = Add("driven");
  QVObject* child = Add("child", driven);
  QVObject* item = CreateSceneObject(QV_TYPE_ITEM, "item", false);
  qv->items = item;
  AddDependent(source, item, 0, 0);
  AddLink(item, driven);
  Perform_Frame(qv->root, 0.0);
  const double moved = 0.5;
  SetChannels(child, 0, &moved, 0, 0);
  for (QVObject* o : {source, driven, child, item}) o->motion.update_flags = 0x1000;
  RunDependencyPass(nullptr, 0xdf);
  EXPECT_EQ(item->motion.update_flags, 0u);  // an item's word starts every frame from zero
  EXPECT_EQ(driven->motion.update_flags & 0xdf, 0xdfu);
  EXPECT_EQ(child->motion.current[0], 0.0);  // re-applied with its parent
  DeleteQVObject(item, 0, 0);  // and with it the source's dependent entry naming it
}

TEST_F(FrameTest, CatchUpStepsChangedTreesOutsideTheTargetUnlessKeptOut) {
  QVObject* dragged = Add("dragged");
  QVObject* other = Add("other");
  Perform_Frame(qv->root, 0.0);
  MakeActive(dragged);
  struct Case {
    uint8_t eval_flags;
    double pitch;
  };
  for (const Case& c : {Case{0, 0.0}, Case{0x01, 0.7}, Case{0x04, 0.7}}) {
    SCOPED_TRACE(testing::Message() << "eval_flags " << int{c.eval_flags});
    const double left = 0.7;
    SetChannels(other, 4, &left, 0, 0);
    other->eval_flags = c.eval_flags;
    RunDependencyPass(dragged, 0xdf);
    EXPECT_EQ(other->motion.current[4], c.pitch);
  }
}

TEST_F(FrameTest, AListeningHandlerHearsEveryRepeatedObjectStep) {
  QVObject* a = Add("a");
  QVObject* b = Add("b", a);
  QVObject* c = Add("c", b);
  BindHandler(c);
  for (QVObject* o : {a, b, c}) o->motion.update_flags = 0x20;
  RunDependencyPass(nullptr, 0xdf);
  int steps = 0;
  for (const Heard& h : handler_heard) steps += h.flag == QV_FRAME_CHANNELS_BEFORE;
  // Once from the top, then once for each of a, b and c in the catch-up.
  EXPECT_EQ(steps, 4);
}

// ---- Deep hierarchies ------------------------------------------------------------------------

struct DeepChainRun {
  double z = 0.0;
};

void* EvaluateDeepChain(void* arg) {
  auto* run = static_cast<DeepChainRun*>(arg);
  Perform_Frame(qv->root, 0.0);
  QVObject* last = qv->root;
  while (last->first_child) last = last->first_child;
  double p[3];
  GetWorldPos(last, p);
  run->z = p[2];
  return nullptr;
}

// The flag words of every object as the motion pass leaves them, heard by a mode.
std::vector<uint32_t>* marks_after_motion = nullptr;
std::vector<QVObject*>* marked_objects = nullptr;

int32_t RecordMarks(void*, QVObject*, int32_t category, uint32_t flag) {
  if (category == QV_CATEGORY_FRAME && flag == QV_FRAME_MOTION_AFTER) {
    marks_after_motion->clear();
    for (QVObject* o : *marked_objects) marks_after_motion->push_back(o->motion.update_flags);
  }
  return 0;
}

// The motion pass gives each object the marks of its changed ancestors as it reaches it, where
// SetChannels would write them into every descendant at once; an object with a handler makes
// it settle what it owes and mark at once from there on. All three must leave the same words.
TEST_F(FrameTest, TheMotionPassMarksDescendantsAsSetChannelsWould) {
  enum Variant { kCollecting, kHandlerFirst, kHandlerMidway };
  std::vector<uint32_t> words[3];
  for (int variant : {kHandlerFirst, kCollecting, kHandlerMidway}) {
    SCOPED_TRACE(testing::Message() << "variant " << variant);
    ClearScene(0);
    std::mt19937 random(11);
    std::vector<QVObject*> objects;
    for (int i = 0; i < 60; ++i) {
      // Random forests, up to nine deep; each object changes a random set of channel groups
      // (none, position, rotation, scale or pivot) between frames 1 and 2.
      QVObject* parent = nullptr;
      const int pick = std::uniform_int_distribution<int>(-4, i - 1)(random);
      if (pick >= 0) parent = objects[pick];
      QVObject* o = Add("o", parent);
      for (int group = 0; group < 4; ++group) {
        if (std::uniform_int_distribution<int>(0, 2)(random) != 0) continue;
        Key(o, 1.0, 3 * group, 0.5);
        Key(o, 2.0, 3 * group, 0.5 + i);
      }
      objects.push_back(o);
    }
    if (variant == kHandlerFirst) BindHandler(qv->root);
    if (variant == kHandlerMidway) {
      QVObject* deep = objects[0];
      for (QVObject* o : objects) {
        int depth = 0;
        for (QVObject* a = o->parent; a; a = a->parent) ++depth;
        if (depth >= 3 && o != objects.back()) {
          deep = o;
          break;
        }
      }
      ASSERT_NE(deep->parent, nullptr);
      BindHandler(deep);
    }
    mode.notify = RecordMarks;
    mode.event_masks[QV_CATEGORY_FRAME] = 0xFFFFFFFFu;
    qv->mode_list.next = &mode;
    marks_after_motion = &words[variant];
    marked_objects = &objects;
    iPlay = 1;
    Perform_Frame(qv->root, 1.0);
    Perform_Frame(qv->root, 2.0);
    iPlay = 0;
    qv->mode_list.next = nullptr;
    qv->handler_list.next = nullptr;
    ASSERT_EQ(words[variant].size(), objects.size());
  }
  EXPECT_EQ(words[kCollecting], words[kHandlerFirst]);
  EXPECT_EQ(words[kHandlerMidway], words[kHandlerFirst]);
  int inherited = 0;
  for (uint32_t w : words[kHandlerFirst]) inherited += (w & kChangedInherited) != 0;
  EXPECT_GT(inherited, 10) << "the scene must pass marks down";
}

// Without handlers or listening modes a frame saves walks (the catch-up, the clearing of the
// marks, the interactive-channel walk, a separate output pass, and without inverse kinematics
// to solve, separate world and output passes); a listening mode makes it take them all. Both
// must leave the scene exactly alike, with or without an effector, and with or without an
// object midway whose channels follow its reference values or that has a linked object.
TEST_F(FrameTest, SavedWalksLeaveTheSceneAsTheFullPassesDo) {
  struct State {
    std::vector<uint32_t> flags;
    std::vector<uint8_t> marks;
    std::vector<double> values;  // current channels, world positions and matrices, points
    bool operator==(const State&) const = default;
  };
  // kEffectBeforeLinker: an object with an effect bound comes before the object linked to it,
  // whose motion step rewrites its word; kEffectSource: an effect source asks for the full
  // point transform.
  enum Midway { kPlain, kInteractive, kLinked, kEffectBeforeLinker, kEffectSource };
  for (int effector = 0; effector < 2; ++effector) {
    for (int midway : {kPlain, kInteractive, kLinked, kEffectBeforeLinker, kEffectSource}) {
      const bool interactive = midway == kInteractive;
      State states[2];
      for (int listening = 0; listening < 2; ++listening) {
        SCOPED_TRACE(testing::Message() << "effector " << effector << " midway " << midway
                                        << " listening mode " << listening);
        ClearScene(0);
        QVObject* top = Add("top");
        QVObject* arm = Add("arm", top);
        QVObject* mesh = Load(TOVARIN_TEST_DATA "/cube.obj", arm);
        QVObject* driven = Add("driven", top);
        QVObject* below = Add("below", driven);
        QVObject* goal = Add("goal");
        Key(top, 0.0, 3, 0.0);
        Key(top, 4.0, 3, 1.0);
        Key(arm, 4.0, 0, 2.0);
        Key(mesh, 4.0, 7, 1.5);
        Key(below, 4.0, 2, -1.0);
        Key(goal, 4.0, 1, 3.0);
        if (effector) {
          arm->motion.goal = goal;
          arm->motion.ik_enabled = 1;
        }
        RebuildEndEffectorList();
        if (interactive) {
          driven->motion.motion_options |= 0x4;  // follows its reference values
          for (int c = 0; c < QV_CHANNELS; ++c) driven->motion.reference[c] = 0.25 * c;
        }
        if (midway == kLinked) driven->linked_object = goal;
        QVEffect effect{};
        if (midway == kEffectBeforeLinker) {
          Key(driven, 4.0, 0, 1.5);  // its changes refresh the word of the object it links to
          BindEffect(arm, &effect, 0x1043);
          driven->linked_object = arm;
        }
        if (midway == kEffectSource) {
          BindEffect(goal, &effect, 0x1040);
          AddSource(mesh, goal);
        }
        if (listening) ListenMode();
        iInterface_Active = 1;
        iPlay = 1;
        for (double t : {1.0, 2.0, 3.0}) Perform_Frame(qv->root, t);
        if (midway == kEffectSource) {
          EXPECT_TRUE(mesh->motion.update_flags & kFullPointTransform);
        }
        if (QVModuleAttachment* a = arm->modules) a->effect = nullptr;
        if (QVModuleAttachment* a = goal->modules) a->effect = nullptr;
        iPlay = 0;
        iInterface_Active = 0;
        qv->mode_list.next = nullptr;
        State& state = states[listening];
        for (QVObject* o : {top, arm, mesh, driven, below, goal}) {
          state.flags.push_back(o->motion.update_flags);
          state.marks.push_back(o->eval_flags);
          const QVMotion& m = o->motion;
          state.values.insert(state.values.end(), m.current, m.current + QV_CHANNELS);
          state.values.insert(state.values.end(), m.world_position, m.world_position + 3);
          for (int r = 0; r < 3; ++r) {
            state.values.insert(state.values.end(), m.world_matrix[r], m.world_matrix[r] + 3);
          }
        }
        for (int32_t i = 0; i < mesh->geometry->point_count; ++i) {
          const double* p = mesh->geometry->world_points[i];
          state.values.insert(state.values.end(), p, p + 3);
        }
        if (interactive) {
          EXPECT_EQ(driven->motion.current[5], 1.25) << "the interactive channels were applied";
        }
      }
      EXPECT_TRUE(states[0] == states[1]) << "effector " << effector << " midway " << midway;
    }
  }
}

TEST_F(FrameTest, ATenThousandDeepChainEvaluatesOnASmallStack) {
  constexpr int kDepth = 10000;
  QVObject* parent = nullptr;
  for (int i = 0; i < kDepth; ++i) {
    parent = Add("link", parent);
    SetValue(parent, 2, 1.0);
  }
  // 512 KiB: recursion along the chain would need far more than that.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  DeepChainRun run;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, EvaluateDeepChain, &run), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(run.z, kDepth);
}

// ---- The shell's callers ---------------------------------------------------------------------

TEST_F(FrameTest, RefreshFlagsEvaluateAndRecomputeTheScene) {
  QVObject* mesh = Load(TOVARIN_TEST_DATA "/cube.obj");
  Key(mesh, 10.0, 0, 10.0);
  dAnim_Clock = 5.0;
  UpdateQVInterface(0x20);
  EXPECT_NEAR(mesh->motion.current[0], 5.0, kCurveTolerance);
  EXPECT_EQ(mesh->geometry->world_points[0][0], -1.0 + mesh->motion.current[0]);

  // A module writes a channel and asks for every matrix again: the points follow.
  mesh->motion.current[1] = 2.0;
  UpdateQVInterface(0x200000);
  EXPECT_DOUBLE_EQ(mesh->geometry->world_points[0][1], 1.0);
  dAnim_Clock = 0.0;
}

std::vector<double>* shown_xpos = nullptr;

int32_t RecordShown(void*, QVObject* subject, int32_t category, uint32_t flag) {
  if (category == QV_CATEGORY_PLAYBACK && flag == QV_PLAY_FORWARD_FRAME_DONE) {
    shown_xpos->push_back(subject->motion.current[0]);
  }
  return 0;
}

int32_t PanelHandle(HostPanelID, int32_t) {
  return 0;
}

TEST_F(FrameTest, PlaybackEvaluatesEveryPlayedFrame) {
  QVObject* obj = Add("obj");
  Key(obj, 3.0, 0, 3.0);
  Key(obj, 0.0, 0, 0.0);
  MakeActive(obj);
  std::vector<double> shown;
  shown_xpos = &shown;
  mode.notify = RecordShown;
  mode.event_masks[QV_CATEGORY_PLAYBACK] = QV_PLAY_FORWARD_FRAME_DONE;
  qv->mode_list.next = &mode;
  HostPanelServices panel{};
  panel.handle = PanelHandle;
  QV_PAN = &panel;
  iInterface_Active = 1;
  iPlay = 1;
  iIn = 0;
  iOut = 3;
  iCurrent = 0;
  int32_t result = 0;
  EveryFramePass(&result);
  ASSERT_EQ(shown.size(), 4u);
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(shown[i], double(i), kCurveTolerance);
  iPlay = 0;
  iInterface_Active = 0;
  QV_PAN = nullptr;
}

// The output step, before anything else: the linked object's word takes the requests (0x1040)
// its effect records, and an effect source recording one makes the object's points take the full
// transform (0x100); once they do, nothing is asked again.
TEST_F(FrameTest, TheOutputStepTakesTheEffectsRequests) {
  struct Case {
    const char* name;
    uint32_t linked_effect;  // 0: no effect bound to the linked object
    uint32_t source_effect;  // 0: no effect source
    uint32_t own_word;
    uint32_t linked_word_after;
    bool full_transform_after;
  };
  const Case cases[] = {
      {"linked object's word refreshed, masked", 0x1043, 0, 0, 0x1040, false},
      {"linked object without effect keeps its word", 0, 0, 0, 0x3, false},
      {"source asks for the full transform", 0, 0x40, 0, 0x3, true},
      {"source asking for nothing", 0, 0x3, 0, 0x3, false},
      {"full transform already: nothing refreshed", 0x1043, 0x1000, 0x100, 0x3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScene(0);
    QVObject* o = Add("o");
    QVObject* linked = Add("linked");
    QVObject* source = Add("source");
    QVEffect linked_effect{}, source_effect{};
    o->linked_object = linked;
    if (c.linked_effect) BindEffect(linked, &linked_effect, c.linked_effect);
    if (c.source_effect) {
      BindEffect(source, &source_effect, c.source_effect);
      AddSource(o, source);
    }
    linked->motion.update_flags = 0x3;
    o->motion.update_flags = c.own_word;
    OutputStep(o);
    EXPECT_EQ(linked->motion.update_flags, c.linked_word_after);
    EXPECT_EQ((o->motion.update_flags & kFullPointTransform) != 0, c.full_transform_after);
    if (linked->modules) linked->modules->effect = nullptr;
    if (source->modules) source->modules->effect = nullptr;
  }
}

// Inverse kinematics that moves the dragged tree does not change whom the modes hear about.
TEST_F(FrameTest, ModesKeepHearingTheDraggedObjectAfterInverseKinematics) {
  QVObject* top = Add("top");
  QVObject* effector = Add("effector", top);
  QVObject* goal = Add("goal");
  // Only the dragged object's motion is evaluated: the others are placed directly.
  SetValue(top, 0, 0.5);
  const double one_along_z[QV_CHANNELS] = {0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0};
  SetChannels(effector, kSelectAll, one_along_z, 0, 0);
  const double at[QV_CHANNELS] = {2, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0};
  SetChannels(goal, kSelectAll, at, 0, 0);
  effector->motion.goal = goal;
  effector->motion.ik_enabled = 1;
  RebuildEndEffectorList();
  MakeActive(top);
  ListenMode();
  session.edit_drag = 2;
  Perform_Frame(qv->root, 1.0);
  session.edit_drag = 0;
  EXPECT_FALSE(effector->motion.update_flags & kChangedInherited) << "the effector was solved";
  ASSERT_FALSE(mode_heard.empty());
  for (const Heard& h : mode_heard) EXPECT_EQ(h.subject, top) << "phase " << h.flag;
}

// A module writes keys directly, without UpdateKeys; when playback starts, the motion's derived
// data is rebuilt, so that every played frame shows what scrubbing to it shows.
TEST_F(FrameTest, PlaybackStartCatchesUpWithKeysWrittenDirectly) {
  QVObject* obj = Add("obj");
  Key(obj, 0.0, 0, 0.0);
  Key(obj, 3.0, 0, 3.0);
  MakeActive(obj);
  HostPanelServices panel{};
  panel.handle = PanelHandle;
  QV_PAN = &panel;
  iInterface_Active = 1;
  iIn = 0;
  iOut = 3;
  iCurrent = 0;
  int32_t result = 0;
  iPlay = 0;
  EveryFramePass(&result);  // stopped
  obj->motion.keys[1].value[0] = 30.0;
  obj->motion.keys[0].value[0] = -6.0;
  std::vector<double> shown;
  shown_xpos = &shown;
  mode.notify = RecordShown;
  mode.event_masks[QV_CATEGORY_PLAYBACK] = QV_PLAY_FORWARD_FRAME_DONE;
  qv->mode_list.next = &mode;
  iPlay = 1;
  EveryFramePass(&result);
  iPlay = 0;
  iInterface_Active = 0;
  QV_PAN = nullptr;
  ASSERT_EQ(shown.size(), 4u);
  for (size_t i = 0; i < shown.size(); ++i) {
    double scrubbed[QV_CHANNELS];
    double t = static_cast<double>(i);
    CalculateMotion(&obj->motion, &t, QV_ALL_CHANNELS, 0, scrubbed);
    EXPECT_EQ(shown[i], scrubbed[0]) << "frame " << i;
  }
  EXPECT_EQ(shown.front(), -6.0);
  EXPECT_EQ(shown.back(), 30.0);
}

}  // namespace
