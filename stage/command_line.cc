/*
 * Turns the program's argument vector into a Command. The first word picks the command kind; bake
 * and export are parsed by their own helpers, and the other verbs share one loop over session
 * options. Each parser starts after the verb and consumes an option's value by advancing the
 * index, so options may come in any order. A failure returns std::nullopt with a message in *error
 * naming the option and the value expected. An empty argument list or a help word returns a
 * default Command.
 */
#include "command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace stage {
namespace {

// from_chars reads an optional minus sign and digits, with no plus sign or spaces. The whole text
// must be used and the value must lie in low..high, so "12a", "+5" and "" are all rejected.
std::optional<int32_t> WholeNumber(const std::string& text, int32_t low, int32_t high) {
  int32_t v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end || v < low || v > high) return std::nullopt;
  return v;
}

// "WxH", each side 1..32767.
bool ParseDisplay(const std::string& text, SessionOptions* s) {
  // Splits at the first x: "1280x1024" gives 1280 and 1024, while "12x34x5" fails because "34x5"
  // is not a number.
  size_t x = text.find('x');
  if (x == std::string::npos) return false;
  auto w = WholeNumber(text.substr(0, x), 1, 32767);
  auto h = WholeNumber(text.substr(x + 1), 1, 32767);
  if (!w || !h) return false;
  s->display_width = *w;
  s->display_height = *h;
  return true;
}

// "A-B": whole frames, A not after B.
bool ParseFrames(const std::string& text, BakeOptions* b) {
  size_t dash = text.find('-', 1);  // the first frame may be negative
  if (dash == std::string::npos) return false;
  // "-5-10" gives -5 and 10; "3--2" splits at its first dash, giving last -2, and fails the order
  // check.
  auto first = WholeNumber(text.substr(0, dash), -10000000, 10000000);
  auto last = WholeNumber(text.substr(dash + 1), -10000000, 10000000);
  if (!first || !last || *last < *first) return false;
  b->first = *first;
  b->last = *last;
  return true;
}

std::optional<Command> ParseBake(const std::vector<std::string>& args, std::string* error) {
  Command command;
  command.kind = CommandKind::kBake;
  BakeOptions& b = command.bake;
  bool frames = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Any argument not starting with -- is the scene path, and a second one is an error.
    if (option.rfind("--", 0) != 0) {
      if (!b.scene_path.empty()) {
        *error = "bake takes one scene, not also '" + option + "'";
        return std::nullopt;
      }
      b.scene_path = option;
      continue;
    }
    // Every bake option takes a value, so an option at the end of the list fails here.
    if (i + 1 >= args.size()) {
      *error = option + " needs a value";
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (option == "--frames") {
      if (!ParseFrames(value, &b)) {
        *error = "--frames " + value + ": expected FIRST-LAST, whole frames, FIRST not after LAST";
        return std::nullopt;
      }
      frames = true;
    } else if (option == "--out") {
      auto ends = [&](const char* suffix) {
        const size_t n = std::char_traits<char>::length(suffix);
        // The suffix needs something before it, so ".csv" alone is rejected.
        return value.size() > n && value.compare(value.size() - n, n, suffix) == 0;
      };
      if (!ends(".csv") && !ends(".json")) {
        *error = "--out " + value + ": expected a file ending in .csv or .json";
        return std::nullopt;
      }
      b.out_path = value;
    } else if (option == "--plugin") {
      b.plugin_path = value;
    } else {
      *error = "unknown option '" + option + "'";
      return std::nullopt;
    }
  }
  // The scene and --frames are required; --out and --plugin may be left out.
  if (b.scene_path.empty() || !frames) {
    *error = "bake needs a scene and --frames FIRST-LAST";
    return std::nullopt;
  }
  return command;
}

// export INPUT OUT [--frames A-B] [--fps F] [--subframes]
bool ParseExport(const std::vector<std::string>& args, ExportJob* job, std::string* error) {
  std::vector<std::string> positional;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    // --subframes is the only export option without a value, and it may appear anywhere.
    if (option == "--subframes") {
      job->subframes = true;
      continue;
    }
    if (option == "--frames" || option == "--fps") {
      if (i + 1 >= args.size()) {
        *error = option + " needs a value";
        return false;
      }
      const std::string& value = args[++i];
      if (option == "--fps") {
        char* end = nullptr;
        const double fps = std::strtod(value.c_str(), &end);
        // The whole value must parse: "30x" leaves *end at the x and fails, NaN fails the
        // above-zero test and "inf" fails isfinite.
        if (value.empty() || *end || !(fps > 0.0) || !std::isfinite(fps)) {
          *error = "--fps " + value + ": expected a number of frames a second above 0";
          return false;
        }
        job->fps = fps;
        continue;
      }
      // The dash is sought from index 1, so the first frame may be negative. last is read with
      // first as its lower bound, so WholeNumber itself checks the order, within ±1000000.
      const size_t dash = value.find('-', 1);
      auto first = dash == std::string::npos
                       ? std::nullopt
                       : WholeNumber(value.substr(0, dash), -1000000, 1000000);
      auto last = first ? WholeNumber(value.substr(dash + 1), *first, 1000000) : std::nullopt;
      if (!last) {
        *error = "--frames " + value + ": expected A-B, whole frames with A no later than B";
        return false;
      }
      job->frames = std::make_pair(*first, *last);
      continue;
    }
    if (option.rfind("--", 0) == 0) {
      *error = "unknown option '" + option + "'";
      return false;
    }
    // Other arguments are positional and are taken in order, input then output.
    positional.push_back(option);
  }
  // Exactly two are needed; the output's extension is not checked here.
  if (positional.size() != 2) {
    *error =
        "export needs an input (a host scene .lws, or demo) and an output file (.gltf or .glb)";
    return false;
  }
  job->input = positional[0];
  job->output = positional[1];
  return true;
}

}  // namespace

// A raw string, so quotes need no escapes and each line is printed as written.
std::string UsageText() {
  return R"(usage:
  tovarin servers [--plugin PATH]
      list the plug-in's servers in table order
  tovarin session [OPTIONS]
      run the workspace ("LayoutGeneric" server "tovarin") until its panel closes
  tovarin demo [OPTIONS]
      the inverse-kinematics demo from the demo's own plug-in folder:
      session --play forward --mode everyframe --frames 48
  tovarin scene open SCENE [OPTIONS]
      open a host scene (its items, handlers and the side file beside it), then run a
      session on the handlers' workspace
  tovarin scene save SCENE OUT [OPTIONS]
      the same, then save the scene with every handler's lines to OUT and the side file
      beside it
  tovarin bake SCENE --frames A-B [--out FILE.csv|FILE.json] [--plugin PATH]
      evaluate frames A to B and write each driven item's position and rotation and each
      displaced mesh's points (CSV on standard output without --out)
  tovarin export INPUT OUT.gltf|OUT.glb [--frames A-B] [--fps F] [--subframes]
      export INPUT's scene and animation as glTF 2.0 (text or binary): every object as a
      node, meshes with their surface colours, the active camera, one animation. INPUT is a
      host scene (.lws, opened with its handlers and side file) or "demo" (the demo's arm).
      --frames: the frames to export (default: the workspace's in and out frames); --fps:
      frames a second (default: the workspace's); --subframes: samples may lie between
      frames where fast motion needs them to stay within 1e-4 of the workspace
  tovarin help

session options:
  --plugin PATH          the plug-in (default: tovarin.p beside this command)
  --script FILE|-        session script to run at the panel's handle calls (- reads stdin)
  --passes N             close the panel at the N-th handle call
  --frames N             close the panel once N frames have been shown
  --select OBJECT        make that object active at the first handle call (playback plays
                         only while an object is active)
  --play forward|backward   start playing at the first handle call
  --mode realtime|everyframe   playback mode, set at the first handle call
  --withhold NAME        answer the host service NAME with null (repeatable)
  --system modeler|render-node   pretend to be another application (default: layout)
  --version N            activation version (default 2)
  --display WxH          display size (default 1280x1024)
  --content DIR          the host's content folder (default: the current directory)
  --headless             run without a display, also when DISPLAY is set (the view window
                         draws off screen; scripts drive it). Without it the panel shows on
                         the desktop named by DISPLAY, when there is one

Without a script, --passes or --frames, the panel shows on the desktop and stays open until
you close it (for an opened scene, you are asked whether to save it first); message boxes and
file dialogs are real dialogs. Without a display that session is refused: give --headless with a
script or a limit. With --headless alone the panel closes at its first handle call. Scripted
sessions answer dialogs with "answer" and "choose", and real-time playback follows a virtual
clock that scripts advance with "wait MS".
)";
}

std::optional<Command> ParseCommandLine(const std::vector<std::string>& args, std::string* error) {
  Command command;
  // No arguments and the help words return a Command left at its defaults.
  if (args.empty()) return command;
  const std::string& verb = args[0];
  if (verb == "help" || verb == "--help" || verb == "-h") return command;
  // bake and export return straight from their parsers, so the shared session options below never
  // apply to them.
  if (verb == "bake") return ParseBake(args, error);
  size_t first_option = 1;
  if (verb == "scene") {
    const bool save = args.size() > 1 && args[1] == "save";
    // open needs at least three words and save needs four, and the scene and output paths must not
    // start with --, so "scene open --plugin x" is rejected.
    if (args.size() < (save ? 4u : 3u) || (args[1] != "open" && !save) ||
        args[2].rfind("--", 0) == 0 || (save && args[3].rfind("--", 0) == 0)) {
      *error = "expected 'scene open SCENE' or 'scene save SCENE OUT'";
      return std::nullopt;
    }
    command.kind = CommandKind::kSession;
    command.session.scene_path = args[2];
    if (save) command.session.save_path = args[3];
    first_option = save ? 4 : 3;
  } else if (verb == "servers") {
    command.kind = CommandKind::kServers;
  } else if (verb == "session") {
    command.kind = CommandKind::kSession;
  } else if (verb == "demo") {
    command.kind = CommandKind::kDemo;
    // demo starts from DemoOptions, and any options that follow override those values.
    command.session = DemoOptions();
  } else if (verb == "export") {
    command.kind = CommandKind::kExport;
    if (!ParseExport(args, &command.export_job, error)) return std::nullopt;
    return command;
  } else {
    *error = "unknown command '" + verb + "'";
    return std::nullopt;
  }

  SessionOptions& s = command.session;
  for (size_t i = first_option; i < args.size(); ++i) {
    const std::string& option = args[i];
    // --headless is accepted for every kind, servers included.
    if (option == "--headless") {
      s.headless = true;
      continue;
    }
    // For servers only --plugin takes a value, so any other argument, or a word not starting with
    // --, is an unknown option.
    bool takes_value = option == "--plugin" || command.kind != CommandKind::kServers;
    if (!takes_value || option.rfind("--", 0) != 0) {
      *error = "unknown option '" + option + "'";
      return std::nullopt;
    }
    if (i + 1 >= args.size()) {
      *error = option + " needs a value";
      return std::nullopt;
    }
    const std::string& value = args[++i];
    // Returns std::nullopt after writing the message, so each check can return bad(...) straight
    // from ParseCommandLine.
    auto bad = [&](const char* expected) {
      *error = option + " " + value + ": expected " + expected;
      return std::nullopt;
    };
    if (option == "--plugin") {
      s.plugin_path = value;
    } else if (option == "--script") {
      s.script_path = value;
    } else if (option == "--passes" || option == "--frames") {
      // --passes and --frames both need a count from 1, and the one WholeNumber check fills
      // whichever was given.
      auto n = WholeNumber(value, 1, INT32_MAX);
      if (!n) return bad("a whole number from 1");
      (option == "--passes" ? s.passes : s.frames) = *n;
    } else if (option == "--play") {
      if (value != "forward" && value != "backward") return bad("forward or backward");
      // The play direction is stored as 1 for forward and -1 for backward; the mode below as 0 for
      // realtime and 1 for everyframe.
      s.play = value == "forward" ? 1 : -1;
    } else if (option == "--select") {
      if (value.empty()) return bad("an object name");
      s.select = value;
    } else if (option == "--mode") {
      if (value != "realtime" && value != "everyframe") return bad("realtime or everyframe");
      s.mode = value == "realtime" ? 0 : 1;
    } else if (option == "--withhold") {
      // Each --withhold adds one more name to the withheld services.
      s.withheld.insert(value);
    } else if (option == "--system") {
      if (value == "layout") {
        s.system_type = HOST_SYSTEM_LAYOUT;
      } else if (value == "modeler") {
        s.system_type = HOST_SYSTEM_MODELER;
      } else if (value == "render-node") {
        s.system_type = HOST_SYSTEM_RENDER_NODE;
      } else {
        return bad("layout, modeler or render-node");
      }
    } else if (option == "--version") {
      // Any 32-bit integer is accepted, negative ones included.
      auto n = WholeNumber(value, INT32_MIN, INT32_MAX);
      if (!n) return bad("a whole number");
      s.version = *n;
    } else if (option == "--display") {
      if (!ParseDisplay(value, &s)) return bad("WIDTHxHEIGHT, each from 1 to 32767");
    } else if (option == "--content") {
      s.content_folder = value;
    } else {
      *error = "unknown option '" + option + "'";
      return std::nullopt;
    }
  }
  // Nothing scripted and nothing to end it: a person uses the workspace.
  s.interactive = command.kind == CommandKind::kSession && !s.headless && s.script_path.empty() &&
                  s.passes == 0 && s.frames == 0;
  // interactive can be true only for the session kind, which includes scene open and save; demo
  // and servers stay non-interactive.
  return command;
}

}  // namespace stage
