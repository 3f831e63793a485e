#include "anim/geometry_output.h"

#include "anim/matrix.h"
#include "anim/transform.h"
#include "anim/update_flags.h"
#include "anim/walk_prefetch.h"
#include "model/hierarchy_walk.h"
#include "anim/frame_phase.h"
#include "modules/dispatch.h"
#include "core/session_state.h"
#include "tovarin/events.h"
#include "tovarin/instance.h"
#include "tovarin/list.h"
#include "tovarin/qvtools.h"

namespace {

// Bits of an effect module's recorded flag value that ask for the full point transform.
constexpr uint32_t kEffectWantsFullTransform = 0x1040;
// Flag bits that give the output pass something to do.
constexpr uint32_t kOutputBits = ~0x3fu;
// Appearance values below this draw an object as its box only.
constexpr uint8_t kLowDetailAppearance = 2;

uint32_t EffectFlagValue(const QVObject* obj) {
  const QVEffect* effect = obj && obj->modules ? obj->modules->effect : nullptr;
  return effect ? effect->own_word_b : 0;
}

// Before the step: the linked object's word takes the requests its bound effect records
// (masked to those bits), and an effect bound to one of obj's effect sources that records such a
// request makes obj's points take the full transform from now on. Nothing once they do.
void ApplyEffectRequests(QVObject* obj) {
  if (obj->motion.update_flags & kFullPointTransform) return;
  if (QVObject* linked = obj->linked_object) {
    if (linked->modules && linked->modules->effect) {
      linked->motion.update_flags = EffectFlagValue(linked) & kEffectWantsFullTransform;
    }
  }
  if (!obj->modules) return;
  for (QVListItem* source = obj->modules->effect_sources; source; source = source->next) {
    if (EffectFlagValue(source->object) & kEffectWantsFullTransform) {
      obj->motion.update_flags |= kFullPointTransform;
      return;
    }
  }
}

bool IsIdentity3x3(const QVMatrix m) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (m[r][c] != (r == c ? 1.0 : 0.0)) return false;
    }
  }
  return true;
}

// out = (p − pivot) x M + W.
void Place(const double p[3], const double pivot[3], const QVMatrix m, const double w[3],
           double out[3]) {
  const double from_pivot[3] = {p[0] - pivot[0], p[1] - pivot[1], p[2] - pivot[2]};
  TransformPoint(m, out, from_pivot, 0);
  out[0] += w[0];
  out[1] += w[1];
  out[2] += w[2];
}

}  // namespace

void OutputStep(QVObject* obj) {
  ApplyEffectRequests(obj);
  if (!(obj->motion.update_flags & kOutputBits)) return;
  ForgetSubtreeMarks();  // bits are taken out below
  if (!FramePhase(obj, QV_FRAME_FINAL_BEFORE)) {
    if (obj->geometry) {
      MoveGeometryPoints(obj);
    } else {
      obj->motion.update_flags &= ~(kChangedOrientation | kChangedPosition);
    }
  }
  FramePhase(obj, QV_FRAME_FINAL_AFTER);
}

void MoveGeometryPoints(QVObject* obj) {
  QVGeometry* g = obj ? obj->geometry : nullptr;
  if (!g) return;
  QVMotion& motion = obj->motion;
  uint32_t& flags = motion.update_flags;
  if (!(flags & (kChangedOrientation | kChangedPosition))) return;
  ForgetSubtreeMarks();  // bits are taken out below

  double w[3];
  QVMatrix m;
  GetWorldPos(obj, w);
  GetWorldMatrix(obj, m);
  const double* pivot = &motion.current[9];

  for (int i = 0; i < 8; ++i) Place(g->box[i], pivot, m, w, g->world_box[i]);
  if (obj->appearance < kLowDetailAppearance && session.edit_drag >= 2) {
    // Only the box follows during interaction; the points catch up on the next full frame.
    flags |= kChangedOrientation;
    return;
  }

  const int32_t count = g->points && g->world_points && g->point_count > 0 ? g->point_count : 0;
  double* previous = motion.previous_world;  // entries 0-2: where the points were last placed
  if (!(flags & (kChangedOrientation | kFullPointTransform))) {
    // Only the position changed: every point moves by the same vector.
    const double d[3] = {w[0] - previous[0], w[1] - previous[1], w[2] - previous[2]};
    for (int32_t i = 0; i < count; ++i) {
      g->world_points[i][0] += d[0];
      g->world_points[i][1] += d[1];
      g->world_points[i][2] += d[2];
    }
    flags &= ~kChangedPosition;
  } else {
    // The diagonal alone does not make an identity (a scale of 2 with a turn of 60 degrees about
    // z has diagonal (1, 1, 1)); only a true identity may skip the product.
    if (IsIdentity3x3(m)) {
      for (int32_t i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) g->world_points[i][k] = g->points[i][k] - pivot[k] + w[k];
      }
    } else {
      for (int32_t i = 0; i < count; ++i) Place(g->points[i], pivot, m, w, g->world_points[i]);
    }
    flags &= ~(kChangedOrientation | kChangedPosition);
  }
  previous[0] = w[0];
  previous[1] = w[1];
  previous[2] = w[2];
}

void RunOutputPass(QVObject* first) {
  const WalkOrder& order = FrameWalkOrder();
  size_t position = 0;
  for (QVObject* obj = first; obj; obj = NextInHierarchy(obj, true), ++position) {
    PrefetchForWalk(order.At(position + 3));
    OutputStep(obj);
  }
}
