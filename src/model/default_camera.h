// The camera that every new scene starts with.
#pragma once

// Creates the default camera in the workspace `qv`; 0 on success, non-zero after the
// out-of-memory message.
int CreateDefaultCamera();
