// Inverse kinematics: every frame, each end effector (an object with a goal and IK switched on)
// moves the chain of its ancestors so that it reaches its goal. The chain runs from the
// effector's parent up to the first ancestor marked chain_stop (included) or to the top of the
// hierarchy. In bend mode the inner links turn their pitch (law of cosines, shared out by the
// links' stiffness); in stretch mode they slide along their zpos channel. The top of the chain
// is then turned so that the effector points at the goal.
//
// Conventions as in anim/matrix.h. A null object or vector is ignored by every function here.
#pragma once

#include "tovarin/object.h"
#include "tovarin/types.h"

// Turns each of the non-null direction vectors a, b, c into obj's parent frame (v = v x P^-1,
// P the parent's world matrix, each row of which is taken as one axis scaled by its length; a
// zero row gives 0). Nothing happens when obj has no parent.
QV_EXTERN_C void inverse_align(QVObject* obj, double* a, double* b, double* c) noexcept;
// Turns obj (its rotation channels, through SetRotation) by the shortest rotation that carries
// direction a onto direction b, both given in obj's parent frame and normalised in place. A zero
// a or b turns nothing.
QV_EXTERN_C void alignAtoB_minmax(QVObject* obj, double* a, double* b) noexcept;
// Moves object a (its position channels) by the difference of b's and a's world positions, and
// marks the change; nothing when they already coincide.
QV_EXTERN_C void movea_to_b(QVObject* a, QVObject* b) noexcept;
// World position of obj computed from the current channels of obj and its ancestors alone,
// without the cached transforms.
QV_EXTERN_C void EndeffPos(QVObject* obj, double out[3]) noexcept;

// Solves one effector toward its goal. The two failures ("Error No end effector", "IK is OFF for
// this end effector") go to the status line. Returns 1 when the chain was solved; 0 when there
// was nothing to do (already at the goal) or nothing could be done.
int SolveEffector(QVObject* effector);

// The frame's IK pass: up to 4 rounds over the end-effector list, solving every effector whose
// flag word or whose goal's word has the inherited-change bit 0x200, until a round solves
// nothing. Effectors without a goal are skipped. Returns true when anything was solved.
bool RunIKPass();
