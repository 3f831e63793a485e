// How every part of the workspace asks for the consequences of a change (key rebuild, evaluation,
// list rebuild, repaint, ...): the refresh flags and the dispatcher's entry. The dispatcher itself
// sits at the top, with the shell (shell/refresh.cc), as it calls into every subsystem.
#pragma once

#include <cstdint>

#include "tovarin/types.h"

// Refresh flags, handled in a fixed order (see UpdateQVInterface).
enum : uint32_t {
  kRefreshDragRaise = 0x1,
  kRefreshDragLower = 0x2,
  kRefreshKeys = 0x4,
  kRefreshTimeFromCurrent = 0x8,
  kRefreshTimeChanged = 0x10,
  kRefreshEvaluate = 0x20,
  kRefreshFields = 0x40,
  kRefreshModeDeactivate = 0x80,
  kRefreshModeShow = 0x100,
  kRefreshModeScrollRefresh = 0x400,
  kRefreshModeRefresh = 0x800,
  kRefreshQualityLow = 0x1000,
  kRefreshQualityMedium = 0x2000,
  kRefreshQualityFull = 0x4000,
  kRefreshRedraw = 0x8000,
  kRefreshRedrawOnly = 0x10000,
  kRefreshListView = 0x20000,
  kRefreshRegenerateList = 0x40000,
  kRefreshCreateList = 0x80000,
  kRefreshEndEffectors = 0x100000,
  kRefreshMatrices = 0x200000,
};

QV_EXTERN_C void UpdateQVInterface(uint32_t flags) noexcept;
QV_EXTERN_C void UpdateGLWindows(void) noexcept;
