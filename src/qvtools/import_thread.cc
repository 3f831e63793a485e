#include "import_thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qvtools {

namespace {

struct Call {
  void (*step)(void*);
  void* argument;
};

void* Run(void* call) {
  const Call& c = *static_cast<Call*>(call);
  c.step(c.argument);
  return nullptr;
}

}  // namespace

bool RunWithStack(void (*step)(void*), void* argument, size_t stack_bytes, std::string* reason) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t size = (stack_bytes + page - 1) / page * page + page;
  // Reserved, not committed: the system backs only the pages the thread touches.
  void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) {
    *reason = std::string("no room for the reader's stack: ") + std::strerror(errno);
    return false;
  }
  // The lowest page stays unmapped for access, so an overflow faults instead of writing below.
  mprotect(stack, page, PROT_NONE);
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (!error) {
    error = pthread_attr_setstack(&attributes, static_cast<char*>(stack) + page, size - page);
  }
  Call call{step, argument};
  pthread_t thread;
  if (!error) error = pthread_create(&thread, &attributes, Run, &call);
  pthread_attr_destroy(&attributes);
  if (!error) error = pthread_join(thread, nullptr);
  munmap(stack, size);
  if (error) {
    *reason = std::string("the reader could not be started: ") + std::strerror(error);
    return false;
  }
  return true;
}

}  // namespace qvtools
