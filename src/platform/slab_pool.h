// Records of one size laid out side by side in 2 MB slabs that the system is asked to back with
// huge pages. Records made one after another (the objects of a scene as it is built, their key
// indexes) then lie next to each other, so that a frame walking thousands of them reads from a
// few pages in order instead of from all over the heap: far fewer address-translation misses,
// and the processor's own loading ahead can follow.
//
// One thread only (the workspace runs on one). Built with AddressSanitizer, every record is an
// allocation of its own, so that overruns and uses after release are still caught.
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
    size_t used;   // bytes handed out from the start, in records
    size_t live;   // records in use
    void* free;    // records given back, each holding the next one's address
  };
  bool HasRoom(const Slab& slab) const { return slab.free || slab.used + size_ <= kSlabSize; }
  bool AddSlab() noexcept;

  size_t size_;
  std::vector<Slab> slabs_;
  size_t current_ = 0;  // the slab records are taken from
};

}  // namespace platform
