// A row of tabs drawn on an area control of the main panel with the panel drawing functions.
#pragma once

#include <cstdint>

#include "hostapi/panel.h"

constexpr int kTabNameSize = 31;  // 30 characters and the terminator
constexpr int kMaxTabs = 16;

struct TabBar;
using TabSelectFunc = void (*)(TabBar* bar, int32_t value);
using TabDrawFunc = void (*)(TabBar* bar);

struct TabBar {
  HostControl* area;
  int32_t tab_width;
  int32_t total_width;
  int32_t count;
  int32_t current;
  char names[kMaxTabs][kTabNameSize];
  TabSelectFunc select_index;
  TabSelectFunc select_x;
  TabDrawFunc draw;
};

// Copies the names (null-terminated list; at most kMaxTabs, each cut to 30 characters) and adds
// the area control. Returns false after the failure messages when the host refuses the control.
bool CreateTabBar(TabBar* bar, const char* const* names);
// Selects a tab (clamped to the tabs there are) / the tab under panel x; then draws.
void SelectTab(TabBar* bar, int32_t index);
void SelectTabAt(TabBar* bar, int32_t x);
void DrawTabBar(TabBar* bar);
