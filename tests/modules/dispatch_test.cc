/*
 * Tests how events are routed to modes, extensions, handlers, effects, dependent records and
 * linked objects. Each record's notify is an Answer<N>::Notify, which appends its name and subject
 * to calls and returns its preset value, so a test checks both what dispatch returns and who heard
 * it in what order. Make sets up a record for slot N, with word 3 of its mask. Category 3 is the
 * one most tests send. The Dispatch fixture links three modes, a, b and c, which all answer 0,
 * into a bare workspace.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "module_tree.h"
#include "modules/binding.h"
#include "modules/dispatch.h"
#include "core/globals.h"
#include "tovarin/events.h"
#include "tovarin/instance.h"
#include "tovarin/list.h"
#include "tovarin/object.h"

namespace {

// Who was called, in order, with which subject; each record answers what its slot says.
struct Call {
  std::string who;
  QVObject* subject;
};
std::vector<Call> calls;

// Each N has its own static value and name, so every record in one test needs its own N; two
// records on one slot would share one answer and name.
template <int N>
struct Answer {
  static inline int32_t value = 0;
  static inline const char* who = "";
  static int32_t Notify(void*, QVObject* subject, int32_t, uint32_t) {
    calls.push_back({who, subject});
    return value;
  }
};

template <typename Record, int N>
void Make(Record& r, const char* who, int32_t answer, uint32_t mask_word_3 = 0xFFFFFFFFu) {
  // Copies at most size-1 bytes; the records are zero-initialised, so the name stays terminated.
  std::strncpy(r.name, who, sizeof r.name - 1);
  Answer<N>::who = who;
  Answer<N>::value = answer;
  r.notify = Answer<N>::Notify;
  r.event_masks[3] = mask_word_3;
}

std::vector<std::string> Who() {
  std::vector<std::string> names;
  for (const Call& c : calls) names.push_back(c.who);
  return names;
}

class Dispatch : public module_test::BareWorkspace {
 protected:
  void SetUp() override {
    BareWorkspace::SetUp();
    calls.clear();
    // Slots 0 to 2 belong to a, b and c; the tests change those answers through
    // Answer<0..2>::value.
    Make<QVMode, 0>(a, "a", 0);
    Make<QVMode, 1>(b, "b", 0);
    Make<QVMode, 2>(c, "c", 0);
    ws->mode_list.next = &a;
    a.next = &b;
    b.next = &c;
  }
  void TearDown() override {
    // The records live here, not in loaded modules.
    ws->mode_list.next = nullptr;
    ws->handler_list.next = nullptr;
    ws->effect_list.next = nullptr;
    for (QVExtension& e : ws->extension_lists) e.next = nullptr;
    BareWorkspace::TearDown();
  }
  QVMode a{}, b{}, c{};
};

using Strings = std::vector<std::string>;

// The active mode b is asked first, then the rest in list order, skipping b. An answer of 0 from b
// lets the others hear; a non-zero answer from b ends the walk and is returned.
TEST_F(Dispatch, NotifyModesExAsksTheActiveModeFirstAndNeverTwice) {
  ws->active_mode = &b;
  EXPECT_EQ(NotifyModesEx(nullptr, nullptr, 3, 0x100), 0);
  EXPECT_EQ(Who(), (Strings{"b", "a", "c"}));

  calls.clear();
  Answer<2>::value = 7;  // c handles it
  EXPECT_EQ(NotifyModesEx(nullptr, nullptr, 3, 0x100), 7);
  EXPECT_EQ(Who(), (Strings{"b", "a", "c"}));

  calls.clear();
  Answer<1>::value = 5;  // the active mode handles it: nobody else hears
  EXPECT_EQ(NotifyModesEx(nullptr, nullptr, 3, 0x100), 5);
  EXPECT_EQ(Who(), (Strings{"b"}));
}

TEST_F(Dispatch, WithoutAnActiveModeNotifyModesExIsNotifyModes) {
  Answer<1>::value = 2;
  QVObject subject{};
  EXPECT_EQ(NotifyModesEx(nullptr, &subject, 3, 0x100), 2);
  Strings ex = Who();
  calls.clear();
  EXPECT_EQ(NotifyModes(nullptr, &subject, 3, 0x100), 2);
  EXPECT_EQ(Who(), ex);
  // Plain NotifyModes stops at the first non-zero answer: b answers 2, so c is never called.
  EXPECT_EQ(ex, (Strings{"a", "b"}));
  EXPECT_EQ(calls[0].subject, &subject);
}

// ProcessModes ignores answers: a answers 1 and the walk goes on. It skips b, whose mask is clear,
// and c, which has no notify, and reaches d.
TEST_F(Dispatch, ProcessModesCallsEveryMatchingModeWhatever_They_Answer) {
  Answer<0>::value = 1;
  b.event_masks[3] = 0;  // b does not listen
  c.notify = nullptr;    // c listens but has no event function
  c.event_masks[3] = 0xFFFFFFFFu;
  QVMode d{};
  Make<QVMode, 3>(d, "d", 4);
  c.next = &d;
  ProcessModes(nullptr, nullptr, 3, 0x100);
  EXPECT_EQ(Who(), (Strings{"a", "d"}));
  QVObject subject{};
  calls.clear();
  ProcessModes(nullptr, &subject, 3, 0x100);
  EXPECT_EQ(Who(), (Strings{"a", "d"}));
  EXPECT_EQ(calls[1].subject, &subject);
}

TEST_F(Dispatch, MasksAndCategoriesDecideWhoHears) {
  a.event_masks[3] = 0x100;
  // -1 and 32 fall outside the 32 mask words, and word 4 of a is zero, so no case hears and
  // CallMode returns 0 without calling.
  for (int32_t category : {-1, 32, 4}) {
    SCOPED_TRACE(category);
    EXPECT_EQ(ModeAccess(&a, category, 0x100), 0);
    EXPECT_EQ(CallMode(nullptr, &a, category, 0x100), 0);
  }
  EXPECT_EQ(ModeAccess(&a, 3, 0x100), 1);
  EXPECT_EQ(ModeAccess(&a, 3, 0x200), 0);
  EXPECT_EQ(ModeAccess(nullptr, 3, 0x100), 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(Dispatch, NotifyModeAndNotifyExtensionFindTheirRecord) {
  Answer<2>::value = 9;
  EXPECT_EQ(NotifyMode(nullptr, nullptr, "c", 3, 1), 9);
  EXPECT_EQ(NotifyMode(nullptr, nullptr, "C", 3, 1), 0) << "mode names match exactly";
  // Given record a, whose name is "a", is called and answers 0 although the name "c" is passed.
  EXPECT_EQ(NotifyMode(nullptr, &a, "c", 3, 1), 0);
  EXPECT_EQ(Who(), (Strings{"c", "a"}));

  // Extension lists are searched 2, 1, 4, 3: the "x" of list 2 wins over that of list 1; the
  // one of list 2 that does not listen is passed over for the next one named "x".
  QVExtension x1{}, x2{}, x2_deaf{}, x4{};
  Make<QVExtension, 4>(x1, "x", 1);
  Make<QVExtension, 5>(x2, "x", 2);
  Make<QVExtension, 6>(x4, "x", 4);
  std::strcpy(x2_deaf.name, "x");
  ws->extension_lists[0].next = &x1;
  ws->extension_lists[1].next = &x2_deaf;
  x2_deaf.next = &x2;
  ws->extension_lists[3].next = &x4;
  EXPECT_EQ(NotifyExtension(nullptr, nullptr, "x", 3, 1), 2);
  // A given record is notified directly, without the name search.
  EXPECT_EQ(NotifyExtension(nullptr, &x4, nullptr, 3, 1), 4);

  calls.clear();
  NotifyAllModules(nullptr, 3, 1);  // modes, then extensions 2, 1, 4
  EXPECT_EQ(Who(), (Strings{"a", "b", "c", "x", "x", "x"}));
}

// Bit i of the selector sets mask word i to all ones: 0x80000001 picks words 0 and 31 and leaves 1
// to 30 as they were.
TEST(AccessAllEx, SetsOnlyTheChosenWords) {
  uint32_t masks[32];
  for (uint32_t i = 0; i < 32; ++i) masks[i] = i;
  AccessAllEx(masks, 0x80000001u);
  EXPECT_EQ(masks[0], 0xFFFFFFFFu);
  EXPECT_EQ(masks[31], 0xFFFFFFFFu);
  for (uint32_t i = 1; i < 31; ++i) EXPECT_EQ(masks[i], i);
  AccessAll(masks);
  for (uint32_t m : masks) EXPECT_EQ(m, 0xFFFFFFFFu);
  AccessAll(nullptr);  // nothing to set, no crash
}

TEST_F(Dispatch, AnObjectWithHandlerAndEffectIsServedByTheHandlerOnly) {
  QVHandler handler{};
  QVEffect effect{};
  Make<QVHandler, 4>(handler, "handler", 3);
  Make<QVEffect, 5>(effect, "effect", 4);
  QVModuleAttachment attachment{};
  attachment.handler = &handler;
  attachment.effect = &effect;
  QVObject object{};
  object.modules = &attachment;

  // With both bound, only the handler is called, with the object as subject, and its answer is
  // returned.
  EXPECT_EQ(NotifyObject(nullptr, &object, 3, 1), 3);
  EXPECT_EQ(Who(), (Strings{"handler"}));
  EXPECT_EQ(calls[0].subject, &object);

  handler.event_masks[3] = 0;  // a handler that does not listen still hides the effect
  EXPECT_EQ(NotifyObject(nullptr, &object, 3, 1), 0);
  attachment.handler = nullptr;
  EXPECT_EQ(NotifyObject(nullptr, &object, 3, 1), 4);
  // Once the handler is removed, HandlerAccess reports 0 even though the effect listens.
  EXPECT_EQ(HandlerAccess(&object, 3, 1), 0);

  QVObject bare{};
  EXPECT_EQ(NotifyObject(nullptr, &bare, 3, 1), 0);
  EXPECT_EQ(CallHandler(nullptr, &bare, 3, 1), 0);
  EXPECT_EQ(NotifyObject(nullptr, nullptr, 3, 1), 0);
}

TEST_F(Dispatch, CheckObjectModuleByRecordAndByName) {
  QVHandler handler{};
  std::strcpy(handler.name, "Camera");
  QVModuleAttachment attachment{};
  QVObject object{};
  object.modules = &attachment;
  QVObject bare{};
  // Returns 1 only when the given record is the bound handler or, with no record given, when the
  // bound handler's name matches exactly. A null object, no modules record or neither record nor
  // name gives 0.
  EXPECT_EQ(CheckObjectModule(&bare, nullptr, "Camera"), 0);
  EXPECT_EQ(CheckObjectModule(&object, nullptr, "Camera"), 0);
  attachment.handler = &handler;
  EXPECT_EQ(CheckObjectModule(&object, nullptr, "Camera"), 1);
  EXPECT_EQ(CheckObjectModule(&object, nullptr, "camera"), 0);
  EXPECT_EQ(CheckObjectModule(&object, &handler, nullptr), 1);
  EXPECT_EQ(CheckObjectModule(&object, &a, "Camera"), 0) << "a given record decides alone";
  EXPECT_EQ(CheckObjectModule(&object, nullptr, nullptr), 0);
  EXPECT_EQ(CheckObjectModule(nullptr, &handler, nullptr), 0);
}

// A module's event function may dispatch again while it is being called.
int32_t nested_answer = 0;
// Sends category 4 while the outer category-3 walk is still running.
int32_t Reentrant(void*, QVObject*, int32_t category, uint32_t) {
  calls.push_back({"outer", nullptr});
  if (category == 3) nested_answer = NotifyModes(nullptr, nullptr, 4, 1);
  return 0;
}

TEST_F(Dispatch, AnEventFunctionMayDispatchAgain) {
  a.notify = Reentrant;
  // In category 4 only b listens, so the nested walk reaches b alone and returns its 6. The outer
  // walk then goes on with b and c, which gives outer, b, b, c.
  a.event_masks[4] = 0;
  b.event_masks[4] = 1;
  Answer<1>::value = 6;
  ProcessModes(nullptr, nullptr, 3, 1);
  EXPECT_EQ(nested_answer, 6);
  EXPECT_EQ(Who(), (Strings{"outer", "b", "b", "c"}));
}

// Dependents: objects through their handler, module records directly; a notify that removes
// nodes does not make the walk read them.
QVObject* walked_object = nullptr;
// Deletes the third node while the walk is on the second. The expected calls show the walk never
// reaches n3.
int32_t RemovingNotify(void*, QVObject* subject, int32_t, uint32_t) {
  calls.push_back({"remover", subject});
  // Unlink and free the node after this one (the last node).
  QVListItem* second = walked_object->dependents->next;
  QVListItem* third = second->next;
  second->next = nullptr;
  delete third;
  return 0;
}

TEST_F(Dispatch, NotifyDependentsServesObjectsAndModules) {
  QVHandler handler{};
  Make<QVHandler, 4>(handler, "dependent handler", 1);
  QVModuleAttachment attachment{};
  attachment.handler = &handler;
  QVObject dependent{};
  dependent.modules = &attachment;
  QVMode mode{};
  Make<QVMode, 5>(mode, "dependent mode", 2);
  mode.notify = RemovingNotify;
  QVExtension deaf{};  // matches nothing

  QVObject object{};
  walked_object = &object;
  auto* n1 = new QVListItem{};
  n1->kind = QV_NODE_OBJECT;
  n1->ref_object = &dependent;
  auto* n2 = new QVListItem{};
  n2->kind = QV_NODE_MODE;
  n2->ref_object = reinterpret_cast<QVObject*>(&mode);
  auto* n3 = new QVListItem{};
  n3->kind = QV_NODE_EXTENSION;
  n3->ref_object = reinterpret_cast<QVObject*>(&deaf);
  n1->next = n2;
  n2->next = n3;
  object.dependents = n1;

  // With the dependent's own handler passed as the third argument, the walk returns 0 and calls
  // nobody.
  EXPECT_EQ(NotifyDependents(nullptr, &object, &handler, 3, 1), 0) << "a guard stops the walk";
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(NotifyDependents(nullptr, &object, nullptr, 3, 1), 1);
  // An object node is served through its bound handler, with the dependent as subject. A mode node
  // gets the walked object as subject.
  EXPECT_EQ(Who(), (Strings{"dependent handler", "remover"}));
  EXPECT_EQ(calls[0].subject, &dependent);
  EXPECT_EQ(calls[1].subject, &object);
  // n3 was already deleted inside RemovingNotify, so only the first two are freed here.
  delete n2;
  delete n1;
}

TEST_F(Dispatch, NotifyLinksOrsTheAnswersOfTheLinkedObjects) {
  QVHandler h1{}, h2{};
  Make<QVHandler, 4>(h1, "h1", 1);
  Make<QVHandler, 5>(h2, "h2", 4);
  QVModuleAttachment m1{}, m2{};
  m1.handler = &h1;
  m2.handler = &h2;
  QVObject o1{}, o2{}, object{};
  o1.modules = &m1;
  o2.modules = &m2;
  QVListItem l1{}, l2{};
  l1.object = &o1;
  l2.object = &o2;
  l1.next = &l2;
  object.links = &l1;
  // The answers are ORed: 1 | 4 = 5.
  EXPECT_EQ(NotifyLinks(nullptr, &object, 3, 1), 5);
  EXPECT_EQ(Who(), (Strings{"h1", "h2"}));
}

}  // namespace
