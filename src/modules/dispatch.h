// Event dispatch to modules: a module receives an event (category 0-31, one flag bit) when its
// mask word for the category has the bit; a non-zero answer means it handled the event. A null
// record, object or notify function is never called; such a dispatch answers 0.
#pragma once

#include <cstdint>

#include "tovarin/module.h"
#include "tovarin/types.h"

struct QVObject;

// The active mode if it matches, then every other matching mode in list order; the first
// non-zero answer (the rest are not called), else 0. The active mode is never called twice.
QV_EXTERN_C int32_t NotifyModesEx(void* data, QVObject* subject, int32_t category,
                                  uint32_t flag) noexcept;
// Every matching mode in list order; the first non-zero answer, else 0.
QV_EXTERN_C int32_t NotifyModes(void* data, QVObject* subject, int32_t category,
                                uint32_t flag) noexcept;
// `mode`, or else the first mode whose name is exactly `name`, if it matches; subject null.
QV_EXTERN_C int32_t NotifyMode(void* data, QVMode* mode, const char* name, int32_t category,
                               uint32_t flag) noexcept;
// `record`, or else the first matching extension named `name` (extension lists 2, 1, 4, 3).
QV_EXTERN_C int32_t NotifyExtension(void* data, QVExtension* record, const char* name,
                                    int32_t category, uint32_t flag) noexcept;
// The object's bound handler / bound effect, if it matches; subject = the object.
QV_EXTERN_C int32_t NotifyHandler(void* data, QVObject* object, int32_t category,
                                  uint32_t flag) noexcept;
QV_EXTERN_C int32_t NotifyEffect(void* data, QVObject* object, int32_t category,
                                 uint32_t flag) noexcept;
// The object's bound handler, else its bound effect; 0 for a null or unbound object.
QV_EXTERN_C int32_t NotifyObject(void* data, QVObject* object, int32_t category,
                                 uint32_t flag) noexcept;
// NotifyModes, then every extension (lists 2, 1, 4, 3), effect and handler that matches, all
// with subject null.
QV_EXTERN_C void NotifyAllModules(void* data, int32_t category, uint32_t flag) noexcept;
// The object's dependents in list order: objects through NotifyObject (answers ORed), module
// records directly. Nothing when `guard` is non-null.
QV_EXTERN_C int32_t NotifyDependents(void* data, QVObject* object, void* guard, int32_t category,
                                     uint32_t flag) noexcept;
// NotifyObject for each linked object of `object`; the answers ORed.
QV_EXTERN_C int32_t NotifyLinks(void* data, QVObject* object, int32_t category,
                                uint32_t flag) noexcept;
// As NotifyHandler.
QV_EXTERN_C int32_t CallHandler(void* data, QVObject* object, int32_t category,
                                uint32_t flag) noexcept;
// The mode, if non-null, matching and with a notify, called with subject null; else 0.
QV_EXTERN_C int32_t CallMode(void* data, QVMode* mode, int32_t category, uint32_t flag) noexcept;
// Subject null: CallMode for every mode in list order. Subject given: every matching mode with
// a notify, called with the subject. All are called; there is no result.
QV_EXTERN_C void ProcessModes(void* data, QVObject* subject, int32_t category,
                              uint32_t flag) noexcept;
// 1 when the record would hear the event, else 0.
QV_EXTERN_C int32_t ModeAccess(QVMode* mode, int32_t category, uint32_t flag) noexcept;
QV_EXTERN_C int32_t HandlerAccess(QVObject* object, int32_t category, uint32_t flag) noexcept;
// Sets all 32 mask words to all ones / those whose bit is set in `categories`.
QV_EXTERN_C void AccessAll(uint32_t* masks) noexcept;
QV_EXTERN_C void AccessAllEx(uint32_t* masks, uint32_t categories) noexcept;

// True when `masks` has the flag's bit for the category (0-31; any other category never
// matches).
bool MaskMatches(const uint32_t* masks, int32_t category, uint32_t flag);
