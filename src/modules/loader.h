// Loading and unloading the module libraries of the module folders beside tovarin.p, and the
// workspace hooks that modes supply.
#pragma once

#include <cstddef>
#include <string>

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

// What the last LoadModules did beyond the lists themselves.
struct ModuleLoadReport {
  int mode_ordering_runs;  // 1 when the mode list was ordered by priority (more than one mode)
};

extern ModuleLoadReport moduleLoadReport;

// Loads, from the folder holding tovarin.p: function libraries (all eight module folders),
// handlers and modes (ordered by priority); links handlers and effects; asks the modes for the
// hooks. Always 0: a module that cannot be loaded is skipped.
int LoadModules(QVWorkspace* workspace);

// The same with the module folders under `base` ("<base>tovarin/Modes/" ...); `base` ends with
// '/'. An empty base loads nothing.
int LoadModulesFrom(QVWorkspace* workspace, const std::string& base);

// Unlinks handlers and effects, unloads modes, handlers and function libraries (in that order),
// clears the hooks and the active mode.
void UnloadModules(QVWorkspace* workspace);

// Orders the mode list by priority, highest first; equal priorities keep their order. Returns 1
// when an ordering pass ran (more than one mode), else 0.
int OrderModes(QVWorkspace* workspace);

// Asks the modes, in list order, for each hook still null.
void ResolveWorkspaceHooks(QVWorkspace* workspace);

// Copies a module's file name into a record's fixed field, cut to fit and always terminated.
void CopyModuleFileName(char* field, size_t field_size, const char* file_name);
