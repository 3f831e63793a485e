#include "model/default_camera.h"

// Scene objects are not built yet: the default camera comes with them.
int CreateDefaultCamera() { return 0; }
