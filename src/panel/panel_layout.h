// Small helpers that place host panel controls: read a control's place and hot area, move it,
// and arrange runs of controls in rows and columns. A run is a null-terminated list of controls;
// a null control inside the list ends it, so a control the host refused is never touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "hostapi/panel.h"

// The gap the arranging helpers add (set by the caller before each use).
struct LayoutGap {
  int32_t x = 0;
  int32_t y = 0;
};
extern LayoutGap layoutGap;

void MoveControl(HostControl* control, int32_t x, int32_t y);
int32_t ControlX(HostControl* control);
int32_t ControlY(HostControl* control);
int32_t ControlW(HostControl* control);
int32_t ControlHotX(HostControl* control);
int32_t ControlHotY(HostControl* control);
int32_t ControlHotW(HostControl* control);
int32_t ControlHotH(HostControl* control);

// Each following control (up to five) at X = previous X + previous W, the first one's Y.
void RowAfter(std::initializer_list<HostControl*> controls);
// X += gap.x, Y += gap.y.
void OffsetControl(HostControl* control);
// Each next control below the previous: Y = previous Y + previous HH + gap.y, hot left edges
// aligned (X = previous HX + gap.x - own label width).
void Column(std::initializer_list<HostControl*> controls);
// Each next control at X = previous X + previous HW + gap.x, Y = the first one's Y + gap.y.
void RowByHotWidth(std::initializer_list<HostControl*> controls);
// X such that the hot area ends at right + gap.x.
void RightAlign(HostControl* control, int32_t right);
// Each next control placed so that its hot area ends at the previous one's hot left edge +
// gap.x, at the previous one's Y.
void RowLeftwards(std::initializer_list<HostControl*> controls);
// Writes `text` in host colour 0x100A left of the control's hot area: at (HX - 6 - width, HY).
void LabelControl(HostControl* control, const char* text);
// The room LabelControl's text takes left of a control's hot area.
int32_t LabelRoom(const char* text);

// The width a control takes in a row: its label (from X) and its hot area, after `lead` pixels
// kept free on its left for text the panel draws there.
int32_t ControlExtent(HostControl* control, int32_t lead = 0);

// Rows of controls in a strip of the panel, one below the other from `top`: each row fills from
// its left end and from its right end, `gap` pixels apart, and a control that does not fit
// between them goes to the next row that has room. A control wider than the strip gets a row of
// its own.
class Shelf {
 public:
  Shelf(int32_t left, int32_t right, int32_t top, int32_t pitch, int32_t gap)
      : left_(left), right_(right), top_(top), pitch_(pitch), gap_(gap) {}
  // Top of row `row`.
  int32_t RowY(size_t row) const;
  // Marks row `row` as used from its left end up to `left_end` and from `right_start` on.
  void Reserve(size_t row, int32_t left_end, int32_t right_start);
  // The control at the left end / the right end of the first row with room.
  void PlaceAtLeft(HostControl* control, int32_t lead = 0);
  void PlaceAtRight(HostControl* control, int32_t lead = 0, int32_t gap = -1);
  // A control and the room kept free on its left (see ControlExtent).
  struct Item {
    HostControl* control;
    int32_t lead = 0;
  };
  // The controls one after the other, `inner` pixels apart, kept on one row: on the last row
  // used when they fit after what it holds, else on the next one.
  void Flow(std::initializer_list<Item> items, int32_t inner = 0);
  // Makes the next Flow start on a row of its own.
  void NewRow();
  // The bottom of the last row used.
  int32_t Bottom() const;

 private:
  struct Row {
    int32_t used_left;   // first free x from the left
    int32_t used_right;  // end of the free space on the right
    bool empty = true;
  };
  Row& At(size_t row);
  // The first row at or after `from` with `width` pixels free.
  size_t RowWithRoom(size_t from, int32_t width, int32_t gap_right);

  int32_t left_, right_, top_, pitch_, gap_;
  std::vector<Row> rows_;
};
