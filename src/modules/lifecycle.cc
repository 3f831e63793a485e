#include "modules/lifecycle.h"

// The module loader is not built yet, so there is no module to tell.
void CreateModuleInterfaces() {}
void NotifyInterfaceOpened() {}
