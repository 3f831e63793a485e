/* Basics shared by every interface header of the workspace. C99. */
#ifndef TOVARIN_TYPES_H
#define TOVARIN_TYPES_H

#include <stddef.h>
#include <stdint.h>

/* QV_ORDER(type, a, b): field a lies before field b. Records shared with modules keep a fixed
 * field order; these checks pin it wherever the compiler can state them (C11 and C++). */
#if defined(__cplusplus)
#define QV_ORDER(type, a, b) \
  static_assert(offsetof(type, a) < offsetof(type, b), #type ": " #a " before " #b)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QV_ORDER(type, a, b) \
  _Static_assert(offsetof(type, a) < offsetof(type, b), #type ": " #a " before " #b)
#else
#define QV_ORDER(type, a, b) struct qv_order_unchecked_##type##_##a##_##b
#endif

/* QV_AT(type, field, offset), QV_SIZE(type, size): the byte offset of a field and the size of a
 * record shared with modules, as laid out with 64-bit pointers. A module built against these
 * headers sees every field exactly where the workspace put it; a change that moves one fails
 * to compile (C11 and C++; C99 compilers skip the checks). */
#if defined(__LP64__) || defined(_WIN64)
#if defined(__cplusplus)
#define QV_AT(type, field, offset) \
  static_assert(offsetof(type, field) == (offset), #type "." #field " at " #offset)
#define QV_SIZE(type, size) static_assert(sizeof(type) == (size), #type " is " #size " bytes")
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QV_AT(type, field, offset) \
  _Static_assert(offsetof(type, field) == (offset), #type "." #field " at " #offset)
#define QV_SIZE(type, size) _Static_assert(sizeof(type) == (size), #type " is " #size " bytes")
#endif
#endif
#ifndef QV_AT
#define QV_AT(type, field, offset) struct qv_at_unchecked_##type##_##field
#define QV_SIZE(type, size) struct qv_size_unchecked_##type
#endif

/* The version of the module interface: the records' layouts and the published functions'
 * signatures. It grows whenever either changes in a way a built module would notice. The
 * workspace publishes the version it was built with as "iSDK_Version"; a module compares it with
 * this number (qv_sdk_matches in tovarin/sdk.h) before it touches any record. */
#define TOVARIN_SDK_VERSION 1

/* 4x4 doubles, row-major, row vectors (p' = p x M); rows 0-2 the axes, row 3 the translation. */
typedef double QVMatrix[4][4];

/* Functions that modules and the host call. */
#ifdef __cplusplus
#define QV_EXTERN_C extern "C"
#else
#define QV_EXTERN_C
#endif

#endif
