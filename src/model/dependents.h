// Per-object lists: dependents (objects and module records that hear about an object), links
// (objects tied to an object, with an optional value for effect links) and the effect sources
// of an object's module attachment.
#pragma once

#include <cstdint>

#include "tovarin/list.h"
#include "tovarin/object.h"
#include "tovarin/types.h"

// A new entry for `object` of `kind` at the end of the chain; kind 0 copies the object's name
// into the label. *count grows by one. Null after the out-of-memory message.
QV_EXTERN_C QVListItem* NewDependent(QVListItem** head, QVObject* object, int32_t kind,
                                     int32_t* count) noexcept;
// The entry of the chain whose ref_object is `object`, or null.
QV_EXTERN_C QVListItem* DependentExists(QVListItem* first, QVObject* object) noexcept;
// which 0: b becomes a dependent of object a (once) and, for kind 0, a of b too.
// which 1: b is added to the effect list of the handler record a; which 2: to the handler list
// of the effect record a (once each).
QV_EXTERN_C void AddDependent(void* a, void* b, int32_t which, int32_t kind) noexcept;
// Clears b's entry in the list chosen as for AddDependent (the entry stays, with a null
// ref_object); for which 0 and a kind-0 entry also a's entry in b's dependents.
QV_EXTERN_C void RemoveDependent(void* a, void* b, int32_t which) noexcept;

// A new link entry for `object`; *count grows by one. Null after the out-of-memory message.
QV_EXTERN_C QVListItem* NewLink(QVListItem** head, QVObject* object, int32_t* count) noexcept;
// The entry of the chain whose object is `object`, or null.
QV_EXTERN_C QVListItem* LinkExists(QVListItem* first, QVObject* object) noexcept;
// Adds b to a's links once / removes it.
QV_EXTERN_C void AddLink(QVObject* a, QVObject* b) noexcept;
QV_EXTERN_C void RemoveLink(QVObject* a, QVObject* b) noexcept;
// A link entry carrying an extra value.
QV_EXTERN_C QVListItem* NewEffectLink(QVListItem** head, QVObject* object, int32_t value,
                                      int32_t* count) noexcept;
QV_EXTERN_C void AddEffectLink(QVObject* a, QVObject* b, int32_t value) noexcept;

// Adds source to the effect sources of obj's module attachment once (nothing when obj has no
// attachment) / removes it.
QV_EXTERN_C void AddEffectSource(QVObject* obj, QVObject* source) noexcept;
QV_EXTERN_C void RemoveEffectSource(QVObject* obj, QVObject* source) noexcept;
