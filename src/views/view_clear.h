// Clearing one pane of a window that holds several.
#pragma once

// Sets the clear colour to (r, g, b, a) and clears the colour of the scissor box and the whole
// depth buffer (everything when the scissor test is off). A clear held to the scissor box costs
// the software renderer a shaded rectangle that writes depth, several times the cost of a
// whole-buffer depth clear plus a flat rectangle of the colour. Every pane clears its own depth
// before it draws, so the depth of the other panes may go.
void ClearViewArea(float r, float g, float b, float a);
