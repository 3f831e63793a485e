// A workspace object as a glTF node: its translation, rotation (a unit quaternion) and scale
// relative to its parent node, chosen so that composing them down the hierarchy gives the
// workspace's own world matrices. A child's position is measured from its parent's pivot, so
// the node's translation is the position less the parent's pivot; the rotation is the object's
// heading, pitch and bank matrix as a quaternion; the scale is its scale channels.
#pragma once

#include "tovarin/object.h"

namespace gltf_export {

// Translation, rotation (x, y, z, w) and scale of a node.
struct Pose {
  double t[3];
  double q[4];
  double s[3];
};

// A world transform as the workspace keeps it: the rotation-and-scale rows (row vectors,
// p' = p x m) and the position.
struct World {
  double m[3][3];
  double p[3];
};

// The node pose of an object from its current channels.
Pose LocalPose(const QVObject& obj);

// The unit quaternion of a heading, pitch and bank (radians), as glTF rotates (column vectors).
void QuatFromHPB(double heading, double pitch, double bank, double q[4]);

// The world transform of a node with pose `pose` below a parent whose world is `parent` (null
// at the top level).
World ComposeWorld(const Pose& pose, const World* parent);

// The object's world transform as the workspace caches it (brought up to date first).
World ObjectWorld(QVObject* obj);

// How far apart two world transforms are.
struct WorldError {
  double position = 0.0;  // distance between the positions
  double rotation = 0.0;  // largest angle between corresponding axes (radians)
  double matrix = 0.0;    // largest difference of a rotation-and-scale element
};
WorldError CompareWorlds(const World& a, const World& b);

// The angle between the orientations of two unit quaternions (radians).
double QuatAngle(const double a[4], const double b[4]);

// Spherical interpolation along the shorter arc, as glTF interpolates rotations.
void Slerp(const double a[4], const double b[4], double u, double out[4]);

}  // namespace gltf_export
