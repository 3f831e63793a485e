/*
 * Places host panel controls: reads and writes a control's position and hot area through the host
 * control getters and setters, moves runs of controls relative to each other, and packs controls
 * into Shelf rows. A run is cut at its first null, so a helper skips the controls the host did not
 * create. Each coordinate sum is done in 64 bits and clamped to int32 by Sum. Most run helpers
 * read the global layoutGap at the moment of the call, while Shelf keeps its own gap and tracks,
 * per row, the space used from both ends.
 */
#include "panel/panel_layout.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/globals.h"
#include "panel/control_values.h"

// Read by OffsetControl, Column, RowByHotWidth, RightAlign and RowLeftwards; RowAfter and Shelf
// ignore it.
LayoutGap layoutGap;

namespace {

// The controls of a run up to the first null.
std::vector<HostControl*> Run(std::initializer_list<HostControl*> controls) {
  // Stops at the first null, so {a, nullptr, c} yields just {a} and c is never touched.
  std::vector<HostControl*> run;
  for (HostControl* c : controls) {
    if (!c) break;
    run.push_back(c);
  }
  return run;
}

// Coordinates stay within int32 whatever the controls report.
int32_t Sum(int64_t value) {
  // For example, 2147483600 + 100 gives INT32_MAX instead of wrapping to a negative coordinate.
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void MoveControl(HostControl* control, int32_t x, int32_t y) {
  SetControlInt(control, HOST_CTL_X, x);
  SetControlInt(control, HOST_CTL_Y, y);
}
int32_t ControlX(HostControl* control) {
  return GetControlInt(control, HOST_CTL_X);
}
int32_t ControlY(HostControl* control) {
  return GetControlInt(control, HOST_CTL_Y);
}
int32_t ControlW(HostControl* control) {
  return GetControlInt(control, HOST_CTL_W);
}
int32_t ControlHotX(HostControl* control) {
  return GetControlInt(control, HOST_CTL_HOT_X);
}
int32_t ControlHotY(HostControl* control) {
  return GetControlInt(control, HOST_CTL_HOT_Y);
}
int32_t ControlHotW(HostControl* control) {
  return GetControlInt(control, HOST_CTL_HOT_W);
}
int32_t ControlHotH(HostControl* control) {
  return GetControlInt(control, HOST_CTL_HOT_H);
}

void RowAfter(std::initializer_list<HostControl*> controls) {
  std::vector<HostControl*> run = Run(controls);
  // The first control stays put and at most five followers move; for example, a first control at x
  // 10 with w 40 puts the second at 50 and, with w 30, the third at 80.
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
    // The distance from the control's X to its hot left edge; subtracting it lines up the hot
    // areas rather than the origins, so with previous HX 100, gap.x 0 and a label of 30, X becomes
    // 70 and HX 100.
    int32_t own_label = ControlHotX(run[i]) - ControlX(run[i]);
    MoveControl(run[i], Sum(int64_t{ControlHotX(prev)} + layoutGap.x - own_label),
                Sum(int64_t{ControlY(prev)} + ControlHotH(prev) + layoutGap.y));
  }
}

void RowByHotWidth(std::initializer_list<HostControl*> controls) {
  std::vector<HostControl*> run = Run(controls);
  for (size_t i = 1; i < run.size(); ++i) {
    HostControl* prev = run[i - 1];
    // The Y comes from the first control, not the previous one, so the whole row shares one height
    // even when gap.y is non-zero.
    MoveControl(run[i], Sum(int64_t{ControlX(prev)} + ControlHotW(prev) + layoutGap.x),
                Sum(int64_t{ControlY(run[0])} + layoutGap.y));
  }
}

void RightAlign(HostControl* control, int32_t right) {
  if (!control) return;
  int32_t label = ControlHotX(control) - ControlX(control);
  // For example, right 300, gap.x 0, hot width 80 and label 20 give X 200, so the hot area spans
  // 220 to 300.
  MoveControl(control, Sum(int64_t{right} + layoutGap.x - ControlHotW(control) - label),
              ControlY(control));
}

void RowLeftwards(std::initializer_list<HostControl*> controls) {
  std::vector<HostControl*> run = Run(controls);
  for (size_t i = 1; i < run.size(); ++i) {
    HostControl* prev = run[i - 1];
    int32_t label = ControlHotX(run[i]) - ControlX(run[i]);
    // This control's hot area must end where the previous one's hot area starts (plus gap.x), so
    // the run grows from right to left.
    int64_t hot_right = int64_t{ControlHotX(prev)} + layoutGap.x;
    MoveControl(run[i], Sum(hot_right - ControlHotW(run[i]) - label), ControlY(prev));
  }
}

int32_t LabelRoom(const char* text) {
  // Yields 0 without text, a width function or a panel; otherwise the text width plus the 6 pixels
  // LabelControl leaves before the hot area.
  if (!text || !hostDrawFuncs || !hostDrawFuncs->textWidth || !QV_PANID) return 0;
  return Sum(int64_t{hostDrawFuncs->textWidth(QV_PANID, text)} + 6);
}

void LabelControl(HostControl* control, const char* text) {
  if (!control || !text || !hostDrawFuncs || !hostDrawFuncs->writeText || !QV_PANID) return;
  // Without a width function the text starts 6 pixels left of the hot area instead of ending
  // there.
  int32_t width = hostDrawFuncs->textWidth ? hostDrawFuncs->textWidth(QV_PANID, text) : 0;
  hostDrawFuncs->writeText(QV_PANID, text, HOST_COLOR_LINE,
                           Sum(int64_t{ControlHotX(control)} - 6 - width), ControlHotY(control));
}

int32_t ControlExtent(HostControl* control, int32_t lead) {
  if (!control) return 0;
  // A negative label or hot width counts as 0, so the extent is never less than lead.
  const int64_t label = std::max(0, ControlHotX(control) - ControlX(control));
  return Sum(int64_t{lead} + label + std::max(0, ControlHotW(control)));
}

namespace {

// Moves a control so that its extent (lead included) starts at x, on row top y.
void PlaceFrom(HostControl* control, int32_t lead, int32_t x, int32_t y) {
  MoveControl(control, Sum(int64_t{x} + lead), y);
}

}  // namespace

int32_t Shelf::RowY(size_t row) const {
  return Sum(int64_t{top_} + int64_t{pitch_} * static_cast<int64_t>(row));
}

// Grows rows_ with empty rows spanning the whole strip; growing can move the vector, so a Row
// reference held from before is then stale.
Shelf::Row& Shelf::At(size_t row) {
  while (rows_.size() <= row) rows_.push_back(Row{left_, right_});
  return rows_[row];
}

void Shelf::Reserve(size_t row, int32_t left_end, int32_t right_start) {
  Row& r = At(row);
  r.used_left = std::max(r.used_left, left_end);
  r.used_right = std::min(r.used_right, right_start);
  r.empty = false;
}

// Always returns, because At supplies an empty row once the used ones run out; a control wider
// than the strip thus lands on the first empty row. The gap counts only beside a side that already
// holds a control: with left 0, right 200, used_left 60 and gap 5, 135 pixels are free.
size_t Shelf::RowWithRoom(size_t from, int32_t width, int32_t gap_right) {
  for (size_t row = from;; ++row) {
    Row& r = At(row);
    if (r.empty) return row;
    const int64_t a = r.used_left == left_ ? left_ : int64_t{r.used_left} + gap_;
    const int64_t b = r.used_right == right_ ? right_ : int64_t{r.used_right} - gap_right;
    if (b - a >= width) return row;
  }
}

void Shelf::PlaceAtLeft(HostControl* control, int32_t lead) {
  if (!control) return;
  const int32_t width = ControlExtent(control, lead);
  Row& r = At(RowWithRoom(0, width, gap_));
  // The row index is recovered from the reference's place in rows_; At does not grow the vector
  // here because RowWithRoom has already created that row.
  const size_t row = static_cast<size_t>(&r - rows_.data());
  const int32_t x = r.used_left == left_ ? left_ : Sum(int64_t{r.used_left} + gap_);
  PlaceFrom(control, lead, x, RowY(row));
  r.used_left = Sum(int64_t{x} + width);
  r.empty = false;
}

void Shelf::PlaceAtRight(HostControl* control, int32_t lead, int32_t gap) {
  if (!control) return;
  // A negative gap means the shelf's own gap.
  if (gap < 0) gap = gap_;
  const int32_t width = ControlExtent(control, lead);
  Row& r = At(RowWithRoom(0, width, gap));
  const size_t row = static_cast<size_t>(&r - rows_.data());
  const int32_t end = r.used_right == right_ ? right_ : Sum(int64_t{r.used_right} - gap);
  const int32_t x = Sum(int64_t{end} - width);
  PlaceFrom(control, lead, x, RowY(row));
  // The next right-hand control ends before this one's extent, lead included.
  r.used_right = x;
  r.empty = false;
}

void Shelf::Flow(std::initializer_list<Item> items, int32_t inner) {
  int64_t width = 0;
  size_t count = 0;
  for (const Item& item : items) {
    if (!item.control) continue;
    // Null items are skipped rather than ending the list, and `inner` is added only between two
    // placed items.
    width += ControlExtent(item.control, item.lead) + (count++ ? inner : 0);
  }
  if (count == 0) return;
  // The search starts at the last row, never an earlier one, so flowed groups keep their order
  // downwards.
  const size_t last = rows_.empty() ? 0 : rows_.size() - 1;
  Row& r = At(RowWithRoom(last, Sum(width), gap_));
  const size_t row = static_cast<size_t>(&r - rows_.data());
  int32_t x = r.used_left == left_ ? left_ : Sum(int64_t{r.used_left} + gap_);
  bool first = true;
  for (const Item& item : items) {
    if (!item.control) continue;
    if (!first) x = Sum(int64_t{x} + inner);
    first = false;
    PlaceFrom(item.control, item.lead, x, RowY(row));
    x = Sum(int64_t{x} + ControlExtent(item.control, item.lead));
  }
  r.used_left = x;
  r.empty = false;
}

void Shelf::NewRow() {
  // Adds a row only when the last one holds something, so repeated calls leave at most one empty
  // row for the next Flow to find.
  if (!rows_.empty() && !rows_.back().empty) rows_.push_back(Row{left_, right_});
}

int32_t Shelf::Bottom() const {
  // With no rows yet, the bottom is the shelf's top.
  return rows_.empty() ? top_ : Sum(int64_t{RowY(rows_.size() - 1)} + pitch_);
}
