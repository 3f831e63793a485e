#include "anim/ik.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "anim/matrix.h"
#include "anim/rotation.h"
#include "anim/transform.h"
#include "anim/update_flags.h"
#include "anim/vector3.h"
#include "model/named_lists.h"
#include "core/globals.h"
#include "core/session_state.h"

namespace {

// An effector this close to its goal (world units) counts as there.
constexpr double kReachedDistance = 1e-6;
// The iterative bend of a chain of more than two links stops when the chain's reach is this
// close to the goal distance, after a pass that changed no link, or after pass 80.
constexpr double kBendTolerance = 1e-5;
constexpr int kLastBendPass = 80;
constexpr int kIKRounds = 4;
// The pitch of a fully folded link: π in single precision.
constexpr double kFoldedPitch = static_cast<double>(3.14159265358979323846f);
constexpr double kPi = 3.14159265358979323846;
constexpr int kPitch = 4;
constexpr int kZpos = 2;
constexpr uint32_t kPitchLimit = 0x10;  // limit_mask bit of the pitch channel
constexpr uint32_t kZposLimit = 0x4;    // limit_mask bit of the zpos channel
constexpr int kStretchMode = 1;

void SetInfo(const char* text) { std::snprintf(cInfo_Text, kInfoTextSize, "%s", text); }

void Sub3(const double a[3], const double b[3], double out[3]) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

double Distance3(const double a[3], const double b[3]) {
  double d[3];
  Sub3(a, b, d);
  return Length3(d);
}

bool IsZero3(const double v[3]) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

double Weight(const QVObject* link, int channel) {
  return 1.0 - static_cast<double>(link->motion.stiffness[channel]);
}

// The inner links of a chain: from the effector's parent upward, short of the top.
template <typename Visit>
void ForEachInnerLink(QVObject* effector, QVObject* top, Visit visit) {
  for (QVObject* link = effector->parent; link && link != top && !link->motion.chain_stop;
       link = link->parent) {
    visit(link);
  }
}

// Puts inverted limits of a channel the right way round, for good.
void OrderLimits(QVMotion& m, int channel) {
  if (m.limit_max[channel] < m.limit_min[channel]) {
    std::swap(m.limit_min[channel], m.limit_max[channel]);
  }
}

double Clamp(double v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// Bends link L toward making the distance from the top R to the effector E equal t. In the
// triangle R, L, E the side a = L − R is fixed and b = E − L turns with L's pitch, so by the law
// of cosines the angle between a and b must become acos((t² − |a|² − |b|²) / (2|a||b|)).
// Returns true when L's pitch changed.
bool BendLink(QVObject* link, double t, const double r[3], const double e[3]) {
  QVMotion& m = link->motion;
  double p[3], a[3], b[3];
  GetWorldPos(link, p);
  Sub3(p, r, a);
  Sub3(e, p, b);
  const double la = Length3(a);
  const double lb = Length3(b);
  if (la == 0.0 || lb == 0.0) return false;  // a zero-length side has no angle to turn
  const double c = (t * t - la * la - lb * lb) / (2.0 * la * lb);
  if (std::isnan(c)) return false;  // non-finite lengths: leave the link as it is
  const bool flip = m.bend_flip != 0;
  const double old_pitch = m.current[kPitch];
  double pitch;
  if (c > 1.0) {
    pitch = 0.0;  // out of reach: straight
  } else if (c < -1.0) {
    // Too close: folded. A flipped link folds the other way; π would be undone by the sign
    // rule below and leave the link straight, as far from the goal as it can be.
    pitch = flip ? -kFoldedPitch : kFoldedPitch;
  } else {
    const double theta = std::acos(c);
    // A rounded dot product may stray past ±1 where acos has no value.
    const double dot = Dot3(a, b) / (la * lb);
    const double phi = dot > 1.0 ? 0.0 : (dot < -1.0 ? kPi : std::acos(dot));
    pitch = flip ? old_pitch - (theta - phi) : old_pitch + (theta - phi);
  }
  if (!flip && pitch < 0.0) pitch = 0.0;
  if (flip && pitch > 0.0) pitch = 0.0;
  OrderLimits(m, kPitch);
  if (m.limit_mask & kPitchLimit) pitch = Clamp(pitch, m.limit_min[kPitch], m.limit_max[kPitch]);
  if (!std::isfinite(pitch) || pitch == old_pitch) return false;
  m.current[kPitch] = pitch;
  return true;
}

// Bends the inner links so that the chain reaches as far from its top as the goal lies, each
// link taking its share (1 − stiffness) of what is missing.
void BendInnerLinks(QVObject* effector, QVObject* top, QVObject* goal, int n, double total) {
  double r[3], e[3], g[3];
  GetWorldPos(top, r);
  GetWorldPos(effector, e);
  GetWorldPos(goal, g);
  const double d = Distance3(g, r);
  double reach = n > 2 ? Distance3(r, e) : 0.0;
  for (int pass = 0;; ++pass) {
    double w = total;
    bool changed = false;
    ForEachInnerLink(effector, top, [&](QVObject* link) {
      double target = d;
      if (n > 2) {
        const double weight = Weight(link, kPitch);
        const double f = w != 0.0 ? weight / w : 0.0;
        target = f * (d - reach) + reach;
        w -= weight;
      }
      if (BendLink(link, target, r, e)) changed = true;
      SetUpdateFlags(link, kSelectRotation);
      if (n > 2) {
        GetWorldPos(effector, e);
        reach = Distance3(r, e);
      }
    });
    if (n < 3) return;
    if (std::fabs(d - reach) <= kBendTolerance || !changed || pass >= kLastBendPass) return;
  }
}

// Slides the inner links along their zpos so that the chain reaches as far as the goal lies.
void StretchInnerLinks(QVObject* effector, QVObject* top, QVObject* goal, double total) {
  double r[3], e[3], g[3];
  GetWorldPos(top, r);
  GetWorldPos(effector, e);
  GetWorldPos(goal, g);
  const double d = Distance3(g, r);
  double w = total;
  ForEachInnerLink(effector, top, [&](QVObject* link) {
    QVMotion& m = link->motion;
    const double weight = Weight(link, kZpos);
    const double f = w != 0.0 ? weight / w : 0.0;
    w = static_cast<float>(w - weight);
    double z = f * (d - Distance3(e, r)) + m.current[kZpos];
    OrderLimits(m, kZpos);
    if (m.limit_mask & kZposLimit) z = Clamp(z, m.limit_min[kZpos], m.limit_max[kZpos]);
    if (std::isfinite(z) && z != m.current[kZpos]) m.current[kZpos] = z;
    SetUpdateFlags(link, kSelectPosition);
    GetWorldPos(effector, e);
  });
}

// Turns the top of the chain so that the effector points at the goal.
void AimTop(QVObject* effector, QVObject* top, QVObject* goal) {
  double t[3], e[3], g[3], to_effector[3], to_goal[3];
  GetWorldPos(top, t);
  GetWorldPos(effector, e);
  GetWorldPos(goal, g);
  Sub3(e, t, to_effector);
  Sub3(g, t, to_goal);
  if (top->parent) inverse_align(top, to_effector, to_goal, nullptr);
  alignAtoB_minmax(top, to_effector, to_goal);
}

void ClearInherited(QVObject* obj) {
  ForgetSubtreeMarks();
  obj->motion.update_flags &= ~kChangedInherited;
}

}  // namespace

void inverse_align(QVObject* obj, double* a, double* b, double* c) noexcept {
  if (!obj || !obj->parent) return;
  QVMatrix p;
  GetWorldMatrix(obj->parent, p);
  // With rows that are square to each other (rotation times scale) the inverse is the transpose
  // with column i divided by |row i|², i.e. component i of v x P^-1 is (v · row i) / |row i|².
  double row_length2[3];
  for (int i = 0; i < 3; ++i) row_length2[i] = Dot3(p[i], p[i]);
  for (double* v : {a, b, c}) {
    if (!v) continue;
    const double in[3] = {v[0], v[1], v[2]};
    for (int i = 0; i < 3; ++i) v[i] = row_length2[i] != 0.0 ? Dot3(in, p[i]) / row_length2[i] : 0.0;
  }
}

void alignAtoB_minmax(QVObject* obj, double* a, double* b) noexcept {
  if (!obj || !a || !b) return;
  Normalize(a);
  Normalize(b);
  // Nothing to turn from or to: the rotation is left exactly as it is.
  if (IsZero3(a) || IsZero3(b)) return;
  QVMatrix r, local, turned;
  AlignmentMatrix(a, b, r);
  GetLocalMatrix(obj, local);
  MultMatrix(turned, local, r, 0);
  double hpb[3];
  GetHPBFromMatrix(turned, hpb);
  SetRotation(obj, hpb, 0, 0);
}

void movea_to_b(QVObject* a, QVObject* b) noexcept {
  if (!a || !b) return;
  double pa[3], pb[3], d[3];
  GetWorldPos(a, pa);
  GetWorldPos(b, pb);
  if (pa[0] == pb[0] && pa[1] == pb[1] && pa[2] == pb[2]) return;
  Sub3(pb, pa, d);
  if (a->parent) inverse_align(a, d, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) a->motion.current[i] += d[i];
  SetUpdateFlags(a, kSelectPosition);
}

void EndeffPos(QVObject* obj, double out[3]) noexcept {
  if (!obj || !out) return;
  double p[3] = {obj->motion.current[0], obj->motion.current[1], obj->motion.current[2]};
  for (QVObject* a = obj->parent; a; a = a->parent) {
    const double* ch = a->motion.current;
    QVMatrix m;
    CreateObjectMatrix(m, ch, 0);
    const double from_pivot[3] = {p[0] - ch[9], p[1] - ch[10], p[2] - ch[11]};
    TransformPoint(m, p, from_pivot, 0);
    p[0] += ch[0];
    p[1] += ch[1];
    p[2] += ch[2];
  }
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
}

int SolveEffector(QVObject* effector) {
  if (!effector) {
    SetInfo("Error No end effector");
    return 0;
  }
  QVMotion& em = effector->motion;
  if (!em.ik_enabled) {
    SetInfo("IK is OFF for this end effector");
    return 0;
  }
  QVObject* goal = em.goal;
  if (!goal) return 0;  // its goal went away: nothing to reach for

  double e[3], g[3];
  GetWorldPos(effector, e);
  GetWorldPos(goal, g);
  if (Distance3(e, g) <= kReachedDistance) {
    ClearInherited(effector);
    return 0;
  }

  // The chain: n links from the parent up to the top T (the first chain_stop, or the topmost).
  // During an interactive drag the links start again from their animated pitch.
  int n = 0;
  QVObject* top = nullptr;
  for (QVObject* link = effector->parent; link; link = link->parent) {
    ++n;
    top = link;
    QVMotion& lm = link->motion;
    if (session.edit_drag >= 2 && !lm.chain_stop && link->parent) {
      SetChannels(link, kPitch, &lm.frame_values[kPitch], 0, 0);
    }
    if (lm.chain_stop) break;
  }
  const bool stretch = em.ik_mode == kStretchMode;
  double total = 0.0;
  ForEachInnerLink(effector, top, [&](QVObject* link) {
    total += Weight(link, stretch ? kZpos : kPitch);
  });

  if (n == 0) {
    // No chain: the effector itself turns its z axis toward the goal.
    double forward[3] = {0.0, 0.0, 1.0};
    double d[3];
    Sub3(g, e, d);
    if (effector->parent) inverse_align(effector, d, nullptr, nullptr);
    alignAtoB_minmax(effector, forward, d);
  } else if (stretch) {
    StretchInnerLinks(effector, top, goal, total);
    AimTop(effector, top, goal);
  } else {
    if (n > 1) BendInnerLinks(effector, top, goal, n, total);
    AimTop(effector, top, goal);
  }
  ClearInherited(effector);
  ClearInherited(goal);
  return 1;
}

bool RunIKPass() {
  bool solved_any = false;
  for (int round = 0; round < kIKRounds; ++round) {
    int solved = 0;
    for (QVListItem* node = sEnd_Effector_List.next; node; node = node->next) {
      QVObject* effector = node->object;
      if (!effector || !effector->motion.goal) continue;
      const uint32_t flags =
          effector->motion.update_flags | effector->motion.goal->motion.update_flags;
      if (!(flags & kChangedInherited)) continue;
      solved += SolveEffector(effector);
    }
    if (solved == 0) break;
    solved_any = true;
  }
  return solved_any;
}
