#include "host/handler_servers.h"

// The handler callbacks come with the host integration; until then the tables stay as the host
// passed them and the host calls nothing of ours.
void FillDisplacementHandlerTable(void*) {}
void FillMotionHandlerTable(void*) {}
