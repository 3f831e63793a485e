/*
 * Tests how an object gets bound to a handler or effect by name, how handlers and effects are
 * cross-linked, and how the mode list picks and switches the active mode. The Binding fixture
 * appends records held in its own arrays to the bare workspace's lists. Each callback writes a
 * line into log_lines through Say, so tests compare the exact order of calls. Modes extends the
 * fixture with two linked modes, a and b, and only b can hear events.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "module_tree.h"
#include "modules/binding.h"
#include "modules/dispatch.h"
#include "modules/lifecycle.h"
#include "modules/loader.h"
#include "modules/mode_selector.h"
#include "core/globals.h"
#include "tovarin/events.h"
#include "tovarin/object.h"

namespace {

// Every callback appends here in call order; SetUp empties it so each test sees only its own
// calls.
std::vector<std::string> log_lines;

void Say(const std::string& line) { log_lines.push_back(line); }

class Binding : public module_test::BareWorkspace {
 protected:
  void SetUp() override {
    BareWorkspace::SetUp();
    log_lines.clear();
    // A type-zero object gets no handler at all, as the second test shows, so the shared object
    // starts with a real type.
    object.type = QV_TYPE_NULL;
  }
  void TearDown() override {
    // Releasing and unlinking walk the records that are still linked, so they run before the list
    // heads are emptied; after that nothing reaches the fixture's records through the workspace.
    ReleaseObjectModules(&object);
    UnlinkHandlersAndEffects(ws);
    ws->mode_list.next = nullptr;
    ws->handler_list.next = nullptr;
    ws->effect_list.next = nullptr;
    BareWorkspace::TearDown();
  }
  // Appends at the tail, so list order is call order; the tests depend on this to decide which
  // same-named handler comes first. The name must fit h.name, since strcpy does not check.
  void AddHandler(QVHandler& h, const char* name) {
    std::strcpy(h.name, name);
    QVHandler** slot = &ws->handler_list.next;
    while (*slot) slot = &(*slot)->next;
    *slot = &h;
  }
  void AddEffect(QVEffect& e, const char* name, int32_t id) {
    std::strcpy(e.name, name);
    e.id = id;
    QVEffect** slot = &ws->effect_list.next;
    while (*slot) slot = &(*slot)->next;
    *slot = &e;
  }
  // Records live as long as the fixture: tear-down detaches and unlinks through them.
  QVHandler h[4]{};
  QVEffect e[3]{};
  QVObject object{};
};

void AttachFirst(QVObject*) { Say("attach first"); }
void AttachSecond(QVObject*) { Say("attach second"); }
void Detach(QVObject*) { Say("detach"); }

// Of the three handlers named "Null", the one without attach is passed over and the first with
// attach is bound. Only that one's attach runs, and removing it calls its detach. The modules
// record stays in place with its handler cleared.
TEST_F(Binding, TheFirstSameNamedHandlerWithAttachIsBound) {
  QVHandler &without_attach = h[0], &first = h[1], &second = h[2], &other = h[3];
  AddHandler(other, "Other");
  AddHandler(without_attach, "Null");
  AddHandler(first, "Null");
  AddHandler(second, "Null");
  first.attach = AttachFirst;
  second.attach = AttachSecond;
  first.detach = Detach;

  SetObjectHandler(&object, "Null");
  ASSERT_NE(object.modules, nullptr);
  EXPECT_EQ(object.modules->handler, &first);
  EXPECT_EQ(log_lines, std::vector<std::string>{"attach first"});

  RemoveObjectHandler(&object);
  EXPECT_EQ(object.modules->handler, nullptr);
  EXPECT_EQ(log_lines.back(), "detach");
}

TEST_F(Binding, NoHandlerIsBoundToATypeZeroObjectOrByAnUnknownName) {
  AddHandler(h[0], "Null");
  SetObjectHandler(&object, "null");
  EXPECT_EQ(object.modules, nullptr) << "handler names match exactly";
  // Even with an exact name, a type-zero object gets no modules record.
  object.type = 0;
  SetObjectHandler(&object, "Null");
  EXPECT_EQ(object.modules, nullptr);
}

void CopyControls(QVEffect*, QVObject*, int32_t) { Say("copy controls"); }
void EffectAttach(QVObject*, int32_t) { Say("effect attach"); }
void EffectDetach(QVObject*) { Say("effect detach"); }

TEST_F(Binding, AnEffectGetsItsControlsCopiedBeforeItsAttach) {
  QVEffect &plain = e[0], &with_attach = e[1];
  AddEffect(plain, "Plain", 0);
  AddEffect(with_attach, "Bend", 0);
  with_attach.attach = EffectAttach;
  with_attach.detach = EffectDetach;
  // The log shows this hook runs before the effect's own attach.
  workspaceHooks.copy_effect_controls = CopyControls;

  // SetObjectEffect returns 1 only when it binds, and an unknown name or an effect without attach
  // binds nothing and creates no modules record.
  EXPECT_EQ(SetObjectEffect("Plain", &object), 0) << "an effect without attach is not bound";
  EXPECT_EQ(SetObjectEffect("Missing", &object), 0);
  EXPECT_EQ(object.modules, nullptr);
  EXPECT_EQ(SetObjectEffect("Bend", &object), 1);
  EXPECT_EQ(object.modules->effect, &with_attach);
  EXPECT_EQ(log_lines, (std::vector<std::string>{"copy controls", "effect attach"}));

  EXPECT_EQ(RemoveObjectEffect(&object), 1);
  EXPECT_EQ(object.modules->effect, nullptr);
  // Without detach, removal returns 0 but still clears the bound effect.
  with_attach.detach = nullptr;
  SetObjectEffect("Bend", &object);
  EXPECT_EQ(RemoveObjectEffect(&object), 0) << "no detach to call";
  EXPECT_EQ(object.modules->effect, nullptr);
}

// Reads the ref_object of each node along next, giving a vector that one EXPECT_EQ can compare.
std::vector<const void*> LinkedRecords(const QVListItem* node) {
  std::vector<const void*> records;
  for (; node; node = node->next) records.push_back(node->ref_object);
  return records;
}

TEST_F(Binding, HandlersAndEffectsAreLinkedByIdAndByName) {
  QVHandler &zero = h[0], &seven = h[1], &named = h[2];
  AddHandler(zero, "Zero");
  AddHandler(seven, "Seven");
  AddHandler(named, "Named");
  seven.id = 7;
  named.id = 7;
  QVEffect &e_zero = e[0], &e_seven = e[1], &e_named = e[2];
  AddEffect(e_zero, "e0", 0);
  AddEffect(e_seven, "e7", 7);
  AddEffect(e_named, "eN", 3);
  e_named.handler_name = "Named";
  e_seven.handler_name = "Named";  // named and with the same non-zero id: linked twice

  // Expected links: a handler takes effects with its id, where id 0 also matches 0. An effect
  // takes handlers with its non-zero id plus the one named by handler_name. For e_seven that gives
  // named by name first, then seven and named by id, three in all.
  LinkHandlersAndEffects(ws);
  using V = std::vector<const void*>;
  EXPECT_EQ(LinkedRecords(zero.effects), (V{&e_zero})) << "id 0 matches id 0";
  EXPECT_EQ(zero.effect_count, 1);
  EXPECT_EQ(LinkedRecords(seven.effects), (V{&e_seven}));
  EXPECT_EQ(LinkedRecords(named.effects), (V{&e_seven, &e_named}));
  EXPECT_EQ(named.effect_count, 2);

  EXPECT_EQ(LinkedRecords(e_zero.handlers), V{}) << "a handler with id 0 is linked by name only";
  EXPECT_EQ(e_zero.has_handlers, 0);
  EXPECT_EQ(LinkedRecords(e_seven.handlers), (V{&named, &seven, &named}));
  EXPECT_EQ(e_seven.handler_count, 3);
  EXPECT_EQ(e_seven.has_handlers, 1);
  EXPECT_EQ(LinkedRecords(e_named.handlers), (V{&named}));
  // The links also run backwards: the second node's previous is the first.
  EXPECT_EQ(e_seven.handlers->next->previous, e_seven.handlers);

  UnlinkHandlersAndEffects(ws);
  EXPECT_EQ(named.effects, nullptr);
  EXPECT_EQ(e_seven.handler_count, 0);
}

// Modes that record what happens to them.
struct ModeLog {
  // Records which mode was active when Notify ran, so a test can tell whether the switch happened
  // before or after the new mode was told.
  static inline QVMode* active_when_told = nullptr;
  static int32_t Notify(void*, QVObject*, int32_t category, uint32_t flag) {
    Say("told " + std::to_string(category) + "/" + std::to_string(flag));
    active_when_told = qv->active_mode;
    return 0;
  }
};
void DeactivateA() { Say("deactivate A"); }
void DeactivateB() { Say("deactivate B"); }
void CreateA() { Say("create A"); }

class Modes : public Binding {
 protected:
  // a comes first in the list and has create_interface. b alone has notify, and it listens only
  // for QV_LIST_MODE_ACTIVATED; prev links are set because the list runs both ways.
  void SetUp() override {
    Binding::SetUp();
    std::strcpy(a.name, "Animate");
    std::strcpy(b.name, "Build");
    a.deactivate = DeactivateA;
    b.deactivate = DeactivateB;
    a.create_interface = CreateA;
    b.notify = ModeLog::Notify;
    b.event_masks[QV_CATEGORY_LIST] = QV_LIST_MODE_ACTIVATED;
    ws->mode_list.next = &a;
    a.prev = &ws->mode_list;
    a.next = &b;
    b.prev = &a;
  }
  QVMode a{}, b{};
};

// Building the interface makes the first mode active, lists every name in the selector and runs
// only a's create_interface, with no event sent. Opening the interface then calls deactivate on
// each mode in list order, the active one included.
TEST_F(Modes, TheInterfaceMakesTheFirstModeActiveWithoutTellingIt) {
  CreateModuleInterfaces();
  EXPECT_EQ(ws->active_mode, &a);
  EXPECT_EQ(modeSelector.names, (std::vector<std::string>{"Animate", "Build"}));
  EXPECT_EQ(log_lines, std::vector<std::string>{"create A"});
  NotifyInterfaceOpened();
  EXPECT_EQ(log_lines, (std::vector<std::string>{"create A", "deactivate A", "deactivate B"}));
}

TEST_F(Modes, SetActiveModeDeactivatesTheOutgoingModeAndTellsTheNewOneFirst) {
  CreateModuleInterfaces();
  log_lines.clear();
  // Nulled so the test can see that the mode's answer of 0 set it back to the default object list.
  ws->current_list = nullptr;
  SetActiveMode(nullptr, "bUILD");  // names ignore case here
  EXPECT_EQ(ws->active_mode, &b);
  EXPECT_EQ(ModeLog::active_when_told, &a) << "the new mode hears 0/0x100 before it is active";
  // The flag is logged in decimal, so 0x100 appears as 256.
  EXPECT_EQ(log_lines, (std::vector<std::string>{"deactivate A", "told 0/256"}));
  EXPECT_EQ(ws->current_list, &ws->object_list) << "it answered 0: the default list is shown";
}

TEST_F(Modes, AModeOutsideTheListOrAnUnknownNameChangesNothing) {
  CreateModuleInterfaces();
  log_lines.clear();
  QVMode stranger{};
  // A record that is not in the list changes nothing: the selector stays at a's index 0.
  SetActiveMode(&stranger, nullptr);
  EXPECT_EQ(modeSelector.choice, 0);
  SetActiveMode(nullptr, "Nobody");
  // An unknown name leaves the selector at 2, the number of modes, yet a stays active and no
  // callback runs.
  EXPECT_EQ(modeSelector.choice, 2) << "the selector points past the last mode";
  SetActiveMode(nullptr, nullptr);
  EXPECT_EQ(ws->active_mode, &a);
  EXPECT_TRUE(log_lines.empty());
}

}  // namespace
