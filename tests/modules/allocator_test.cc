#include <gtest/gtest.h>

#include <cstring>

#include "model/workspace.h"
#include "core/globals.h"

namespace {

// Modules allocate through the workspace record so that memory passes between them and the
// workspace on one heap: what one side allocates the other may resize or free.
TEST(WorkspaceAllocator, ModulesShareTheWorkspaceHeap) {
  ASSERT_EQ(AllocateWorkspace(), 0);
  auto* block = static_cast<unsigned char*>(qv->alloc(8, 4));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(block[i], 0) << "zero-filled";
  std::memset(block, 7, 32);
  block = static_cast<unsigned char*>(qv->resize(block, 64));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[31], 7) << "resizing keeps the contents";
  qv->release(block);
  FreeWorkspace();
}

}  // namespace
