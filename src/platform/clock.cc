#include "platform/clock.h"

#include <chrono>

namespace platform {
namespace {

TickSource source = nullptr;

}  // namespace

void SetTickSource(TickSource s) {
  source = s;
}

uint32_t TickMs() {
  if (source) return source();
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<uint32_t>(ms);  // wraps every 49.7 days, as the playback maths expects
}

}  // namespace platform
