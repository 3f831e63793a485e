// Records of one size laid out side by side in 2 MB slabs that the system is asked to back with
// huge pages. Records made one after another (the objects of a scene as it is built, their key
// indexes) then lie next to each other, so that a frame walking thousands of them reads from a
// few pages in order instead of from all over the heap: far fewer address-translation misses,
// and the processor's own loading ahead can follow.
//
// One thread only (the workspace runs on one). Built with AddressSanitizer, the same slabs are
// used, with every byte outside a record in use marked unaddressable: free records, the unused
// tail of a slab and a red zone after each record, so that uses after release and overruns into
// the next record are still reported.
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

class SlabPool {
 public:
  // Records of `size` bytes (at most a slab), each aligned to a cache line.
  explicit SlabPool(size_t size);
  SlabPool(const SlabPool&) = delete;
  SlabPool& operator=(const SlabPool&) = delete;
  ~SlabPool();

  // A zero-filled record, or null when there is no memory left.
  void* Allocate() noexcept;
  // Gives a record of this pool back (null: nothing). A slab with no record left in use is
  // returned to the system, unless it is the pool's only one.
  void Release(void* record) noexcept;

  static constexpr size_t kSlabSize = size_t{2} << 20;

 private:
  struct Slab {
    char* base;
    size_t used;  // bytes handed out from the start, in records
    size_t live;  // records in use
    void* free;   // records given back, each holding the next one's address
  };
  bool HasRoom(const Slab& slab) const { return slab.free || slab.used + stride_ <= kSlabSize; }
  bool AddSlab() noexcept;
  void UnmapSlab(const Slab& slab) noexcept;

  size_t requested_;  // bytes asked for per record
  size_t size_;       // the record rounded up to whole lines
  size_t stride_;     // from one record to the next: size_, plus a red zone in sanitizer builds
  std::vector<Slab> slabs_;
  size_t current_ = 0;  // the slab records are taken from
};

// Blocks of any size, each from the slab pool of its size rounded up to a power of two (one cache
// line at least); blocks larger than kLargest come from the heap. For arrays that playback reads
// out of many records, such as the segment tables of key indexes.
class SizedSlabs {
 public:
  SizedSlabs() = default;
  SizedSlabs(const SizedSlabs&) = delete;
  SizedSlabs& operator=(const SizedSlabs&) = delete;
  ~SizedSlabs();

  // A zero-filled block of at least `bytes`, aligned to a cache line; null when there is no
  // memory left.
  void* Allocate(size_t bytes) noexcept;
  // Gives back a block allocated with the same `bytes`.
  void Release(void* block, size_t bytes) noexcept;

  static constexpr size_t kLargest = size_t{1} << 20;

 private:
  static constexpr int kClasses = 15;  // 64 bytes to kLargest
  static int ClassOf(size_t bytes);
  SlabPool* pools_[kClasses] = {};
};

}  // namespace platform
