#include "modules/loader.h"

WorkspaceHooks workspaceHooks = {};

// The module loader is not built yet: the module lists stay empty and no hook is supplied.
int LoadModules(QVWorkspace*) {
  workspaceHooks = {};
  return 0;
}

void UnloadModules(QVWorkspace*) { workspaceHooks = {}; }
