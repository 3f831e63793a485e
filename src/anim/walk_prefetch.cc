#include "anim/walk_prefetch.h"

#include <new>

void WalkOrder::Record(size_t position, const QVObject* obj) noexcept {
  if (position < order_.size()) {
    order_[position] = obj;
    return;
  }
  if (position != order_.size()) return;  // an earlier entry was not recorded
  try {
    order_.push_back(obj);
  } catch (const std::bad_alloc&) {
    // No room: the walks past here simply load nothing ahead.
  }
}

void WalkOrder::Finish(size_t count) noexcept {
  if (count < order_.size()) order_.resize(count);
}

WalkOrder& FrameWalkOrder() {
  static WalkOrder order;
  return order;
}
