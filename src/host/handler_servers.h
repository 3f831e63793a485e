// The motion and displacement handlers that carry the workspace's results back to the host.
#pragma once

#include <cstdint>

// Fill the handler table that the host passed as local data with the handler callbacks.
void FillDisplacementHandlerTable(void* table);
void FillMotionHandlerTable(void* table);

// The handler instances alive now.
int32_t HandlerInstanceCount();
