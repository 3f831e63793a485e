// The slab pools that hold object records, key indexes and their segment tables: zero-filled,
// line-aligned records that never overlap, side by side in the order they are made, reused when
// given back, across several slabs.
#include "platform/slab_pool.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using platform::SizedSlabs;
using platform::SlabPool;

bool ZeroFilled(const void* block, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

bool LineAligned(const void* block) {
  return reinterpret_cast<uintptr_t>(block) % 64 == 0;
}

TEST(SlabPool, RecordsAreZeroFilledAlignedAndReused) {
  constexpr size_t kSize = 3000;
  SlabPool pool(kSize);
  void* a = pool.Allocate();
  void* b = pool.Allocate();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(LineAligned(a) && LineAligned(b));
  EXPECT_TRUE(ZeroFilled(a, kSize) && ZeroFilled(b, kSize));
  // Made one after the other, they lie one after the other (3000 bytes take 47 lines; the
  // sanitizer build keeps a line of red zone after each).
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 48 * 64);
#else
  EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 47 * 64);
#endif
  std::memset(a, 0xab, kSize);
  pool.Release(a);
  void* again = pool.Allocate();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(ZeroFilled(again, kSize));
  pool.Release(again);
  pool.Release(b);
  pool.Release(nullptr);
}

TEST(SlabPool, RecordsOfSeveralSlabsNeverOverlap) {
  constexpr size_t kSize = 5000;
  SlabPool pool(kSize);
  // Three slabs' worth, each record filled with its own number.
  const size_t count = 3 * SlabPool::kSlabSize / kSize;
  std::vector<uint32_t*> records;
  for (size_t i = 0; i < count; ++i) {
    auto* r = static_cast<uint32_t*>(pool.Allocate());
    ASSERT_NE(r, nullptr);
    for (size_t w = 0; w < kSize / sizeof(uint32_t); ++w) r[w] = static_cast<uint32_t>(i);
    records.push_back(r);
  }
  for (size_t i = 0; i < count; ++i) {
    for (size_t w = 0; w < kSize / sizeof(uint32_t); ++w) ASSERT_EQ(records[i][w], i);
  }
  // Every other record given back, then all of them: the emptied slabs go back to the system
  // and the pool still hands out records.
  for (size_t i = 0; i < count; i += 2) pool.Release(records[i]);
  for (size_t i = 1; i < count; i += 2) EXPECT_EQ(records[i][0], i);
  for (size_t i = 1; i < count; i += 2) pool.Release(records[i]);
  void* fresh = pool.Allocate();
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(ZeroFilled(fresh, kSize));
  pool.Release(fresh);
}

TEST(SizedSlabs, BlocksOfEverySizeAreZeroFilledAlignedAndWhollyUsable) {
  SizedSlabs slabs;
  for (size_t bytes : {size_t{1}, size_t{64}, size_t{65}, size_t{7680}, SizedSlabs::kLargest,
                       SizedSlabs::kLargest + 1}) {
    SCOPED_TRACE(bytes);
    void* a = slabs.Allocate(bytes);
    void* b = slabs.Allocate(bytes);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(LineAligned(a) && LineAligned(b));
    EXPECT_TRUE(ZeroFilled(a, bytes) && ZeroFilled(b, bytes));
    std::memset(a, 0x11, bytes);
    std::memset(b, 0x22, bytes);
    EXPECT_EQ(static_cast<unsigned char*>(a)[bytes - 1], 0x11);
    slabs.Release(a, bytes);
    slabs.Release(b, bytes);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build runs the same slabs and still reports the faults it would report for heap
// blocks: touching a record after giving it back, writing past its end into the next one (even
// within the padding to a whole line), giving it back twice, and reading a slab's unused tail.
TEST(SlabPoolDeathTest, MisusesOfRecordsAreReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr size_t kSize = 100;
  auto released = [] {
    SlabPool pool(kSize);
    auto* r = static_cast<volatile char*>(pool.Allocate());
    pool.Release(const_cast<char*>(r));
    r[10] = 1;
  };
  auto overrun = [] {
    SlabPool pool(kSize);
    auto* r = static_cast<volatile char*>(pool.Allocate());
    pool.Allocate();
    r[kSize] = 1;
  };
  auto into_neighbour = [] {
    SlabPool pool(128);
    auto* r = static_cast<volatile char*>(pool.Allocate());
    pool.Allocate();
    for (size_t i = 128; i < 256; ++i) r[i] = 1;
  };
  auto twice = [] {
    SlabPool pool(kSize);
    void* r = pool.Allocate();
    pool.Release(r);
    pool.Release(r);
  };
  auto tail = [] {
    SlabPool pool(kSize);
    auto* r = static_cast<volatile char*>(pool.Allocate());
    (void)r[4096];
  };
  EXPECT_DEATH(released(), "use-after-poison");
  EXPECT_DEATH(overrun(), "use-after-poison");
  EXPECT_DEATH(into_neighbour(), "use-after-poison");
  EXPECT_DEATH(twice(), "use-after-poison");
  EXPECT_DEATH(tail(), "use-after-poison");
}

// A slab goes back to the system unmarked: memory mapped later at the same place is usable.
TEST(SlabPool, ReturnedSlabsLeaveNoMarksBehind) {
  uintptr_t base = 0;
  {
    SlabPool pool(100);
    base = reinterpret_cast<uintptr_t>(pool.Allocate()) & ~(uintptr_t{SlabPool::kSlabSize} - 1);
  }
  void* again = mmap(reinterpret_cast<void*>(base), SlabPool::kSlabSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  ASSERT_EQ(again, reinterpret_cast<void*>(base));
  std::memset(again, 1, SlabPool::kSlabSize);
  munmap(again, SlabPool::kSlabSize);
}
#endif

}  // namespace
