// The stand-in's scene reader on arbitrary bytes: it must never crash, and whatever it accepts
// must write back to a text that reads as the same scene.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stage::HostScene scene;
  stage::SceneError error;
  if (!stage::ParseHostScene(std::string_view(reinterpret_cast<const char*>(data), size), &scene,
                             &error)) {
    return 0;
  }
  const std::string text = stage::FormatHostScene(scene);
  stage::HostScene again;
  if (!stage::ParseHostScene(text, &again, &error) || stage::FormatHostScene(again) != text) {
    std::abort();
  }
  return 0;
}
