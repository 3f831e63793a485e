// Functions that function libraries publish by name, and their look-up. The declaration state
// (argument types and description of the function being declared) is one for the whole
// workspace.
#pragma once

#include <cstdint>

#include "tovarin/functions.h"
#include "tovarin/module.h"

// Empties the declaration state; returns 0.
QV_EXTERN_C int32_t BeginFunction(void) noexcept;
// Appends an argument-type code and returns the number now declared. Codes beyond the 56 the
// state holds are not kept (the publication then reports it).
QV_EXTERN_C int32_t ArgType(uint32_t code) noexcept;
// Replaces the description; text beyond 2,047 characters is not kept (reported at
// publication). A null text empties it. Returns 0.
QV_EXTERN_C int32_t FunctionDescription(const char* text) noexcept;
// Publishes `function` under `name` in `library` with the declared argument types and
// description, then empties the declaration. 0 on success; 1 for a null library or function or
// an empty name (nothing published, declaration emptied) or when memory runs out (the message
// has been shown; what was published before stays valid).
QV_EXTERN_C int32_t PublishFunction(QVFunctionLibrary* library, QVPublishedFn function,
                                    const char* name) noexcept;
// Looks `name` up (exactly, case-sensitive) in the function libraries in list order; the first
// match stores its library, function and index within that library (each out-parameter may be
// null) and returns 0. Returns 1 when nobody published the name.
QV_EXTERN_C int32_t GetFunction(const char* name, QVFunctionLibrary** library,
                                QVPublishedFn* function, int32_t* index) noexcept;

// The declaration state as it is now (for inspection).
const QVFunctionDeclaration& CurrentDeclaration();

// Frees a library's published entries (names, descriptions, type lists) and its table.
void FreePublishedFunctions(QVFunctionLibrary* library);
