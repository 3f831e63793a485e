/*
 * Reads and writes the line-based scene text that host_scene.h sets out. ParseHostScene draws
 * lines through a cursor lambda, which counts line numbers and rejects overlong lines and control
 * characters. It checks the two header lines, then dispatches each statement on its first word. An
 * item statement appends a SceneItem and makes it the target of the ItemName, ParentItem and
 * Plugin statements that follow; a Plugin statement copies raw lines up to EndPlugin. After the
 * loop it checks the frame range, that each parent names an item, and that no parent chain loops.
 * FormatHostScene writes the statements back in an order the parser accepts.
 */
#include "host_scene.h"

#include <charconv>
#include <cmath>
#include <set>
#include <utility>

#include "hostapi/handler.h"
#include "hostapi/module.h"
#include "hostapi/services.h"

namespace stage {
namespace {

struct ItemStatement {
  const char* word;
  int32_t type;
};
// Two words map to HOST_ITEM_OBJECT, which is why ItemWord settles objects before it scans the
// table.
constexpr ItemStatement kItemStatements[] = {
    {"LoadObject", HOST_ITEM_OBJECT}, {"AddNullObject", HOST_ITEM_OBJECT},
    {"AddLight", HOST_ITEM_LIGHT},    {"AddCamera", HOST_ITEM_CAMERA},
    {"AddBone", HOST_ITEM_BONE},
};

const char* ItemWord(const SceneItem& item) {
  // An object with a file is written as LoadObject and one without as AddNullObject. A type
  // missing from the table falls through to AddNullObject below.
  if (item.type == HOST_ITEM_OBJECT) return item.file.empty() ? "AddNullObject" : "LoadObject";
  for (const ItemStatement& s : kItemStatements) {
    if (s.type == item.type) return s.word;
  }
  return "AddNullObject";
}

// The whole text must be consumed, so "12a", " 3" and "+3" fail. An out-of-range value such as
// "99999999999" fails through the error code.
bool WholeNumber(std::string_view text, int32_t* value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
  return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// "Word rest": the first word and what follows the single space after it.
std::pair<std::string_view, std::string_view> Split(std::string_view line) {
  // Only the first space splits, so "ItemName  x" gives the rest " x" with its extra space kept.
  size_t space = line.find(' ');
  if (space == std::string_view::npos) return {line, {}};
  return {line.substr(0, space), line.substr(space + 1)};
}

// "dir/gripper.obj" gives "gripper" and "a.b.c" gives "a.b". A leading dot, as in ".obj", is kept,
// because a stem must not be empty.
std::string StemOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

bool ParseHostScene(std::string_view text, HostScene* scene, SceneError* error) {
  *scene = HostScene{};
  // fail stores the error and returns false, so each check can end with `return fail(...)`.
  auto fail = [&](int line, std::string reason) {
    *error = {line, std::move(reason)};
    return false;
  };
  size_t pos = 0;
  int number = 0;
  std::string_view line;
  // The line runs to the next '\n' or to the end. A final newline yields no extra empty line,
  // because pos then equals the size. A trailing '\r' is stripped before the length check, so CRLF
  // text reads the same; tabs are allowed, and other bytes below 0x20 are rejected.
  auto next = [&]() -> int {  // 1 a line, 0 the end, -1 a fault
    if (pos >= text.size()) return 0;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kSceneLineLimit) {
      fail(number, "the line is longer than " + std::to_string(kSceneLineLimit) + " characters");
      return -1;
    }
    for (char c : line) {
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
        fail(number, "the line holds a control character");
        return -1;
      }
    }
    return 1;
  };
  // Blank lines separate sections and are skipped outside plug-in blocks.
  auto next_statement = [&]() -> int {
    int r;
    // Lines of only spaces and tabs count as blank too.
    while ((r = next()) == 1 && line.find_first_not_of(" \t") == std::string_view::npos) {
    }
    return r;
  };

  int r = next_statement();
  if (r < 0) return false;
  if (r == 0) return fail(0, "the scene file is empty");
  if (line != "LWSC") return fail(number, "this is not a scene file (it must begin with LWSC)");
  if ((r = next_statement()) < 0) return false;
  if (r == 0 || line != "3") return fail(number, "only version 3 of the scene format is read");

  // item is pointed at back() again right after each push_back, since growing the vector moves its
  // elements.
  SceneItem* item = nullptr;
  while ((r = next_statement()) == 1) {
    auto [word, rest] = Split(line);
    auto bad = [&](const std::string& what) { return fail(number, "bad " + what + " statement"); };
    if (word == "FirstFrame" || word == "LastFrame") {
      int32_t v = 0;
      // The value is cast to double before abs, because abs of INT32_MIN overflows in int. A
      // repeated statement overwrites the earlier value.
      if (!WholeNumber(rest, &v) || std::abs(static_cast<double>(v)) > 1e7) {
        return bad(std::string(word));
      }
      (word == "FirstFrame" ? scene->first_frame : scene->last_frame) = v;
    } else if (word == "FramesPerSecond") {
      double v = 0;
      // The parse does not depend on the locale. "2.4e1" is read as 24, while "inf" and "nan"
      // parse and are then rejected by the finiteness and range check.
      auto res = std::from_chars(rest.data(), rest.data() + rest.size(), v);
      if (rest.empty() || res.ec != std::errc() || res.ptr != rest.data() + rest.size() ||
          !std::isfinite(v) || v < 0.001 || v > 1000) {
        return fail(number, "bad FramesPerSecond statement (a rate from 0.001 to 1000)");
      }
      scene->fps = v;
    } else if (word == "ItemName") {
      if (!item) return fail(number, "ItemName before any item");
      if (rest.empty() || rest.size() > kSceneNameLimit) return bad("ItemName");
      // This overrides the name LoadObject took from the file; a second ItemName overwrites the
      // first.
      item->name = rest;
    } else if (word == "ParentItem") {
      int32_t parent = 0;
      if (!item) return fail(number, "ParentItem before any item");
      // Only the lower bound is checked here, since a parent may name an item that appears later.
      // The upper bound is checked after the loop.
      if (!WholeNumber(rest, &parent) || parent < 1) return bad("ParentItem");
      item->parent = parent;
    } else if (word == "Plugin") {
      if (!item) return fail(number, "Plugin before any item");
      SceneHandler handler;
      // "ItemMotionHandler 1 tovarin_mover" splits into the class, the slot "1" and the server; a
      // server holding a space is rejected below.
      auto [class_name, after] = Split(rest);
      auto [slot, server] = Split(after);
      if ((class_name != HOST_CLASS_ITEM_MOTION_HANDLER &&
           class_name != HOST_CLASS_DISPLACEMENT_HANDLER) ||
          !WholeNumber(slot, &handler.slot) || handler.slot < 1 || server.empty() ||
          server.size() > kSceneNameLimit || server.find(' ') != std::string_view::npos) {
        return fail(number,
                    "bad Plugin statement (Plugin ItemMotionHandler|DisplacementHandler "
                    "SLOT SERVER)");
      }
      handler.class_name = class_name;
      handler.server = server;
      // A class may appear once per slot; the same slot under the other class is allowed.
      for (const SceneHandler& h : item->handlers) {
        if (h.class_name == handler.class_name && h.slot == handler.slot) {
          return fail(number, "the item has a second " + handler.class_name + " in slot " +
                                  std::to_string(handler.slot));
        }
      }
      const int start = number;
      // This uses raw next(), not next_statement, so blank lines inside the block are kept as
      // instance lines. Only a line equal to "EndPlugin" closes the block; " EndPlugin" would be
      // kept as content. A missing EndPlugin is reported at the Plugin line.
      while (true) {
        int got = next();
        if (got < 0) return false;
        if (got == 0) return fail(start, "the Plugin block has no EndPlugin");
        if (line == "EndPlugin") break;
        if (line.size() > kInstanceLineLimit) {
          return fail(number, "a handler's line is longer than " +
                                  std::to_string(kInstanceLineLimit) + " characters");
        }
        handler.lines.emplace_back(line);
      }
      item->handlers.push_back(std::move(handler));
    } else {
      bool known = false;
      for (const ItemStatement& s : kItemStatements) {
        if (word != s.word) continue;
        known = true;
        // The limit is tested before the item is added, so a file holds at most kSceneItemLimit
        // items.
        if (scene->items.size() >= static_cast<size_t>(kSceneItemLimit)) {
          return fail(number, "too many items");
        }
        // LoadObject takes a file path, so it gets the longer instance-line limit instead of the
        // name limit.
        const size_t limit = word == "LoadObject" ? kInstanceLineLimit : kSceneNameLimit;
        if (rest.empty() || rest.size() > limit) return bad(std::string(word));
        SceneItem added;
        added.type = s.type;
        added.line = number;
        if (word == "LoadObject") {
          added.file = rest;
          added.name = StemOf(added.file);
        } else {
          added.name = rest;
        }
        scene->items.push_back(std::move(added));
        item = &scene->items.back();
      }
      if (!known) {
        // At most 40 characters of the word are quoted, so a long line keeps the message short.
        return fail(number, "unknown statement \"" + std::string(word.substr(0, 40)) + "\"");
      }
    }
  }
  if (r < 0) return false;
  // Checked only after all statements, since FirstFrame and LastFrame may come in either order; an
  // equal pair is accepted.
  if (scene->last_frame < scene->first_frame) {
    return fail(0, "LastFrame lies before FirstFrame");
  }
  // Parents: items of the file, and no item its own ancestor.
  const size_t count = scene->items.size();
  for (const SceneItem& i : scene->items) {
    if (i.parent > static_cast<int32_t>(count)) {
      return fail(i.line, "ParentItem " + std::to_string(i.parent) +
                              " names no item (the file "
                              "has " +
                              std::to_string(count) + ")");
    }
  }
  // Each walk climbs from an item up its parent chain, marking items 1 along the way. Reaching a 1
  // again means a loop. Reaching a 2 stops the walk, so each item is climbed only once overall.
  // With item 1 parented to 2 and item 2 parented to 1, the walk from index 0 marks 0, then 1,
  // then returns to 0 and fails at item 1's line.
  std::vector<uint8_t> state(count, 0);  // 0 unseen, 1 on the path, 2 sound
  std::vector<size_t> path;
  for (size_t i = 0; i < count; ++i) {
    path.clear();
    size_t j = i;
    while (state[j] == 0) {
      state[j] = 1;
      path.push_back(j);
      if (scene->items[j].parent == 0) break;
      j = static_cast<size_t>(scene->items[j].parent - 1);
      if (state[j] == 1) return fail(scene->items[j].line, "the item is its own ancestor");
    }
    for (size_t p : path) state[p] = 2;
  }
  return true;
}

std::string FormatHostScene(const HostScene& scene) {
  // The blank line after the header is only a separator, since the parser skips blank lines
  // outside plug-in blocks.
  std::string out = "LWSC\n3\n\n";
  out += "FirstFrame " + std::to_string(scene.first_frame) + "\n";
  out += "LastFrame " + std::to_string(scene.last_frame) + "\n";
  char fps[32];
  // to_chars without a precision writes the shortest text that reads back as the same double, so
  // 29.97 becomes "29.97".
  auto r = std::to_chars(fps, fps + sizeof fps, scene.fps);
  out += "FramesPerSecond " + std::string(fps, r.ptr) + "\n";
  for (const SceneItem& item : scene.items) {
    out += "\n";
    out += ItemWord(item);
    out += ' ';
    // LoadObject carries the file path; every other statement carries the item's name.
    out += item.file.empty() ? item.name : item.file;
    out += '\n';
    // ItemName is needed only when the name differs from the stem that the parser would derive
    // from the file.
    if (!item.file.empty() && item.name != StemOf(item.file)) out += "ItemName " + item.name + "\n";
    // Parent 0 means none, so no ParentItem line is written for it.
    if (item.parent) out += "ParentItem " + std::to_string(item.parent) + "\n";
    for (const SceneHandler& h : item.handlers) {
      out += "Plugin " + h.class_name + " " + std::to_string(h.slot) + " " + h.server + "\n";
      for (const std::string& l : h.lines) out += l + "\n";
      out += "EndPlugin\n";
    }
  }
  return out;
}

}  // namespace stage
