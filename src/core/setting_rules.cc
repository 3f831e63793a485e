#include "core/setting_rules.h"

#include <strings.h>

namespace {

// NaN fails every comparison, so it is refused with the rest.
bool FrameRate(double v) { return v >= 0.001 && v <= 1000.0; }
bool PlayMode(double v) { return v == 0 || v == 1; }
bool PlayDirection(double v) { return v == -1 || v == 0 || v == 1; }

// Settings whose values are not all meaningful: playback divides by the frame rate and switches
// on the two others.
struct SettingRule {
  const char* name;
  bool (*accepts)(double);
  const char* holds;
};
constexpr SettingRule kSettingRules[] = {
    {"dFPS", FrameRate, "a frame rate from 0.001 to 1000"},
    {"iPlay_Mode", PlayMode, "0 (real time) or 1 (every frame)"},
    {"iPlay", PlayDirection, "-1 (backward), 0 (stopped) or 1 (forward)"},
};

}  // namespace

const char* CheckSetting(const char* name, double value) noexcept {
  if (!name) return nullptr;
  for (const SettingRule& rule : kSettingRules) {
    if (strcasecmp(rule.name, name) == 0) return rule.accepts(value) ? nullptr : rule.holds;
  }
  return nullptr;
}
