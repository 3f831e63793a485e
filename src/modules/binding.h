// Binding objects to handler and effect modules, and linking handlers and effects to each other
// when the modules are loaded.
#pragma once

#include <cstdint>

#include "tovarin/instance.h"
#include "tovarin/types.h"
#include "tovarin/workspace.h"

struct QVObject;

// Binds the first handler named exactly `name` (calling its attach). A same-named handler
// without attach is bound but the search goes on, so a later one with attach replaces it.
// Nothing for an object of type 0 or when no handler is loaded.
QV_EXTERN_C void SetObjectHandler(QVObject* object, const char* name) noexcept;
// Calls the bound handler's detach, if any, and clears the binding.
QV_EXTERN_C void RemoveObjectHandler(QVObject* object) noexcept;
// Binds the first effect named exactly `name`: the "CopyEffectControls" hook, then its attach.
// 1 if bound; 0 when no effect bears the name or it has no attach.
QV_EXTERN_C int32_t SetObjectEffect(const char* name, QVObject* object) noexcept;
// Clears the effect binding; 1 when the effect had a detach and it was called.
QV_EXTERN_C int32_t RemoveObjectEffect(QVObject* object) noexcept;
// 1 when the bound handler or effect is `module` (when given) or is named `name`; else 0.
QV_EXTERN_C int32_t CheckObjectModule(QVObject* object, void* module, const char* name) noexcept;

// Everything the module system keeps for an object: detaches its handler and effect, frees
// its instance data, its effect-sources nodes and the attachment record. Called when the
// object's memory is released.
void ReleaseObjectModules(QVObject* object);

// Links every handler to the effects with its id or naming it, and every effect to the handler
// it names and to the handlers with its non-zero id. Out of memory: message, linking stops.
void LinkHandlersAndEffects(QVWorkspace* workspace);
// Frees the link nodes made by LinkHandlersAndEffects and zeroes the counts.
void UnlinkHandlersAndEffects(QVWorkspace* workspace);
