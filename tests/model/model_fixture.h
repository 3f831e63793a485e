// A workspace with a recording message service, for tests of the scene model and of the parts
// built on it. Allocation failures armed by a test are disarmed again after it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/alloc.h"
#include "model/workspace.h"
#include "core/globals.h"

namespace model_test {

struct Message {
  std::string kind;  // "info", "error", "warning"
  std::string line1;
  std::string line2;
};

inline std::vector<Message> messages;

inline void Record(const char* kind, const char* line1, const char* line2) {
  messages.push_back({kind, line1 ? line1 : "", line2 ? line2 : ""});
}
inline void RecordInfo(const char* a, const char* b) { Record("info", a, b); }
inline void RecordError(const char* a, const char* b) { Record("error", a, b); }
inline void RecordWarning(const char* a, const char* b) { Record("warning", a, b); }

inline HostMessageFuncs recording_messages{RecordInfo, RecordError, RecordWarning};

inline bool IsOutOfMemory(const Message& m) {
  return m.kind == "warning" && m.line1 == "There isn't enough memory available" &&
         m.line2 == "to perform this operation!";
}

class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    messages.clear();
    hostMessages = &recording_messages;
    ASSERT_EQ(AllocateWorkspace(), 0);
  }
  void TearDown() override {
    FailAllocationAt(0);
    FreeWorkspace();
    hostMessages = nullptr;
  }
};

}  // namespace model_test
