// The item list's scroll offsets and the geometry of its two scroll bars.
#include <algorithm>
#include <cmath>

#include "views/item_list_layout.h"

namespace item_list {

// Height 300 gives (300 - 30) / 15 = 18 rows; tiny heights still report 1.
int32_t VisibleRows(int32_t height) {
  return std::max<int32_t>(1, (height - kTopBand - kBottomStrip) / kRow);
}

int32_t FirstRow(const QVList* list) {
  // NaN and non-positive offsets give row 0. The min keeps huge offsets within int32 before the
  // cast.
  if (!list || !(list->scroll_y > 0)) return 0;
  return static_cast<int32_t>(std::min(list->scroll_y / kRow, 2147483647.0 / kRow));
}

namespace {

// The largest first row: the last rows fill the view.
int32_t LastFirstRow(const QVList* list, int32_t height) {
  // 30 rows with 18 visible allow first rows 0..12.
  return std::max<int32_t>(0, list->row_count - VisibleRows(height));
}

// The largest horizontal offset: the widest row's end shows at the right edge.
int32_t HorizontalRange(const QVList* list, int32_t width) {
  // content_width 400 in a 240-wide control gives 400 - 195 = 205 pixels of range.
  return std::max<int32_t>(0, list->content_width - (width - kNameColumn));
}

void ClampVertical(QVList* list, int32_t height) {
  // The offset snaps to a whole row, so scroll_y stays a multiple of 15.
  const int32_t first = std::clamp(FirstRow(list), 0, LastFirstRow(list, height));
  list->scroll_y = static_cast<double>(first) * kRow;
}

void ClampHorizontal(QVList* list, int32_t width) {
  const double range = HorizontalRange(list, width);
  if (!(list->scroll_x > 0)) list->scroll_x = 0;  // NaN and negatives alike
  if (list->scroll_x > range) list->scroll_x = range;
}

// The length follows the shown share of the whole: 18 of 30 rows on a 255 track give 153. It is at
// least 10, or the whole track when the track is shorter, and at most the track.
int32_t Thumb(double shown, double whole, int32_t track) {
  const double length = whole > 0 ? shown * track / whole : track;
  return std::clamp(static_cast<int32_t>(length), std::min(kMinThumb, track), std::max(track, 0));
}

}  // namespace

ScrollBars ClampAndMeasure(QVList* list, int32_t width, int32_t height) {
  ScrollBars bars;
  bars.visible_rows = VisibleRows(height);
  bars.v_track = std::max<int32_t>(0, height - 3 * kRow);
  bars.h_track = std::max<int32_t>(0, width - 5 * kRow);
  const int32_t rows = list ? list->row_count : 0;
  bars.vertical = rows > bars.visible_rows;
  if (bars.vertical) {
    ClampVertical(list, height);
    bars.v_thumb = Thumb(bars.visible_rows, rows, bars.v_track);
    const int32_t spare_rows = rows - bars.visible_rows;
    // With 255, 153 and 12 spare rows the step is 8.5. The floor of 1 can push v_position past the
    // free track, so the min caps it.
    bars.v_step = std::max(1.0, static_cast<double>(bars.v_track - bars.v_thumb) / spare_rows);
    bars.v_position =
        std::min(static_cast<int32_t>(FirstRow(list) * bars.v_step), bars.v_track - bars.v_thumb);
  } else {
    if (list) list->scroll_y = 0;
    bars.v_thumb = bars.v_track;
  }
  bars.h_range = list ? HorizontalRange(list, width) : 0;
  bars.horizontal = bars.h_range > 0;
  if (bars.horizontal) {
    ClampHorizontal(list, width);
    bars.h_thumb = Thumb(width - kNameColumn, list->content_width, bars.h_track);
    // h_range is positive here, so the division is defined.
    bars.h_step = static_cast<double>(bars.h_track - bars.h_thumb) / bars.h_range;
    bars.h_position =
        std::min(static_cast<int32_t>(list->scroll_x * bars.h_step), bars.h_track - bars.h_thumb);
  } else {
    if (list) list->scroll_x = 0;
    bars.h_thumb = bars.h_track;
  }
  return bars;
}

void ScrollRows(QVList* list, int32_t rows, int32_t height) {
  if (!list) return;
  const int64_t first = int64_t{FirstRow(list)} + rows;
  list->scroll_y =
      static_cast<double>(std::clamp<int64_t>(first, 0, LastFirstRow(list, height))) * kRow;
}

void ScrollPixels(QVList* list, int32_t pixels, int32_t width) {
  if (!list) return;
  const double range = HorizontalRange(list, width);
  // A NaN or negative offset starts from 0; negative results also go to 0, and the range caps the
  // top.
  double x = (list->scroll_x > 0 ? list->scroll_x : 0) + pixels;
  if (x <= -1 || x < 0) x = 0;
  list->scroll_x = std::min(x, range);
}

}  // namespace item_list
