// Clearing the scene: every object and what it owns.
#pragma once

// Frees every object of the workspace `qv` (hierarchy and items) with everything each owns,
// resets the object counters and empties the root list, the item list and the object list's
// rows. full = 1 also drops the active camera; any other value keeps it as a fresh default
// camera, the only object left.
void ClearScene(int full);
