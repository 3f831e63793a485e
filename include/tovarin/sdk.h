/* Everything a module author needs: the records shared with the workspace, the event codes,
 * the types of the functions reached through the registry, and the entry points.
 *
 * A module is a shared object in one of the module folders beside tovarin.p ("tovarin/Flibs",
 * "tovarin/Modes", "tovarin/Handlers", ...). It exports one or more of the entry points below;
 * the workspace calls each once at start-up with the workspace record and a zero-filled record
 * of the kind, which the module fills. Everything else - settings, functions, other modules -
 * is reached by name through workspace->lookup(name). C99. */
#ifndef TOVARIN_SDK_H
#define TOVARIN_SDK_H

#include <string.h>

#include "tovarin/types.h"
#include "tovarin/list.h"
#include "tovarin/view.h"
#include "tovarin/module.h"
#include "tovarin/workspace.h"
#include "tovarin/motion.h"
#include "tovarin/object.h"
#include "tovarin/events.h"
#include "tovarin/functions.h"
#include "tovarin/dispatch.h"
#include "tovarin/instance.h"
#include "tovarin/published.h"
#include "tovarin/node.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Marks an entry point for export even when the module hides its other symbols. */
#if defined(__GNUC__)
#define QV_MODULE_EXPORT __attribute__((visibility("default")))
#else
#define QV_MODULE_EXPORT
#endif

/* The registry hands out every name as an object pointer, functions included, and a module's
 * lookup answers the same way. ISO C has no cast between object and function pointers, so the
 * conversion goes through memory (both are one machine word on every platform the workspace
 * runs on):
 *   QVArgTypeFunc arg_type = (QVArgTypeFunc)qv_function(workspace->lookup("ArgType"));
 *   if (strcmp(name, "SaveConfig") == 0) return qv_pointer((QVPublishedFn)SaveSettings); */
static inline QVPublishedFn qv_function(void* pointer) {
  QVPublishedFn function;
  memcpy(&function, &pointer, sizeof function);
  return function;
}
static inline void* qv_pointer(QVPublishedFn function) {
  void* pointer;
  memcpy(&pointer, &function, sizeof pointer);
  return pointer;
}

/* 1 when the workspace was built with the module interface this module was built with
 * (TOVARIN_SDK_VERSION), else 0. Check it first in every entry point: with a different version
 * the records' fields may lie elsewhere, so a module should leave its record as it found it
 * (zero-filled: nothing of it is ever called) and return non-zero. */
static inline int qv_sdk_matches(QVWorkspace* workspace) {
  const int32_t* version = (const int32_t*)workspace->lookup("iSDK_Version");
  return version && *version == TOVARIN_SDK_VERSION;
}

/* Entry symbols, looked up by these names. */
#define QV_ENTRY_FUNCTION "InitFunction"
#define QV_ENTRY_MODE "InitMode"
#define QV_ENTRY_HANDLER "InitHandler"

/* Function library (any module folder): publish functions with ArgType, FunctionDescription and
 * PublishFunction, passing `record`; set record->exit if needed. The result is ignored. */
typedef int32_t (*QVInitFunctionEntry)(QVWorkspace* workspace, QVFunctionLibrary* record);
/* Mode ("tovarin/Modes"): fill name, priority, exit, create_interface, deactivate, draw, lookup,
 * notify, event_masks and layout. Null function pointers are never called. */
typedef int32_t (*QVInitModeEntry)(QVWorkspace* workspace, QVMode* record);
/* Handler ("tovarin/Handlers"): fill name, id, exit and, as needed, create_interface,
 * interface_opened, lookup, attach, detach, notify and event_masks. */
typedef int32_t (*QVInitHandlerEntry)(QVWorkspace* workspace, QVHandler* record);

QV_MODULE_EXPORT int32_t InitFunction(QVWorkspace* workspace, QVFunctionLibrary* record);
QV_MODULE_EXPORT int32_t InitMode(QVWorkspace* workspace, QVMode* record);
QV_MODULE_EXPORT int32_t InitHandler(QVWorkspace* workspace, QVHandler* record);

/* Hooks that a mode may answer for through its lookup. */
#define QV_HOOK_COMPUTE_EXPRESSION "ComputeExpression"
#define QV_HOOK_CREATE_VARIABLE_LIST "CreateVariableList"
#define QV_HOOK_COPY_EFFECT_CONTROLS "CopyEffectControls"
#define QV_HOOK_SAVE_CONFIG "SaveConfig"
#define QV_HOOK_LOAD_CONFIG "LoadConfig"
#define QV_GET_EXPRESSION_VALUE "GetExpressionValue"

/* "CopyEffectControls": (effect, object, 0), before the effect's attach. */
typedef void (*QVCopyEffectControlsFunc)(QVEffect* effect, struct QVObject* object,
                                         int32_t unused);
/* "SaveConfig", "LoadConfig": the path of the settings file. */
typedef void (*QVConfigFunc)(const char* path);
/* "GetExpressionValue": evaluates `text` into *result; 0 on success. On failure *result is left
 * as it was and non-zero is returned (the reason has been reported). */
typedef int32_t (*QVExpressionValueFunc)(const char* text, double* result);

#ifdef __cplusplus
}
#endif

#endif
