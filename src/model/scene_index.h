// What the model keeps beside the workspace record so that appending to a long sibling list and
// making a name unique need not walk the whole scene. Nothing of it is shared with modules. Every
// entry is checked against the records when it is used, and the index is rebuilt whenever it may
// have missed a change: another workspace, a change to the hierarchy other than a new object
// put into a list, or more than one record renamed or freed since the index last looked (the
// companion library counts them, and names the last one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tovarin/object.h"

// The last object of parent's sibling list (parent null: the top-level list), found from the
// remembered one when that is still the last, else by walking the list once. Null when empty.
QVObject* LastOfList(const QVObject* parent);
// last has become the last object of parent's sibling list (which it is known to be).
void RememberLast(const QVObject* parent, QVObject* last);
// Whether obj is what is remembered, and still holds, as the last object of parent's list. A
// change that moves the end of a list passes it on only when this was true before the change:
// an object may also sit in a chain cut off from every list.
bool IsKnownLast(const QVObject* parent, const QVObject* obj);

// 1 when an object of the hierarchy, or the object one of them is linked to, is called name:
// what CheckObjectName(qv->root, name) answers.
bool HierarchyNameTaken(const char* name);

// For names made unique as base_N (N padded to width digits): the lowest N not yet known to be
// taken. Every lower one was taken when last looked, and no name has left the hierarchy since
// (the hints go whenever the name index is rebuilt). 1 when nothing is known.
int32_t FirstUntriedCounter(const std::string& base, size_t width);
// Every N below `counter` is taken.
void NoteCountersTaken(const std::string& base, size_t width, int32_t counter);

// obj, without children, has just been put into a sibling list under parent (null: top level).
void NoteObjectEntered(const QVObject* obj);
// Any other change of the hierarchy: objects moved, removed or given children.
void NoteHierarchyChanged();

// Drops everything (a scene cleared or a workspace freed).
void ForgetSceneIndex();
