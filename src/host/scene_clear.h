// Clearing the scene: every object and what it owns.
#pragma once

// Frees every object of the workspace `qv`; `full` also clears what outlives a new scene.
void ClearScene(int full);
