/*
 * Builds the time grid and fills a Recording by running the workspace's frame evaluation at each
 * time with iPlay held at 1. After each frame it reads every object node's channels into a Pose,
 * its world transform and its pivot. Nodes without an object keep their stored pose under the
 * parent's world. A non-finite channel or world value stops sampling with a message naming the
 * node and frame.
 */
#include "export/scene_sampling.h"

#include <cmath>
#include <cstdio>

#include "anim/frame.h"
#include "core/globals.h"

namespace gltf_export {
namespace {

bool Finite(const double* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<double> SampleGrid(double first, double last, int per_frame) {
  const int per = per_frame < 1 ? 1 : per_frame;
  // Steps are half-frames divided by per. For first 0, last 2 and per 1 there are 4 steps, giving
  // times 0, 0.5, 1, 1.5 and 2. lround snaps a span that is not a whole number of steps, so the
  // final time can differ from `last`.
  const long steps = std::lround((last - first) * 2.0 * per);
  std::vector<double> times;
  times.reserve(static_cast<size_t>(steps) + 1);
  for (long i = 0; i <= steps; ++i) times.push_back(first + static_cast<double>(i) / (2.0 * per));
  return times;
}

bool SampleScene(const Document& doc, std::vector<double> times, Recording* out,
                 std::string* problem) {
  Recording& rec = *out;
  rec.times = std::move(times);
  rec.node_count = doc.nodes.size();
  const size_t total = rec.times.size() * rec.node_count;
  // Each vector is flat and indexed ti * node_count + n, or three pivots per such entry.
  rec.poses.assign(total, Pose{});
  rec.worlds.assign(total, World{});
  rec.pivots.assign(total * 3, 0.0);
  // The frames are evaluated as playback evaluates them (from the keys' segment tables); the
  // setting is the workspace's own again afterwards.
  struct PlayingWhileSampling {
    // The destructor restores iPlay on every return, including the failing ones.
    int32_t before = iPlay;
    PlayingWhileSampling() { iPlay = 1; }
    ~PlayingWhileSampling() { iPlay = before; }
  } playing;
  ForgetLastFrameTime();
  for (size_t ti = 0; ti < rec.times.size(); ++ti) {
    Perform_Frame(qv ? qv->root : nullptr, rec.times[ti]);
    for (size_t n = 0; n < rec.node_count; ++n) {
      const Node& node = doc.nodes[n];
      const size_t at = ti * rec.node_count + n;
      Pose& pose = rec.poses[at];
      // This reads the parent's world for the same time, so the parent must come earlier in
      // doc.nodes than the lens node.
      if (!node.object) {  // the camera's lens: fixed below its camera
        std::copy(node.translation, node.translation + 3, pose.t);
        std::copy(node.rotation, node.rotation + 4, pose.q);
        std::copy(node.scale, node.scale + 3, pose.s);
        rec.worlds[at] = ComposeWorld(pose, &rec.worlds[ti * rec.node_count + node.parent]);
        continue;
      }
      QVObject* obj = node.object;
      if (!Finite(obj->motion.current, QV_CHANNELS)) {
        char frame[64];
        std::snprintf(frame, sizeof frame, "%g", rec.times[ti]);
        *problem = "\"" + node.name + "\" has a channel that is not a number at frame " + frame;
        return false;
      }
      pose = LocalPose(*obj);
      // Keeps each node's quaternions on one hemisphere over time. If the previous time's
      // quaternion was (0,0,0,1), a new (0,0,0,-1) is stored as (0,0,0,1), the same orientation,
      // so interpolation between them does not spin a full turn.
      if (ti > 0) {
        const Pose& before = rec.poses[at - rec.node_count];
        const double d = pose.q[0] * before.q[0] + pose.q[1] * before.q[1] +
                         pose.q[2] * before.q[2] + pose.q[3] * before.q[3];
        if (d < 0.0) {
          for (double& c : pose.q) c = -c;
        }
      }
      rec.worlds[at] = ObjectWorld(obj);
      const World& w = rec.worlds[at];
      if (!Finite(&w.m[0][0], 9) || !Finite(w.p, 3)) {
        char frame[64];
        std::snprintf(frame, sizeof frame, "%g", rec.times[ti]);
        *problem = "\"" + node.name + "\" has no finite world position at frame " + frame;
        return false;
      }
      // Channels 9-11 of the object itself, kept per time.
      std::copy(obj->motion.current + 9, obj->motion.current + 12, &rec.pivots[at * 3]);
    }
  }
  return true;
}

}  // namespace gltf_export
