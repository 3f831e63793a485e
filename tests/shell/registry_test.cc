/*
 * Exercises QVLookup, which maps a name, in any case, to a workspace value, a setting's address or
 * a function. It returns null for unset, unknown, empty or null names. Module look-ups are asked
 * only for names it cannot resolve itself, and each test that allocates the workspace frees it
 * again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/workspace.h"
#include "core/globals.h"
#include "core/refresh_request.h"
#include "core/registry.h"

namespace {

TEST(Registry, NamesIgnoreCase) {
  ASSERT_EQ(AllocateWorkspace(), 0);
  for (const char* name : {"QV", "Qv", "qv"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(QVLookup(name), qv);
  }
  FreeWorkspace();
  EXPECT_EQ(QVLookup("qv"), nullptr) << "a value row reads the variable at look-up time";
}

TEST(Registry, AddressRowsReachTheSettings) {
  // Address rows resolve even with no workspace allocated.
  auto* out = static_cast<int32_t*>(QVLookup("iout"));
  ASSERT_EQ(out, &iOut);
  EXPECT_EQ(*out, 60);
  auto* fps = static_cast<double*>(QVLookup("dFPS"));
  ASSERT_NE(fps, nullptr);
  *fps = 30.0;  // modules write settings through the address
  EXPECT_EQ(dFPS, 30.0);
}

TEST(Registry, FunctionRowsReturnTheFunction) {
  EXPECT_EQ(QVLookup("updateqvinterface"), reinterpret_cast<void*>(&UpdateQVInterface));
}

TEST(Registry, UnsetAndUnknownNamesAreNull) {
  ASSERT_EQ(AllocateWorkspace(), 0);
  for (const char* name : {"mn", "ev", "null", "no such name", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(QVLookup(name), nullptr);
  }
  EXPECT_EQ(QVLookup(nullptr), nullptr);
  FreeWorkspace();
}

int module_value = 7;
void* ModuleLookup(const char* name) {
  if (std::strcmp(name, "myValue") == 0) return &module_value;
  // Claims a built-in name; the workspace's own row must still win.
  if (std::strcmp(name, "iOut") == 0) return &module_value;  // tries to replace a built-in
  return nullptr;
}

TEST(Registry, ModulesAnswerOnlyForNamesTheWorkspaceLacks) {
  ASSERT_EQ(AllocateWorkspace(), 0);
  QVExtension extension{};
  extension.lookup = ModuleLookup;
  QVMode silent_mode{};  // a mode without look-up is passed over
  qv->mode_list.next = &silent_mode;
  qv->extension_lists[3].next = &extension;

  EXPECT_EQ(QVLookup("myValue"), &module_value);
  EXPECT_EQ(QVLookup("iOut"), &iOut);

  // The stack-held mode and extension are unlinked before FreeWorkspace so the lists keep no
  // pointers into this frame.
  qv->mode_list.next = nullptr;
  qv->extension_lists[3].next = nullptr;
  FreeWorkspace();
}

}  // namespace
