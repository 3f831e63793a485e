#include "views/graph_view.h"

// The graph pane is drawn and edited with the graph editor; until then it stays empty.
void SetupGraphView(ViewRecord*) {}
void GraphPanDragEvent(HostControl*, void*) {}
void GraphZoomDragEvent(HostControl*, void*) {}
void DrawTimeLineGlyphs() {}
