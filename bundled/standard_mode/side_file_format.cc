#include "side_file_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_map>

namespace standard_mode {

namespace {

// ---- Writing ----

// Shortest exact form; zero, the commonest value by far (unused handles, tension, ease), is
// written without the general conversion, as the same "0".
template <typename F>
char* WriteReal(char* p, char* end, F v) {
  if (v == 0 && !std::signbit(v)) {
    *p = '0';
    return p + 1;
  }
  return std::to_chars(p, end, v).ptr;
}
void Put(std::string& out, double v) {
  char buffer[32];
  out.append(buffer, WriteReal(buffer, buffer + sizeof buffer, v));
}
void Put(std::string& out, float v) {
  char buffer[32];
  out.append(buffer, WriteReal(buffer, buffer + sizeof buffer, v));
}
template <typename I>
void PutInt(std::string& out, I v) {
  char buffer[24];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, r.ptr);
}
void PutHex(std::string& out, uint32_t v) {
  char buffer[16];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v, 16);
  out.append(buffer, r.ptr);
}
void PutQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  out += '"';
}

// The words of a statement after its first: numbers as written by PutInt and Put, and these.
struct Hex {
  uint32_t value;
};
struct Quoted {
  std::string_view text;
};
struct Bare {
  std::string_view word;
};
void PutWord(std::string& out, Hex h) {
  PutHex(out, h.value);
}
void PutWord(std::string& out, Quoted q) {
  PutQuoted(out, q.text);
}
void PutWord(std::string& out, Bare b) {
  out += b.word;
}
template <typename T>
void PutWord(std::string& out, T v) {
  if constexpr (std::is_floating_point_v<T>) {
    Put(out, v);
  } else {
    PutInt(out, v);
  }
}

// One line: the statement's word, then each word after a space.
template <typename... Words>
void PutStatement(std::string& out, std::string_view statement, const Words&... words) {
  out += statement;
  ((out += ' ', PutWord(out, words)), ...);
  out += '\n';
}

template <typename T, size_t N>
void PutRow(std::string& out, const char* word, const std::array<T, N>& values) {
  out += word;
  for (const T& v : values) {
    out += ' ';
    PutWord(out, v);
  }
  out += '\n';
}

// The commonest line of the file, built in place and appended once.
void PutChannel(std::string& out, const SideChannel& c) {
  char line[16 + 11 * 32];  // "c", eleven numbers of at most 24 characters, spaces, newline
  char* const end = line + sizeof line;
  char* p = line;
  *p++ = 'c';
  *p++ = ' ';
  p = WriteReal(p, end, c.value);
  for (float f : {c.tension, c.continuity, c.bias}) {
    *p++ = ' ';
    p = WriteReal(p, end, f);
  }
  *p++ = ' ';
  p = std::to_chars(p, end, c.flags).ptr;
  for (float f : {c.value_in, c.value_out, c.time_in, c.time_out, c.ease_in, c.ease_out}) {
    *p++ = ' ';
    p = WriteReal(p, end, f);
  }
  *p++ = '\n';
  out.append(line, p);
}

void PutObject(std::string& out, const SideObject& o) {
  PutStatement(out, "object", o.number, Quoted{o.name}, o.type, o.subtype, Bare{"parent"},
               o.parent);
  if (!o.file.empty()) PutStatement(out, "file", Quoted{o.file});
  static const char kDigits[] = "0123456789abcdef";
  char display[2 * kDisplayBytes];
  for (size_t i = 0; i < kDisplayBytes; ++i) {
    display[2 * i] = kDigits[o.display[i] >> 4];
    display[2 * i + 1] = kDigits[o.display[i] & 15];
  }
  PutStatement(out, "look", o.appearance, o.list_flags, o.eval_flags,
               Bare{std::string_view(display, sizeof display)});
  if (!o.handler.empty()) PutStatement(out, "handler", Quoted{o.handler});
  if (!o.effect.empty()) PutStatement(out, "effect", Quoted{o.effect});
  if (o.active_camera) PutStatement(out, "active-camera");
  if (o.linked) PutStatement(out, "linked", o.linked);
  for (auto [object, value] : o.links) PutStatement(out, "link", object, value);
  for (auto [object, kind] : o.dependents) PutStatement(out, "dependent", object, kind);
  for (int32_t source : o.sources) PutStatement(out, "source", source);
  PutStatement(out, "motion", Hex{o.enabled}, Hex{o.hidden}, Hex{o.toggles}, Hex{o.options},
               o.active_channel, o.active_key);
  PutRow(out, "ends", o.ends);
  PutRow(out, "reference", o.reference);
  PutRow(out, "offset", o.offset);
  out += "channel-names";
  for (const std::string& name : o.channel_names) {
    out += ' ';
    PutQuoted(out, name);
  }
  out += '\n';
  PutStatement(out, "ik", o.ik_enabled, o.ik_mode, Hex{o.limit_mask}, o.chain_stop, o.bend_flip,
               o.bend_weight, o.bend_word, o.goal);
  out += "limits";
  for (const auto* row : {&o.limit_min, &o.limit_max, &o.stiffness}) {
    for (float v : *row) {
      out += ' ';
      Put(out, v);
    }
  }
  out += '\n';
  for (const SideKey& k : o.keys) {
    PutStatement(out, "key", k.time, Hex{k.channel_mask}, Quoted{k.label}, k.other[0], k.other[1],
                 k.other[2]);
    for (const SideChannel& c : k.channels) PutChannel(out, c);
  }
  out += "end-object\n";
}

// ---- Reading ----

// The nearest double or float to the plain decimal word at `p` ("-12.375": sign, digits, one
// point, ending at a space, a tab or `end`) when it can be had exactly without the general
// conversion, which most numbers of the file allow. Returns the end of the word, or null: use
// the general conversion.
// - Double: when the digits make an integer of at most 2^53 and there are at most 22 decimals,
//   digits and power of ten are both exact doubles and their quotient is the correctly rounded
//   double. Digits of up to 2^64 (the shortest form of most doubles has 17) are divided in the
//   64-bit mantissa of long double, where digits and power of ten are still exact, and then
//   rounded to double: that second rounding is the nearest double unless the long double lies
//   at or next to a point halfway between two doubles.
// - Float: the digits times the double nearest to the inverse power of ten are within two
//   units in the last place (of double) of the exact value, so rounding that product to float
//   gives the nearest float unless a point halfway between two floats lies within those two
//   units. A product is cheaper than a quotient, and this is the file's commonest number.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double kInversePowersOfTen[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                          1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                          1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
constexpr long double kLongPowersOfTen[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,
                                            1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L,
                                            1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L};
// Long double must carry a 64-bit mantissa for the wider quick reading.
constexpr bool kWideLongDouble = std::numeric_limits<long double>::digits == 64;
constexpr uint64_t kExactInDouble = uint64_t{1} << 53;

// Digits and power of ten in long double, rounded to double; false when that rounding could
// differ from rounding the exact quotient.
bool WideQuotient(uint64_t digits, int decimals, double* value) {
  long double q = static_cast<long double>(digits);
  if (decimals > 0) q /= kLongPowersOfTen[decimals];
  uint64_t mantissa;
  std::memcpy(&mantissa, &q, sizeof mantissa);  // the 64-bit significand comes first
  // The 11 bits that double drops: 0x400 is a halfway point; one step either side of it the
  // exact quotient may lie on the other side.
  const uint64_t dropped = mantissa & 0x7ff;
  if (dropped >= 0x3ff && dropped <= 0x401) return false;
  *value = static_cast<double>(q);
  return true;
}

template <typename F>
[[gnu::always_inline]] inline const char* QuickReal(const char* p, const char* end, F* value) {
  // "0", the commonest word of the file by far (tension, ease, unused handles).
  if (p < end && *p == '0' && (p + 1 == end || p[1] == ' ' || p[1] == '\t')) {
    *value = 0;
    return p + 1;
  }
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  uint64_t digits = 0;
  int count = 0, decimals = -1;  // decimals -1: no point yet
  for (; p < end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (d <= 9) {
      digits = digits * 10 + d;
      ++count;
      decimals += decimals >= 0;
    } else if (*p == '.' && decimals < 0) {
      decimals = 0;
    } else if (*p == ' ' || *p == '\t') {
      break;
    } else {
      return nullptr;  // exponents and anything else
    }
  }
  // At most 19 digits cannot overflow; a word without digits or ending in its point is left to
  // the general conversion, as are more than 22 decimals.
  if (count == 0 || count > 19 || decimals > 22 || p[-1] == '.') return nullptr;
  if (decimals < 0) decimals = 0;
  double d;
  if (digits <= kExactInDouble) {
    d = static_cast<double>(digits);
    if constexpr (std::is_same_v<F, float>) {
      d *= kInversePowersOfTen[decimals];
    } else if (decimals > 0) {
      d /= kPowersOfTen[decimals];
    }
  } else if (!std::is_same_v<F, double> || !kWideLongDouble ||
             !WideQuotient(digits, decimals, &d)) {
    return nullptr;
  }
  if (negative) d = -d;
  if constexpr (std::is_same_v<F, float>) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    // Halfway between two floats the 29 bits a float drops are 1 followed by zeros; the
    // product may lie up to two units either side of the exact value.
    if ((bits & 0x1fffffffu) - (0x10000000u - 2) <= 4) return nullptr;
  }
  *value = static_cast<F>(d);
  return p;
}

// One line split into words; quoted words are unescaped.
class Line {
 public:
  Line(std::string_view text, int number) : text_(text), number_(number) {}

  int number() const { return number_; }
  bool AtEnd() {
    SkipSpaces();
    return pos_ >= text_.size();
  }
  // The next word is the single letter `letter`.
  bool Letter(char letter) {
    SkipSpaces();
    if (pos_ >= text_.size() || text_[pos_] != letter) return false;
    ++pos_;
    return pos_ == text_.size() || text_[pos_] == ' ' || text_[pos_] == '\t';
  }
  // The next bare word (letters, digits, '-', '.', '+').
  bool Word(std::string_view* word) {
    SkipSpaces();
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '\t') ++pos_;
    *word = text_.substr(start, pos_ - start);
    return !word->empty();
  }
  bool Quoted(std::string* out, size_t limit) {
    SkipSpaces();
    if (pos_ >= text_.size() || text_[pos_] != '"') return false;
    ++pos_;
    out->clear();
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return out->size() <= limit;
      if (c == '\\') {
        if (pos_ >= text_.size()) return false;
        char e = text_[pos_++];
        if (e == 'n') {
          c = '\n';
        } else if (e == '"' || e == '\\') {
          c = e;
        } else {
          return false;
        }
      } else if (c == '\0') {
        return false;
      }
      out->push_back(c);
    }
    return false;  // no closing quote
  }
  template <typename I>
  bool Int(I* value, int base = 10) {
    std::string_view w;
    if (!Word(&w)) return false;
    I v{};
    auto r = std::from_chars(w.data(), w.data() + w.size(), v, base);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return false;
    *value = v;
    return true;
  }
  // The next word as a number: read in place when it is plain decimal, else by the general
  // conversion of the whole word.
  template <typename F>
  [[gnu::always_inline]] bool Real(F* value, double limit = kMaxMagnitude) {
    SkipSpaces();
    const char* const end = text_.data() + text_.size();
    F v{};
    if (const char* after = QuickReal(text_.data() + pos_, end, &v)) {
      pos_ = static_cast<size_t>(after - text_.data());
    } else {
      std::string_view w;
      if (!Word(&w)) return false;
      auto r = std::from_chars(w.data(), w.data() + w.size(), v);
      if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return false;
    }
    if (!std::isfinite(v) || std::fabs(static_cast<double>(v)) > limit) return false;
    *value = v;
    return true;
  }

 private:
  void SkipSpaces() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  std::string_view text_;
  size_t pos_ = 0;
  int number_;
};

class Reader {
 public:
  Reader(std::string_view text, SideFileError* error) : text_(text), error_(error) {}

  bool Fail(int line, std::string reason) {
    error_->line = line;
    error_->reason = std::move(reason);
    return false;
  }

  // The next line that is neither blank nor a comment; false at the end of the text (or after
  // a fault, reported through `failed`).
  bool Next(std::string_view* line, int* number, bool* failed) {
    *failed = false;
    while (pos_ < text_.size()) {
      size_t end = text_.find('\n', pos_);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view l = text_.substr(pos_, end - pos_);
      pos_ = end + 1;
      ++line_;
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      if (l.size() > kMaxLineLength) {
        *failed = true;
        return Fail(line_,
                    "the line is longer than " + std::to_string(kMaxLineLength) + " characters");
      }
      size_t first = l.find_first_not_of(" \t");
      if (first == std::string_view::npos || l[first] == '#') continue;
      *line = l;
      *number = line_;
      return true;
    }
    return false;
  }
  int line() const { return line_; }

 private:
  std::string_view text_;
  SideFileError* error_;
  size_t pos_ = 0;
  int line_ = 0;
};

bool ParseChannel(Line& l, SideChannel* c) {
  return l.Letter('c') && l.Real(&c->value) && l.Real(&c->tension) && l.Real(&c->continuity) &&
         l.Real(&c->bias) && l.Int(&c->flags) && c->flags <= 3 && l.Real(&c->value_in) &&
         l.Real(&c->value_out) && l.Real(&c->time_in) && l.Real(&c->time_out) &&
         l.Real(&c->ease_in) && l.Real(&c->ease_out) && l.AtEnd();
}

template <typename T, size_t N>
bool ParseRow(Line& l, std::array<T, N>* row) {
  for (T& v : *row) {
    if constexpr (std::is_floating_point_v<T>) {
      if (!l.Real(&v)) return false;
    } else {
      if (!l.Int(&v)) return false;
    }
  }
  return l.AtEnd();
}

bool IsKnownType(int32_t type) {
  switch (type) {
    case 0:
    case 1:
    case 4:
    case 8:
    case 16:
    case 0x20:
    case 128:
      return true;
    default:
      return false;
  }
}

// One statement inside an object (its first word already read).
bool ParseStatement(std::string_view word, Line& l, SideObject* o, std::string* reason) {
  auto bad = [&](const char* what) {
    *reason = std::string("bad ") + what + " statement";
    return false;
  };
  if (word == "file") {
    if (!l.Quoted(&o->file, kMaxPathLength) || o->file.empty() || !l.AtEnd()) {
      return bad("file (a quoted path of at most 4095 characters)");
    }
  } else if (word == "look") {
    std::string_view hex;
    if (!l.Int(&o->appearance) || !l.Int(&o->list_flags) || !l.Int(&o->eval_flags) ||
        !l.Word(&hex) || hex.size() != 2 * kDisplayBytes || !l.AtEnd()) {
      return bad("look");
    }
    for (size_t i = 0; i < kDisplayBytes; ++i) {
      auto r = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, o->display[i], 16);
      if (r.ec != std::errc() || r.ptr != hex.data() + 2 * i + 2) return bad("look");
    }
  } else if (word == "handler") {
    if (!l.Quoted(&o->handler, kMaxNameLength) || o->handler.empty() || !l.AtEnd()) {
      return bad("handler");
    }
  } else if (word == "effect") {
    if (!l.Quoted(&o->effect, kMaxNameLength) || o->effect.empty() || !l.AtEnd()) {
      return bad("effect");
    }
  } else if (word == "active-camera") {
    if (!l.AtEnd()) return bad("active-camera");
    o->active_camera = true;
  } else if (word == "linked") {
    if (!l.Int(&o->linked) || o->linked <= 0 || !l.AtEnd()) return bad("linked");
  } else if (word == "link" || word == "dependent") {
    std::pair<int32_t, int32_t> entry;
    if (!l.Int(&entry.first) || entry.first <= 0 || !l.Int(&entry.second) || !l.AtEnd()) {
      return bad(word == "link" ? "link" : "dependent");
    }
    (word == "link" ? o->links : o->dependents).push_back(entry);
  } else if (word == "source") {
    int32_t source = 0;
    if (!l.Int(&source) || source <= 0 || !l.AtEnd()) return bad("source");
    o->sources.push_back(source);
  } else if (word == "motion") {
    if (!l.Int(&o->enabled, 16) || !l.Int(&o->hidden, 16) || !l.Int(&o->toggles, 16) ||
        !l.Int(&o->options, 16) || !l.Int(&o->active_channel) || o->active_channel < 0 ||
        o->active_channel > 11 || !l.Int(&o->active_key) || o->active_key < 0 || !l.AtEnd()) {
      return bad("motion");
    }
  } else if (word == "ends") {
    if (!ParseRow(l, &o->ends)) return bad("ends");
    for (int16_t e : o->ends) {
      if (e < 0 || e > 6) return bad("ends (each from 0 to 6)");
    }
  } else if (word == "reference") {
    if (!ParseRow(l, &o->reference)) return bad("reference");
  } else if (word == "offset") {
    if (!ParseRow(l, &o->offset)) return bad("offset");
  } else if (word == "channel-names") {
    for (std::string& name : o->channel_names) {
      if (!l.Quoted(&name, kMaxChannelNameLength)) return bad("channel-names");
    }
    if (!l.AtEnd()) return bad("channel-names");
  } else if (word == "ik") {
    if (!l.Int(&o->ik_enabled) || !l.Int(&o->ik_mode) || !l.Int(&o->limit_mask, 16) ||
        !l.Int(&o->chain_stop) || !l.Int(&o->bend_flip) || !l.Real(&o->bend_weight) ||
        !l.Int(&o->bend_word) || !l.Int(&o->goal) || o->goal < 0 || !l.AtEnd()) {
      return bad("ik");
    }
  } else if (word == "limits") {
    for (auto* row : {&o->limit_min, &o->limit_max, &o->stiffness}) {
      for (float& v : *row) {
        if (!l.Real(&v)) return bad("limits");
      }
    }
    if (!l.AtEnd()) return bad("limits");
  } else {
    *reason = "unknown statement \"" + std::string(word.substr(0, 40)) + "\"";
    return false;
  }
  return true;
}

// Parents must exist and form a tree; items stay at the top level. Puts parents before their
// children (file order otherwise) and the items last.
bool CheckReferences(SideScene* scene, SideFileError* error) {
  std::unordered_map<int32_t, size_t> at;
  at.reserve(scene->objects.size());
  for (size_t i = 0; i < scene->objects.size(); ++i) {
    const SideObject& o = scene->objects[i];
    if (!at.emplace(o.number, i).second) {
      *error = {o.line, "object number " + std::to_string(o.number) + " is used twice"};
      return false;
    }
  }
  auto known = [&](int32_t number) { return number == 0 || at.count(number) != 0; };
  int active_cameras = 0;
  for (const SideObject& o : scene->objects) {
    auto fail = [&](const std::string& what, int32_t number) {
      *error = {o.line, "object " + std::to_string(o.number) + " names " + what + " " +
                            std::to_string(number) + ", which is not in the file"};
      return false;
    };
    if (!known(o.parent)) return fail("the parent", o.parent);
    if (!known(o.linked)) return fail("the linked object", o.linked);
    if (!known(o.goal)) return fail("the goal", o.goal);
    for (auto [n, v] : o.links)
      if (!known(n)) return fail("the link", n);
    for (auto [n, k] : o.dependents)
      if (!known(n)) return fail("the dependent", n);
    for (int32_t n : o.sources)
      if (!known(n)) return fail("the effect source", n);
    const bool item = o.type == 128;
    if (o.parent && (item || scene->objects[at[o.parent]].type == 128)) {
      *error = {o.line, "an item can be neither a parent nor a child"};
      return false;
    }
    if (o.active_camera) {
      if (o.type != 8 || item) {
        *error = {o.line, "only a camera can be the active camera"};
        return false;
      }
      if (++active_cameras > 1) {
        *error = {o.line, "a second active camera"};
        return false;
      }
    }
    if (o.active_key >= static_cast<int32_t>(o.keys.size())) {
      *error = {o.line, "the active key is beyond the object's keys"};
      return false;
    }
  }
  // Climbing from each object must reach the top level within as many steps as there are
  // objects; marks keep the whole check linear.
  std::vector<uint8_t> state(scene->objects.size(), 0);  // 0 unseen, 1 on the path, 2 sound
  std::vector<size_t> path;
  for (size_t i = 0; i < scene->objects.size(); ++i) {
    path.clear();
    size_t j = i;
    while (state[j] == 0) {
      state[j] = 1;
      path.push_back(j);
      const int32_t parent = scene->objects[j].parent;
      if (parent == 0) break;
      j = at[parent];
      if (state[j] == 1) {
        *error = {scene->objects[j].line,
                  "object " + std::to_string(scene->objects[j].number) + " is its own ancestor"};
        return false;
      }
    }
    for (size_t p : path) state[p] = 2;
  }
  // Parents first: depth-first from the top-level objects, children in file order.
  std::vector<std::vector<size_t>> children(scene->objects.size());
  std::vector<size_t> order;
  std::vector<size_t> items;
  order.reserve(scene->objects.size());
  std::vector<size_t> stack;
  for (size_t i = 0; i < scene->objects.size(); ++i) {
    const SideObject& o = scene->objects[i];
    if (o.type == 128) {
      items.push_back(i);
    } else if (o.parent) {
      children[at[o.parent]].push_back(i);
    }
  }
  for (size_t i = scene->objects.size(); i-- > 0;) {
    const SideObject& o = scene->objects[i];
    if (o.type != 128 && o.parent == 0) stack.push_back(i);
  }
  while (!stack.empty()) {
    size_t i = stack.back();
    stack.pop_back();
    order.push_back(i);
    for (size_t c = children[i].size(); c-- > 0;) stack.push_back(children[i][c]);
  }
  order.insert(order.end(), items.begin(), items.end());
  std::vector<SideObject> sorted;
  sorted.reserve(order.size());
  for (size_t i : order) sorted.push_back(std::move(scene->objects[i]));
  scene->objects = std::move(sorted);
  return true;
}

}  // namespace

std::string FormatSideFile(const SideScene& scene) {
  // Room for the whole text at once: a key's lines take about 70 characters a channel.
  size_t keys = 0;
  for (const SideObject& o : scene.objects) keys += o.keys.size();
  std::string out;
  out.reserve(256 + scene.objects.size() * 2048 + keys * 12 * 96);
  PutStatement(out, "tovarin-scene", kSideFileVersion);
  PutStatement(out, "time", scene.in, scene.out, scene.current, scene.fps);
  for (const SideObject& o : scene.objects) PutObject(out, o);
  out += "end-scene\n";
  return out;
}

bool ParseSideFile(std::string_view text, SideScene* scene, SideFileError* error) {
  *scene = SideScene{};
  Reader reader(text, error);
  std::string_view line;
  int number = 0;
  bool failed = false;
  std::string_view word;

  if (!reader.Next(&line, &number, &failed)) {
    if (failed) return false;
    return reader.Fail(0, "the file is empty");
  }
  {
    Line l(line, number);
    int version = 0;
    if (!l.Word(&word) || word != "tovarin-scene" || !l.Int(&version) || !l.AtEnd()) {
      return reader.Fail(number, "this is not a tovarin scene file");
    }
    if (version != kSideFileVersion) {
      return reader.Fail(number, "version " + std::to_string(version) +
                                     " of the scene file is not known to this version");
    }
  }
  bool have_time = false;
  bool ended = false;
  SideObject* object = nullptr;
  while (reader.Next(&line, &number, &failed)) {
    if (ended) return reader.Fail(number, "text after \"end-scene\"");
    Line l(line, number);
    l.Word(&word);
    if (object) {
      if (word == "end-object") {
        if (!l.AtEnd()) return reader.Fail(number, "bad end-object statement");
        if (object->active_key >= static_cast<int32_t>(object->keys.size())) {
          return reader.Fail(number, "the active key is beyond the object's keys");
        }
        object = nullptr;
        continue;
      }
      if (word == "key") {
        if (object->keys.size() >= static_cast<size_t>(kMaxKeys)) {
          return reader.Fail(number, "too many keys");
        }
        SideKey key;
        if (!l.Real(&key.time, kMaxFrame) || !l.Int(&key.channel_mask, 16) ||
            key.channel_mask > 0xfff || !l.Quoted(&key.label, kMaxLabelLength) ||
            !l.Int(&key.other[0]) || !l.Int(&key.other[1]) || !l.Int(&key.other[2]) || !l.AtEnd()) {
          return reader.Fail(number, "bad key statement");
        }
        if (!object->keys.empty() && key.time < object->keys.back().time) {
          return reader.Fail(number, "key times must not fall");
        }
        for (SideChannel& c : key.channels) {
          if (!reader.Next(&line, &number, &failed)) {
            if (failed) return false;
            return reader.Fail(reader.line(), "the file ends inside a key");
          }
          Line cl(line, number);
          if (!ParseChannel(cl, &c)) return reader.Fail(number, "bad channel line");
        }
        object->keys.push_back(std::move(key));
        continue;
      }
      std::string reason;
      if (!ParseStatement(word, l, object, &reason)) return reader.Fail(number, reason);
      continue;
    }
    if (word == "time") {
      if (have_time || !l.Int(&scene->in) || !l.Int(&scene->out) || !l.Int(&scene->current) ||
          !l.Real(&scene->fps, 1000.0) || !(scene->fps >= 0.001) || !l.AtEnd() ||
          std::abs(scene->in) > kMaxFrame || std::abs(scene->out) > kMaxFrame ||
          std::abs(scene->current) > kMaxFrame) {
        return reader.Fail(number, "bad time statement (in, out, current, frames per second)");
      }
      have_time = true;
    } else if (word == "object") {
      if (scene->objects.size() >= static_cast<size_t>(kMaxObjects)) {
        return reader.Fail(number, "too many objects");
      }
      SideObject o;
      o.line = number;
      std::string_view parent_word;
      if (!l.Int(&o.number) || o.number <= 0 || !l.Quoted(&o.name, kMaxNameLength) ||
          !l.Int(&o.type) || !l.Int(&o.subtype) || !l.Word(&parent_word) ||
          parent_word != "parent" || !l.Int(&o.parent) || o.parent < 0 || !l.AtEnd()) {
        return reader.Fail(number,
                           "bad object statement (number, quoted name of at most 255 "
                           "characters, type, subtype, parent)");
      }
      if (!IsKnownType(o.type)) {
        return reader.Fail(number, "unknown object type " + std::to_string(o.type));
      }
      if (o.parent == o.number) return reader.Fail(number, "the object is its own parent");
      o.item = o.type == 128;
      scene->objects.push_back(std::move(o));
      object = &scene->objects.back();
    } else if (word == "end-scene") {
      if (!l.AtEnd()) return reader.Fail(number, "bad end-scene statement");
      ended = true;
    } else {
      return reader.Fail(number, "unknown statement \"" + std::string(word.substr(0, 40)) + "\"");
    }
  }
  if (failed) return false;
  if (object)
    return reader.Fail(reader.line(),
                       "the file ends inside object " + std::to_string(object->number));
  if (!ended) return reader.Fail(reader.line(), "the file ends before \"end-scene\"");
  if (!have_time) return reader.Fail(reader.line(), "the file has no time statement");
  for (const SideObject& o : scene->objects) {
    if (o.keys.empty()) return reader.Fail(o.line, "the object has no keys");
    if ((o.type == 8 || o.type == 16 || o.type == 128) && !o.file.empty()) {
      return reader.Fail(o.line, "a camera, null or item has no object file");
    }
  }
  return CheckReferences(scene, error);
}

}  // namespace standard_mode
