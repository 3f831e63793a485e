#include "host/scene_clear.h"

// Scene objects are not built yet: there is nothing to free until they are.
void ClearScene(int) {}
