#include "pointer_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Through several growths: every pointer put in is found, none other is, and a cleared set
// holds nothing and fills again.
TEST(PointerSet, FindsExactlyWhatWasInsertedThroughGrowthAndClearing) {
  std::vector<std::unique_ptr<int>> in, out;
  for (int i = 0; i < 3000; ++i) {
    in.push_back(std::make_unique<int>(i));
    out.push_back(std::make_unique<int>(i));
  }
  stage::PointerSet set;
  EXPECT_FALSE(set.Contains(in[0].get()));
  for (const auto& p : in) set.Insert(p.get());
  set.Insert(in[7].get());  // twice: still one entry
  set.Insert(nullptr);
  for (const auto& p : in) EXPECT_TRUE(set.Contains(p.get()));
  for (const auto& p : out) EXPECT_FALSE(set.Contains(p.get()));
  EXPECT_FALSE(set.Contains(nullptr));
  set.Clear();
  EXPECT_FALSE(set.Contains(in[0].get()));
  set.Insert(out[1].get());
  EXPECT_TRUE(set.Contains(out[1].get()));
  EXPECT_FALSE(set.Contains(in[1].get()));
}

}  // namespace
