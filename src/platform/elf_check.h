// Checks made on shared objects that arrive as files from outside (module folders, the plug-in
// path) before they are handed to dlopen, and on the symbols found in them after.
//
// dlopen maps a file as its headers describe it and runs its relocations: a truncated file faults
// with SIGBUS inside dlopen, and a FIFO makes it wait forever for a writer. So a file is opened
// only without blocking and must be a regular file whose ELF headers fit this machine and whose
// loadable segments lie within the file. The file can still change between the check and dlopen;
// only a deliberate swap in that moment gets past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Empty when the file at `path` may be handed to dlopen; else one line saying what is wrong
// ("not a regular file", "truncated: ..." ...).
std::string CheckSharedObjectFile(const std::string& path);

// Bytes from the link-time address `address` of the shared object at `path` to the end of the
// symbol that covers it (from the full symbol table when the file keeps one, else the dynamic
// one), or, when no symbol covers it, to the end of the loadable segment that holds it. 0 when
// nothing in the file holds the address, or the file cannot be read.
size_t ExtentInSharedObject(const std::string& path, uint64_t address);

// Whether `address` is the start of a function that a loaded object exports.
bool IsExportedFunction(const void* address);

// The size of the exported data object that starts at `address`; 0 when none starts there.
size_t ExportedObjectSize(const void* address);

}  // namespace platform
