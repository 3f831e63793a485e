#include "export/node_names.h"

#include <cstdint>
#include <cstring>

namespace gltf_export {
namespace {

// The length of the well-formed UTF-8 character of two to four bytes at s, or 0.
size_t Utf8Length(const unsigned char* s, size_t left) {
  size_t n;
  uint32_t code;
  // Lead byte patterns for two, three and four bytes. A continuation byte or 0xF8 and above as a
  // lead returns 0.
  if ((s[0] & 0xE0) == 0xC0) {
    n = 2, code = s[0] & 0x1F;
  } else if ((s[0] & 0xF0) == 0xE0) {
    n = 3, code = s[0] & 0x0F;
  } else if ((s[0] & 0xF8) == 0xF0) {
    n = 4, code = s[0] & 0x07;
  } else {
    return 0;
  }
  if (n > left) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (s[i] & 0x3F);
  }
  // Overlong forms are rejected: C0 80 decodes to 0, below the two-byte minimum 0x80.
  static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code >= 0x80 && code < 0xA0) return 0;  // control characters of the second block
  return n;
}

}  // namespace

std::string SafeName(const char* raw, const char* fallback) {
  std::string out;
  if (raw) {
    const auto* s = reinterpret_cast<const unsigned char*>(raw);
    const size_t length = std::strlen(raw);
    for (size_t i = 0; i < length;) {
      if (s[i] >= 0x80) {
        const size_t n = Utf8Length(s + i, length - i);
        if (n) {
          out.append(raw + i, n);
          i += n;
          continue;
        }
        // Only the bad lead byte is replaced and the scan resumes at the next byte, so a broken
        // sequence can yield several '_'.
        out += '_';
        ++i;
        continue;
      }
      const char c = static_cast<char>(s[i++]);
      out += (s[i - 1] < 0x20 || s[i - 1] == 0x7F || std::strchr("/\\:*?\"<>|", c)) ? '_' : c;
    }
  }
  // Only ' ' is trimmed; a name of spaces alone returns the fallback.
  const size_t begin = out.find_first_not_of(' ');
  if (begin == std::string::npos) return fallback;
  return out.substr(begin, out.find_last_not_of(' ') - begin + 1);
}

std::string UniqueName(const std::string& name, std::set<std::string>* taken) {
  std::string candidate = name;
  // With "a" and "a_2" taken, "a" yields "a_3".
  for (int n = 2; taken->count(candidate); ++n) candidate = name + "_" + std::to_string(n);
  taken->insert(candidate);
  return candidate;
}

}  // namespace gltf_export
