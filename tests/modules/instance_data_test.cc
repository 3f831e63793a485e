#include <gtest/gtest.h>

#include <cstring>

#include "module_tree.h"
#include "modules/binding.h"
#include "modules/instance_data.h"
#include "tovarin/object.h"

namespace {

class InstanceData : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseObjectModules(&object); }
  QVObject object{};
  char name[8] = "bend";
};

int Count(const QVObject& o) {
  int n = 0;
  for (const QVInstanceData* r = o.modules ? o.modules->instance_data : nullptr; r; r = r->next) {
    ++n;
  }
  return n;
}

TEST_F(InstanceData, ANameFindsTheSameBlockWhereverItIsInTheList) {
  auto* first = static_cast<char*>(CreateInstanceData(&object, name, -1, 16));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[15], 0) << "zero-filled";
  int module_key = 0;
  ASSERT_NE(CreateInstanceData(&object, &module_key, 3, 4), nullptr);
  // Not the last record any more; a copy of the name with another size finds it.
  char same_text[8] = "bend";
  EXPECT_EQ(CreateInstanceData(&object, same_text, -1, 999), first);
  std::strcpy(name, "gone");  // the record keeps its own copy of the name
  EXPECT_EQ(GetInstanceData(&object, same_text, -1), first);
  EXPECT_EQ(Count(object), 2);
}

TEST_F(InstanceData, NameKeysPointerKeysAndIdsStayApart) {
  void* by_name = CreateInstanceData(&object, name, -1, 4);
  // The same pointer as a pointer key is another block, and each id is another block again.
  void* by_pointer = CreateInstanceData(&object, name, 1, 4);
  void* other_id = CreateInstanceData(&object, name, 2, 4);
  EXPECT_NE(by_name, by_pointer);
  EXPECT_NE(by_pointer, other_id);
  EXPECT_EQ(GetInstanceData(&object, name, 2), other_id);
  EXPECT_EQ(FreeInstanceData(&object, name, 1), 1);
  EXPECT_EQ(GetInstanceData(&object, name, 1), nullptr);
  EXPECT_EQ(GetInstanceData(&object, name, -1), by_name);
  EXPECT_EQ(GetInstanceData(&object, name, 2), other_id);
}

TEST_F(InstanceData, FreeingTheOnlyBlockEmptiesTheList) {
  CreateInstanceData(&object, name, -1, 4);
  EXPECT_EQ(FreeInstanceData(&object, name, -1), 1);
  EXPECT_EQ(object.modules->instance_data, nullptr);
  EXPECT_EQ(GetInstanceData(&object, name, -1), nullptr);
  EXPECT_EQ(FreeInstanceData(&object, name, -1), 0);
}

TEST_F(InstanceData, BadArgumentsCreateNothing) {
  EXPECT_EQ(CreateInstanceData(&object, name, -1, 0), nullptr);
  EXPECT_EQ(CreateInstanceData(&object, name, -1, -5), nullptr);
  EXPECT_EQ(CreateInstanceData(&object, nullptr, 1, 4), nullptr);
  EXPECT_EQ(CreateInstanceData(nullptr, name, 1, 4), nullptr);
  EXPECT_EQ(object.modules, nullptr);
  EXPECT_EQ(GetInstanceData(nullptr, name, 1), nullptr);
  EXPECT_EQ(FreeInstanceData(&object, nullptr, 1), 0);
  FreeAllInstanceData(nullptr);
}

// Everything goes with the object: the blocks, the name copies and the attachment record
// (the leak checker of the sanitizer build sees anything left behind).
TEST_F(InstanceData, EverythingIsFreedWithTheObject) {
  int key = 0;
  CreateInstanceData(&object, name, -1, 32);
  CreateInstanceData(&object, &key, 5, 32);
  FreeAllInstanceData(&object);
  EXPECT_EQ(Count(object), 0);
  CreateInstanceData(&object, &key, 5, 32);
  ReleaseObjectModules(&object);
  EXPECT_EQ(object.modules, nullptr);
}

}  // namespace
