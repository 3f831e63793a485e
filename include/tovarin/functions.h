/* Functions that function libraries publish by name for every other module, and the file
 * dialog services. Reached through the registry: qv->lookup("PublishFunction") and so on.
 * C99. */
#ifndef TOVARIN_FUNCTIONS_H
#define TOVARIN_FUNCTIONS_H

#include <stdint.h>
#include "tovarin/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct QVFunctionLibrary;

/* The address of a published function; the caller casts it to the function's real type. */
typedef void (*QVPublishedFn)(void);

/* One published function, in the table of its library (QVFunctionLibrary.functions). */
typedef struct QVPublishedFunction {
  char* name;              /* heap copy of the published name */
  char* description;       /* heap copy, or null when shorter than 2 characters */
  uint32_t unused_a[5];    /* zero */
  int32_t arg_count;       /* number of argument-type codes */
  uint32_t* arg_types;     /* arg_count codes, or null when arg_count is 0 */
  QVPublishedFn function;
  uint32_t unused_b;       /* zero */
} QVPublishedFunction;

QV_ORDER(QVPublishedFunction, name, description);
QV_ORDER(QVPublishedFunction, description, unused_a);
QV_ORDER(QVPublishedFunction, unused_a, arg_count);
QV_ORDER(QVPublishedFunction, arg_count, arg_types);
QV_ORDER(QVPublishedFunction, arg_types, function);
QV_ORDER(QVPublishedFunction, function, unused_b);

/* The function being declared: one state for the whole workspace, emptied by BeginFunction and
 * after every PublishFunction. Codes beyond QV_MAX_ARG_TYPES are not kept; a description is
 * kept up to QV_DESCRIPTION_SIZE - 1 characters. */
#define QV_MAX_ARG_TYPES 56
#define QV_DESCRIPTION_SIZE 2048

typedef struct QVFunctionDeclaration {
  int32_t arg_count;
  uint32_t arg_types[QV_MAX_ARG_TYPES];
  char description[QV_DESCRIPTION_SIZE];
} QVFunctionDeclaration;

/* BeginFunction() -> 0: empties the declaration. */
typedef int32_t (*QVBeginFunctionFunc)(void);
/* ArgType(code) -> the number of codes now declared. */
typedef int32_t (*QVArgTypeFunc)(uint32_t code);
/* FunctionDescription(text) -> 0: replaces the description. */
typedef int32_t (*QVFunctionDescriptionFunc)(const char* text);
/* PublishFunction(own record, function, name) -> 0 published, 1 refused or out of memory. */
typedef int32_t (*QVPublishFunctionFunc)(struct QVFunctionLibrary* library, QVPublishedFn function,
                                         const char* name);
/* GetFunction(name, &library, &function, &index) -> 0 found (case-sensitive, first library in
 * list order wins), 1 not found (the out-parameters are left untouched; each may be null). */
typedef int32_t (*QVGetFunctionFunc)(const char* name, struct QVFunctionLibrary** library,
                                     QVPublishedFn* function, int32_t* index);

/* QVFileRequester flags (combined by the workspace with QV_FILE_EXPLORER | QV_FILE_HIDEREADONLY). */
#define QV_FILE_HIDEREADONLY 0x4u
#define QV_FILE_ALLOWMULTISELECT 0x200u
#define QV_FILE_EXPLORER 0x80000u
#define QV_FILE_OPEN 0 /* mode */
#define QV_FILE_SAVE 1 /* mode */

/* QVFileRequester(files, files_size, name, name_size, folder, initial_folder, title, flags, mode,
 * filter) -> 1 chosen, 0 cancelled (files, name and folder untouched).
 * On a choice: `files` holds the full path, or for a multiple selection the folder, a NUL, each
 * name followed by a NUL, and one more NUL; `name` the chosen file's name; `folder` the folder
 * without its trailing separator (give it at least files_size bytes). `filter` is a list of
 * pairs "label\0pattern\0...\0\0", or null. */
typedef int32_t (*QVFileRequesterFunc)(char* files, int32_t files_size, char* name,
                                       int32_t name_size, char* folder, const char* initial_folder,
                                       const char* title, uint32_t flags, int32_t mode,
                                       const char* filter);
/* QVParseFileList(files, path, index) -> 1 and the index-th chosen file's full path in `path`
 * (give it at least as many bytes as `files` holds), or 0. */
typedef int32_t (*QVParseFileListFunc)(const char* files, char* path, int32_t index);

#ifdef __cplusplus
}
#endif

#endif
