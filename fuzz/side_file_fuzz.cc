// The side-file reader on arbitrary bytes: it must never crash, and whatever it accepts must
// write back to a text that reads as the same scene.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "side_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace standard_mode;
  SideScene scene;
  SideFileError error;
  if (!ParseSideFile(std::string_view(reinterpret_cast<const char*>(data), size), &scene, &error)) {
    return 0;
  }
  const std::string text = FormatSideFile(scene);
  SideScene again;
  if (!ParseSideFile(text, &again, &error) || FormatSideFile(again) != text) std::abort();
  return 0;
}
