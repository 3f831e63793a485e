// The OpenGL view window beside the item list: world pane on top, graph pane below.
#pragma once

// Creates the window and its rendering context once; later calls do nothing.
void CreateViewWindow();
// Repaints both panes and swaps buffers, when a rendering context exists.
void RedrawViewWindow();
// Destroys the window and its context when the workspace closes.
void ShutdownViewWindow();
