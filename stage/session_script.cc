/*
 * Parses a line-based script of session actions into Action records, and writes an Action back out
 * as a script line. Tokenize splits each line into blank-separated words and quoted strings with
 * escapes. ParseScript matches the first unquoted word against the kSyntax table and checks how
 * many arguments there are. Build and its helpers then check the words and fill the Action's
 * fields, and each bad line adds a "line N: ..." error while parsing goes on. ActionText uses
 * Quote and FormatReal to write text in the forms ParseScript reads. The view-field table maps
 * script names to byte offsets in ViewWorldState.
 */
#include "session_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "hostapi/services.h"
#include "tovarin/view.h"

namespace stage {
namespace {

// Widens to unsigned char so that bytes above 0x7f never reach the <cctype> calls or the
// comparisons as negative values.
unsigned char Byte(char c) {
  return static_cast<unsigned char>(c);
}

// The caller must pass a hex digit, which Tokenize checks with isxdigit first; 'F' lowers to 'f'
// and gives 15.
int HexDigit(char c) {
  return std::isdigit(Byte(c)) ? c - '0' : std::tolower(Byte(c)) - 'a' + 10;
}

// Only 0x00–0x1f and 0x7f count; bytes from 0x80 up pass through, so UTF-8 text is not escaped.
bool IsControl(char c) {
  return Byte(c) < 0x20 || Byte(c) == 0x7f;
}

// A control byte as it is written in quotes and shown in messages: "\0" or "\xHH".
void AppendEscaped(std::string* out, char c) {
  if (c == '\0') {
    *out += "\\0";
    return;
  }
  static const char kHex[] = "0123456789abcdef";
  *out += "\\x";
  *out += kHex[Byte(c) >> 4];
  *out += kHex[Byte(c) & 0xf];
}

// `quoted` lets a quoted word stay a plain word: a quoted first word is never an action name, and
// a quoted "cancel" is a file for choose.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits one line into tokens; false (with `*error`) on a malformed quote.
bool Tokenize(std::string_view line, std::vector<Token>* tokens, std::string* error) {
  size_t i = 0;
  // Only space and tab separate tokens; other whitespace stays inside a word.
  auto blank = [&](size_t at) { return line[at] == ' ' || line[at] == '\t'; };
  while (i < line.size()) {
    if (blank(i)) {
      ++i;
      continue;
    }
    // Only a token's first character is tested, so a '#' later in a word is ordinary, and "#3" is
    // a word rather than a comment.
    if (line[i] == '#' &&
        !(i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
      return true;  // a comment to the end of the line
    }
    Token token;
    if (line[i] == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          if (line[i] == '"' || line[i] == '\\') {
            c = line[i++];
          } else if (line[i] == '0') {
            c = '\0';
            ++i;
          } else if (line[i] == 'x' && i + 2 < line.size() && std::isxdigit(Byte(line[i + 1])) &&
                     std::isxdigit(Byte(line[i + 2]))) {
            c = static_cast<char>(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2]));
            i += 3;
          }
        }
        token.text += c;
      }
      if (!closed) {
        *error = "unterminated quote";
        return false;
      }
      // Rejects text glued to a closing quote, such as "a"b, instead of silently starting a new
      // token.
      if (i < line.size() && !blank(i)) {
        *error = "expected a blank after the closing quote";
        return false;
      }
    } else {
      while (i < line.size() && !blank(i)) token.text += line[i++];
    }
    tokens->push_back(std::move(token));
  }
  return true;
}

// Succeeds only when the whole text is a number within [low, high], inclusive at both ends;
// from_chars takes no leading '+' or spaces, so "+5" and " 5" fail.
template <typename T>
std::optional<T> ParseWhole(const std::string& text, T low, T high) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// from_chars also reads "inf" and "nan"; the isfinite test rejects them. Exponents such as "1e3"
// are accepted.
std::optional<double> ParseReal(const std::string& text) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty() || !std::isfinite(value)) return std::nullopt;
  return value;
}

struct Word {
  const char* text;
  int64_t number;
};

// Matches exactly and with case, and the first entry wins; nullopt when no entry matches.
std::optional<int64_t> ParseWord(const std::string& text, std::initializer_list<Word> words) {
  for (const Word& w : words) {
    if (text == w.text) return w.number;
  }
  return std::nullopt;
}

constexpr std::initializer_list<Word> kPlayWords = {{"forward", 1}, {"backward", -1}, {"stop", 0}};
constexpr std::initializer_list<Word> kModeWords = {{"realtime", 0}, {"everyframe", 1}};
constexpr std::initializer_list<Word> kAnswerWords = {
    {"yes", HOST_ID_YES}, {"no", HOST_ID_NO}, {"ok", HOST_ID_OK}, {"cancel", HOST_ID_CANCEL}};

// Each row is one action word. `arguments` is an exact count, which ParseScript enforces, or
// kOneOrMore, whose upper limits Build checks itself. `usage` ends every error for that action.
struct Syntax {
  const char* name;
  ActionKind kind;
  size_t arguments;  // kOneOrMore: any number from one
  const char* usage;
};

// The largest size_t, so it can never equal a real argument count.
constexpr size_t kOneOrMore = static_cast<size_t>(-1);

// ActionText finds the name by kind here, so each kind has one row; kExpectChannel has none and is
// made only from "expect".
constexpr Syntax kSyntax[] = {
    {"set", ActionKind::kSet, 2, "set CONTROL VALUE"},
    {"press", ActionKind::kPress, 1, "press CONTROL"},
    {"play", ActionKind::kPlay, 1, "play forward|backward|stop"},
    {"mode", ActionKind::kMode, 1, "mode realtime|everyframe"},
    {"setting", ActionKind::kSetting, 2, "setting NAME VALUE"},
    {"wait", ActionKind::kWait, 1, "wait MS"},
    {"pass", ActionKind::kPass, 0, "pass"},
    {"frames", ActionKind::kFrames, 1, "frames N"},
    {"answer", ActionKind::kAnswer, 1, "answer yes|no|ok|cancel"},
    {"close", ActionKind::kClose, 0, "close"},
    {"choose", ActionKind::kChoose, kOneOrMore, "choose PATH... | choose cancel"},
    {"select", ActionKind::kSelect, 1, "select OBJECT"},
    {"screenshot", ActionKind::kScreenshot, kOneOrMore, "screenshot FILE.png [view]"},
    {"type", ActionKind::kType, 2, "type CONTROL TEXT"},
    {"expect", ActionKind::kExpect, kOneOrMore, "expect NAME VALUE | expect OBJECT CHANNEL VALUE"},
    {"click", ActionKind::kClick, kOneOrMore, "click X Y [left|right|middle]"},
    {"drag", ActionKind::kDrag, kOneOrMore, "drag X1 Y1 X2 Y2 [left|right|middle]"},
    {"key", ActionKind::kKey, kOneOrMore, "key KEY [down|up]"},
    {"view", ActionKind::kView, 2, "view FIELD VALUE"},
    {"object", ActionKind::kObject, kOneOrMore, "object NAME [PARENT|- [X Y Z]]"},
    {"export", ActionKind::kExport, kOneOrMore, "export FILE.gltf|FILE.glb [A-B] [subframes]"},
    {"key-command", ActionKind::kKeyCommand, kOneOrMore,
     "key-command create|copy|cut|paste|delete [key|frame|range] [left|right|middle]"},
    {"list-click", ActionKind::kListClick, kOneOrMore, "list-click ROW [COLUMN]"},
    {"list-drag", ActionKind::kListDrag, 2, "list-drag ROW ROW"},
    {"graph-drag", ActionKind::kGraphDrag, kOneOrMore,
     "graph-drag FRAME DX DY [left|right|middle]"},
};

// BuildPointer uses 1 ("left") when no button word is given, and key-command defaults to the same
// 1.
constexpr std::initializer_list<Word> kButtonWords = {{"left", 1}, {"right", 2}, {"middle", 3}};
// Named keys, tried after single letters and digits; the number is what a kKey action carries in
// `number`.
constexpr std::initializer_list<Word> kKeyWords = {
    {"shift", 0x10},  {"ctrl", 0x11},   {"alt", 0x12},    {"backspace", 0x08}, {"tab", 0x09},
    {"enter", 0x0D},  {"escape", 0x1B}, {"space", 0x20},  {"pageup", 0x21},    {"pagedown", 0x22},
    {"end", 0x23},    {"home", 0x24},   {"left", 0x25},   {"up", 0x26},        {"right", 0x27},
    {"down", 0x28},   {"insert", 0x2D}, {"delete", 0x2E}, {"lbutton", 0x01},   {"rbutton", 0x02},
    {"mbutton", 0x04}};
constexpr std::initializer_list<Word> kMoreKeyWords = {
    {"=", 0xBB},   {"-", 0xBD},   {",", 0xBC},   {".", 0xBE},  {"/", 0xBF}, {"`", 0xC0},
    {"[", 0xDB},   {"\\", 0xDC},  {"]", 0xDD},   {";", 0xBA},  {"'", 0xDE}, {"kp*", 0x6A},
    {"kp+", 0x6B}, {"kp-", 0x6D}, {"kp.", 0x6E}, {"kp/", 0x6F}};
// Each number matches the plain key of the same name in kKeyWords, so a modifier and a lone
// "shift" carry the same code.
constexpr std::initializer_list<Word> kModifierWords = {
    {"shift+", 0x10}, {"ctrl+", 0x11}, {"alt+", 0x12}};
// The index goes into `number` for kExpectChannel, and `value` keeps the word for ActionText.
constexpr std::initializer_list<Word> kChannelWords = {
    {"xpos", 0},    {"ypos", 1},    {"zpos", 2},   {"heading", 3}, {"pitch", 4},
    {"bank", 5},    {"xscale", 6},  {"yscale", 7}, {"zscale", 8},  {"xpivot", 9},
    {"ypivot", 10}, {"zpivot", 11}, {"wx", 12},    {"wy", 13},     {"wz", 14}};
constexpr std::initializer_list<Word> kKeyCommandWords = {
    {"create", 0}, {"copy", 1}, {"cut", 2}, {"paste", 3}, {"delete", 4}};
constexpr std::initializer_list<Word> kScopeWords = {{"key", 0}, {"frame", 1}, {"range", 2}};
constexpr std::initializer_list<Word> kColumnWords = {
    {"name", static_cast<int64_t>(ListColumn::kName)},
    {"appearance", static_cast<int64_t>(ListColumn::kAppearance)},
    {"lock", static_cast<int64_t>(ListColumn::kLock)},
    {"expand", static_cast<int64_t>(ListColumn::kExpand)},
    {"channels", static_cast<int64_t>(ListColumn::kChannels)}};

// The word of a number in a word list ("?" when none).
std::string WordOf(int64_t number, std::initializer_list<Word> words) {
  for (const Word& w : words) {
    if (w.number == number) return w.text;
  }
  return "?";
}

// The order matters: a single letter or digit wins first, so "f" is the letter F rather than a
// function key. Examples: "a" gives 'A' (65), "kp5" gives 0x60+5, "f12" gives 0x6F+12 = 0x7B, and
// "0x41" gives 65. "f13" and "0x100" fail.
std::optional<int64_t> ParseKey(const std::string& text) {
  if (text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0]))) {
    return std::toupper(static_cast<unsigned char>(text[0]));
  }
  if (auto n = ParseWord(text, kKeyWords)) return n;
  if (auto n = ParseWord(text, kMoreKeyWords)) return n;
  if (text.size() == 3 && text.compare(0, 2, "kp") == 0 &&
      std::isdigit(static_cast<unsigned char>(text[2]))) {
    return 0x60 + (text[2] - '0');
  }
  if (text.size() >= 2 && (text[0] == 'f' || text[0] == 'F')) {
    if (auto f = ParseWhole<int64_t>(text.substr(1), 1, 12)) return 0x6F + *f;
  }
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars in base 16 takes no "0x" prefix, so parsing starts after it; a value of 0 or one
    // above 255 falls through to nullopt.
    auto [ptr, ec] = std::from_chars(text.data() + 2, end, value, 16);
    if (ec == std::errc() && ptr == end && value > 0 && value < 256) return value;
  }
  return std::nullopt;
}

// `expect OBJECT CHANNEL VALUE`: an object's channel at the current frame.
std::string BuildExpectChannel(const std::vector<Token>& args, Action* a,
                               const std::function<std::string(const std::string&)>& bad) {
  a->kind = ActionKind::kExpectChannel;
  a->target = args[0].text;
  a->value = args[1].text;
  auto channel = ParseWord(a->value, kChannelWords);
  if (!channel) return bad("unknown channel '" + Printable(a->value) + "'");
  a->number = *channel;
  auto v = ParseReal(args[2].text);
  if (!v) return bad("'" + Printable(args[2].text) + "' is not a finite number");
  a->real = *v;
  return {};
}

// Reads `count` window coordinates and an optional button word after them.
std::string BuildPointer(const std::vector<Token>& args, size_t count, Action* a,
                         const std::function<std::string(const std::string&)>& bad) {
  if (args.size() < count || args.size() > count + 1) {
    return bad(args.size() < count ? "too few arguments" : "too many arguments");
  }
  for (size_t i = 0; i < count; ++i) {
    auto v = ParseWhole<int32_t>(args[i].text, -32768, 32767);
    if (!v) return bad("'" + Printable(args[i].text) + "' is not a window pixel coordinate");
    a->coords.push_back(*v);
  }
  a->number = 1;
  a->target = "left";
  if (args.size() == count + 1) {
    auto button = ParseWord(args[count].text, kButtonWords);
    if (!button) return bad("unknown button '" + Printable(args[count].text) + "'");
    a->number = *button;
    a->target = args[count].text;
  }
  return {};
}

// list-click ROW [COLUMN] and list-drag ROW ROW: rows from 1, and the column word.
std::string BuildListPointer(const std::vector<Token>& args, bool drag, Action* a,
                             const std::function<std::string(const std::string&)>& bad) {
  if (args.size() > 2) return bad("too many arguments");
  for (size_t i = 0; i < args.size(); ++i) {
    if (i == 1 && !drag) {
      auto column = ParseWord(args[1].text, kColumnWords);
      if (!column) return bad("unknown column '" + Printable(args[1].text) + "'");
      a->coords.push_back(static_cast<int32_t>(*column));
      continue;
    }
    auto row = ParseWhole<int32_t>(args[i].text, 1, 1 << 24);
    if (!row) return bad("'" + Printable(args[i].text) + "' is not a row number from 1");
    a->coords.push_back(*row);
  }
  if (!drag && a->coords.size() == 1) a->coords.push_back(static_cast<int32_t>(ListColumn::kName));
  return {};
}

// export FILE [A-B] [subframes]: number 1 asks for subframes.
std::string BuildExport(const std::vector<Token>& args, Action* a,
                        const std::function<std::string(const std::string&)>& bad) {
  a->target = args[0].text;
  if (a->target.empty()) return bad("empty file name");
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i].text;
    if (word == "subframes" && a->number == 0) {
      a->number = 1;
      continue;
    }
    // Example: "-5--2" finds its dash at index 2 and splits into -5 and -2; "10-5" fails because
    // the last frame must not be below the first.
    const size_t dash = word.find('-', 1);  // the first frame may be negative
    auto first = dash == std::string::npos
                     ? std::nullopt
                     : ParseWhole<int32_t>(word.substr(0, dash), -1000000, 1000000);
    auto last = first ? ParseWhole<int32_t>(word.substr(dash + 1), *first, 1000000) : std::nullopt;
    if (!last || !a->coords.empty())
      return bad("'" + Printable(word) + "' is not a frame range A-B");
    a->coords = {*first, *last};
  }
  return {};
}

// Fills the action from its arguments; the error text when they are wrong.
std::string Build(const Syntax& syntax, const std::vector<Token>& args, Action* a) {
  // Example: "empty control name (set CONTROL VALUE)".
  auto bad = [&](const std::string& what) { return what + " (" + syntax.usage + ")"; };
  switch (syntax.kind) {
    case ActionKind::kSet:
      a->target = args[0].text;
      a->value = args[1].text;
      if (a->target.empty()) return bad("empty control name");
      return {};
    case ActionKind::kPress:
      a->target = args[0].text;
      if (a->target.empty()) return bad("empty control name");
      return {};
    case ActionKind::kSelect:
      a->target = args[0].text;
      if (a->target.empty()) return bad("empty object name");
      return {};
    case ActionKind::kPlay:
    case ActionKind::kMode:
    // The word is looked up in the list for its kind; `target` keeps the word and `number` its
    // value, so "play backward" gives -1.
    case ActionKind::kAnswer: {
      auto words = syntax.kind == ActionKind::kPlay   ? kPlayWords
                   : syntax.kind == ActionKind::kMode ? kModeWords
                                                      : kAnswerWords;
      auto n = ParseWord(args[0].text, words);
      if (!n) {
        return bad("unknown " + std::string(syntax.name) + " '" + Printable(args[0].text) + "'");
      }
      a->target = args[0].text;
      a->number = *n;
      return {};
    }
    case ActionKind::kSetting: {
      a->target = args[0].text;
      a->value = args[1].text;
      // The name's first letter picks the type: 'i' gives an int32 in `number`, and 'd' a finite
      // double in `real`. Any other letter, including an empty name, is rejected. `value` keeps
      // the text as written.
      char prefix = a->target.empty() ? '\0' : a->target[0];
      if (prefix == 'i') {
        auto v = ParseWhole<int64_t>(a->value, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max());
        if (!v) return bad("'" + Printable(a->value) + "' is not a 32-bit whole number");
        a->number = *v;
      } else if (prefix == 'd') {
        auto v = ParseReal(a->value);
        if (!v) return bad("'" + Printable(a->value) + "' is not a finite number");
        a->real = *v;
      } else {
        return bad("'" + Printable(a->target) +
                   "' is neither an int32 (i...) nor a double (d...) setting");
      }
      return {};
    }
    case ActionKind::kWait:
    case ActionKind::kFrames: {
      // Parsed as int64 so both limits fit: wait goes up to 4294967295, and frames up to
      // 2147483647; negative numbers fail.
      int64_t high = syntax.kind == ActionKind::kWait ? std::numeric_limits<uint32_t>::max()
                                                      : std::numeric_limits<int32_t>::max();
      auto v = ParseWhole<int64_t>(args[0].text, 0, high);
      if (!v)
        return bad("'" + Printable(args[0].text) + "' is not a whole number from 0 to " +
                   std::to_string(high));
      a->number = *v;
      return {};
    }
    case ActionKind::kChoose:
      // An unquoted "cancel" alone cancels the dialog; anything else is the files chosen.
      if (args.size() == 1 && !args[0].quoted && args[0].text == "cancel") return {};
      // Each word is a path and none may be empty; empty `paths` is how a cancel is represented,
      // and ActionText relies on that.
      for (const Token& t : args) {
        if (t.text.empty()) return bad("empty file name");
        a->paths.push_back(t.text);
      }
      return {};
    // The only optional word is "view"; without it `value` stays empty.
    case ActionKind::kScreenshot:
      if (args.size() > 2) return bad("too many arguments");
      a->target = args[0].text;
      if (a->target.empty()) return bad("empty file name");
      if (args.size() == 2) {
        if (args[1].text != "view") return bad("unknown part '" + Printable(args[1].text) + "'");
        a->value = "view";
      }
      return {};
    case ActionKind::kType:
      a->target = args[0].text;
      a->value = args[1].text;
      if (a->target.empty()) return bad("empty control name");
      return {};
    case ActionKind::kExpect:
      // Two arguments name a published value, three an object's channel.
      if (args.size() == 3) return BuildExpectChannel(args, a, bad);
      if (args.size() != 2) return bad("expected NAME VALUE or OBJECT CHANNEL VALUE");
      // `value` is kept as text and only checked to be a finite number here.
      a->target = args[0].text;
      a->value = args[1].text;
      if (!ParseReal(a->value)) return bad("'" + Printable(a->value) + "' is not a number");
      return {};
    case ActionKind::kClick:
      return BuildPointer(args, 2, a, bad);
    case ActionKind::kListClick:
    case ActionKind::kListDrag:
      return BuildListPointer(args, syntax.kind == ActionKind::kListDrag, a, bad);
    case ActionKind::kDrag:
      return BuildPointer(args, 4, a, bad);
    case ActionKind::kGraphDrag:
      return BuildPointer(args, 3, a, bad);
    case ActionKind::kKey: {
      // Modifier prefixes are stripped again and again in any order. "ctrl+shift+a" pushes the
      // ctrl+ number, then the shift+ number, and leaves "a". The `size() > n` test keeps a bare
      // "shift+" from being stripped to nothing, so it fails as an unknown key. `target` keeps the
      // full original word so that ActionText can write it back.
      if (args.size() > 2) return bad("too many arguments");
      std::string name = args[0].text;
      for (bool more = true; more;) {
        more = false;
        for (const Word& w : kModifierWords) {
          const size_t n = std::strlen(w.text);
          if (name.size() > n && name.compare(0, n, w.text) == 0) {
            a->modifiers.push_back(static_cast<int32_t>(w.number));
            name.erase(0, n);
            more = true;
          }
        }
      }
      auto key = ParseKey(name);
      if (!key) return bad("unknown key '" + Printable(args[0].text) + "'");
      a->target = args[0].text;
      a->number = *key;
      if (args.size() == 2) {
        if (args[1].text != "down" && args[1].text != "up") {
          return bad("'" + Printable(args[1].text) + "': down or up");
        }
        a->value = args[1].text;
      }
      return {};
    }
    // The table's `whole` flag picks an int32 in `number` or a finite double in `real`; the text
    // is also kept in `value`.
    case ActionKind::kView: {
      a->target = args[0].text;
      a->value = args[1].text;
      const ViewField* field = FindViewField(a->target);
      if (!field) {
        return bad("unknown view field '" + Printable(a->target) + "'; one of " + ViewFieldNames());
      }
      if (field->whole) {
        auto v = ParseWhole<int64_t>(a->value, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max());
        if (!v) return bad("'" + Printable(a->value) + "' is not a 32-bit whole number");
        a->number = *v;
      } else {
        auto v = ParseReal(a->value);
        if (!v) return bad("'" + Printable(a->value) + "' is not a finite number");
        a->real = *v;
      }
      return {};
    }
    // NAME, NAME PARENT, or NAME PARENT X Y Z; "-" means no parent and leaves `value` empty, as in
    // "object arm - 0 1 0".
    case ActionKind::kObject: {
      if (args.size() != 1 && args.size() != 2 && args.size() != 5) {
        return bad("one, two or five arguments");
      }
      a->target = args[0].text;
      if (a->target.empty()) return bad("empty object name");
      if (args.size() > 1 && args[1].text != "-") a->value = args[1].text;
      for (size_t i = 2; i < args.size(); ++i) {
        auto v = ParseReal(args[i].text);
        if (!v) return bad("'" + Printable(args[i].text) + "' is not a finite number");
        a->reals.push_back(*v);
      }
      return {};
    }
    // ParseScript never reaches this case, because no kSyntax row has this kind.
    case ActionKind::kExpectChannel:  // made from kExpect
      return {};
    case ActionKind::kExport:
      return BuildExport(args, a, bad);
    // coords holds {scope, button} and defaults to {0, 1} (key, left). The optional words may come
    // in either order, each at most once, so "key-command paste right frame" gives number 3 and
    // coords {1, 2}.
    case ActionKind::kKeyCommand: {
      if (args.size() > 3) return bad("too many arguments");
      auto command = ParseWord(args[0].text, kKeyCommandWords);
      if (!command) return bad("unknown key command '" + Printable(args[0].text) + "'");
      a->target = args[0].text;
      a->number = *command;
      a->coords = {0, 1};
      bool scoped = false, held = false;
      for (size_t i = 1; i < args.size(); ++i) {
        if (auto scope = ParseWord(args[i].text, kScopeWords); scope && !scoped) {
          a->coords[0] = static_cast<int32_t>(*scope);
          scoped = true;
        } else if (auto button = ParseWord(args[i].text, kButtonWords); button && !held) {
          a->coords[1] = static_cast<int32_t>(*button);
          held = true;
        } else {
          return bad("'" + Printable(args[i].text) + "' is neither a scope nor a mouse button");
        }
      }
      return {};
    }
    case ActionKind::kPass:
    case ActionKind::kClose:
      return {};
  }
  // Reached only for a kind value outside the cases listed.
  return {};
}

// A number as a script writes it, exactly.
std::string FormatReal(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// An empty string becomes "" so that it still forms a token. A tab is a control byte, so it is
// escaped even though it is missing from the find list.
std::string Quote(const std::string& text) {
  // A leading '#' starts a comment unless a digit follows ("#3" names the third control).
  bool comment = !text.empty() && text[0] == '#' &&
                 !(text.size() > 1 && std::isdigit(static_cast<unsigned char>(text[1])));
  // Control bytes are written as escapes: a raw one could end the line, or be lost with the
  // '\r' that ends a line written on another system.
  bool plain = !text.empty() && !comment && text.find_first_of(" \"\\") == std::string::npos &&
               std::none_of(text.begin(), text.end(), IsControl);
  // Example: abc stays abc, while "a b" and "#x" come back in quotes.
  if (plain) return text;
  std::string q = "\"";
  for (char c : text) {
    if (IsControl(c)) {
      AppendEscaped(&q, c);
      continue;
    }
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + '"';
}

}  // namespace

// For messages only: control bytes are escaped, but quotes and backslashes are not, so the result
// need not parse back.
std::string Printable(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (IsControl(c)) {
      AppendEscaped(&shown, c);
    } else {
      shown += c;
    }
  }
  return shown;
}

// Each line either adds one action or adds error lines, and parsing always continues, so one call
// reports every bad line and returns only the good actions.
ParsedScript ParseScript(std::string_view text) {
  ParsedScript script;
  int line_number = 0;
  // The `line_number == 0` test makes empty text parse as one empty line; text that ends in a
  // newline adds no extra line, because `text` is then empty.
  while (!text.empty() || line_number == 0) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    // Drops the '\r' of CRLF line ends, so scripts written on Windows parse the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    auto error = [&](const std::string& what) {
      script.errors.push_back("line " + std::to_string(line_number) + ": " + what);
    };
    std::vector<Token> tokens;
    std::string quote_error;
    if (!Tokenize(line, &tokens, &quote_error)) {
      error(quote_error);
      continue;
    }
    if (tokens.empty()) continue;

    const Syntax* syntax = nullptr;
    for (const Syntax& s : kSyntax) {
      // The action name must be an unquoted word; the loop has no break, but each name appears
      // only once.
      if (!tokens[0].quoted && tokens[0].text == s.name) syntax = &s;
    }
    if (!syntax) {
      error("unknown action '" + Printable(tokens[0].text) + "'");
      continue;
    }
    std::vector<Token> args(tokens.begin() + 1, tokens.end());
    // A kOneOrMore row with no arguments reports "too few", because 0 is below kOneOrMore.
    bool fits = syntax->arguments == kOneOrMore ? !args.empty() : args.size() == syntax->arguments;
    if (!fits) {
      error(std::string(args.size() < syntax->arguments ? "too few" : "too many") + " arguments (" +
            syntax->usage + ")");
      continue;
    }
    Action action;
    action.kind = syntax->kind;
    // `line` records the source line number for later messages about this action.
    action.line = line_number;
    if (std::string wrong = Build(*syntax, args, &action); !wrong.empty()) {
      error(wrong);
      continue;
    }
    script.actions.push_back(std::move(action));
  }
  return script;
}

// Builds the text from the fields that Build set, quoting names and values with Quote.
std::string ActionText(const Action& a) {
  const char* name = "?";
  for (const Syntax& s : kSyntax) {
    if (s.kind == a.kind) name = s.name;
  }
  std::string text = name;
  switch (a.kind) {
    case ActionKind::kSet:
    case ActionKind::kSetting:
      // A setting's value is written as its original text, so "007" stays "007" and is not
      // reformatted from `number`.
      return text + ' ' + Quote(a.target) + ' ' + Quote(a.value);
    case ActionKind::kPress:
    case ActionKind::kPlay:
    case ActionKind::kMode:
    case ActionKind::kAnswer:
    case ActionKind::kSelect:
      return text + ' ' + Quote(a.target);
    case ActionKind::kWait:
    case ActionKind::kFrames:
      return text + ' ' + std::to_string(a.number);
    case ActionKind::kChoose:
      if (a.paths.empty()) return text + " cancel";
      // "cancel" is plain to Quote, but unquoted it would cancel the dialog again, so a file named
      // cancel is forced into quotes.
      for (const std::string& p : a.paths) text += ' ' + (p == "cancel" ? "\"cancel\"" : Quote(p));
      return text;
    case ActionKind::kScreenshot:
      return text + ' ' + Quote(a.target) + (a.value.empty() ? "" : ' ' + a.value);
    case ActionKind::kType:
    case ActionKind::kExpect:
      return text + ' ' + Quote(a.target) + ' ' + Quote(a.value);
    case ActionKind::kClick:
    case ActionKind::kDrag:
    case ActionKind::kGraphDrag:
      for (int32_t c : a.coords) text += ' ' + std::to_string(c);
      // `target` always holds a button word, because BuildPointer sets "left" when none was given.
      return text + ' ' + a.target;
    case ActionKind::kKey:
      return text + ' ' + Quote(a.target) + (a.value.empty() ? "" : ' ' + a.value);
    case ActionKind::kView:
      return text + ' ' + Quote(a.target) + ' ' + Quote(a.value);
    case ActionKind::kObject: {
      text += ' ' + Quote(a.target);
      if (!a.value.empty() || !a.reals.empty())
        text += ' ' + (a.value.empty() ? "-" : Quote(a.value));
      for (double r : a.reals) text += ' ' + FormatReal(r);
      return text;
    }
    case ActionKind::kExpectChannel:
      // The channel word needs no quotes, since it came from kChannelWords.
      return "expect " + Quote(a.target) + ' ' + a.value + ' ' + FormatReal(a.real);
    case ActionKind::kExport:
      text += ' ' + Quote(a.target);
      if (a.coords.size() == 2)
        text += ' ' + std::to_string(a.coords[0]) + '-' + std::to_string(a.coords[1]);
      return text + (a.number ? " subframes" : "");
    case ActionKind::kKeyCommand:
      // Both words are always written, even the defaults, for example "key-command create key
      // left".
      return text + ' ' + a.target + ' ' + WordOf(a.coords[0], kScopeWords) + ' ' +
             WordOf(a.coords[1], kButtonWords);
    case ActionKind::kListClick:
      return text + ' ' + std::to_string(a.coords[0]) + ' ' + WordOf(a.coords[1], kColumnWords);
    case ActionKind::kListDrag:
      return text + ' ' + std::to_string(a.coords[0]) + ' ' + std::to_string(a.coords[1]);
    case ActionKind::kPass:
    case ActionKind::kClose:
      return text;
  }
  return text;
}

// Stringizes the member name and takes its byte offset, so the script's field name is the
// ViewWorldState member's name.
#define QV_VIEW_FIELD(name, whole) \
  { #name, offsetof(ViewWorldState, name), whole }
namespace {
// For each three-part member, the y and z entries lie one and two doubles past its start.
const ViewField kViewFields[] = {
    QV_VIEW_FIELD(view_type, true),
    QV_VIEW_FIELD(flip_mask, true),
    QV_VIEW_FIELD(grid_unit, false),
    QV_VIEW_FIELD(ortho_spacing, false),
    QV_VIEW_FIELD(grid_extent, true),
    QV_VIEW_FIELD(grid_subdivisions, true),
    QV_VIEW_FIELD(ortho_scale, false),
    QV_VIEW_FIELD(second_scale, false),
    QV_VIEW_FIELD(object_zoom, false),
    QV_VIEW_FIELD(persp_heading, false),
    QV_VIEW_FIELD(persp_pitch, false),
    QV_VIEW_FIELD(persp_bank, false),
    QV_VIEW_FIELD(persp_zoom, false),
    QV_VIEW_FIELD(controller_size, false),
    {"ortho_pan_x", offsetof(ViewWorldState, ortho_pan), false},
    {"ortho_pan_y", offsetof(ViewWorldState, ortho_pan) + sizeof(double), false},
    {"ortho_pan_z", offsetof(ViewWorldState, ortho_pan) + 2 * sizeof(double), false},
    {"persp_centre_x", offsetof(ViewWorldState, persp_centre), false},
    {"persp_centre_y", offsetof(ViewWorldState, persp_centre) + sizeof(double), false},
    {"persp_centre_z", offsetof(ViewWorldState, persp_centre) + 2 * sizeof(double), false},
    {"camera_heading", offsetof(ViewWorldState, camera_rotation), false},
    {"camera_pitch", offsetof(ViewWorldState, camera_rotation) + sizeof(double), false},
    {"camera_bank", offsetof(ViewWorldState, camera_rotation) + 2 * sizeof(double), false},
};
}  // namespace
#undef QV_VIEW_FIELD

// Exact match; Build reports null as an unknown field and lists ViewFieldNames().
const ViewField* FindViewField(const std::string& name) {
  for (const ViewField& f : kViewFields) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

// Comma-separated in table order: "view_type, flip_mask, ...".
std::string ViewFieldNames() {
  std::string names;
  for (const ViewField& f : kViewFields) {
    if (!names.empty()) names += ", ";
    names += f.name;
  }
  return names;
}

// Builds what "mode realtime|everyframe" would parse to; any nonzero mode gets the word
// everyframe, while `number` keeps the value given.
Action ModeAction(int32_t mode) {
  Action a;
  a.kind = ActionKind::kMode;
  a.number = mode;
  a.target = mode == 0 ? "realtime" : "everyframe";
  return a;
}

// Only the sign picks the word: 5 becomes "forward" with number 5, and 0 becomes "stop".
Action PlayAction(int32_t direction) {
  Action a;
  a.kind = ActionKind::kPlay;
  a.number = direction;
  a.target = direction > 0 ? "forward" : direction < 0 ? "backward" : "stop";
  return a;
}

}  // namespace stage
