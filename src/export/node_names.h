// Node, mesh and material names that glTF tools read back as they were written: valid UTF-8
// without control characters or the path and pattern characters some tools split names on,
// never empty, and unique within their kind.
#pragma once

#include <set>
#include <string>

namespace gltf_export {

// `raw` with every byte that is not part of a printable UTF-8 character, and each of
// / \ : * ? " < > |, replaced by '_', and blanks trimmed at both ends; `fallback` when nothing
// is left (or raw is null).
std::string SafeName(const char* raw, const char* fallback);

// `name`, or name_2, name_3 ... the first not in `taken`; the result is added to `taken`.
std::string UniqueName(const std::string& name, std::set<std::string>* taken);

}  // namespace gltf_export
