// The panel's command that deletes the active object after asking the user.
#pragma once

#include "tovarin/list.h"

// Deletes the object of `item` (the active row) and then every other selected object, each
// time making a neighbour the active object. Only while the object list is the current list.
// The active camera is never deleted: as the object asked for, it is refused with a message;
// among the other selected objects it is only deselected. The user confirms first, and for
// objects with children chooses whether the descendants go too (the one answer holds for the
// whole command) or stay, moving up into the deleted object's place.
void DeleteObjectsAsked(QVListItem* item);
