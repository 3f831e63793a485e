/*
 * Turns the workspace's animated scene into a glTF document and file. The scene is sampled over
 * the chosen frames into a Recording, and nodes get their first-frame poses and meshes.
 * ChannelPlanner then picks, for each node's translation, rotation and scale, either an exact STEP
 * or CUBICSPLINE fit or a LINEAR bake. CheckWorlds checks each plan by composing world transforms;
 * nodes that stray beyond kTarget have their tolerances, and their ancestors', halved and are
 * replanned, for at most kMaxRounds rounds. The chosen channels then move into the document, the
 * summary gathers counts and warnings, and ExportToFile writes the file and evaluates the
 * workspace at its own time again.
 */
#include "export/export_gltf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "anim/frame.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "export/adaptive_bake.h"
#include "export/channel_classification.h"
#include "export/cubic_tangents.h"
#include "export/gltf_writer.h"
#include "export/mesh_export.h"
#include "export/world_check.h"

namespace gltf_export {
namespace {

// Each channel's share of the bound at first; halved where the composed result still strays.
// The margin below the bound leaves room for the file's single-precision numbers.
constexpr double kShare = 0.25 * kWorldBound;
// Tighten works on nodes above this, 8e-5 with kWorldBound at 1e-4, while Summarise warns only
// above kWorldBound itself.
constexpr double kTarget = 0.8 * kWorldBound;
// Twelve halvings bring a tolerance down to 1/4096 of where it began, e.g. from 2.5e-5 to about
// 6.1e-9.
constexpr int kMaxRounds = 12;
// Samples a frame at most with subframes.
constexpr int kSubframes = 16;

// %g keeps frame numbers short: 12.5 prints as 12.5 and 24.0 as 24.
std::string FrameText(double t) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", t);
  return text;
}

// Picks the recorded pose's array for the path; the rotation is the quaternion q, read as four
// numbers, the others as three.
const double* RecordedValue(const Recording& rec, size_t ti, int node, Path path) {
  const Pose& p = rec.pose(ti, node);
  return path == Path::kTranslation ? p.t : path == Path::kScale ? p.s : p.q;
}

// The largest difference between a channel and the recorded path at the recorded times.
double ChannelDeviation(const Channel& ch, const Recording& rec) {
  double worst = 0.0;
  for (size_t ti = 0; ti < rec.times.size(); ++ti) {
    double v[4];
    SampleChannel(ch, rec.times[ti], v);
    const double* r = RecordedValue(rec, ti, ch.node, ch.path);
    double e;
    if (ch.path == Path::kRotation) {
      // Rotations compare by the angle between the two quaternions, translations and scales by
      // Euclidean distance.
      e = QuatAngle(v, r);
    } else {
      e = std::sqrt((v[0] - r[0]) * (v[0] - r[0]) + (v[1] - r[1]) * (v[1] - r[1]) +
                    (v[2] - r[2]) * (v[2] - r[2]));
    }
    // Written as !(e <= worst) so that a NaN deviation replaces worst rather than being passed
    // over.
    if (!(e <= worst)) worst = e;
  }
  return worst;
}

// How far each node's world reaches out to its descendants, and how much its parent scales:
// what turns an error in the node's own channels into errors of world positions.
void Leverage(const Document& doc, const Recording& rec, std::vector<double>* reach,
              std::vector<double>* parent_scale) {
  // Reach starts at 0 and parent scale at 1, so a root keeps scale 1 and a leaf's reach stays 0.
  reach->assign(doc.nodes.size(), 0.0);
  parent_scale->assign(doc.nodes.size(), 1.0);
  for (size_t ti = 0; ti < rec.times.size(); ++ti) {
    for (size_t n = 0; n < doc.nodes.size(); ++n) {
      const World& w = rec.world(ti, static_cast<int>(n));
      // Every ancestor up the parent chain takes the largest distance to this node seen at any
      // time: a node 0.6 from its parent and 1.5 from its grandparent raises the parent's reach to
      // at least 0.6 and the grandparent's to at least 1.5.
      for (int a = doc.nodes[n].parent; a >= 0; a = doc.nodes[a].parent) {
        const World& wa = rec.world(ti, a);
        const double d = std::sqrt((w.p[0] - wa.p[0]) * (w.p[0] - wa.p[0]) +
                                   (w.p[1] - wa.p[1]) * (w.p[1] - wa.p[1]) +
                                   (w.p[2] - wa.p[2]) * (w.p[2] - wa.p[2]));
        (*reach)[a] = std::max((*reach)[a], d);
      }
      // The longest row of the parent's world matrix is how much the parent can magnify an error
      // in this node's translation.
      if (const int p = doc.nodes[n].parent; p >= 0) {
        const World& wp = rec.world(ti, p);
        for (int i = 0; i < 3; ++i) {
          const double row = std::sqrt(wp.m[i][0] * wp.m[i][0] + wp.m[i][1] * wp.m[i][1] +
                                       wp.m[i][2] * wp.m[i][2]);
          (*parent_scale)[n] = std::max((*parent_scale)[n], row);
        }
      }
    }
  }
}

// Holds, for each node, the treatment, tolerance, exact fit and chosen channel of each of the
// three paths, indexed as Path. The constructor makes a first plan, Tighten replans after each
// CheckWorlds, ByNode lends the chosen channels to CheckWorlds, and TakeChannels moves them out
// last.
class ChannelPlanner {
 public:
  ChannelPlanner(const Document& doc, const Recording& rec, const ExportOptions& options)
      : doc_(doc), rec_(rec), options_(options), nodes_(doc.nodes.size()) {
    std::vector<double> reach, parent_scale;
    Leverage(doc, rec, &reach, &parent_scale);
    for (size_t n = 0; n < nodes_.size(); ++n) {
      NodePlan& plan = nodes_[n];
      // Translation error passes through the parent's scale, so its share shrinks by that scale: a
      // parent scaled 4 gives 2.5e-5 / 4 = 6.25e-6. The tolerances are set here because Fit below
      // reads them.
      plan.tolerance[0] = kShare / parent_scale[n];
      // A rotation or scale error moves descendants in proportion to their distance, so this share
      // shrinks with reach; a reach under 1 leaves it at kShare.
      plan.tolerance[1] = kShare / std::max(1.0, reach[n]);
      plan.tolerance[2] = kShare / std::max(1.0, reach[n]);
      for (int p = 0; p < 3; ++p) {
        plan.treatment[p] = Classify(doc, rec, static_cast<int>(n), static_cast<Path>(p));
        // Only STEP and CUBIC get an exact fit, made once with the tolerances as they are here;
        // later rounds only compare its stored deviation with the smaller tolerances.
        if (plan.treatment[p] == Treatment::kCubic || plan.treatment[p] == Treatment::kStep) {
          plan.exact[p] = Fit(static_cast<int>(n), static_cast<Path>(p), plan.treatment[p]);
        }
      }
      // Plan runs once all three paths are classified and fitted.
      Plan(static_cast<int>(n));
    }
  }

  // Tightens the nodes whose composed world strays beyond the target, and their ancestors.
  // False when nothing was left to tighten.
  bool Tighten(const std::vector<NodeError>& errors) {
    std::vector<char> changed(nodes_.size(), 0);
    for (size_t n = 0; n < nodes_.size(); ++n) {
      const WorldError& e = errors[n].worst;
      // errors must hold one entry per node, in node order.
      if (e.position <= kTarget && e.rotation <= kTarget && e.matrix <= kTarget) continue;
      for (int a = static_cast<int>(n); a >= 0; a = doc_.nodes[a].parent) {
        // A node shared by several straying descendants is halved only once a round.
        if (changed[a]) continue;
        changed[a] = 1;
        for (double& t : nodes_[a].tolerance) t *= 0.5;
      }
    }
    bool any = false;
    for (size_t n = 0; n < nodes_.size(); ++n) {
      // Plan stands before || so that each changed node is replanned even after any has turned
      // true.
      if (changed[n]) any = Plan(static_cast<int>(n)) || any;
    }
    return any;
  }

  std::vector<const Channel*> ByNode() const {
    // Three slots per node, at n * 3 + path, null where nothing was chosen, as for constant paths.
    // The pointers point into nodes_, so a later Plan changes what they show.
    std::vector<const Channel*> by_node(nodes_.size() * 3, nullptr);
    for (size_t n = 0; n < nodes_.size(); ++n) {
      for (int p = 0; p < 3; ++p) {
        if (nodes_[n].chosen[p]) by_node[n * 3 + p] = &*nodes_[n].chosen[p];
      }
    }
    return by_node;
  }

  std::vector<Channel> TakeChannels() {
    std::vector<Channel> channels;
    for (NodePlan& plan : nodes_) {
      for (auto& ch : plan.chosen) {
        // Channels come out in node order, path by path, and leave moved-from values behind, so
        // ByNode and Tighten have nothing useful to work on afterwards.
        if (ch) channels.push_back(std::move(*ch));
      }
    }
    return channels;
  }

 private:
  struct NodePlan {
    std::array<Treatment, 3> treatment{};
    // Allowed deviation per path, halved by Tighten.
    std::array<double, 3> tolerance{};
    std::array<std::optional<Channel>, 3> exact;   // the fitted STEP or CUBICSPLINE channel
    std::array<double, 3> exact_deviation{};       // its distance from the recording
    std::array<std::optional<Channel>, 3> chosen;  // what the file gets
  };

  std::optional<Channel> Fit(int node, Path path, Treatment treatment) {
    const Node& n = doc_.nodes[node];
    // The recording must hold at least one time, since front and back are read.
    const double first = rec_.times.front(), last = rec_.times.back();
    double offset[3] = {0, 0, 0};
    // A translation is fitted with the parent's pivot at the first sample as its offset; a root
    // uses zero.
    if (path == Path::kTranslation && n.parent >= 0) {
      std::copy(rec_.pivot(0, n.parent), rec_.pivot(0, n.parent) + 3, offset);
    }
    // c0 indexes the first of the path's three values: 0, 3 or 6.
    const int c0 = path == Path::kTranslation ? 0 : path == Path::kRotation ? 3 : 6;
    Channel ch;
    if (treatment == Treatment::kStep) {
      ch = FitStep(n.object, node, c0, first, last, offset);
    } else {
      double deviation = 0.0;
      // Keys closer than a frame would not make a curve that is not one cubic exact; where a
      // frame apart does not do, the channel is baked.
      ch = FitCubic(n.object, node, c0, first, last, offset, 1.0,
                    nodes_[node].tolerance[static_cast<int>(path)], &deviation);
      // An empty cubic fit means none kept within the tolerance; nullopt leaves the path to be
      // baked.
      if (ch.times.empty()) return std::nullopt;
    }
    // The deviation is measured at every recorded time, not only at the keys.
    nodes_[node].exact_deviation[static_cast<int>(path)] = ChannelDeviation(ch, rec_);
    return ch;
  }

  // Chooses each path's channel for the node's tolerances. True when anything changed.
  bool Plan(int node) {
    NodePlan& plan = nodes_[node];
    bool changed = false;
    for (int p = 0; p < 3; ++p) {
      const Path path = static_cast<Path>(p);
      // Constant paths get no channel; the rest pose from RestPoses holds them.
      if (plan.treatment[p] == Treatment::kConstant) continue;
      if (plan.exact[p] && plan.exact_deviation[p] <= plan.tolerance[p]) {
        // Choosing the same exact fit again is no change, so a round that alters nothing ends the
        // loop in BuildExport.
        if (!plan.chosen[p] || plan.chosen[p]->interpolation != plan.exact[p]->interpolation) {
          plan.chosen[p] = plan.exact[p];
          changed = true;
        }
        continue;
      }
      // A bake that already holds every sample time cannot come closer.
      const size_t candidates = (rec_.times.size() - 1) / rec_.stride + 1;
      if (plan.chosen[p] && plan.chosen[p]->interpolation == Interpolation::kLinear &&
          plan.chosen[p]->KeyCount() >= candidates) {
        continue;
      }
      Channel baked = BakeLinear(rec_, node, path, plan.tolerance[p]);
      // A bake with the same key times counts as no change even if its values differ.
      if (!plan.chosen[p] || plan.chosen[p]->times != baked.times ||
          plan.chosen[p]->interpolation != Interpolation::kLinear) {
        changed = true;
      }
      plan.chosen[p] = std::move(baked);
    }
    return changed;
  }

  // Held by reference: the document, recording and options must outlive the planner.
  const Document& doc_;
  const Recording& rec_;
  const ExportOptions& options_;
  std::vector<NodePlan> nodes_;
};

// Nodes without an object, such as the lens node, keep the pose BuildNodes gave them.
void RestPoses(Document* doc, const Recording& rec) {
  for (size_t n = 0; n < doc->nodes.size(); ++n) {
    Node& node = doc->nodes[n];
    if (!node.object) continue;
    const Pose& p = rec.pose(0, static_cast<int>(n));
    std::copy(p.t, p.t + 3, node.translation);
    std::copy(p.q, p.q + 4, node.rotation);
    std::copy(p.s, p.s + 3, node.scale);
  }
}

// Meshes, and what the user should know about objects whose geometry does not carry over.
void AddMeshes(Document* doc, const Recording& rec, ExportSummary* summary) {
  // Counts and first names feed the two warnings below, one of each at most.
  size_t without = 0, moving_pivot = 0;
  std::string first_without, first_moving;
  for (size_t n = 0; n < doc->nodes.size(); ++n) {
    Node& node = doc->nodes[n];
    QVObject* obj = node.object;
    if (!obj || obj->type == QV_TYPE_CAMERA || obj->type == QV_TYPE_NULL) continue;
    // The mesh is placed around the pivot at the first sample; a negative index means no geometry.
    node.mesh = AddMesh(doc, obj, rec.pivot(0, static_cast<int>(n)));
    if (node.mesh < 0) {
      if (!without++) first_without = node.name;
      continue;
    }
    for (size_t ti = 1; ti < rec.times.size(); ++ti) {
      // A bitwise comparison: any change in the pivot, however small, counts as moving.
      if (std::memcmp(rec.pivot(0, n), rec.pivot(ti, n), 3 * sizeof(double)) != 0) {
        if (!moving_pivot++) first_moving = node.name;
        break;
      }
    }
  }
  if (without) {
    summary->warnings.push_back(
        {std::to_string(without) + " object(s) without geometry to export, such as \"" +
             first_without + "\"",
         "They are exported as empty nodes; load their object files to export their meshes."});
  }
  if (moving_pivot) {
    summary->warnings.push_back(
        {std::to_string(moving_pivot) + " mesh object(s) with a moving pivot, such as \"" +
             first_moving + "\"",
         "Their meshes are placed by the pivot of the first frame; the nodes move exactly."});
  }
}

// Warns of the first zero scale found, scanning by time and then by node, and stops there.
void CheckScales(const Document& doc, const Recording& rec, ExportSummary* summary) {
  for (size_t ti = 0; ti < rec.times.size(); ++ti) {
    for (size_t n = 0; n < doc.nodes.size(); ++n) {
      if (!doc.nodes[n].object) continue;
      const double* s = rec.pose(ti, static_cast<int>(n)).s;
      if (s[0] == 0.0 || s[1] == 0.0 || s[2] == 0.0) {
        summary->warnings.push_back(
            {"\"" + doc.nodes[n].name + "\" has a scale of zero at frame " +
                 FrameText(rec.times[ti]),
             "It is exported flattened there; tools that invert its matrix may not show it."});
        return;
      }
    }
  }
}

void Summarise(const Document& doc, const std::vector<NodeError>& errors, bool subframes,
               ExportSummary* summary) {
  summary->nodes = doc.nodes.size();
  for (const Channel& ch : doc.channels) {
    // channels is indexed by the Interpolation value, matching ExportSummary's LINEAR, STEP,
    // CUBICSPLINE order.
    ++summary->channels[static_cast<int>(ch.interpolation)];
    summary->keys += ch.KeyCount();
    if (ch.interpolation == Interpolation::kLinear) {
      summary->baked_keys += ch.KeyCount();
      ++summary->baked_channels;
    }
  }
  size_t strays = 0;
  std::string first_stray;
  double stray_time = 0.0;
  for (size_t n = 0; n < errors.size(); ++n) {
    const WorldError& e = errors[n].worst;
    summary->worst_position = std::max(summary->worst_position, e.position);
    summary->worst_rotation = std::max(summary->worst_rotation, e.rotation);
    summary->worst_matrix = std::max(summary->worst_matrix, e.matrix);
    // Strays are judged against kWorldBound itself, above the kTarget that Tighten aims for.
    if (e.position > kWorldBound || e.rotation > kWorldBound || e.matrix > kWorldBound) {
      // The first straying node in node order, with the time of its worst error, serves as the
      // example.
      if (!strays++) first_stray = doc.nodes[n].name, stray_time = errors[n].worst_time;
    }
  }
  if (strays) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%zu node(s) stray up to %.3g units and %.3g radians from the scene between "
                  "samples, such as \"%s\" near frame %s",
                  strays, summary->worst_position, summary->worst_rotation, first_stray.c_str(),
                  FrameText(stray_time).c_str());
    summary->warnings.push_back(
        {line, subframes
                   ? "The motion changes faster than samples a sixteenth of a frame apart follow."
                   : "Export with subframes to place samples between frames."});
  }
}

}  // namespace

bool BuildExport(const ExportOptions& options, Document* doc, Recording* rec,
                 ExportSummary* summary, std::string error[2]) {
  // Without qv there is no scene to sample.
  if (!qv) {
    error[0] = "There is no workspace to export";
    error[1] = "Open the workspace first.";
    return false;
  }
  // The negation makes a NaN first or last fail too; isfinite rejects infinities.
  if (!(options.first <= options.last) || !std::isfinite(options.first) ||
      !std::isfinite(options.last)) {
    error[0] = "The frames to export run from " + FrameText(options.first) + " to " +
               FrameText(options.last);
    error[1] = "Give a first frame no later than the last.";
    return false;
  }
  if (!(options.fps > 0.0) || !std::isfinite(options.fps)) {
    error[0] = "The frame rate " + FrameText(options.fps) + " cannot time an animation";
    error[1] = "Set a frame rate above zero.";
    return false;
  }
  *doc = Document{};
  doc->first_frame = options.first;
  doc->fps = options.fps;
  // The nodes take the camera's lens as it is at the first frame.
  ForgetLastFrameTime();
  Perform_Frame(qv->root, options.first);
  BuildNodes(doc);
  std::string problem;
  // Set before sampling; Plan later divides the sample count by it.
  rec->stride = 2;
  if (!SampleScene(*doc,
                   SampleGrid(options.first, options.last, options.subframes ? kSubframes : 1), rec,
                   &problem)) {
    error[0] = "The scene cannot be exported: " + problem;
    error[1] = "Correct that object's keys or settings, then export again.";
    return false;
  }
  // Rest poses, meshes and scale checks read the recording, so they follow sampling.
  RestPoses(doc, *rec);
  AddMeshes(doc, *rec, summary);
  CheckScales(*doc, *rec, summary);

  ChannelPlanner planner(*doc, *rec, options);
  std::vector<NodeError> errors = CheckWorlds(*doc, planner.ByNode(), *rec);
  // Rounds stop after kMaxRounds or once Tighten changes no plan; either way, errors describes the
  // channels last chosen.
  for (int round = 0; round < kMaxRounds && planner.Tighten(errors); ++round) {
    errors = CheckWorlds(*doc, planner.ByNode(), *rec);
  }
  // The planner is spent after this.
  doc->channels = planner.TakeChannels();
  Summarise(*doc, errors, options.subframes, summary);
  return true;
}

bool ExportToFile(const std::string& path, const ExportOptions& options, ExportSummary* summary,
                  std::string error[2]) {
  if (!HasGltfExtension(path)) {
    error[0] = "\"" + path + "\" is not a glTF file name";
    error[1] = "Name the file to export with the ending .gltf (text) or .glb (binary).";
    return false;
  }
  // The workspace's time before the export, restored below whatever the outcome.
  const double clock = dAnim_Clock;
  Document doc;
  Recording rec;
  bool ok = BuildExport(options, &doc, &rec, summary, error);
  if (ok) {
    std::string problem;
    ok = WriteGltf(doc, path, &problem, &summary->bytes);
    if (!ok) {
      error[0] = "The glTF file was not written: " + problem;
      error[1] = "Check that the folder exists and that you may write to it, then export again.";
    }
  }
  // Back to the workspace's own time.
  ForgetLastFrameTime();
  // qv is null when the export failed for want of a workspace.
  Perform_Frame(qv ? qv->root : nullptr, clock);
  return ok;
}

}  // namespace gltf_export

int32_t ExportGLTFOptions(const char* path, int32_t first, int32_t last, uint32_t flags) noexcept {
  using namespace gltf_export;
  std::string error[2];
  ExportSummary summary;
  try {
    ExportOptions options;
    options.first = first;
    options.last = last;
    // The frame rate comes from dFPS; the integer frames become doubles.
    options.fps = dFPS;
    options.subframes = flags & QV_EXPORT_SUBFRAMES;
    if (!path || !*path) {
      error[0] = "No file was named to export to";
      error[1] = "Name a file ending in .gltf or .glb.";
    } else if (ExportToFile(path, options, &summary, error)) {
      // Warnings are shown only once the file is written; on failure only the error is shown.
      for (const auto& [line1, line2] : summary.warnings) ShowWarning(line1.c_str(), line2.c_str());
      std::snprintf(cInfo_Text, sizeof cInfo_Text, " Exported %zu nodes to %s", summary.nodes,
                    path);
      return 0;
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory anywhere in the export ends up here, since the function is noexcept.
    ShowOutOfMemory();
    return 1;
  }
  ShowError(error[0].c_str(), error[1].c_str());
  return 1;
}

int32_t ExportGLTF(const char* path, int32_t first, int32_t last) noexcept {
  return ExportGLTFOptions(path, first, last, 0);
}
