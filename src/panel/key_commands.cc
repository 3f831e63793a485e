/*
 * Runs the panel's key commands (create, copy, cut, paste, delete) on the active key object's
 * motion. RunPanelKeyCommand reads the edit mode from the mouse buttons held. RunKeyCommand opens
 * an undo step, stores the mode where CurrentEditMode can read it and notifies the modules with
 * the command's event; Perform then dispatches on command and scope to the key array and clipboard
 * operations. Scope 0 works on the selected keys, 1 on the current frame and 2 on the in/out
 * range. The interface is refreshed only when Perform reports a change, and the mode falls back to
 * the active channel afterwards.
 */
#include "panel/key_commands.h"

#include "core/globals.h"
#include "core/host_services.h"
#include "core/refresh_request.h"
#include "hostapi/services.h"
#include "modules/dispatch.h"
#include "panel/key_array.h"
#include "panel/key_clipboard.h"
#include "panel/key_selection.h"
#include "model/undo_history.h"
#include "views/view_window.h"

namespace {

constexpr int32_t kVirtualLeftButton = 0x01;
constexpr int32_t kVirtualRightButton = 0x02;
constexpr int32_t kPanelCategory = 6;
// One event per command, indexed by the command's value.
constexpr uint32_t kCommandEvents[] = {0x800000, 0x1000000, 0x2000000, 0x4000000, 0x8000000};
constexpr uint32_t kKeysChanged = 0xC820;
constexpr uint32_t kKeyCreated = 0xC800;

// Holds the command's mode only while RunKeyCommand runs; at any other time it reads as the active
// channel.
int32_t editMode = kEditActiveChannel;

// Yes/No with the warning icon; true for Yes.
bool Confirm(const char* question) {
  return ShowMessageBox(question, HOST_MB_YESNO | HOST_MB_ICONEXCLAMATION) == HOST_ID_YES;
}

bool CreateAtCurrentFrame(QVMotion& motion) {
  const int32_t result = CreateKey(&motion, iCurrent, 1);
  if (result < 0) return false;
  int32_t key = motion.active_key;
  // A positive result names a key already within 0.01 of the frame (index result - 1). That key
  // takes the current values instead of a new key being made, and either way the active channel is
  // then included in it.
  if (result > 0) {
    key = result - 1;
    for (int c = 0; c < QV_CHANNELS; ++c) motion.keys[key].value[c] = motion.current[c];
  }
  IncludeChannel(&motion, key, ActiveChannelOf(&motion), iUse_Channel_Groups);
  return true;
}

// Runs the command; true when keys changed or the selected keys were copied.
bool Perform(PanelKeyCommand command, int32_t scope, QVMotion& motion, int32_t mode) {
  switch (command) {
    case kCreateKeysCommand:
      return scope == 0 && CreateAtCurrentFrame(motion);
    case kCopyKeysCommand:
      if (scope == 1) CopyCurrentFrame(&motion);
      if (scope == 2) CopyRangeKeys(&motion, mode);
      // Copying the current frame or the range changes no keys, so it reports no change and no
      // refresh follows.
      if (scope != 0) return false;
      if (mode == kEditWholeKeys &&
          !Confirm("This will copy all channels on selected keys.\n Are you sure you want to "
                   "continue?")) {
        return false;
      }
      CopySelectedKeys(&motion, mode);
      return true;
    case kCutKeysCommand:
      if (scope == 0) {
        if (mode == kEditWholeKeys &&
            !Confirm("This will cut all channels on selected keys.\n Are you sure you want to "
                     "continue?")) {
          return false;
        }
        CutSelectedKeys(&motion, mode);
        return true;
      }
      if (scope == 2) {
        if (mode == kEditWholeKeys &&
            !Confirm("This will cut all channels on the range keys.\n Are you sure you want to "
                     "continue?")) {
          return false;
        }
        CutRangeKeys(&motion, mode);
        return true;
      }
      return false;
    case kPasteKeysCommand:
      // Scopes 0 and 1 both paste with the first buffered key at the current frame.
      if (scope == 0 || scope == 1) PasteKeys(&motion);
      if (scope == 2) PasteRangeKeys(&motion, mode);
      return scope >= 0 && scope <= 2;
    case kDeleteKeysCommand:
      if (scope == 0) {
        // The question is skipped while no key is selected.
        if (iNum_Selected_Keys != 0) {
          const char* question =
              mode == kEditWholeKeys
                  ? "This will delete all channels on the range keys.\n Are you sure you want to "
                    "continue?"
                  : "This will delete all selected keys. Are you sure you want to continue?";
          if (!Confirm(question)) return false;
        }
        DeleteSelectedKeys(&motion, mode);
        return true;
      }
      if (scope == 2) {
        if (!Confirm("This will delete all keys within the in/out points. Are you sure you want "
                     "to continue?")) {
          return false;
        }
        DeleteRangeKeys(&motion, mode);
        return true;
      }
      return false;
  }
  return false;
}

}  // namespace

int32_t EditModeFromButtons() {
  platform::ViewWindow* window = viewWindow.window;
  // The left button wins when both are held. With neither held, the mode is every channel but the
  // active one.
  if (window && window->KeyDown(kVirtualLeftButton)) return kEditActiveChannel;
  if (window && window->KeyDown(kVirtualRightButton)) return kEditWholeKeys;
  return kEditOtherChannels;
}

int32_t CurrentEditMode() {
  return editMode;
}

void RunKeyCommand(PanelKeyCommand command, int32_t scope, int32_t mode) {
  QVObject* object = ActiveKeyObject();
  const bool known = command >= kCreateKeysCommand && command <= kDeleteKeysCommand;
  if (!object || !known) return;
  UndoScope step;
  // Any mode other than 2 or 4 becomes 1, so Perform and the clipboard masks see only the three
  // known modes.
  editMode = (mode == kEditWholeKeys || mode == kEditOtherChannels) ? mode : kEditActiveChannel;
  ProcessModes(nullptr, object, kPanelCategory, kCommandEvents[command]);
  if (Perform(command, scope, object->motion, editMode)) {
    // Creating a key sends its own refresh flags; every other change sends the keys-changed set.
    UpdateQVInterface(command == kCreateKeysCommand ? kKeyCreated : kKeysChanged);
  }
  editMode = kEditActiveChannel;
}

void RunPanelKeyCommand(int32_t command, int32_t scope) noexcept {
  if (command < kCreateKeysCommand || command > kDeleteKeysCommand) return;
  RunKeyCommand(static_cast<PanelKeyCommand>(command), scope, EditModeFromButtons());
}
