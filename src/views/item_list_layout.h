// The item list view's geometry and module-wide state, shared by its drawing, scrolling and mouse
// handling. A list control is W x H pixels (origin of GL drawing at the lower left):
//
//   - the top band (15 pixels) holds the header rules; row r (counted from 1) lies below it, in
//     the band 15 (r - f) .. 15 (r - f) + 15 from the top, f being the first visible row
//     (vertical scroll offset / 15);
//   - the bottom strip (the last 15 pixels) holds the "Hide" header over the first 45 pixels and
//     the horizontal scroll bar right of it (arrows at 45 and W - 15, track 60 .. W - 15);
//   - the vertical scroll bar fills x 0 .. 15 above the bottom strip (arrows at the top and
//     bottom, the track between them H - 45 long);
//   - columns: appearance 15 .. 30, lock 30 .. 45, name from 45. A row's content starts at
//     45 + 15 depth - horizontal scroll offset, in 15-pixel cells: the expand box, the channel
//     rows box, the linked-row box, then the name.
#pragma once

#include <cstdint>

#include "tovarin/list.h"
#include "tovarin/view.h"
#include "tovarin/workspace.h"

namespace item_list {

constexpr int32_t kRow = 15;          // row height, scroll step and cell width
constexpr int32_t kTopBand = 15;      // header band above the rows
constexpr int32_t kBottomStrip = 15;  // "Hide" header and horizontal scroll bar
constexpr int32_t kNameColumn = 45;   // x where the name column starts
constexpr int32_t kLockColumn = 30;
constexpr int32_t kAppearanceColumn = 15;
constexpr int32_t kMinThumb = 10;
constexpr int32_t kAreaX = 0;
constexpr int32_t kAreaY = 22;
constexpr int32_t kAreaWidth = 240;
constexpr int32_t kWideWidth = 480;
constexpr int32_t kControlDx = 14;  // the controls' offset from the list area in the panel
constexpr int32_t kControlDy = 6;
constexpr uint32_t kPressToDragMs = 500;

// List drag state, kept in the list area's flag.
constexpr uint8_t kDragArmed = 1;
constexpr uint8_t kDragging = 3;
constexpr uint8_t kDraggingBit = 0x02;

// Drop modes while a row is dragged.
constexpr int32_t kDropOnto = 0;
constexpr int32_t kDropBefore = 1;
constexpr int32_t kDropAfter = 2;

// Mouse state of the list between a press and its release.
struct MouseState {
  uint32_t press_ms = 0;
  int32_t press_x = 0, press_y = 0;  // list coordinates
  int32_t press_code = 0;
  bool vertical_thumb = false;  // a scroll thumb is being dragged
  bool horizontal_thumb = false;
  bool moved = false;  // last_x, last_y hold the previous move
  int32_t last_x = 0, last_y = 0;
  int32_t thumb_grab = 0;  // pointer offset from the vertical thumb's top when grabbed
  int32_t drop_row = 0;    // row under the pointer during a row drag
  int32_t drop_mode = kDropOnto;
};

struct ViewState {
  ViewRecord* views[2] = {nullptr, nullptr};  // 240 and 480 wide; views[0] is the area's first
  int32_t shown = 0;                          // the view whose control the panel shows
  MouseState mouse;
};
extern ViewState state;

// Scroll-bar geometry of a control W x H for the list's current rows and offsets, after the
// offsets were brought into range. Lengths and positions in pixels from the track's start.
struct ScrollBars {
  int32_t visible_rows = 0;
  bool vertical = false;    // more rows than fit
  int32_t v_track = 0;      // H - 45
  int32_t v_thumb = 0;      // thumb length
  int32_t v_position = 0;   // thumb start from the track's top
  double v_step = 0;        // pixels per row scrolled
  bool horizontal = false;  // content wider than the name column shows
  int32_t h_track = 0;      // W - 75
  int32_t h_thumb = 0;
  int32_t h_position = 0;  // thumb start from the track's left
  double h_step = 0;       // pixels per content pixel scrolled
  int32_t h_range = 0;     // largest horizontal offset
};

// Rows that fit between the top band and the bottom strip (never below 1).
int32_t VisibleRows(int32_t height);
// The first visible row: vertical offset / 15, truncated.
int32_t FirstRow(const QVList* list);
// Clamps both offsets to what the rows and the content width allow (never below 0), resets them
// when everything fits, and returns the bars' geometry.
ScrollBars ClampAndMeasure(QVList* list, int32_t width, int32_t height);
// Scrolls by `rows` rows (vertical) or `pixels` (horizontal), within range.
void ScrollRows(QVList* list, int32_t rows, int32_t height);
void ScrollPixels(QVList* list, int32_t pixels, int32_t width);

// The view whose control is shown, and its size.
ViewRecord* ShownView();
// The entry with row number `row`, or null.
QVListItem* RowEntry(const QVList* list, int32_t row);
// x where a row's content starts (its first cell), horizontal offset applied.
int32_t ContentX(const QVListItem* entry, const QVList* list);

// Moves the dragged row's object as the drop mode says, keeping its world position. Returns
// the refresh flags gathered (0 when nothing moved).
uint32_t DropRow(QVListItem* dragged, QVListItem* target, int32_t mode);

}  // namespace item_list
