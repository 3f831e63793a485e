// The workspace activation: host checks, services, panel, workspace, main loop and tear-down.
#pragma once

#include <cstdint>

#include "hostapi/module.h"
#include "tovarin/types.h"

// The "LayoutGeneric" server "tovarin". 0 after the panel was closed normally, 1 refused,
// 2 failure after a message.
QV_EXTERN_C int32_t WorkspaceActivate(int32_t version, HostGlobalFunc global, void* local,
                                      void* server_data) noexcept;

// Asks for the stand-in's "Stage Services" and installs what it offers (message boxes, clock,
// the look-up for scripts). Under a real host this finds nothing and changes nothing.
void BindStageServices(HostGlobalFunc global);

// The activation accepts host interface versions 2 and 3.
inline bool SupportedVersion(int32_t version) { return version == 2 || version == 3; }
