// The motion and displacement handlers that carry the workspace's results back to the host.
#pragma once

// Fill the handler table that the host passed as local data with the handler callbacks.
void FillDisplacementHandlerTable(void* table);
void FillMotionHandlerTable(void* table);
