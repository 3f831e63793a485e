#include "anim/parenting.h"

#include <cmath>

#include "anim/matrix.h"
#include "anim/rotation.h"
#include "anim/transform.h"
#include "model/motion.h"

namespace {

// Inverse of the 3x3 part of m into out. A singular matrix (a zero scale) has none; its
// transpose is used instead, which is the inverse whenever m is a pure rotation.
void InvertOrTranspose(const QVMatrix m, QVMatrix out) {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  if (det == 0.0 || !std::isfinite(det) || !std::isfinite(1.0 / det)) {
    TransposeMatrix(out, m, 0);
    return;
  }
  const double inv = 1.0 / det;
  out[0][0] = c00 * inv;
  out[1][0] = c01 * inv;
  out[2][0] = c02 * inv;
  out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
  out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
  out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
  out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
  out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
  out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
}

// Key 0 takes the new position and rotation, so that the placement survives the next
// evaluation of a motion that has a single key; what is derived from the keys (handles, segment
// tables, path lengths) is rebuilt with it, so that playback shows what scrubbing shows.
void CopyPlacementToFirstKey(QVObject* obj) {
  QVMotion& m = obj->motion;
  if (!m.keys || m.key_count < 1) return;
  for (int c = 0; c < 6; ++c) m.keys[0].value[c] = m.current[c];
  UpdateKeys(&m);
}

}  // namespace

QVObject* ParentObject(QVObject* parent, QVObject* child) noexcept {
  if (!parent || !child) return nullptr;
  QVMatrix child_world, parent_world, parent_inverse, relative;
  GetWorldMatrix(child, child_world);
  GetWorldMatrix(parent, parent_world);
  double child_pos[3], parent_pos[3];
  GetWorldPos(child, child_pos);
  GetWorldPos(parent, parent_pos);

  // world = local x parent world, so local = world x parent world⁻¹. For a parent without
  // scale the inverse is the transpose; with scale only the inverse keeps the child in place.
  InvertOrTranspose(parent_world, parent_inverse);
  MultMatrix(relative, child_world, parent_inverse, 0);
  double hpb[3];
  GetHPBFromMatrix(relative, hpb);
  SetRotation(child, hpb, 0, 0);

  // world position = (position − parent pivot) x parent world + parent world position; solved
  // for position. Leaving out the pivot would move the child by the pivot turned by the parent.
  const QVMotion& pm = parent->motion;
  const double offset[3] = {child_pos[0] - parent_pos[0], child_pos[1] - parent_pos[1],
                            child_pos[2] - parent_pos[2]};
  double local_pos[3];
  TransformPoint(parent_inverse, local_pos, offset, 0);
  local_pos[0] += pm.current[9];
  local_pos[1] += pm.current[10];
  local_pos[2] += pm.current[11];
  QVObject* result = SetPosition(child, local_pos, 0, 0);
  CopyPlacementToFirstKey(child);
  return result;
}

QVObject* UnParentObject(QVObject* obj) noexcept {
  if (!obj || !obj->parent) return nullptr;
  double world_pos[3];
  GetWorldPos(obj, world_pos);
  QVMatrix world;
  GetWorldMatrix(obj, world);
  double hpb[3];
  GetHPBFromMatrix(world, hpb);
  SetRotation(obj, hpb, 0, 0);
  QVObject* result = SetPosition(obj, world_pos, 0, 0);
  CopyPlacementToFirstKey(obj);
  return result;
}

void AlignTo(QVObject* obj, QVObject* target) noexcept {
  if (!obj || !target) return;
  QVMatrix orientation;
  GetWorldMatrix(target, orientation);
  FilterObjectMatrix(orientation, orientation, 0);
  if (obj->parent) {
    // Relative to the parent: times the inverse of the parent's world rotation.
    QVMatrix parent_rotation;
    GetWorldMatrix(obj->parent, parent_rotation);
    FilterObjectMatrix(parent_rotation, parent_rotation, 0);
    TransposeMatrix(parent_rotation, parent_rotation, 0);
    MultMatrix(orientation, orientation, parent_rotation, 0);
  }
  GetHPBFromMatrix(orientation, &obj->motion.current[3]);
}
