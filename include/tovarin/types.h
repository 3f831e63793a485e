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

/* 4x4 doubles, row-major, row vectors (p' = p x M); rows 0-2 the axes, row 3 the translation. */
typedef double QVMatrix[4][4];

/* Functions that modules and the host call. */
#ifdef __cplusplus
#define QV_EXTERN_C extern "C"
#else
#define QV_EXTERN_C
#endif

#endif
