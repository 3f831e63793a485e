#include "panel/panel_layout.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/globals.h"

LayoutGap layoutGap;

namespace {

int32_t Get(HostControl* control, uint32_t tag) {
  if (!control || !control->get) return 0;
  HostValue v{};
  v.type = HOST_VALUE_INT;
  control->get(control, tag, &v);
  return v.type == HOST_VALUE_INT ? v.int_value : 0;
}

void Set(HostControl* control, uint32_t tag, int32_t value) {
  if (!control || !control->set) return;
  HostValue v{};
  v.type = HOST_VALUE_INT;
  v.int_value = value;
  control->set(control, tag, &v);
}

// The controls of a run up to the first null.
std::vector<HostControl*> Run(std::initializer_list<HostControl*> controls) {
  std::vector<HostControl*> run;
  for (HostControl* c : controls) {
    if (!c) break;
    run.push_back(c);
  }
  return run;
}

// Coordinates stay within int32 whatever the controls report.
int32_t Sum(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void MoveControl(HostControl* control, int32_t x, int32_t y) {
  Set(control, HOST_CTL_X, x);
  Set(control, HOST_CTL_Y, y);
}
int32_t ControlX(HostControl* control) {
  return Get(control, HOST_CTL_X);
}
int32_t ControlY(HostControl* control) {
  return Get(control, HOST_CTL_Y);
}
int32_t ControlW(HostControl* control) {
  return Get(control, HOST_CTL_W);
}
int32_t ControlHotX(HostControl* control) {
  return Get(control, HOST_CTL_HOT_X);
}
int32_t ControlHotY(HostControl* control) {
  return Get(control, HOST_CTL_HOT_Y);
}
int32_t ControlHotW(HostControl* control) {
  return Get(control, HOST_CTL_HOT_W);
}
int32_t ControlHotH(HostControl* control) {
  return Get(control, HOST_CTL_HOT_H);
}

void RowAfter(std::initializer_list<HostControl*> controls) {
  std::vector<HostControl*> run = Run(controls);
  for (size_t i = 1; i < run.size() && i <= 5; ++i) {
    MoveControl(run[i], Sum(int64_t{ControlX(run[i - 1])} + ControlW(run[i - 1])),
                ControlY(run[0]));
  }
}

void OffsetControl(HostControl* control) {
  if (!control) return;
  MoveControl(control, Sum(int64_t{ControlX(control)} + layoutGap.x),
              Sum(int64_t{ControlY(control)} + layoutGap.y));
}

void Column(std::initializer_list<HostControl*> controls) {
  std::vector<HostControl*> run = Run(controls);
  for (size_t i = 1; i < run.size(); ++i) {
    HostControl* prev = run[i - 1];
    int32_t own_label = ControlHotX(run[i]) - ControlX(run[i]);
    MoveControl(run[i], Sum(int64_t{ControlHotX(prev)} + layoutGap.x - own_label),
                Sum(int64_t{ControlY(prev)} + ControlHotH(prev) + layoutGap.y));
  }
}

void RowByHotWidth(std::initializer_list<HostControl*> controls) {
  std::vector<HostControl*> run = Run(controls);
  for (size_t i = 1; i < run.size(); ++i) {
    HostControl* prev = run[i - 1];
    MoveControl(run[i], Sum(int64_t{ControlX(prev)} + ControlHotW(prev) + layoutGap.x),
                Sum(int64_t{ControlY(run[0])} + layoutGap.y));
  }
}

void RightAlign(HostControl* control, int32_t right) {
  if (!control) return;
  int32_t label = ControlHotX(control) - ControlX(control);
  MoveControl(control, Sum(int64_t{right} + layoutGap.x - ControlHotW(control) - label),
              ControlY(control));
}

void RowLeftwards(std::initializer_list<HostControl*> controls) {
  std::vector<HostControl*> run = Run(controls);
  for (size_t i = 1; i < run.size(); ++i) {
    HostControl* prev = run[i - 1];
    int32_t label = ControlHotX(run[i]) - ControlX(run[i]);
    int64_t hot_right = int64_t{ControlHotX(prev)} + layoutGap.x;
    MoveControl(run[i], Sum(hot_right - ControlHotW(run[i]) - label), ControlY(prev));
  }
}

void LabelControl(HostControl* control, const char* text) {
  if (!control || !text || !hostDrawFuncs || !hostDrawFuncs->writeText || !QV_PANID) return;
  int32_t width = hostDrawFuncs->textWidth ? hostDrawFuncs->textWidth(QV_PANID, text) : 0;
  hostDrawFuncs->writeText(QV_PANID, text, HOST_COLOR_LINE,
                           Sum(int64_t{ControlHotX(control)} - 6 - width), ControlHotY(control));
}
