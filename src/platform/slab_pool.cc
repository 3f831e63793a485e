#include "platform/slab_pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

namespace {

constexpr size_t kLine = 64;

size_t RoundToLine(size_t size) {
  return (size + kLine - 1) / kLine * kLine;
}

}  // namespace

SlabPool::SlabPool(size_t size) : size_(RoundToLine(size == 0 ? 1 : size)) {}

SlabPool::~SlabPool() {
  for (const Slab& slab : slabs_) munmap(slab.base, kSlabSize);
}

#if defined(__SANITIZE_ADDRESS__)

void* SlabPool::Allocate() noexcept {
  void* record = std::aligned_alloc(kLine, size_);
  if (record) std::memset(record, 0, size_);
  return record;
}

void SlabPool::Release(void* record) noexcept {
  std::free(record);
}

#else

namespace {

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

bool SlabPool::AddSlab() noexcept {
  try {
    slabs_.reserve(slabs_.size() + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  char* base = MapSlab(kSlabSize);
  if (!base) return false;
  slabs_.push_back(Slab{base, 0, 0, nullptr});
  current_ = slabs_.size() - 1;
  return true;
}

void* SlabPool::Allocate() noexcept {
  if (size_ > kSlabSize) return nullptr;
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
    std::memcpy(&slab.free, record, sizeof slab.free);
  } else {
    record = slab.base + slab.used;
    slab.used += size_;
  }
  ++slab.live;
  std::memset(record, 0, size_);
  return record;
}

void SlabPool::Release(void* record) noexcept {
  if (!record) return;
  const uintptr_t base = reinterpret_cast<uintptr_t>(record) & ~(uintptr_t{kSlabSize} - 1);
  for (size_t i = 0; i < slabs_.size(); ++i) {
    Slab& slab = slabs_[i];
    if (reinterpret_cast<uintptr_t>(slab.base) != base) continue;
    std::memcpy(record, &slab.free, sizeof slab.free);
    slab.free = record;
    if (--slab.live == 0 && slabs_.size() > 1) {
      munmap(slab.base, kSlabSize);
      slabs_.erase(slabs_.begin() + static_cast<std::ptrdiff_t>(i));
      current_ = 0;
    }
    return;
  }
}

#endif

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
