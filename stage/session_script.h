// The session script: a small line-oriented language that drives a headless session, one
// action per line. Blank lines are ignored; a token that starts with '#' and is not a control
// number ("#3") starts a comment that runs to the end of the line. Tokens are separated by
// blanks; "double quotes" make one token of text with blanks (\" and \\ inside, and control
// bytes as \0 or \xHH).
//
//   set CONTROL VALUE    set a control's value, then fire its event (CONTROL: its label, #N for
//                        the N-th control made, KIND#N for the N-th of a kind (EditControl#2),
//                        or the text the panel drew just left of it)
//   press CONTROL        fire a button's event (a bool button toggles first; not when ghosted)
//   type CONTROL TEXT    type TEXT into an edit field and press Enter: its event fires
//   choose CONTROL ITEM  pick an item of a choice or pop-up, by its text or #N (when the panel
//                        has no choice or pop-up CONTROL, this is `choose PATH...`)
//   play forward|backward|stop      write iPlay
//   mode realtime|everyframe        write iPlay_Mode
//   setting NAME VALUE   write a published int32 (i...) or double (d...) setting; the plug-in's
//                        registry must know it as a variable of that type
//   expect NAME VALUE    check a published int32 (i...) or double (d...) setting: the script
//                        ends with an error when it holds anything else
//   select OBJECT        make the scene object of that name the active object
//   wait MS              advance the virtual clock by MS milliseconds and yield
//   pass                 yield once
//   frames N             yield until N more frames have been shown
//   answer yes|no|ok|cancel         queue the answer to the next message box
//   close                close the panel
//   choose PATH...       queue the files chosen in the next file dialog
//   choose cancel        queue a cancel of the next file dialog
//   screenshot FILE.png [view]      write the whole panel as a user sees it (its drawing, every
//                        GL control and the view window at their places) to a PNG file; with
//                        `view`, the view window alone
//   click X Y [left|right|middle]   press and release a mouse button at window pixel (X, Y)
//                        of the view window (origin top left)
//   drag X1 Y1 X2 Y2 [left|right|middle]   press at (X1, Y1), move in small steps to (X2, Y2),
//                        release there
//   key KEY [down|up]    a key on the view window: a letter, a digit, shift, ctrl, alt, left,
//                        right, up, down, enter, escape, space, tab, delete, insert, home, end,
//                        pageup, pagedown, backspace, f1-f12, one of = - , . / ` [ ] \ ; ',
//                        a keypad key (kp0-kp9, kp*, kp+, kp-, kp., kp/), a mouse button held
//                        (lbutton, rbutton, mbutton) or a code (0x41);
//                        without down or up it is pressed and released. Modifiers go before
//                        the key with '+' (ctrl+kp3, shift+=): held down around it
//   key-command create|copy|cut|paste|delete [key|frame|range] [left|right|middle]
//                        one of the panel's five key buttons in the key-edit scope given (key
//                        when none), with that mouse button held (left when none), which chooses
//                        the channels: left the active one, right whole keys, middle every
//                        channel but the active one
//   view FIELD VALUE     write a field of the world view (view_type, flip_mask, grid_unit,
//                        grid_extent, grid_subdivisions, ortho_scale, persp_zoom, ...), then
//                        repaint
//   object NAME [PARENT|- [X Y Z]]  a new null named NAME under PARENT ("-": at the top
//                        level) at position (X, Y, Z) in its parent's frame
//   expect OBJECT CHANNEL VALUE     the object's channel (xpos ... zpivot, or wx, wy, wz for its
//                        world position) at the current time must be VALUE (within 1e-6);
//                        otherwise the script stops with both values
//   list-click ROW [COLUMN]         press and release the left button on row ROW (from 1) of
//                        the item list, in COLUMN: name (when none), appearance, lock, expand
//                        (the children box) or channels (the channel rows box)
//   list-drag ROW ROW    press on the first row's name, hold it for the time a row drag needs,
//                        move onto the second row's name and release there
//   export FILE.gltf|FILE.glb [A-B] [subframes]   export the scene as glTF (frames A to B, else
//                        the workspace's in and out frames) through the published ExportGLTF
//
// On a desktop, click, drag and key go through the X server (xdotool); headless they are sent to
// the view window directly. list-click and list-drag go to the panel's mouse handler in both.
//
// Each handle call of the panel runs actions until one yields. When the script runs out the
// panel is closed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stage {

enum class ActionKind {
  kSet,
  kPress,
  kPlay,
  kMode,
  kSetting,
  kWait,
  kPass,
  kFrames,
  kAnswer,
  kClose,
  kChoose,
  kSelect,
  kScreenshot,
  kClick,
  kDrag,
  kKey,
  kView,
  kObject,
  kType,
  kExpect,
  kExpectChannel,
  kExport,
  kKeyCommand,
  kListClick,
  kListDrag,
  kGraphDrag,
};

// The world view fields a `view` statement may write.
struct ViewField {
  const char* name;
  size_t offset;  // within ViewWorldState
  bool whole;     // int32; otherwise double
};
const ViewField* FindViewField(const std::string& name);
// The names, for messages: "view_type, flip_mask, ...".
std::string ViewFieldNames();

struct Action {
  ActionKind kind = ActionKind::kPass;
  int line = 0;        // 1-based script line; 0 for actions made from command-line options
  std::string target;  // set, press: the control; setting: the name; select: the object
  std::string value;   // set: the value as written; setting: the value as written
  int64_t number = 0;  // wait: ms; frames: N; play: 1, -1, 0; mode: 0, 1; answer: HOST_ID_
                       // setting i...: the value; key-command: the command (0 create .. 4 delete)
  double real = 0.0;   // setting d...: the value
  std::vector<std::string> paths;  // choose: the files (none: cancel)
  std::vector<int32_t> coords;     // click: x, y; drag: x1, y1, x2, y2 (window pixels);
                                   // export: first and last frame (none: in and out)
                                   // key-command: scope (0-2), button (1 left, 2 right, 3 middle)
                                   // list-click: row, column (ListColumn); list-drag: rows
  std::vector<int32_t> modifiers;  // key: the modifier keys held around it
  std::vector<double> reals;       // object: x, y, z

  bool operator==(const Action&) const = default;
};

// The item list columns a `list-click` may name.
enum class ListColumn { kName, kAppearance, kLock, kExpand, kChannels };

struct ParsedScript {
  std::vector<Action> actions;
  std::vector<std::string> errors;  // "line 3: ..."

  bool ok() const { return errors.empty(); }
};

ParsedScript ParseScript(std::string_view text);

// One action as it would be written in a script ("set \"Unit Size\" 1.5").
std::string ActionText(const Action& action);

// Text from a script as messages show it: control bytes escaped (\0, \x01), never raw.
std::string Printable(std::string_view text);

// Actions for the command-line options --mode and --play (line 0).
Action ModeAction(int32_t mode);       // 0 realtime, 1 everyframe
Action PlayAction(int32_t direction);  // 1 forward, -1 backward, 0 stop

}  // namespace stage
