// Event dispatch to modules: a module receives an event (category 0-31, one flag bit) when its
// mask word for the category has the bit; a non-zero answer means it handled the event.
#pragma once

#include <cstdint>

#include "tovarin/types.h"
#include "tovarin/module.h"

struct QVObject;

// Subject null: CallMode for every mode in list order. Subject given: every matching mode with
// a notify, called with the subject. All are called; there is no result.
QV_EXTERN_C void ProcessModes(void* data, QVObject* subject, int32_t category,
                              uint32_t flag) noexcept;
// Every matching mode in list order; the first non-zero answer, else 0.
QV_EXTERN_C int32_t NotifyModes(void* data, QVObject* subject, int32_t category,
                                uint32_t flag) noexcept;
// The mode, if non-null, matching and with a notify, called with subject null; else 0.
QV_EXTERN_C int32_t CallMode(void* data, QVMode* mode, int32_t category, uint32_t flag) noexcept;
// The object's bound handler, else its bound effect; 0 for a null or unbound object.
QV_EXTERN_C int32_t NotifyObject(void* data, QVObject* object, int32_t category,
                                 uint32_t flag) noexcept;
