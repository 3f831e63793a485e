// `tovarin bake`: a scene's frames evaluated through its handlers, written as CSV or JSON.
#include <charconv>
#include <fstream>
#include <iostream>
#include <sstream>

#include "scene_host.h"
#include "session.h"
#include "stage.h"

namespace stage {
namespace {

// Frames after which a bake reports its progress.
constexpr int32_t kProgressFrames = 100;

// std::to_chars without a format writes the shortest text that reads back as the same double, so
// 0.1 becomes "0.1".
std::string Number(double v) {
  char buffer[32];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string CsvText(const std::string& text) {
  // Text without a comma, quote or newline is written bare; otherwise it is quoted with inner
  // quotes doubled, so a"b becomes "a""b".
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Joins three numbers with commas between open and close: {1, 2.5, 0} with "[" and "]" gives
// [1,2.5,0], while empty strings make three CSV fields.
std::string Triple(const double v[3], const char* open, const char* close) {
  return open + Number(v[0]) + "," + Number(v[1]) + "," + Number(v[2]) + close;
}

}  // namespace

int RunBake(const BakeOptions& options, std::ostream& out, std::ostream& err) {
  // JSON is chosen only when the output path has a name before a .json ending; with no --out, CSV
  // goes to out.
  const bool json = options.out_path.size() > 5 &&
                    options.out_path.compare(options.out_path.size() - 5, 5, ".json") == 0;
  StageOptions stage_options;
  stage_options.out = &out;
  stage_options.err = &err;
  Stage stage(stage_options);
  std::string error;
  const std::string plugin =
      options.plugin_path.empty() ? DefaultPluginPath() : options.plugin_path;
  if (!stage.Load(plugin, &error)) {
    err << "tovarin: " << error << '\n';
    return 1;
  }
  SceneHost scene(stage);
  if (!scene.Open(options.scene_path, &error)) {
    err << "tovarin: " << error << '\n';
    return 1;
  }
  // The driven items and the displaced meshes are listed once, before any frame, and each frame
  // writes the same entries in that order.
  const std::vector<size_t> moved = scene.MovedItems();
  const std::vector<size_t> displaced = scene.DisplacedItems();
  // The whole output is built in memory and written only after the last frame, so a load or open
  // failure writes nothing.
  std::ostringstream text;
  if (json) {
    text << "{\"scene\":" << JsonText(options.scene_path) << ",\"frames\":[";
  } else {
    text << "frame,item,kind,index,x,y,z,heading,pitch,bank\n";
  }
  const int32_t total = options.last - options.first + 1;
  for (int32_t frame = options.first; frame <= options.last; ++frame) {
    scene.EvaluateFrame(frame);
    const auto& items = scene.scene().items;
    if (json) {
      text << (frame == options.first ? "" : ",") << "{\"frame\":" << frame << ",\"items\":[";
      for (size_t i = 0; i < moved.size(); ++i) {
        const auto* item = static_cast<const HostItem*>(scene.item(moved[i]));
        text << (i ? "," : "") << "{\"name\":" << JsonText(item->name)
             << ",\"position\":" << Triple(item->position, "[", "]")
             << ",\"rotation\":" << Triple(item->rotation, "[", "]") << "}";
      }
      text << "],\"meshes\":[";
      for (size_t i = 0; i < displaced.size(); ++i) {
        text << (i ? "," : "") << "{\"name\":" << JsonText(items[displaced[i]].name)
             << ",\"points\":[";
        const SceneHost::Mesh* mesh = scene.mesh(displaced[i]);
        for (size_t p = 0; p < mesh->points.size(); ++p) {
          text << (p ? "," : "") << Triple(mesh->points[p].data(), "[", "]");
        }
        text << "]}";
      }
      text << "]}";
    } else {
      for (size_t index : moved) {
        const auto* item = static_cast<const HostItem*>(scene.item(index));
        // Item rows leave the index column empty, and the point rows below leave heading, pitch
        // and bank empty.
        text << frame << ',' << CsvText(item->name) << ",item,," << Triple(item->position, "", "")
             << ',' << Triple(item->rotation, "", "") << '\n';
      }
      for (size_t index : displaced) {
        const SceneHost::Mesh* mesh = scene.mesh(index);
        for (size_t p = 0; p < mesh->points.size(); ++p) {
          text << frame << ',' << CsvText(items[index].name) << ",point," << p << ','
               << Triple(mesh->points[p].data(), "", "") << ",,,\n";
        }
      }
    }
    const int32_t done = frame - options.first + 1;
    // Progress goes to err only for bakes of 100 frames or more, once every tenth of the range:
    // 250 frames report at 25, 50 and so on up to 250.
    if (total >= kProgressFrames && (done % (total / 10) == 0 || done == total)) {
      err << "bake: frame " << frame << " (" << done << " of " << total << ")\n";
    }
  }
  if (json) text << "]}\n";
  scene.Close();
  if (options.out_path.empty()) {
    out << text.str();
    return 0;
  }
  // Flushing and then testing the stream state catches both a file that failed to open and a
  // failed write.
  std::ofstream file(options.out_path, std::ios::binary | std::ios::trunc);
  file << text.str();
  file.flush();
  if (!file) {
    err << "tovarin: " << options.out_path << ": cannot be written\n";
    return 1;
  }
  out << "baked frames " << options.first << "-" << options.last << " of " << options.scene_path
      << " into " << options.out_path << '\n';
  return 0;
}

}  // namespace stage
