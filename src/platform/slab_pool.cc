#include "platform/slab_pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace platform {

namespace {

constexpr size_t kLine = 64;

size_t RoundToLine(size_t size) {
  return (size + kLine - 1) / kLine * kLine;
}

#if defined(__SANITIZE_ADDRESS__)
// A line after every record that no record ever covers: writing past a record's end lands in it.
constexpr size_t kRedZone = kLine;
void MarkUnaddressable(void* memory, size_t bytes) {
  ASAN_POISON_MEMORY_REGION(memory, bytes);
}
void MarkAddressable(void* memory, size_t bytes) {
  ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
}
// Reads the record's first byte, which the sanitizer reports when the record is not in use: a
// record given back twice.
void CheckInUse(const void* record) {
  (void)*static_cast<const volatile char*>(record);
}
#else
constexpr size_t kRedZone = 0;
void MarkUnaddressable(void*, size_t) {}
void MarkAddressable(void*, size_t) {}
void CheckInUse(const void*) {}
#endif

// A slab aligned to its own size, so that the huge page can cover it exactly: twice the size is
// mapped and what lies outside the aligned slab given back.
char* MapSlab(size_t size) {
  void* mapped =
      mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + size - 1) & ~(uintptr_t{size} - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const uintptr_t end = start + 2 * size;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
  char* slab = reinterpret_cast<char*>(aligned);
  // Only advice: without huge pages the records still lie side by side.
  madvise(slab, size, MADV_HUGEPAGE);
  return slab;
}

}  // namespace

SlabPool::SlabPool(size_t size)
    : requested_(size == 0 ? 1 : size), size_(RoundToLine(requested_)), stride_(size_ + kRedZone) {}

SlabPool::~SlabPool() {
  for (const Slab& slab : slabs_) UnmapSlab(slab);
}

void SlabPool::UnmapSlab(const Slab& slab) noexcept {
  // The marks outlive the mapping: a later mapping at the same place starts addressable.
  MarkAddressable(slab.base, kSlabSize);
  munmap(slab.base, kSlabSize);
}

bool SlabPool::AddSlab() noexcept {
  try {
    slabs_.reserve(slabs_.size() + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  char* base = MapSlab(kSlabSize);
  if (!base) return false;
  MarkUnaddressable(base, kSlabSize);
  slabs_.push_back(Slab{base, 0, 0, nullptr});
  current_ = slabs_.size() - 1;
  return true;
}

void* SlabPool::Allocate() noexcept {
  if (stride_ > kSlabSize) return nullptr;
  if (current_ >= slabs_.size() || !HasRoom(slabs_[current_])) {
    size_t found = 0;
    while (found < slabs_.size() && !HasRoom(slabs_[found])) ++found;
    if (found < slabs_.size()) {
      current_ = found;
    } else if (!AddSlab()) {
      return nullptr;
    }
  }
  Slab& slab = slabs_[current_];
  void* record;
  if (slab.free) {
    record = slab.free;
    MarkAddressable(record, sizeof slab.free);
    std::memcpy(&slab.free, record, sizeof slab.free);
    MarkUnaddressable(record, size_);
  } else {
    record = slab.base + slab.used;
    slab.used += stride_;
  }
  ++slab.live;
  MarkAddressable(record, requested_);
  std::memset(record, 0, requested_);
  return record;
}

void SlabPool::Release(void* record) noexcept {
  if (!record) return;
  const uintptr_t base = reinterpret_cast<uintptr_t>(record) & ~(uintptr_t{kSlabSize} - 1);
  for (size_t i = 0; i < slabs_.size(); ++i) {
    Slab& slab = slabs_[i];
    if (reinterpret_cast<uintptr_t>(slab.base) != base) continue;
    CheckInUse(record);
    // The link to the next free record is written while the record is addressable.
    MarkAddressable(record, sizeof slab.free);
    std::memcpy(record, &slab.free, sizeof slab.free);
    MarkUnaddressable(record, size_);
    slab.free = record;
    if (--slab.live == 0 && slabs_.size() > 1) {
      UnmapSlab(slab);
      slabs_.erase(slabs_.begin() + static_cast<std::ptrdiff_t>(i));
      current_ = 0;
    }
    return;
  }
}

SizedSlabs::~SizedSlabs() {
  for (SlabPool* pool : pools_) delete pool;
}

int SizedSlabs::ClassOf(size_t bytes) {
  int k = 0;
  while ((kLine << k) < bytes) ++k;
  return k;
}

void* SizedSlabs::Allocate(size_t bytes) noexcept {
  if (bytes > kLargest) {
    void* block = std::aligned_alloc(kLine, RoundToLine(bytes));
    if (block) std::memset(block, 0, bytes);
    return block;
  }
  SlabPool*& pool = pools_[ClassOf(bytes)];
  if (!pool) pool = new (std::nothrow) SlabPool(kLine << ClassOf(bytes));
  return pool ? pool->Allocate() : nullptr;
}

void SizedSlabs::Release(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (bytes > kLargest) {
    std::free(block);
    return;
  }
  if (SlabPool* pool = pools_[ClassOf(bytes)]) pool->Release(block);
}

}  // namespace platform
