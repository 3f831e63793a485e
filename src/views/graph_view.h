// The graph pane: the active object's channels as curves over time, below the world pane.
#pragma once

#include "hostapi/panel.h"
#include "tovarin/view.h"

// Set-up from the main panel's build: size on first use, callbacks, locator hot spots.
void SetupGraphView(ViewRecord* view);
// Frees the locator hot spots; the view record itself stays its owner's.
void ReleaseGraphView(ViewRecord* view);
// Events of the main panel's two graph drag buttons (pan and zoom).
void GraphPanDragEvent(HostControl* control, void* user_data);
void GraphZoomDragEvent(HostControl* control, void* user_data);
// The panel's frame field (the Current field) that Space in the graph activates for typing;
// the panel hands it over when it creates the field and null when the field goes.
void SetGraphFrameField(HostControl* field);
