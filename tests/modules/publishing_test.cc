/*
 * Tests function publication. Real fixture libraries are loaded, and the tests check each
 * library's table, the workspace total, and GetFunction's search along the library list. Other
 * tests call PublishFunction directly on a stack library to check its argument checks and the
 * declaration's limits of 56 codes and 2,047 characters. BeginFunction, ArgType and
 * FunctionDescription fill a pending declaration; PublishFunction uses it and leaves it emptied.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "module_tree.h"
#include "modules/loader.h"
#include "modules/publishing.h"
#include "core/globals.h"

namespace {

using module_test::BareWorkspace;
using module_test::MessageLog;
using module_test::ModuleTree;

void SomeFunction() {}

using Publishing = BareWorkspace;

// Three real libraries: one that declares but never publishes, then two that publish "Shared".
TEST_F(Publishing, RealLibrariesPublishAndAreFoundInListOrder) {
  ModuleTree tree;
  tree.Add("Flibs", "flib_leftover", "a_leftover.so");
  std::string first = tree.Add("Flibs", "flib_first", "b_first.so");
  tree.Add("QV", "flib_second", "c_second.so");
  // Opens the same file the loader opens, so this address equals the function the loader's table
  // holds.
  void* first_shared = tree.Symbol(first, "fixture_shared");
  LoadModulesFrom(ws, tree.base());
  ASSERT_EQ(ws->library_count, 3);
  // The leftover library publishes nothing and the other two publish two each: 0 + 2 + 2 = 4.
  EXPECT_EQ(ws->function_total, 4);

  QVFunctionLibrary* leftover = ws->library_list.next;
  QVFunctionLibrary* lib_first = leftover->next;
  QVFunctionLibrary* lib_second = lib_first->next;
  EXPECT_EQ(leftover->function_count, 0);
  EXPECT_EQ(leftover->functions, nullptr);

  // The codes 7 and 8 left over by the first library did not reach the second's declaration.
  ASSERT_EQ(lib_first->function_count, 2);
  const QVPublishedFunction& shared = lib_first->functions[0];
  EXPECT_STREQ(shared.name, "Shared");
  ASSERT_EQ(shared.arg_count, 2);
  EXPECT_EQ(shared.arg_types[0], 1u);
  EXPECT_EQ(shared.arg_types[1], 2u);
  // The two-character description is kept, while the one-character one below is dropped to null.
  EXPECT_STREQ(shared.description, "xy") << "two characters are stored";
  const QVPublishedFunction& one_char = lib_first->functions[1];
  EXPECT_EQ(one_char.description, nullptr) << "one character is not stored";
  EXPECT_EQ(one_char.arg_count, 0);
  EXPECT_EQ(one_char.arg_types, nullptr);

  ASSERT_EQ(lib_second->function_count, 2);
  EXPECT_EQ(lib_second->functions[1].arg_count, 0);
  EXPECT_EQ(lib_second->functions[1].arg_types, nullptr);

  // Two libraries publish "Shared": the first in the list wins, with its own index.
  QVFunctionLibrary* found = nullptr;
  QVPublishedFn fn = nullptr;
  int32_t index = -1;
  // Both libraries publish "Shared"; the search stops at the first library in list order. The
  // index is the entry's position in that library's own table.
  EXPECT_EQ(GetFunction("Shared", &found, &fn, &index), 0);
  EXPECT_EQ(found, lib_first);
  EXPECT_EQ(reinterpret_cast<void*>(fn), first_shared);
  EXPECT_EQ(index, 0);
  // "NoArgs" exists only in the second library, where it is entry 1.
  EXPECT_EQ(GetFunction("NoArgs", &found, &fn, &index), 0);
  EXPECT_EQ(found, lib_second);
  EXPECT_EQ(index, 1);

  // Case-sensitive: nothing is found and the out-parameters stay as they were.
  found = nullptr;
  fn = nullptr;
  index = -1;
  // A miss returns 1 and writes no out-parameter, so they keep the sentinels set just above.
  EXPECT_EQ(GetFunction("shared", &found, &fn, &index), 1);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(fn, nullptr);
  EXPECT_EQ(index, -1);
}

TEST_F(Publishing, NothingLoadedFindsNothing) {
  EXPECT_EQ(GetFunction("Shared", nullptr, nullptr, nullptr), 1);
  // A null name is a miss too.
  EXPECT_EQ(GetFunction(nullptr, nullptr, nullptr, nullptr), 1);
}

TEST(PublishFunction, BadArgumentsPublishNothingAndEmptyTheDeclaration) {
  QVFunctionLibrary library{};
  struct Case {
    QVFunctionLibrary* library;
    QVPublishedFn function;
    const char* name;
  } cases[] = {{nullptr, SomeFunction, "f"},
               {&library, nullptr, "f"},
               {&library, SomeFunction, ""},
               {&library, SomeFunction, nullptr}};
  // One case per bad argument: null library, null function, empty name and null name. A
  // declaration is set first so the test sees that each failure empties it.
  for (const Case& c : cases) {
    ArgType(3);
    FunctionDescription("described");
    EXPECT_EQ(PublishFunction(c.library, c.function, c.name), 1);
    EXPECT_EQ(CurrentDeclaration().arg_count, 0);
    EXPECT_STREQ(CurrentDeclaration().description, "");
  }
  EXPECT_EQ(library.function_count, 0);
  EXPECT_EQ(library.functions, nullptr);
}

// The declaration holds 56 codes and 2,047 characters: more must neither overflow it nor pass
// unnoticed.
TEST(PublishFunction, AnOversizedDeclarationKeepsWhatFitsAndSaysSo) {
  MessageLog log;
  QVFunctionLibrary library{};
  // Starts an empty declaration before the oversized one.
  BeginFunction();
  int32_t count = 0;
  // ArgType returns the count held. After 60 calls it is 56: codes 100 to 155 are kept and 156 to
  // 159 are dropped.
  for (uint32_t code = 0; code < 60; ++code) count = ArgType(100 + code);
  EXPECT_EQ(count, 56);
  std::string long_text(3000, 'd');
  FunctionDescription(long_text.c_str());
  ASSERT_EQ(PublishFunction(&library, SomeFunction, "Big"), 0);
  const QVPublishedFunction& entry = library.functions[0];
  ASSERT_EQ(entry.arg_count, 56);
  EXPECT_EQ(entry.arg_types[0], 100u);
  EXPECT_EQ(entry.arg_types[55], 155u);
  // The 3000-character text is cut to the 2047 that fit.
  EXPECT_EQ(std::strlen(entry.description), 2047u);
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0].kind, "warning");
  // The one warning names the function in quotes.
  EXPECT_NE(log.messages[0].line1.find("\"Big\""), std::string::npos);

  // A declaration that fits is published whole and without a message.
  log.messages.clear();
  // Exactly 2047 characters fit, so nothing is cut and no warning follows.
  std::string exact(2047, 'e');
  FunctionDescription(exact.c_str());
  ASSERT_EQ(PublishFunction(&library, SomeFunction, "Fits"), 0);
  EXPECT_EQ(std::string(library.functions[1].description), exact);
  EXPECT_TRUE(log.messages.empty());
  FreePublishedFunctions(&library);
}

TEST(PublishFunction, ALaterDescriptionReplacesTheEarlierOne) {
  QVFunctionLibrary library{};
  FunctionDescription("first text");
  FunctionDescription("second");
  ASSERT_EQ(PublishFunction(&library, SomeFunction, "f"), 0);
  // The later text replaces the earlier one whole rather than being appended.
  EXPECT_STREQ(library.functions[0].description, "second");
  FreePublishedFunctions(&library);
  EXPECT_EQ(library.function_count, 0);
}

}  // namespace
