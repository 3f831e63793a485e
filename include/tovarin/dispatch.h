/* The workspace's dispatch and binding functions, as modules reach them through the registry:
 * e.g. (QVNotifyModesFunc)qv->lookup("NotifyModes"). A record "matches" an event when its mask
 * word for the category has the flag bit. C99. */
#ifndef TOVARIN_DISPATCH_H
#define TOVARIN_DISPATCH_H

#include <stdint.h>
#include "tovarin/module.h"

#ifdef __cplusplus
extern "C" {
#endif

struct QVObject;

/* NotifyModesEx: the active mode first, then every other matching mode; the first non-zero
 * answer. NotifyModes: every matching mode in list order; the first non-zero answer. */
typedef int32_t (*QVNotifyModesFunc)(void* data, struct QVObject* subject, int32_t category,
                                     uint32_t flag);
/* NotifyMode: `mode`, or the first mode named `name` (exact); called with subject null. */
typedef int32_t (*QVNotifyModeFunc)(void* data, QVMode* mode, const char* name, int32_t category,
                                    uint32_t flag);
/* NotifyExtension: `record`, or the first matching extension named `name` (lists 2, 1, 4, 3). */
typedef int32_t (*QVNotifyExtensionFunc)(void* data, QVExtension* record, const char* name,
                                         int32_t category, uint32_t flag);
/* NotifyHandler, NotifyEffect, NotifyObject, NotifyLinks, CallHandler: the object's bound
 * modules (the handler before the effect). */
typedef int32_t (*QVNotifyObjectFunc)(void* data, struct QVObject* object, int32_t category,
                                      uint32_t flag);
/* NotifyAllModules: modes, extensions, effects and handlers; no result. */
typedef void (*QVNotifyAllModulesFunc)(void* data, int32_t category, uint32_t flag);
/* NotifyDependents: the object's dependents; nothing when `guard` is non-null. */
typedef int32_t (*QVNotifyDependentsFunc)(void* data, struct QVObject* object, void* guard,
                                          int32_t category, uint32_t flag);
/* CallMode: `mode` alone, subject null. */
typedef int32_t (*QVCallModeFunc)(void* data, QVMode* mode, int32_t category, uint32_t flag);
/* ProcessModes: every matching mode; all are called, no result. */
typedef void (*QVProcessModesFunc)(void* data, struct QVObject* subject, int32_t category,
                                   uint32_t flag);
/* ModeAccess, HandlerAccess: 1 when the record would hear the event, else 0. */
typedef int32_t (*QVModeAccessFunc)(QVMode* mode, int32_t category, uint32_t flag);
typedef int32_t (*QVHandlerAccessFunc)(struct QVObject* object, int32_t category, uint32_t flag);
/* AccessAll(masks): every category word all ones. AccessAllEx(masks, categories): the words
 * whose bit is set in `categories`. */
typedef void (*QVAccessAllFunc)(uint32_t* masks);
typedef void (*QVAccessAllExFunc)(uint32_t* masks, uint32_t categories);

/* SetActiveMode(mode, name): by record, or by name ignoring case when `mode` is null. */
typedef void (*QVSetActiveModeFunc)(QVMode* mode, const char* name);
/* SetObjectHandler(object, name) / RemoveObjectHandler(object). */
typedef void (*QVSetObjectHandlerFunc)(struct QVObject* object, const char* name);
typedef void (*QVRemoveObjectHandlerFunc)(struct QVObject* object);
/* SetObjectEffect(name, object) -> 1 bound; RemoveObjectEffect(object) -> 1 when detach ran. */
typedef int32_t (*QVSetObjectEffectFunc)(const char* name, struct QVObject* object);
typedef int32_t (*QVRemoveObjectEffectFunc)(struct QVObject* object);
/* CheckObjectModule(object, module, name) -> 1 when the bound handler or effect is `module`,
 * or (with `module` null) is named `name`. */
typedef int32_t (*QVCheckObjectModuleFunc)(struct QVObject* object, void* module, const char* name);

#ifdef __cplusplus
}
#endif

#endif
