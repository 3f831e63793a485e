/*
 * Draws a row of slanted tabs on one host area control and tracks which tab is selected.
 * CreateTabBar copies the names, sizes every tab to the widest name plus 16 pixels, installs the
 * callbacks and adds the area. SelectTab and SelectTabAt set the current tab and redraw through
 * DrawTabBar, which paints the other tabs first and the current one last, on top. All drawing goes
 * through the host's panel drawing functions and is skipped when they are missing.
 */
#include "panel/tab_bar.h"

#include <algorithm>
#include <cstring>

#include "core/globals.h"
#include "core/host_services.h"
#include "panel/panel_layout.h"

namespace {

constexpr int32_t kTabHeight = 18;

void Line(int32_t color, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (hostDrawFuncs && hostDrawFuncs->drawLine) {
    hostDrawFuncs->drawLine(QV_PANID, color, x1, y1, x2, y2);
  }
}

int32_t TextWidth(const char* text) {
  return hostDrawFuncs && hostDrawFuncs->textWidth ? hostDrawFuncs->textWidth(QV_PANID, text) : 0;
}

// One tab with a right-leaning edge: 19 rows from x to x + w - 10 + row.
void DrawTab(const TabBar* bar, int32_t i, int32_t x, int32_t y, bool current) {
  const int32_t w = bar->tab_width;
  const int32_t face = current ? HOST_COLOR_SELECTED : HOST_COLOR_FACE;
  // Each row is one pixel longer than the last, so the face follows the right slant: with w 60,
  // row 0 ends at x + 50 and row 18 at x + 68.
  for (int32_t row = 0; row <= kTabHeight; ++row) {
    Line(face, x, y + row, x + w - 10 + row, y + row);
  }
  Line(HOST_COLOR_LINE, x, y, x + w - 9, y);                       // top
  Line(HOST_COLOR_LINE, x, y, x, y + kTabHeight);                  // left side
  Line(HOST_COLOR_LINE, x + w - 9, y, x + w + 9, y + kTabHeight);  // right slant
  Line(HOST_COLOR_HIGHLIGHT, x + 1, y + 1, x + w - 10, y + 1);
  Line(HOST_COLOR_HIGHLIGHT, x + 1, y + 1, x + 1, y + kTabHeight);
  Line(HOST_COLOR_SHADOW, x + w - 10, y + 1, x + w + 7, y + kTabHeight);
  Line(HOST_COLOR_FACE, x + w - 11, y + 1, x + w + 6, y + kTabHeight);
  if (hostDrawFuncs && hostDrawFuncs->writeText) {
    const char* name = bar->names[i];
    hostDrawFuncs->writeText(QV_PANID, name, HOST_COLOR_LINE, x + (w - TextWidth(name)) / 2, y + 2);
  }
}

void SelectIndexCallback(TabBar* bar, int32_t index) {
  SelectTab(bar, index);
}
void SelectXCallback(TabBar* bar, int32_t x) {
  SelectTabAt(bar, x);
}

}  // namespace

bool CreateTabBar(TabBar* bar, const char* const* names) {
  *bar = TabBar{};
  int32_t widest = 0;
  for (const char* const* n = names; n && *n && bar->count < kMaxTabs; ++n) {
    char* slot = bar->names[bar->count++];
    // strncpy and the forced terminator cut a longer name to 30 characters.
    std::strncpy(slot, *n, kTabNameSize - 1);
    slot[kTabNameSize - 1] = '\0';
    widest = std::max(widest, TextWidth(slot));
  }
  // For example, a widest name of 44 pixels gives tabs 60 wide; three tabs then take 180.
  bar->tab_width = widest + 16;
  bar->total_width = bar->count * bar->tab_width;
  bar->select_index = SelectIndexCallback;
  bar->select_x = SelectXCallback;
  bar->draw = DrawTabBar;
  HostControlDesc desc{19, bar->total_width, kTabHeight, nullptr};
  bar->area = QV_PAN && QV_PAN->addControl ? QV_PAN->addControl(QV_PANID, "AreaControl", &desc, "")
                                           : nullptr;
  if (!bar->area) {
    ShowError("The control has failed", "Couldn't add Area Control");
    ShowError("Couldn't add Tab control!");
    return false;
  }
  return true;
}

void SelectTab(TabBar* bar, int32_t index) {
  if (!bar || bar->count <= 0) return;
  bar->current = std::clamp(index, 0, bar->count - 1);
  DrawTabBar(bar);
}

void SelectTabAt(TabBar* bar, int32_t x) {
  if (!bar || bar->tab_width <= 0) return;
  // Integer division picks the tab; SelectTab clamps the result, so an x past the last tab selects
  // the last one.
  SelectTab(bar, x / bar->tab_width);
}

void DrawTabBar(TabBar* bar) {
  if (!bar || !bar->area || !hostDrawFuncs || !hostDrawFuncs->drawBox) return;
  const int32_t x = ControlX(bar->area), y = ControlY(bar->area), w = ControlW(bar->area);
  hostDrawFuncs->drawBox(QV_PANID, HOST_COLOR_BG, x - 1, y - 1, w + 2, kTabHeight + 3);
  // Drawn from right to left, so each tab's right slant lies over its right neighbour.
  for (int32_t i = bar->count - 1; i >= 0; --i) {
    if (i != bar->current) DrawTab(bar, i, x + i * bar->tab_width, y, false);
  }
  const int32_t cx = x + bar->current * bar->tab_width;
  DrawTab(bar, bar->current, cx, y, true);
  // The two base lines skip the span under the current tab so that it looks open below; the right
  // part starts where its slant ends and is left out when the current tab is the last.
  for (int32_t line = 0; line < 2; ++line) {
    const int32_t color = line == 0 ? HOST_COLOR_LINE : HOST_COLOR_HIGHLIGHT;
    const int32_t ly = y + kTabHeight + line;
    Line(color, x, ly, cx, ly);
    if (bar->current != bar->count - 1) {
      Line(color, cx + bar->tab_width + 9, ly, x + w + 9, ly);
    }
  }
}
