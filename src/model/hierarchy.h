// The object hierarchy: top-level objects form one sibling list headed by the workspace's root
// list; the children of an object form a sibling list headed by its first_child, and child_count
// is that list's length. These operations keep parent and sibling links and counts in step.
//
// "Out of its sibling list" means no neighbour, parent or list head points at the object any
// more (RemoveObject); its own links may still remember where it was.
#pragma once

#include <cstdint>

#include "tovarin/object.h"
#include "tovarin/types.h"

// Makes child the last child of parent (parent null: the end of the top-level list). A child
// still in a sibling list is taken out first. When parent lies in child's subtree, parent is
// first moved into child's former place, so that no cycle arises. Returns the former last
// child, or null when parent had no children.
QV_EXTERN_C QVObject* AddObject(QVObject* parent, QVObject* child) noexcept;

// Puts obj into before's sibling list just ahead of before, under before's parent (before null:
// at the end of the top-level list). When before lies in obj's subtree, obj's children first
// take obj's place so that obj can move without taking before along.
QV_EXTERN_C void InsertObject(QVObject* before, QVObject* obj) noexcept;

// Takes obj out of its sibling list (children stay attached to it); clear_links also clears
// obj's parent and sibling links. The parent's child_count drops by one, never below 0. An
// object that is not in a list is left where it is (only its links are cleared on request).
QV_EXTERN_C void RemoveObject(QVObject* obj, int32_t clear_links) noexcept;

// Moves obj to just ahead of before (before null: to the end of the top-level list); nothing
// when it is already there.
QV_EXTERN_C void RearrangeSibling(QVObject* before, QVObject* obj) noexcept;

// replacement takes old's parent, sibling links and place in the list; old's own links are
// left as they were.
void ReplaceObject(QVObject* old, QVObject* replacement);

// Depth-first search for target among root's descendants; when found and move is non-zero,
// target is taken out (links cleared) and put in old's place. Returns 1 when found.
int32_t FindInSubtree(QVObject* root, QVObject* target, QVObject* old, int32_t move);

// 1 when a is among b's following or preceding siblings.
int32_t IsSibling(const QVObject* a, const QVObject* b);

// obj's children take obj's place in its sibling list, under obj's parent; obj is left with no
// children and out of the list.
void LiftChildrenInPlace(QVObject* obj);

// obj's children are spliced into obj's sibling list directly after obj, under obj's parent;
// obj is left with no children.
void LiftChildrenAfter(QVObject* obj);

// 1 when node lies in ancestor's subtree (ancestor itself excluded).
int32_t IsDescendant(const QVObject* ancestor, const QVObject* node);

// 1 when obj is in a sibling list: its previous sibling, or else its list head, points at it.
int32_t IsLinked(const QVObject* obj);
