// The file dialog services offered to modules: showing the system's open or save dialog, and
// taking a multiple selection apart.
#pragma once

#include <cstdint>

#include "tovarin/types.h"

// Shows the open (mode 0) or save (mode 1) dialog with `name` filled in. On a choice: `files`
// receives the file buffer (all `files_size` bytes), `name` the chosen file's name and `folder`
// the folder without its trailing '/'; returns 1. Cancelled, another mode or unusable buffers:
// returns 0 and leaves `files`, `name` and `folder` as they were.
QV_EXTERN_C int32_t QVFileRequester(char* files, int32_t files_size, char* name,
                                    int32_t name_size, char* folder, const char* initial_folder,
                                    const char* title, uint32_t flags, int32_t mode,
                                    const char* filter) noexcept;

// The full path of the `index`-th chosen file of `files` (a single path, or a folder followed
// by names, ended by an empty string) into `path`; 1 on success, 0 for an index out of range.
QV_EXTERN_C int32_t QVParseFileList(const char* files, char* path, int32_t index) noexcept;
