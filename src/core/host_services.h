// Access to the host's services: acquiring them by name, and the message functions through
// which every failure reaches the user.
#pragma once

#include "hostapi/module.h"

// Asks the host for the six services that the workspace and the handlers both need, in order
// ("Info Messages", "Directory Info", "LW Object Info", "LW Item Info 2", "LW Camera Info",
// "LW Scene Info 2"). The first one missing shows its message and ends the walk.
// Returns 0 when all were found, HOST_AFUNC_BADGLOBAL otherwise.
int AcquireHostServices(HostGlobalFunc global);

// Asks for a service by name; null when the host does not offer it.
void* GetHostService(HostGlobalFunc global, const char* name);

// The host's three message functions; each is skipped when "Info Messages" is not at hand.
void ShowInfo(const char* line1, const char* line2 = nullptr);
void ShowError(const char* line1, const char* line2 = nullptr);
void ShowWarning(const char* line1, const char* line2 = nullptr);

// "There isn't enough memory available" / "to perform this operation!"
void ShowOutOfMemory();

// The confirmation box titled "tovarin Message"; returns the button pressed (HOST_ID_...).
int ShowMessageBox(const char* text, unsigned flags);
