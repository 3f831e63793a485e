// Loading and unloading the module libraries of the module folders beside tovarin.p, and the
// workspace hooks that modes supply.
#pragma once

#include "tovarin/workspace.h"

// The five services the workspace takes from its modes by name; null when no mode supplies one.
struct WorkspaceHooks {
  void* compute_expression;
  void* create_variable_list;
  void (*copy_effect_controls)(QVEffect* effect, struct QVObject* object, int32_t unused);
  void (*save_config)(const char* path);
  void (*load_config)(const char* path);
};

extern WorkspaceHooks workspaceHooks;

// Loads function libraries, handlers and modes (ordered by priority) into `workspace`, links
// handlers and effects and asks the modes for the hooks. 0 on success.
int LoadModules(QVWorkspace* workspace);

// Unloads modes, handlers and function libraries, in that order.
void UnloadModules(QVWorkspace* workspace);
