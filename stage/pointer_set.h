// A set of pointers for membership tests on every call: open addressing in one flat table
// (power-of-two size, at most half full), so that a test costs a multiply and a probe or two
// in memory that stays in the cache, not a division and a walk to a separately allocated node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stage {

class PointerSet {
 public:
  void Insert(const void* p) {
    if (!p || Contains(p)) return;
    if (2 * (size_ + 1) > slots_.size()) Grow();
    Place(p);
    ++size_;
  }
  bool Contains(const void* p) const {
    if (!p || slots_.empty()) return false;
    for (size_t i = Home(p);; i = (i + 1) & mask_) {
      if (slots_[i] == p) return true;
      if (!slots_[i]) return false;
    }
  }
  void Clear() {
    slots_.clear();
    mask_ = 0;
    size_ = 0;
  }

 private:
  size_t Home(const void* p) const {
    // Fibonacci hashing of the address; the low bits of heap addresses carry little.
    const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15u;
    return static_cast<size_t>(h >> 32) & mask_;
  }
  void Place(const void* p) {
    size_t i = Home(p);
    while (slots_[i]) i = (i + 1) & mask_;
    slots_[i] = p;
  }
  void Grow() {
    std::vector<const void*> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : 2 * old.size(), nullptr);
    mask_ = slots_.size() - 1;
    for (const void* p : old) {
      if (p) Place(p);
    }
  }

  std::vector<const void*> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

}  // namespace stage
