#include "platform/message_box.h"

#include <cstdio>

#include "hostapi/services.h"

namespace platform {
namespace {

MessageBoxFunc backend = nullptr;

// The answer a user gives by pressing Enter: the first button of the set.
int DefaultAnswer(unsigned flags) {
  switch (flags & 0xf) {
    case HOST_MB_YESNO:
    case HOST_MB_YESNOCANCEL:
      return HOST_ID_YES;
    default:
      return HOST_ID_OK;
  }
}

}  // namespace

void SetMessageBoxBackend(MessageBoxFunc b) {
  backend = b;
}

int MessageBox(const char* caption, const char* text, unsigned flags) {
  if (backend) return backend(caption, text, flags);
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  return DefaultAnswer(flags);
}

}  // namespace platform
