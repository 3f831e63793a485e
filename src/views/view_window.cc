#include "views/view_window.h"

// The view window comes with the OpenGL views; until then there is no window to create,
// repaint or destroy.
void CreateViewWindow() {}
void RedrawViewWindow() {}
void ShutdownViewWindow() {}
