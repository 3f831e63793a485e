#include "anim/update_flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "anim/transform.h"
#include "scene_fixture.h"

namespace {

// root → child → grandchild, plus a second child and a top-level neighbour that must never be
// touched by root's marks.
struct Family {
  TestScene scene;
  QVObject* root = scene.Add();
  QVObject* child = scene.Add(root);
  QVObject* grandchild = scene.Add(child);
  QVObject* second_child = scene.Add(root);
  QVObject* neighbour = scene.Add();
};

struct SelectorMarks {
  int32_t which;
  uint32_t own;          // root's word afterwards
  uint32_t descendants;  // every descendant's word afterwards
};

// Own bits with the 0x00c that comes with 0x001, descendant bits with the 0x00c that comes with
// 0x002. Selector 21 also takes 0x010 out of the object's word (it starts with 0x010 set).
constexpr SelectorMarks kSetUpdateFlagsTable[] = {
    {0, 0x6b0, 0x2b0},     {1, 0x6b0, 0x2b0},     {2, 0x6b0, 0x2b0},     {3, 0x67f, 0x27e},
    {4, 0x67f, 0x27e},     {5, 0x67f, 0x27e},     {6, 0x67f, 0x27e},     {7, 0x67f, 0x27e},
    {8, 0x67f, 0x27e},     {9, 0x670, 0x27e},     {10, 0x670, 0x27e},    {11, 0x670, 0x27e},
    {12, 0, 0},            {13, 0, 0},            {14, 0, 0},            {15, 0x6b0, 0x2b0},
    {16, 0x67f, 0x27e},    {17, 0x67f, 0x27e},    {18, 0x660, 0x270},    {19, 0x6ff, 0x2fe},
    {20, 0x6ff, 0x2fe},    {0xfff, 0x6ff, 0x2fe}, {21, 0x6a0, 0x2b0},    {22, 0, 0},
    {27, 0, 0},            {0xdf, 0, 0},          {-1, 0, 0},
};

TEST(SetUpdateFlags, MarksTheObjectAndEveryDescendantAsTabled) {
  for (const SelectorMarks& row : kSetUpdateFlagsTable) {
    SCOPED_TRACE(testing::Message() << "selector " << row.which);
    Family f;
    const uint32_t start = row.which == 21 ? 0x010 : 0;
    f.root->motion.update_flags = start;
    SetUpdateFlags(f.root, row.which);
    EXPECT_EQ(f.root->motion.update_flags, row.own == 0 ? start : row.own);
    EXPECT_EQ(f.child->motion.update_flags, row.descendants);
    EXPECT_EQ(f.grandchild->motion.update_flags, row.descendants);
    EXPECT_EQ(f.second_child->motion.update_flags, row.descendants);
    EXPECT_EQ(f.neighbour->motion.update_flags, 0u);
  }
}

// SetChannels marks the same way when every written value differs, except for the pivot group,
// which also marks the world position of the object itself (0x670 instead of 0x660).
TEST(SetChannels, MarksLikeTheTableWhenEveryValueChanges) {
  for (SelectorMarks row : kSetUpdateFlagsTable) {
    if (row.which == 18) row.own = 0x670;
    SCOPED_TRACE(testing::Message() << "selector " << row.which);
    Family f;
    const uint32_t start = row.which == 21 ? 0x010 : 0;
    f.root->motion.update_flags = start;
    const double values[12] = {2, 3, 4, 0.5, 0.6, 0.7, 2, 3, 4, 5, 6, 7};
    SetChannels(f.root, row.which, values, 0, 0);
    EXPECT_EQ(f.root->motion.update_flags, row.own == 0 ? start : row.own);
    EXPECT_EQ(f.child->motion.update_flags, row.descendants);
    EXPECT_EQ(f.grandchild->motion.update_flags, row.descendants);
    EXPECT_EQ(f.neighbour->motion.update_flags, 0u);
  }
}

TEST(SetChannels, CombinedGroupsMarkOnlyThePartThatChanged) {
  Family f;
  double values[12] = {1, 2, 3, 0, 0, 0, 1, 1, 1, 0, 0, 0};  // only the position differs
  SetChannels(f.root, 20, values, 0, 0);
  EXPECT_EQ(f.root->motion.update_flags, 0x6b0u);
  EXPECT_EQ(f.child->motion.update_flags, 0x2b0u);

  f.scene.ClearFlags();
  values[10] = 5;  // now only a pivot differs
  SetChannels(f.root, 20, values, 0, 0);
  EXPECT_EQ(f.root->motion.update_flags, 0x66fu);
  EXPECT_EQ(f.child->motion.update_flags, 0x27eu);
}

TEST(SetDependantsBits, AddsDerivedBitsOnlyWithWorldMatrixStaleness) {
  Family f;
  SetDependantsBits(f.root, 0x002);
  EXPECT_EQ(f.grandchild->motion.update_flags, 0x00eu);
  EXPECT_EQ(f.root->motion.update_flags, 0u);  // the object itself is not marked
  f.scene.ClearFlags();
  SetDependantsBits(f.root, 0x010);
  EXPECT_EQ(f.grandchild->motion.update_flags, 0x010u);
}

TEST(ClearDependantsBits, ClearsOnlyTheGivenBitsOfDescendants) {
  Family f;
  for (QVObject* o : f.scene.objects()) o->motion.update_flags = 0x7ff;
  ClearDependantsBits(f.root, 0x200);
  EXPECT_EQ(f.root->motion.update_flags, 0x7ffu);
  EXPECT_EQ(f.child->motion.update_flags, 0x5ffu);
  EXPECT_EQ(f.grandchild->motion.update_flags, 0x5ffu);
  EXPECT_EQ(f.second_child->motion.update_flags, 0x5ffu);
  EXPECT_EQ(f.neighbour->motion.update_flags, 0x7ffu);
}

// Marking must visit a wide and deep tree completely, in depth-first order, without recursion
// along siblings or depth.
TEST(ForEachDescendant, VisitsChildrenInSiblingOrderDepthFirst) {
  TestScene scene;
  QVObject* root = scene.Add();
  QVObject* a = scene.Add(root);
  QVObject* a1 = scene.Add(a);
  QVObject* a1x = scene.Add(a1);
  QVObject* a2 = scene.Add(a);
  QVObject* b = scene.Add(root);
  QVObject* c = scene.Add(root);
  QVObject* c1 = scene.Add(c);
  scene.Add();  // a top-level neighbour
  std::vector<QVObject*> order;
  ForEachDescendant(root, [&](QVObject* o) { order.push_back(o); });
  EXPECT_EQ(order, (std::vector<QVObject*>{a, a1, a1x, a2, b, c, c1}));
  order.clear();
  ForEachDescendant(a1x, [&](QVObject* o) { order.push_back(o); });
  EXPECT_TRUE(order.empty());
}

// A batch lets marks stop where an object has received them already. The words must end exactly
// as without it: random hierarchies with random words, every object changed (in hierarchy order
// and in random order, with random selectors), and now and then a recomputation or a cleared
// bit in between, which the batch must forget its knowledge for.
TEST(SubtreeMarkBatchTest, EveryFlagWordEndsAsWithoutTheBatch) {
  constexpr int kObjects = 30;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TestScene plain, batched;
    std::vector<QVObject*> a, b;
    std::mt19937 random(seed);
    auto any = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int i = 0; i < kObjects; ++i) {
      const int parent = i == 0 || any(4) == 0 ? -1 : any(i);
      a.push_back(plain.Add(parent < 0 ? nullptr : a[parent]));
      b.push_back(batched.Add(parent < 0 ? nullptr : b[parent]));
      const uint32_t word = any(2) ? 0u : static_cast<uint32_t>(any(0x800));
      a.back()->motion.update_flags = b.back()->motion.update_flags = word;
    }
    // Creation order puts every parent before its children; odd seeds change in random order.
    std::vector<int> order;
    for (int i = 0; i < kObjects; ++i) order.push_back(i);
    if (seed % 2) std::shuffle(order.begin(), order.end(), random);

    const int32_t selectors[] = {0, 4, 7, 10, 15, 16, 17, 18, 19, 20, 0xfff, 21};
    auto run = [&](std::vector<QVObject*>& objects, std::mt19937 steps) {
      auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(steps); };
      for (int i : order) {
        const int32_t which = selectors[pick(12)];
        double values[QV_CHANNELS];
        for (double& v : values) v = 0.25 * (pick(7) + 1);
        SetChannels(objects[i], which, values, 0, 0);
        switch (pick(10)) {
          case 0:
            UpdateWorldPos(objects[pick(kObjects)]);
            break;
          case 1:
            UpdateLocalMatrix(objects[pick(kObjects)]);
            break;
          case 2:
            ClearDependantsBits(objects[pick(kObjects)], 0x2b0);
            break;
          default:
            break;
        }
      }
    };
    const unsigned step_seed = seed * 31;
    run(a, std::mt19937(step_seed));
    {
      const SubtreeMarkBatch batch;
      run(b, std::mt19937(step_seed));
    }
    for (int i = 0; i < kObjects; ++i) {
      ASSERT_EQ(a[i]->motion.update_flags, b[i]->motion.update_flags) << "object " << i;
    }
  }
}

}  // namespace
