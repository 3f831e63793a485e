/*
 * Tests the script parser on its own. ParseScript turns text into one Action per statement line,
 * numbered by its line in the text, or into error messages that give the line, the fault and the
 * statement's usage. An Action holds a kind, a line, target and value words, a whole number, a
 * real and a path list, plus modifiers, reals and coords, and the helpers fill only the fields a
 * kind uses. Every parsed case is also written back with ActionText and parsed again, and it must
 * give the same Action.
 */
#include <gtest/gtest.h>

#include "session_script.h"

namespace stage {
namespace {

// Fields are given in the aggregate's declaration order. The last three start empty, and the
// helpers below set modifiers, reals or coords after the Action is built.
Action Make(ActionKind kind, int line, std::string target = {}, std::string value = {},
            int64_t number = 0, double real = 0.0, std::vector<std::string> paths = {}) {
  return Action{kind, line, std::move(target), std::move(value), number, real, std::move(paths), {},
                {},   {}};
}

// A key action whose modifiers hold key codes in the order they are written, as shift+ctrl gives
// 0x10 then 0x11.
Action KeyWith(const char* target, int64_t key, std::vector<int32_t> modifiers) {
  Action a = Make(ActionKind::kKey, 1, target, {}, key);
  a.modifiers = std::move(modifiers);
  return a;
}

// The object's name goes in target, its parent in value, and its position, when given, in reals.
Action Object(const char* name, const char* parent, std::vector<double> at) {
  Action a = Make(ActionKind::kObject, 1, name, parent);
  a.reals = std::move(at);
  return a;
}

// The button or selector word goes in target, its code in number, and the integer arguments in
// coords.
Action Pointer(ActionKind kind, std::vector<int32_t> coords, const char* button, int64_t number) {
  Action a = Make(kind, 1, button, {}, number);
  a.coords = std::move(coords);
  return a;
}

// Each case is parsed on its own, so its line is 1. The cases pin the encodings: play backward is
// -1 and stop is 0. Buttons are left 1, right 2 and middle 3, with left when none is written. A
// letter key gives its upper-case code. An i-setting keeps its text and whole number, and a
// d-setting its real. A quoted "cancel" after choose counts as a path, while a bare cancel gives
// no paths. key-command coords hold the scope (key 0, frame 1, range 2) and then the button. A \x
// escape with one hex digit stays as written.
TEST(ParseScript, EachLineBecomesOneAction) {
  struct Case {
    const char* line;
    Action action;
  } cases[] = {
      {"set Speed 2.5", Make(ActionKind::kSet, 1, "Speed", "2.5")},
      {"  set \"Unit Size\" \"1 m\"  # comment", Make(ActionKind::kSet, 1, "Unit Size", "1 m")},
      {"set #3 Fwd", Make(ActionKind::kSet, 1, "#3", "Fwd")},
      {"set \"say \\\"hi\\\"\" x", Make(ActionKind::kSet, 1, "say \"hi\"", "x")},
      {"press Play", Make(ActionKind::kPress, 1, "Play")},
      {"select \"Left Arm\"", Make(ActionKind::kSelect, 1, "Left Arm")},
      {"play backward", Make(ActionKind::kPlay, 1, "backward", {}, -1)},
      {"play stop", Make(ActionKind::kPlay, 1, "stop", {}, 0)},
      {"mode everyframe", Make(ActionKind::kMode, 1, "everyframe", {}, 1)},
      {"setting iOut -20", Make(ActionKind::kSetting, 1, "iOut", "-20", -20)},
      {"setting dFPS 30", Make(ActionKind::kSetting, 1, "dFPS", "30", 0, 30.0)},
      {"wait 4294967295", Make(ActionKind::kWait, 1, {}, {}, 4294967295LL)},
      {"pass", Make(ActionKind::kPass, 1)},
      {"frames 0", Make(ActionKind::kFrames, 1)},
      {"answer cancel", Make(ActionKind::kAnswer, 1, "cancel", {}, 2)},
      {"close\r", Make(ActionKind::kClose, 1)},
      {"choose cancel", Make(ActionKind::kChoose, 1)},
      {"choose \"cancel\" /a/b.obj",
       Make(ActionKind::kChoose, 1, {}, {}, 0, 0, {"cancel", "/a/b.obj"})},
      // Control bytes: raw in quotes (a '\r' before the closing quote is the word's own), or
      // written as escapes; written back, always as escapes.
      {"set Name \"abc\r\"", Make(ActionKind::kSet, 1, "Name", "abc\r")},
      {"set Name \"tab\tbed\"", Make(ActionKind::kSet, 1, "Name", "tab\tbed")},
      {"screenshot \"out dir/view.png\"", Make(ActionKind::kScreenshot, 1, "out dir/view.png")},
      {"screenshot v.png view", Make(ActionKind::kScreenshot, 1, "v.png", "view")},
      {"type \"EditControl#10\" \"12 + 3\"",
       Make(ActionKind::kType, 1, "EditControl#10", "12 + 3")},
      {"expect dFPS 29.5", Make(ActionKind::kExpect, 1, "dFPS", "29.5")},
      {"click 10 20", Pointer(ActionKind::kClick, {10, 20}, "left", 1)},
      {"click 10 -3 right", Pointer(ActionKind::kClick, {10, -3}, "right", 2)},
      {"drag 1 2 3 4 middle", Pointer(ActionKind::kDrag, {1, 2, 3, 4}, "middle", 3)},
      {"key a", Make(ActionKind::kKey, 1, "a", {}, 'A')},
      {"key shift down", Make(ActionKind::kKey, 1, "shift", "down", 0x10)},
      {"key f5 up", Make(ActionKind::kKey, 1, "f5", "up", 0x74)},
      {"key 0x6B", Make(ActionKind::kKey, 1, "0x6B", {}, 0x6B)},
      {"key kp7", Make(ActionKind::kKey, 1, "kp7", {}, 0x67)},
      {"key kp*", Make(ActionKind::kKey, 1, "kp*", {}, 0x6A)},
      {"key \\", Make(ActionKind::kKey, 1, "\\", {}, 0xDC)},
      {"key ctrl+kp3", KeyWith("ctrl+kp3", 0x63, {0x11})},
      {"key shift+ctrl+= down",
       [] {
         // The value word down is set here, since KeyWith leaves value empty.
         Action a = KeyWith("shift+ctrl+=", 0xBB, {0x10, 0x11});
         a.value = "down";
         return a;
       }()},
      {"object hand", Object("hand", "", {})},
      {"object hand arm", Object("hand", "arm", {})},
      {"object \"left hand\" - 0 1.5 -2", Object("left hand", "", {0, 1.5, -2})},
      {"expect hand wy 0.25", Make(ActionKind::kExpectChannel, 1, "hand", "wy", 13, 0.25)},
      {"expect hand heading -1e-3",
       Make(ActionKind::kExpectChannel, 1, "hand", "heading", 3, -1e-3)},
      {"view view_type 3", Make(ActionKind::kView, 1, "view_type", "3", 3)},
      {"view persp_zoom 2.5", Make(ActionKind::kView, 1, "persp_zoom", "2.5", 0, 2.5)},
      {"export out.glb", Make(ActionKind::kExport, 1, "out.glb")},
      {"export \"my arm.gltf\" -5-20 subframes",
       Pointer(ActionKind::kExport, {-5, 20}, "my arm.gltf", 1)},
      {"key rbutton down", Make(ActionKind::kKey, 1, "rbutton", "down", 0x02)},
      {"key-command create", Pointer(ActionKind::kKeyCommand, {0, 1}, "create", 0)},
      {"key-command copy range", Pointer(ActionKind::kKeyCommand, {2, 1}, "copy", 1)},
      {"key-command delete right frame", Pointer(ActionKind::kKeyCommand, {1, 2}, "delete", 4)},
      {"key-command paste middle", Pointer(ActionKind::kKeyCommand, {0, 3}, "paste", 3)},
      {"list-click 3", Pointer(ActionKind::kListClick, {3, 0}, "", 0)},
      {"list-click 1 lock", Pointer(ActionKind::kListClick, {1, 2}, "", 0)},
      {"list-click 2 channels", Pointer(ActionKind::kListClick, {2, 4}, "", 0)},
      {"list-drag 4 1", Pointer(ActionKind::kListDrag, {4, 1}, "", 0)},
      {"graph-drag 12 0 -60", Pointer(ActionKind::kGraphDrag, {12, 0, -60}, "left", 1)},
      {"graph-drag -3 8 0 right", Pointer(ActionKind::kGraphDrag, {-3, 8, 0}, "right", 2)},
      {"set \"a\\0b\" \"\\x01\\x7F\\x4\"",
       Make(ActionKind::kSet, 1, std::string("a\0b", 3), "\x01\x7f\\x4")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ParsedScript script = ParseScript(c.line);
    ASSERT_TRUE(script.ok()) << script.errors[0];
    ASSERT_EQ(script.actions.size(), 1u);
    EXPECT_EQ(script.actions[0], c.action);
    // Written back, the action reads the same.
    EXPECT_EQ(ParseScript(ActionText(script.actions[0])).actions[0], c.action);
  }
}

TEST(ParseScript, BlankLinesAndCommentsKeepLineNumbers) {
  ParsedScript script = ParseScript("# setup\n\nmode realtime\n   \n# go\nplay forward\n");
  ASSERT_TRUE(script.ok());
  ASSERT_EQ(script.actions.size(), 2u);
  EXPECT_EQ(script.actions[0].line, 3);
  EXPECT_EQ(script.actions[1].line, 6);
}

// The messages show what the parser checks: numbers for range and kind, quotes for closing and for
// a blank after them, argument counts for each statement, and the known words for each choice.
// Unknown words containing control bytes are quoted with escapes, and a quoted word where the
// action belongs is not taken as an action.
TEST(ParseScript, ErrorsNameTheLineAndTheFault) {
  struct Case {
    std::string line;
    std::string error;
  } cases[] = {
      {"jump 3", "line 2: unknown action 'jump'"},
      {std::string("ju\0mp\x01", 6), "line 2: unknown action 'ju\\0mp\\x01'"},
      {std::string("wait \0", 6),
       "line 2: '\\0' is not a whole number from 0 to 4294967295 (wait MS)"},
      {"\"pass\"", "line 2: unknown action 'pass'"},
      {"set Speed", "line 2: too few arguments (set CONTROL VALUE)"},
      {"close now", "line 2: too many arguments (close)"},
      {"play sideways", "line 2: unknown play 'sideways' (play forward|backward|stop)"},
      {"mode fast", "line 2: unknown mode 'fast' (mode realtime|everyframe)"},
      {"answer maybe", "line 2: unknown answer 'maybe' (answer yes|no|ok|cancel)"},
      {"wait -1", "line 2: '-1' is not a whole number from 0 to 4294967295 (wait MS)"},
      {"wait 4294967296",
       "line 2: '4294967296' is not a whole number from 0 to 4294967295 (wait MS)"},
      {"frames 1.5", "line 2: '1.5' is not a whole number from 0 to 2147483647 (frames N)"},
      {"setting iCurrent 3000000000",
       "line 2: '3000000000' is not a 32-bit whole number (setting NAME VALUE)"},
      {"setting dFPS nan", "line 2: 'nan' is not a finite number (setting NAME VALUE)"},
      {"setting qv 1",
       "line 2: 'qv' is neither an int32 (i...) nor a double (d...) setting (setting NAME VALUE)"},
      {"set \"Speed 2", "line 2: unterminated quote"},
      {"set \"Speed\"2 x", "line 2: expected a blank after the closing quote"},
      {"set \"\" 2", "line 2: empty control name (set CONTROL VALUE)"},
      {"select \"\"", "line 2: empty object name (select OBJECT)"},
      {"choose", "line 2: too few arguments (choose PATH... | choose cancel)"},
      {"screenshot", "line 2: too few arguments (screenshot FILE.png [view])"},
      {"screenshot a.png panel", "line 2: unknown part 'panel' (screenshot FILE.png [view])"},
      {"type Current", "line 2: too few arguments (type CONTROL TEXT)"},
      {"expect iCurrent twelve",
       "line 2: 'twelve' is not a number (expect NAME VALUE | expect OBJECT CHANNEL VALUE)"},
      {"click 10", "line 2: too few arguments (click X Y [left|right|middle])"},
      {"click 10 20 left 4", "line 2: too many arguments (click X Y [left|right|middle])"},
      {"click 10 y",
       "line 2: 'y' is not a window pixel coordinate (click X Y [left|right|middle])"},
      {"click 1 2 thumb", "line 2: unknown button 'thumb' (click X Y [left|right|middle])"},
      {"drag 1 2 3", "line 2: too few arguments (drag X1 Y1 X2 Y2 [left|right|middle])"},
      {"drag 1 2 3 99999",
       "line 2: '99999' is not a window pixel coordinate (drag X1 Y1 X2 Y2 [left|right|middle])"},
      {"key hyper", "line 2: unknown key 'hyper' (key KEY [down|up])"},
      {"key a sideways", "line 2: 'sideways': down or up (key KEY [down|up])"},
      {"key ctrl+", "line 2: unknown key 'ctrl+' (key KEY [down|up])"},
      {"key kp9x", "line 2: unknown key 'kp9x' (key KEY [down|up])"},
      {"object a b 1 2", "line 2: one, two or five arguments (object NAME [PARENT|- [X Y Z]])"},
      {"object a - 1 2 nan",
       "line 2: 'nan' is not a finite number (object NAME [PARENT|- [X Y Z]])"},
      {"expect a elbow 1",
       "line 2: unknown channel 'elbow' (expect NAME VALUE | expect OBJECT CHANNEL VALUE)"},
      {"expect a wx",
       "line 2: 'wx' is not a number (expect NAME VALUE | expect OBJECT CHANNEL VALUE)"},
      {"view zoom 2",
       "line 2: unknown view field 'zoom'; one of view_type, flip_mask, "
       "grid_unit, ortho_spacing, grid_extent, grid_subdivisions, ortho_scale, "
       "second_scale, object_zoom, persp_heading, persp_pitch, persp_bank, "
       "persp_zoom, controller_size, ortho_pan_x, ortho_pan_y, ortho_pan_z, "
       "persp_centre_x, persp_centre_y, persp_centre_z, camera_heading, "
       "camera_pitch, camera_bank (view FIELD VALUE)"},
      {"view view_type 2.5", "line 2: '2.5' is not a 32-bit whole number (view FIELD VALUE)"},
      {"key-command",
       "line 2: too few arguments (key-command create|copy|cut|paste|delete [key|frame|range] "
       "[left|right|middle])"},
      {"key-command undo",
       "line 2: unknown key command 'undo' (key-command create|copy|cut|paste|delete "
       "[key|frame|range] [left|right|middle])"},
      {"key-command cut range range",
       "line 2: 'range' is neither a scope nor a mouse button (key-command "
       "create|copy|cut|paste|delete [key|frame|range] [left|right|middle])"},
      {"key-command cut key left right",
       "line 2: too many arguments (key-command create|copy|cut|paste|delete [key|frame|range] "
       "[left|right|middle])"},
      {"view persp_zoom inf", "line 2: 'inf' is not a finite number (view FIELD VALUE)"},
      {"list-click 0", "line 2: '0' is not a row number from 1 (list-click ROW [COLUMN])"},
      {"list-click 2 hat", "line 2: unknown column 'hat' (list-click ROW [COLUMN])"},
      {"list-click 2 name 3", "line 2: too many arguments (list-click ROW [COLUMN])"},
      {"list-drag 1 top", "line 2: 'top' is not a row number from 1 (list-drag ROW ROW)"},
      {"graph-drag 12 0", "line 2: too few arguments (graph-drag FRAME DX DY [left|right|middle])"},
      {"export a.glb 9-3",
       "line 2: '9-3' is not a frame range A-B (export FILE.gltf|FILE.glb [A-B] [subframes])"},
      {"export a.glb 1-2 3-4",
       "line 2: '3-4' is not a frame range A-B (export FILE.gltf|FILE.glb [A-B] [subframes])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ParsedScript script = ParseScript("pass\n" + c.line + "\nclose\n");
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0], c.error);
  }
}

}  // namespace
}  // namespace stage
