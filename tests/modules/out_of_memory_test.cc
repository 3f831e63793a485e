/*
 * Uses the allocator's failure injection through FailAllocationAt to show that publishing,
 * instance data, loading and handler–effect linking fail cleanly. Either the whole result exists
 * or nothing changed, and exactly one out-of-memory warning is recorded. The fixture adds a
 * MessageLog to BareWorkspace. Its TearDown switches injection off before unloading, so cleanup
 * never fails. The looping tests raise n until the operation succeeds, so every allocation the
 * operation makes is failed once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/alloc.h"
#include "module_tree.h"
#include "modules/binding.h"
#include "modules/instance_data.h"
#include "modules/loader.h"
#include "modules/publishing.h"
#include "core/globals.h"
#include "tovarin/object.h"

namespace {

using module_test::MessageLog;

constexpr const char* kOutOfMemory = "There isn't enough memory available";

class OutOfMemory : public module_test::BareWorkspace {
 protected:
  void TearDown() override {
    // 0 switches injection off; it must be off before the workspace is unloaded.
    FailAllocationAt(0);
    BareWorkspace::TearDown();
  }
  bool OnlyTheOutOfMemoryWarning() {
    // Exactly one message is allowed, a warning whose two lines form the out-of-memory text.
    return log.messages.size() == 1 && log.messages[0].kind == "warning" &&
           log.messages[0].line1 == kOutOfMemory &&
           log.messages[0].line2 == "to perform this operation!";
  }
  MessageLog log;
};

void First() {}
void Second() {}

// Each allocation of a publication fails in turn: either the function is published whole, or
// the message is shown and the library is exactly as before, its earlier entry still found.
TEST_F(OutOfMemory, APublicationEitherSucceedsOrLeavesTheTableAsItWas) {
  QVFunctionLibrary library{};
  // The library is linked into the workspace so GetFunction searches it.
  ws->library_list.next = &library;
  ASSERT_EQ(PublishFunction(&library, First, "First"), 0);
  // n is the allocation to fail. The first n that lets the publication succeed ends the loop,
  // after every earlier allocation of the publication has failed once.
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    log.messages.clear();
    // The declaration is set again on each pass because a failed publication empties it, as the
    // check at the end of the loop shows.
    ArgType(4);
    FunctionDescription("a description");
    FailAllocationAt(n);
    int32_t result = PublishFunction(&library, Second, "Second");
    // Injection is switched off at once, so the checks below allocate normally.
    FailAllocationAt(0);
    QVPublishedFn found = nullptr;
    EXPECT_EQ(GetFunction("First", nullptr, &found, nullptr), 0);
    EXPECT_EQ(found, First);
    if (result == 0) {
      EXPECT_TRUE(log.messages.empty());
      ASSERT_EQ(library.function_count, 2);
      // The single ArgType call declared one argument.
      EXPECT_EQ(library.functions[1].arg_count, 1);
      EXPECT_STREQ(library.functions[1].description, "a description");
      break;
    }
    EXPECT_TRUE(OnlyTheOutOfMemoryWarning());
    EXPECT_EQ(library.function_count, 1);
    EXPECT_EQ(CurrentDeclaration().arg_count, 0) << "the failed declaration is not carried over";
  }
  FreePublishedFunctions(&library);
  ws->library_list.next = nullptr;
}

TEST_F(OutOfMemory, InstanceDataIsCreatedWholeOrNotAtAll) {
  QVObject object{};
  char name[] = "settings";
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    log.messages.clear();
    FailAllocationAt(n);
    void* block = CreateInstanceData(&object, name, -1, 64);
    FailAllocationAt(0);
    if (block) {
      EXPECT_TRUE(log.messages.empty());
      EXPECT_EQ(GetInstanceData(&object, name, -1), block);
      break;
    }
    EXPECT_TRUE(OnlyTheOutOfMemoryWarning());
    EXPECT_EQ(GetInstanceData(&object, name, -1), nullptr);
  }
  ReleaseObjectModules(&object);
}

TEST_F(OutOfMemory, ARecordThatCannotBeMadeEndsLoadingOfItsKindOnly) {
  module_test::ModuleTree tree;
  tree.Add("Flibs", "flib_second", "a.so");
  // The library in "QV" is not loaded either: the failed record ends the whole function-library
  // kind.
  tree.Add("QV", "flib_first", "b.so");  // a later folder is not scanned either
  tree.Add("Modes", "mode_p1", "low.so");
  FailAllocationAt(1);  // the first function-library record
  LoadModulesFrom(ws, tree.base());
  FailAllocationAt(0);
  EXPECT_TRUE(OnlyTheOutOfMemoryWarning());
  EXPECT_EQ(ws->library_count, 0);
  EXPECT_EQ(ws->library_list.next, nullptr);
  // Mode loading goes on after the library failure.
  EXPECT_EQ(ws->mode_count, 1) << "the modes are another kind";
}

TEST_F(OutOfMemory, LinkingStopsButKeepsWhatWasLinked) {
  QVHandler handler{};
  QVEffect e1{}, e2{};
  ws->handler_list.next = &handler;
  ws->effect_list.next = &e1;
  // With all ids equal, both effects belong to the handler, so two links are wanted. The first
  // allocation succeeds and the second fails.
  e1.next = &e2;  // both have id 0, as the handler
  FailAllocationAt(2);
  LinkHandlersAndEffects(ws);
  FailAllocationAt(0);
  EXPECT_TRUE(OnlyTheOutOfMemoryWarning());
  EXPECT_EQ(handler.effect_count, 1);
  ASSERT_NE(handler.effects, nullptr);
  EXPECT_EQ(handler.effects->next, nullptr);
  // The handler got one link while the first effect got none, so the handler's side is filled
  // before the effects' side.
  EXPECT_EQ(e1.handler_count, 0) << "linking stopped before the effects' side";
  // Unlinking frees the one link made. The list heads point at stack objects and are reset before
  // TearDown.
  UnlinkHandlersAndEffects(ws);
  ws->handler_list.next = nullptr;
  ws->effect_list.next = nullptr;
}

}  // namespace
