#include "anim/frame.h"

// Frame evaluation comes with the inverse kinematics and evaluation work; until then a frame
// leaves the scene as it is.
void Perform_Frame(QVObject*, double) noexcept {}
void RunWorldPasses(QVObject*) {}
