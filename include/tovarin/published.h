/* The type of every function the workspace publishes through the registry, named after the
 * function: QV<Name>Func for the function published as "<Name>" (QVParseFileList: QVParseFileListFunc),
 * and the named constants those functions take. Reach a function with
 *   QVCreateKeyFunc CreateKey = (QVCreateKeyFunc)qv_function(workspace->lookup("CreateKey"));
 * C99. */
#ifndef TOVARIN_PUBLISHED_H
#define TOVARIN_PUBLISHED_H

#include <stdint.h>

#include "tovarin/types.h"
#include "tovarin/list.h"
#include "tovarin/motion.h"
#include "tovarin/object.h"
#include "tovarin/module.h"
#include "tovarin/functions.h"
#include "tovarin/dispatch.h"
#include "tovarin/instance.h"
#include "tovarin/view.h"

#ifdef __cplusplus
extern "C" {
#endif

/* UpdateQVInterface flags; several may be given at once and are handled in a fixed order. */
#define QV_REFRESH_DRAG_RAISE 0x1u          /* a key or hot-spot drag begins */
#define QV_REFRESH_DRAG_LOWER 0x2u          /* ... and ends */
#define QV_REFRESH_KEYS 0x4u                /* UpdateKeys on the active object's motion */
#define QV_REFRESH_TIME_FROM_CURRENT 0x8u   /* dAnim_Clock = iCurrent, then as 0x10 */
#define QV_REFRESH_TIME_CHANGED 0x10u       /* modules hear that the time changed */
#define QV_REFRESH_EVALUATE 0x20u           /* Perform_Frame at dAnim_Clock */
#define QV_REFRESH_FIELDS 0x40u             /* the panel's time and view fields */
#define QV_REFRESH_MODE_DEACTIVATE 0x80u    /* the active mode's deactivate */
#define QV_REFRESH_MODE_SHOW 0x100u
#define QV_REFRESH_MODE_SCROLL_REFRESH 0x400u
#define QV_REFRESH_MODE_REFRESH 0x800u      /* the active mode's draw */
#define QV_REFRESH_QUALITY_LOW 0x1000u      /* iGL_Render 1 */
#define QV_REFRESH_QUALITY_MEDIUM 0x2000u   /* iGL_Render 2 */
#define QV_REFRESH_QUALITY_FULL 0x4000u     /* iGL_Render 3 */
#define QV_REFRESH_REDRAW 0x8000u           /* repaint the view window */
#define QV_REFRESH_REDRAW_ONLY 0x10000u
#define QV_REFRESH_LIST_VIEW 0x20000u       /* redraw the item list */
#define QV_REFRESH_REGENERATE_LIST 0x40000u /* RegenerateList */
#define QV_REFRESH_CREATE_LIST 0x80000u     /* CreateList */
#define QV_REFRESH_END_EFFECTORS 0x100000u  /* rebuild sEnd_Effector_List */
#define QV_REFRESH_MATRICES 0x200000u       /* recompute every object's matrices */

/* Channel selectors of GetChannels, SetChannels, GetMatrix and SetMatrix (`which`). Channels
 * 0-11 are QV_CHANNEL_XPOS ... in motion order; a set of channels is a mask with bit n for
 * channel n. */
#define QV_CHANNEL_XPOS 0
#define QV_CHANNEL_YPOS 1
#define QV_CHANNEL_ZPOS 2
#define QV_CHANNEL_HEADING 3
#define QV_CHANNEL_PITCH 4
#define QV_CHANNEL_BANK 5
#define QV_CHANNEL_XSCALE 6
#define QV_CHANNEL_YSCALE 7
#define QV_CHANNEL_ZSCALE 8
#define QV_CHANNEL_XPIVOT 9
#define QV_CHANNEL_YPIVOT 10
#define QV_CHANNEL_ZPIVOT 11
#define QV_SELECT_WORLD_X 12       /* one world coordinate, at a time other than dAnim_Clock */
#define QV_SELECT_WORLD_Y 13
#define QV_SELECT_WORLD_Z 14
#define QV_SELECT_POSITION 15      /* three values */
#define QV_SELECT_ROTATION 16
#define QV_SELECT_SCALE 17
#define QV_SELECT_PIVOT 18
#define QV_SELECT_POS_ROT_SCALE 19 /* nine values */
#define QV_SELECT_ALL 20           /* twelve values; QV_ALL_CHANNELS (0xfff) does the same */
#define QV_SELECT_WORLD_POSITION 21
#define QV_SELECT_WORLD_ROTATION 22
#define QV_SELECT_LOCAL_MATRIX 27
#define QV_SELECT_WORLD_MATRIX 28
#define QV_SELECT_FILTERED_MATRIX 29

/* CreateObjectName flags. */
#define QV_NAME_CUT_NUMBER 0x1    /* a numeric suffix after the last '_' is replaced, width kept */
#define QV_NAME_WRITE_BACK 0x2    /* the unique name is copied back into the caller's buffer */

/* The refresh dispatcher (flags QV_REFRESH_...) and the repaint. */
typedef void (*QVUpdateQVInterfaceFunc)(uint32_t flags);
typedef void (*QVUpdateGLWindowsFunc)(void);
/* GetViewportInfo(area, item): area 2 the item list's area, 4 the world area; item 0 width,
 * 1 height, 2 x, 3 y, 4 x + width, 5 y + height (panel pixels); anything else gives 0. */
typedef int32_t (*QVGetViewportInfoFunc)(int32_t area, int32_t item);
/* ErasePanelDrawing(): clears the panel's mode area and redraws the glyphs beside the time-line
 * buttons. */
typedef void (*QVErasePanelDrawingFunc)(void);
/* DrawQVImage(index, x, y, z): draws the fixed icon `index` (0-9) centred on (x, y, z) in the
 * current projection. */
typedef void (*QVDrawQVImageFunc)(int32_t index, double x, double y, double z);
/* CheckSetting(name, value): null when the setting `name` may hold `value` (an int32 setting's
 * value is passed as a double), otherwise a description of what it holds ("a frame rate from
 * 0.001 to 1000"). Settings without a rule take any value of their type. */
typedef const char* (*QVCheckSettingFunc)(const char* name, double value);

/* Lists, objects and their hierarchy, motions and keys. */
/* CreateQVObject(name, type, parent): a complete new object of `type` (QV_TYPE_NULL,
 * QV_TYPE_CAMERA, QV_TYPE_OBJECT or QV_TYPE_ITEM) named after `name` (made unique as
 * CreateObjectName does), with its list item and a fresh motion (one key at frame 0); the last
 * child of `parent`, or at the end of the top level when parent is null. An item (type 128) goes
 * to the end of the workspace's item list whatever the parent. The object is counted, takes the
 * appearance iAppearance_Flag, a null gets the handler "Null", and the object list, the frame and
 * the views are refreshed. It does not become the active object (ChangeObject does that).
 * Returns null when it could not be made; the user has then been told why ("There isn't enough
 * memory available", "The object name is too long.", "An object can't be put under an item.")
 * and nothing is left behind. */
typedef QVObject* (*QVCreateQVObjectFunc)(const char* name, int32_t type, QVObject* parent);
/* Rebuilds the object list from the hierarchy that starts at `first` (null: the workspace's
 * root list), unless the active mode builds a list of its own. RegenerateList also keeps the
 * scroll offset within the rows. */
typedef void (*QVCreateListFunc)(QVObject* first);
typedef void (*QVRegenerateListFunc)(QVObject* first);
/* Makes `list` the list shown in the panel (ignored when null). */
typedef void (*QVSetActiveListFunc)(QVList* list);
/* Rebuilds sSelected_Objects (objects of selected object rows) and sSelected_Items (selected
 * channel rows, the active channel's row first when any channel row is selected) from the
 * object list, reusing entries in order. */
typedef void (*QVCreateSelectionListsFunc)(void);
/* Makes obj the active object. 0 when it already was (nothing is sent); otherwise 1024 when its
 * kind (type, subtype, motion options) matches the previous active object's, 256 when not. */
typedef int32_t (*QVChangeObjectFunc)(QVObject* obj);
/* Unlinks item from the chain, releases it and lowers *count by one (not below 0; count may be
 * null). */
typedef void (*QVRemoveItemFunc)(QVListItem** head, QVListItem* item, int32_t* count);
/* Appends a zero-filled item at the end of the chain (or makes it the head) and returns it;
 * null after the out-of-memory message. */
typedef QVListItem* (*QVNewItemFunc)(QVListItem** head);
/* A new entry for `object` of `kind` at the end of the chain; kind 0 copies the object's name
 * into the label. *count grows by one. Null after the out-of-memory message. */
typedef QVListItem* (*QVNewDependentFunc)(QVListItem** head, QVObject* object, int32_t kind, int32_t* count);
/* The entry of the chain whose ref_object is `object`, or null. */
typedef QVListItem* (*QVDependentExistsFunc)(QVListItem* first, QVObject* object);
/* which 0: b becomes a dependent of object a (once) and, for kind 0, a of b too.
 * which 1: b is added to the effect list of the handler record a; which 2: to the handler list
 * of the effect record a (once each). */
typedef void (*QVAddDependentFunc)(void* a, void* b, int32_t which, int32_t kind);
/* Clears b's entry in the list chosen as for AddDependent (the entry stays, with a null
 * ref_object); for which 0 and a kind-0 entry also a's entry in b's dependents. */
typedef void (*QVRemoveDependentFunc)(void* a, void* b, int32_t which);
/* A new link entry for `object`; *count grows by one. Null after the out-of-memory message. */
typedef QVListItem* (*QVNewLinkFunc)(QVListItem** head, QVObject* object, int32_t* count);
/* The entry of the chain whose object is `object`, or null. */
typedef QVListItem* (*QVLinkExistsFunc)(QVListItem* first, QVObject* object);
/* Adds b to a's links once / removes it. */
typedef void (*QVAddLinkFunc)(QVObject* a, QVObject* b);
typedef void (*QVRemoveLinkFunc)(QVObject* a, QVObject* b);
/* A link entry carrying an extra value. */
typedef QVListItem* (*QVNewEffectLinkFunc)(QVListItem** head, QVObject* object, int32_t value, int32_t* count);
typedef void (*QVAddEffectLinkFunc)(QVObject* a, QVObject* b, int32_t value);
/* Adds source to the effect sources of obj's module attachment once (nothing when obj has no
 * attachment) / removes it. */
typedef void (*QVAddEffectSourceFunc)(QVObject* obj, QVObject* source);
typedef void (*QVRemoveEffectSourceFunc)(QVObject* obj, QVObject* source);
/* Releases every item of the chain; the head becomes null. */
typedef void (*QVClearListFunc)(QVListItem** head);
/* Published for modules; they leave the list as it is. */
typedef void (*QVAlphabetizeListFunc)(void* list);
typedef void (*QVHierarchyOrderListFunc)(void* list);
/* 1 when obj, its linked object, anything in its first_child subtree or any following sibling
 * (with their subtrees and linked objects) is called `name` (case-sensitive); 0 otherwise and for
 * a null obj. From the first top-level object it covers the whole hierarchy. */
typedef int32_t (*QVCheckObjectNameFunc)(const QVObject* obj, const char* name);
/* Makes name unique against the workspace's hierarchy and named lists by appending "_<n>", n
 * counting from 1; with QV_NAME_CUT_NUMBER a numeric suffix is replaced and its width kept with
 * leading zeros (box_007 -> box_001). `name` must be a buffer of QV_OBJECT_NAME_SIZE bytes.
 * Returns the number appended (0 when the name was free), or -1 when the name does not fit the
 * buffer (nothing is changed then). */
typedef int32_t (*QVCreateObjectNameFunc)(char* name, int32_t flags);
/* Collapses obj's channel rows in the object list. */
typedef void (*QVCollapseChannelsFunc)(QVObject* obj);
/* Set-up of a freshly created object (collapses its channel rows in the object list). */
typedef void (*QVInitObjectInfoFunc)(QVObject* obj);
/* Takes obj out of its sibling list (children stay attached to it); clear_links also clears
 * obj's parent and sibling links. The parent's child_count drops by one, never below 0. An
 * object that is not in a list is left where it is (only its links are cleared on request). */
typedef void (*QVRemoveObjectFunc)(QVObject* obj, int32_t clear_links);
/* Makes child the last child of parent (parent null: the end of the top-level list). A child
 * still in a sibling list is taken out first. When parent lies in child's subtree, parent is
 * first moved into child's former place, so that no cycle arises. Returns the former last
 * child, or null when parent had no children. */
typedef QVObject* (*QVAddObjectFunc)(QVObject* parent, QVObject* child);
/* Puts obj into before's sibling list just ahead of before, under before's parent (before null:
 * at the end of the top-level list). When before lies in obj's subtree, obj's children first
 * take obj's place so that obj can move without taking before along. */
typedef void (*QVInsertObjectFunc)(QVObject* before, QVObject* obj);
/* Moves obj to just ahead of before (before null: to the end of the top-level list); nothing
 * when it is already there. */
typedef void (*QVRearrangeSiblingFunc)(QVObject* before, QVObject* obj);
/* Rebuilds everything derived from the keys: per-channel key counts, first and last keys and
 * spans, the segment handles, the selection counts, the hot-spot numbering, the path lengths and
 * the key-time index. Call after any change of keys, key times or channel masks. */
typedef void (*QVUpdateKeysFunc)(QVMotion* motion);
/* Allocates the hot spots of every key and of the motion, and points each channel record back
 * at the motion. For a motion whose hot-spot pointers are not its own (just copied or loaded):
 * existing pointers are overwritten, not freed. */
typedef int32_t (*QVInitMotionHotspotsFunc)(QVMotion* motion);
/* A fresh motion with exactly one key at time 0 holding all twelve channels (scale values 1.0),
 * every default set, its hot spots allocated and the derived data built. */
typedef int32_t (*QVInitQVMotionFunc)(QVMotion* motion);
/* The same defaults without allocating anything and without touching the key array. */
typedef void (*QVInitQVMotionDefaultsFunc)(QVMotion* motion);
/* Samples every segment at nine evenly spaced times and sets each key's path_length and the
 * motion's total_length. */
typedef void (*QVMotionLengthFunc)(QVMotion* motion);
/* Path length at a time. */
typedef double (*QVMotionPositionFunc)(QVMotion* motion, double time);
/* The time at which the path reaches a length (the inverse of MotionPosition). */
typedef double (*QVMotionLengthToFrameFunc)(QVMotion* motion, double length);
/* Replaces dst with a copy of src with keys of its own. dst's former keys, hot spots and channel
 * rows are freed; the copy has no hot spots or rows yet (call InitMotionHotspots). dst keeps its
 * two kept_words. */
typedef int32_t (*QVCopyMotionFunc)(QVMotion* dst, const QVMotion* src);
/* Copies one key's contents (not its time or hot spots) into another. */
typedef void (*QVRecordKeyFunc)(QVKey* dst, const QVKey* src);
/* Copies one channel's value, tension, continuity, bias, flags, eases and handles from one
 * key/channel to another and adds dst_channel to the destination's channel mask. */
typedef void (*QVRecordChannelFunc)(QVKey* dst, int32_t dst_channel, const QVKey* src, int32_t src_channel);
/* 1 when (x, y) lies strictly inside the box's x and y extents; 0 otherwise or for null. */
typedef int32_t (*QVClickHotSpotFunc)(const QVHotSpot* hotspot, double x, double y);

/* Copying, mirroring and deleting objects. */
/* The data of the copy events (category 11 flags 8, 0x40 and 0x200; category 16 likewise): the
 * object copied, its copy (null before the copy is made), and the mirror settings. */
typedef struct QVCopyRecord {
  QVObject* source;
  QVObject* copy;
  int32_t mirror;  /* non-zero: the channels in mask were negated in the copy */
  uint32_t mask;
} QVCopyRecord;
/* The data of the delete events (category 11 flags 4 and 0x100, category 16 flag 4): the object
 * and the two flags its deleter passed. With 0x100 the object has been freed: its address is
 * only good for comparing. */
typedef struct QVDeleteRecord {
  QVObject* object;
  int32_t flag1;
  int32_t flag2;
} QVDeleteRecord;
QV_ORDER(QVCopyRecord, source, copy);
QV_ORDER(QVCopyRecord, copy, mirror);
QV_ORDER(QVCopyRecord, mirror, mask);
QV_ORDER(QVDeleteRecord, object, flag1);
QV_ORDER(QVDeleteRecord, flag1, flag2);
/* CopyQVObject(parent, after, source, pass): a copy of source (its name made unique with the
 * numeric suffix replaced, its geometry loaded again from source's object file, its type,
 * flags, appearance, display settings, motion and handler) put under parent directly after
 * `after`, or at the head of parent's children when after is null (parent null: the top
 * level). `pass` is handed through and not read. Null after the out-of-memory message. */
typedef QVObject* (*QVCopyQVObjectFunc)(QVObject* parent, QVObject* after, QVObject* source,
                                        int32_t pass);
/* CopyQVObjectHierarchy(parent, after, first, pass): copies the sibling list that starts at
 * first, each with its whole subtree, after `after` under parent. Returns the last copy made. */
typedef QVObject* (*QVCopyQVObjectHierarchyFunc)(QVObject* parent, QVObject* after,
                                                 QVObject* first, int32_t pass);
/* MirrorQVObject / MirrorQVObjectHierarchy: as the copies, with the channels in mask (bit n for
 * channel n) negated in every key and in the reference values of each copy. */
typedef QVObject* (*QVMirrorQVObjectFunc)(QVObject* parent, QVObject* after, QVObject* source,
                                          int32_t pass, uint32_t mask);
typedef QVObject* (*QVMirrorQVObjectHierarchyFunc)(QVObject* parent, QVObject* after,
                                                   QVObject* first, int32_t pass, uint32_t mask);
/* PerformObjectCopy(hierarchy, mirror, mask): copies the selected objects and the active one
 * (with hierarchy, their descendants too; linked objects and goals come along), each next to its
 * source, or under the copy of its parent when that was copied too. Goals copied with their end
 * effectors are taken over by the effectors' copies. The copy of the active object becomes
 * active. */
typedef void (*QVPerformObjectCopyFunc)(int32_t hierarchy, int32_t mirror, uint32_t mask);
/* DeleteQVObject(obj, flag1, flag2): deletes obj (its children move up into its place, right
 * after it); the flags travel in the QVDeleteRecord. Every pointer the workspace keeps at obj is
 * cleared. */
typedef void (*QVDeleteQVObjectFunc)(QVObject* obj, int32_t flag1, int32_t flag2);
/* FreeObjectMem(obj): releases what the workspace owns in obj (keys, hot spots, channel rows,
 * module bindings, instance data, links and dependents), not the record itself. */
typedef void (*QVFreeObjectMemFunc)(QVObject* obj);

/* Matrices, rotations, transforms, frame evaluation and inverse kinematics. */
/* Brings the scene to `time` (frames). `first` is what callers pass (the first top-level
 * object); evaluation always starts from the workspace's own hierarchy. While the interface is
 * active and playing, a second call for the same time does nothing. */
typedef void (*QVPerform_FrameFunc)(QVObject* first, double time);
/* World position of obj computed from the current channels of obj and its ancestors alone,
 * without the cached transforms. */
typedef void (*QVEndeffPosFunc)(QVObject* obj, double out[3]);
/* Turns obj (its rotation channels, through SetRotation) by the shortest rotation that carries
 * direction a onto direction b, both given in obj's parent frame and normalised in place. A zero
 * a or b turns nothing. */
typedef void (*QValignAtoB_minmaxFunc)(QVObject* obj, double* a, double* b);
/* Turns each of the non-null direction vectors a, b, c into obj's parent frame (v = v x P^-1,
 * P the parent's world matrix, each row of which is taken as one axis scaled by its length; a
 * zero row gives 0). Nothing happens when obj has no parent. */
typedef void (*QVinverse_alignFunc)(QVObject* obj, double* a, double* b, double* c);
/* Moves object a (its position channels) by the difference of b's and a's world positions, and
 * marks the change; nothing when they already coincide. */
typedef void (*QVmovea_to_bFunc)(QVObject* a, QVObject* b);
/* Evaluates the channels in `mask` at *time into out[0..11]; channels outside the mask get their
 * default (1.0 for scale, else 0.0). A motion with a single key yields that key's twelve values
 * whatever the mask. no_ease != 0 skips the ease curve. *time is unchanged on return. */
typedef void (*QVCalculateMotionFunc)(QVMotion* motion, double* time, uint32_t mask, int32_t no_ease, double out[QV_CHANNELS]);
/* 3x3 identity; with full also column 3 = (0, 0, 0) and row 3 = (0, 0, 0, 1). */
typedef void (*QVInitMatrixFunc)(QVMatrix m, int32_t full);
/* Rows 0-2 (3 or 4 columns) and, with full, row 3. */
typedef void (*QVCopyMatrixFunc)(QVMatrix dst, const QVMatrix src, int32_t full);
/* dst = a x b over 3x3 or 4x4; with full 0 row 3 and column 3 of dst are untouched. dst may be
 * a or b. */
typedef void (*QVMultMatrixFunc)(QVMatrix dst, const QVMatrix a, const QVMatrix b, int32_t full);
/* dst(i, j) = src(j, i) for i < rows and j < columns (each at most 4). dst may be src. */
typedef void (*QVTransposeMatrixGenFunc)(QVMatrix dst, const QVMatrix src, int32_t columns, int32_t rows);
/* dst 3x3 = transpose of src 3x3; with full also dst(i, 3) = src(3, i) for i < 3 and
 * dst(3, 3) = src(3, 3); dst(3, 0..2) stay as they were. dst may be src. */
typedef void (*QVTransposeMatrixFunc)(QVMatrix dst, const QVMatrix src, int32_t full);
/* m = T x m, T the identity with row 3 = (tx, ty, tz, 1); only row 3 of m can change, so with
 * full 0 nothing happens. */
typedef void (*QVTranslateMatrixFunc)(QVMatrix m, double tx, double ty, double tz, int32_t full);
/* m = diag(sx, sy, sz, 1) x m. */
typedef void (*QVScaleMatrixFunc)(QVMatrix m, double sx, double sy, double sz, int32_t full);
/* m = R x m with R the rotation about x, y or z by angle_rad. */
typedef void (*QVRotateXMatrixFunc)(QVMatrix m, double angle_rad, int32_t full);
typedef void (*QVRotateYMatrixFunc)(QVMatrix m, double angle_rad, int32_t full);
typedef void (*QVRotateZMatrixFunc)(QVMatrix m, double angle_rad, int32_t full);
/* v = v / |v|; a zero vector stays zero. */
typedef void (*QVNormalizeFunc)(double v[3]);
/* out = in x M (3x3), plus row 3 when translate is non-zero. out may be in. */
typedef void (*QVTransformPointFunc)(const QVMatrix m, double out[3], const double in[3], int32_t translate);
/* Object matrix from channels (x, y, z, heading, pitch, bank, xscale, yscale, zscale); with full
 * the position goes into row 3. Pivots play no part here. */
typedef void (*QVCreateObjectMatrixFunc)(QVMatrix m, const double channels[9], int32_t full);
/* Element-wise sum dst = a + b over 3x3 or 4x4. */
typedef void (*QVConcantenateMatrixFunc)(QVMatrix dst, const QVMatrix a, const QVMatrix b, int32_t full);
/* Rows 0-2 of src scaled to unit length; a row of length exactly 0 or 1 is copied unchanged.
 * With full, column 3 and row 3 become (0, 0, 0, 1). dst may be src. */
typedef void (*QVFilterObjectMatrixFunc)(QVMatrix dst, const QVMatrix src, int32_t full);
/* out = b x a (not normalised). out may be a or b. */
typedef void (*QVCalculateNormalFunc)(const double a[3], const double b[3], double out[3]);
/* Orthonormal frame whose z axis (row 2) is the direction; with full row 3 = position (null:
 * the origin). A zero or null direction gives the identity frame. */
typedef void (*QVVectorToMatrixFunc)(QVMatrix m, const double direction[3], const double position[3], int32_t full);
/* Sets child's position and rotation so that, once child is linked under parent, it keeps its
 * world position and orientation. Returns child (null when either object is null). */
typedef QVObject* (*QVParentObjectFunc)(QVObject* parent, QVObject* child);
/* Sets obj's position and rotation to its world values, ready to leave its parent. Returns obj,
 * or null when obj has no parent. */
typedef QVObject* (*QVUnParentObjectFunc)(QVObject* obj);
/* Turns obj to the world orientation of target (relative to obj's parent when it has one).
 * Writes the rotation channels directly and marks nothing stale: the caller marks what it needs. */
typedef void (*QVAlignToFunc)(QVObject* obj, QVObject* target);
/* Heading, pitch, bank of a rotation matrix (the inverse of CreateObjectMatrix for unit scale;
 * rows are normalised first, so scale is ignored). Results lie in [−π, π] for heading and bank
 * and [−π/2, π/2] for pitch. A row 2 pointing straight up or down gives heading π/2, with bank
 * taking the remaining turn. */
typedef void (*QVGetHPBFromMatrixFunc)(const QVMatrix m, double hpb[3]);
/* As GetHPBFromMatrix, then every angle a ≤ 0 becomes a + 2π: results lie in (0, 2π]. */
typedef void (*QVGetHPBFromMatrix2PIFunc)(const QVMatrix m, double hpb[3]);
/* Turns v in place: x' = x·d − z·c; s = x·c + z·d; y' = s·a + y·b; z' = s·b − y·a. */
typedef void (*QVFindBankFunc)(double v[3], double a, double b, double c, double d);
/* A matrix ready for the graphics library's matrix load: rows 0-2 of m's 3x3 each multiplied by
 * scale[row] (copied when scale is null), column 3 zero, row 3 = (translation, 1) or
 * (0, 0, 0, 1). Returns the first element of out, or null when out is null. */
typedef double* (*QVCreateGLMatrixFunc)(QVMatrix out, const QVMatrix m, const double* scale, const double* translation);
/* Heading, pitch, bank of the shortest rotation that turns direction a into direction b;
 * normalises a and b in place. A zero a or b gives no rotation; opposite directions give a half
 * turn about an axis square to a (about y when a is not vertical). */
typedef void (*QVCreateAlignmentHPBFunc)(double a[3], double b[3], double hpb[3]);
/* Spherical interpolation between the orientations held in entries 3-5 (heading, pitch, bank)
 * of the channel arrays a and b: t = 0 gives a, t = 1 gives b. Returns 1.0. */
typedef double (*QVQuatTweenRotFunc)(double t, const double* a, const double* b, double hpb[3]);
/* Channel values by selector (QV_SELECT_...). At dAnim_Clock: 0-11 one value, 15-18
 * three, 19 nine, 20 and 0xfff twelve, 21 world position, 22 world rotation; 12-14 write
 * nothing. At another time: 0-11 one value, 12-14 one world coordinate, 15-17 three, 19 nine,
 * 20 and 0xfff twelve, 21 world position, 22 world rotation; 18 writes nothing. */
typedef void (*QVGetChannelsFunc)(QVObject* obj, int32_t which, double time, double* out);
/* Matrix selectors 27 local, 28 world, 29 filtered world; at dAnim_Clock from the caches,
 * otherwise built from the motion at `time`. Other selectors write nothing. */
typedef void (*QVGetMatrixFunc)(QVObject* obj, int32_t which, double time, QVMatrix out);
/* World position (recomputed if 0x010) and world heading, pitch, bank (if 0x008). */
typedef void (*QVGetWorldPosFunc)(QVObject* obj, double out[3]);
typedef void (*QVGetWorldRotationFunc)(QVObject* obj, double out[3]);
/* Cached getters: recompute if stale (0x001, 0x002, 0x004), then copy the 3x3 part. */
typedef void (*QVGetLocalMatrixFunc)(QVObject* obj, QVMatrix out);
typedef void (*QVGetWorldMatrixFunc)(QVObject* obj, QVMatrix out);
typedef void (*QVGetFilteredWorldMatrixFunc)(QVObject* obj, QVMatrix out);
/* World position at `time`, from the motions of obj and its ancestors. */
typedef void (*QVGetWorldPosTimeFunc)(QVObject* obj, double time, double out[3]);
/* Setters. Each compares the new values with the stored ones bit for bit and marks only what
 * changed. update_now recomputes the object's stale values at once; no_propagate recomputes
 * the descendants at once instead of marking them.
 *
 * SetChannels takes a channel selector (0-11, 15-21, 0xfff); others change nothing. After any
 * change it refreshes the linked object's flag word from that object's effect module. */
typedef void (*QVSetChannelsFunc)(QVObject* obj, int32_t which, const double* values, int32_t update_now, int32_t no_propagate);
/* Channels 0-2 and 3-5. Return obj. */
typedef QVObject* (*QVSetPositionFunc)(QVObject* obj, const double pos[3], int32_t update_now, int32_t no_propagate);
typedef QVObject* (*QVSetRotationFunc)(QVObject* obj, const double hpb[3], int32_t update_now, int32_t no_propagate);
/* Copies the 3x3 part of m into the local (27) or world (28) matrix without touching the
 * channels; other selectors change nothing. */
typedef void (*QVSetMatrixFunc)(QVObject* obj, int32_t which, const QVMatrix m, int32_t update_now, int32_t no_propagate);
/* The recomputations, callable directly: each recomputes unconditionally and clears its bit. */
typedef void (*QVUpdateLocalMatrixFunc)(QVObject* obj);
typedef void (*QVUpdateWorldMatrixFunc)(QVObject* obj);
typedef void (*QVUpdateFilteredWorldMatrixFunc)(QVObject* obj);
typedef void (*QVUpdateWorldPosFunc)(QVObject* obj);
typedef void (*QVUpdateWorldRotationFunc)(QVObject* obj);
/* Marks obj as if the selected channels had changed, without writing values, and passes the
 * descendant bits on with SetDependantsBits. */
typedef void (*QVSetUpdateFlagsFunc)(QVObject* obj, int32_t which);
/* ORs bits (with 0x00c added when they hold 0x002) into every descendant of obj, children in
 * sibling order, depth first. obj itself is not marked. */
typedef void (*QVSetDependantsBitsFunc)(QVObject* obj, uint32_t bits);
/* Clears bits in every descendant of obj, in the same order. */
typedef void (*QVClearDependantsBitsFunc)(QVObject* obj, uint32_t bits);

/* The edit tools: one drag step of view (view->mouse.delta) turned into new values of the active
 * object's channels, written into out[12] as base + change (base: the reference values with
 * record 0, else the motion at `time`); while recording, the changed channels are set in key
 * `key`'s channel mask. A channel hot spot (kind 0) changes the active channel, any other the
 * two channels named by its axes. PivotMotionEdit changes nothing. */
typedef void (*QVMoveMotionEditFunc)(ViewRecord* view, QVHotSpot* hotspot, double* out, double time, int32_t key, int32_t record);
typedef QVMoveMotionEditFunc QVRotateMotionEditFunc;
typedef QVMoveMotionEditFunc QVScaleMotionEditFunc;
typedef QVMoveMotionEditFunc QVPivotMotionEditFunc;

/* Keys of a motion. */
/* Brings active_key into 0..key_count-1: clamped, or with wrap non-zero wrapped around. */
typedef void (*QVVerifyActiveKeyFunc)(QVMotion* motion, int32_t wrap);
/* 1 + the index of the first key whose time lies within +-0.01 of time, or 0. */
typedef int32_t (*QVIsKeyTimeFunc)(const QVMotion* motion, double time);
/* Creates a key at time, in time order, as a copy of its neighbour carrying the motion's current
 * values; it becomes the active key. With reuse non-zero and a key already within +-0.01 of
 * time, nothing is created and that key's index + 1 is returned. 0 when a key was created; -1
 * after the out-of-memory message or for a time that is not finite. */
typedef int32_t (*QVCreateKeyFunc)(QVMotion* motion, double time, int32_t reuse);
/* Puts a copy of key's contents at time (into the key already there, if any), as the active key.
 * 0; -1 after the out-of-memory message (nothing is written then). */
typedef int32_t (*QVInsertKeyFunc)(QVMotion* motion, const QVKey* key, double time);
/* Deletes the key at index with its hot spots; the only key is reset instead (time 0, all
 * channels, values 0 and scale 1). An index out of range does nothing. */
typedef void (*QVDeleteKeyFunc)(QVMotion* motion, int32_t index);
/* Makes channel (clamped to 0..11) the object's active channel. */
typedef void (*QVSetActiveChannelFunc)(QVObject* object, int32_t channel);
/* The selection (0/1) of a key on a channel; 0 for a key or channel out of range. */
typedef int32_t (*QVCheckKeySelectionFunc)(const QVMotion* motion, int32_t key, int32_t channel);
/* Selects / deselects a key on a channel, keeping the selection counts. */
typedef void (*QVSelectKeyFunc)(QVMotion* motion, int32_t key, int32_t channel);
typedef QVSelectKeyFunc QVDeselectKeyFunc;
/* The key's channel_mask bits within the scope: 0 the channel, 1 its group of three, 2 the
 * position/rotation/scale bits 0x1ff, 3 all twelve; any other scope takes channel as the mask. */
typedef uint32_t (*QVCheckChannelInclusionFunc)(const QVMotion* motion, int32_t key,
                                                int32_t channel, int32_t scope);
/* Set, clear or flip the scope's bits in the key's channel_mask, then UpdateKeys. */
typedef void (*QVIncludeChannelFunc)(QVMotion* motion, int32_t key, int32_t channel,
                                     int32_t scope);
typedef QVIncludeChannelFunc QVExcludeChannelFunc;
typedef QVIncludeChannelFunc QVToggleChannelFunc;
/* RunPanelKeyCommand(command, scope): one of the main panel's key buttons on the active object's
 * keys: command 0 Create, 1 Copy, 2 Cut, 3 Paste, 4 Delete (others do nothing); scope 0 "Key",
 * 1 "Frame", 2 "Range". The mouse buttons held as it starts choose the channels: left the
 * active channel, else right whole keys, else every channel but the active one. */
typedef void (*QVRunPanelKeyCommandFunc)(int32_t command, int32_t scope);

/* The host scene in the workspace. */
/* GetLWObjects(after): imports every object of the host scene after `after` (null: at the end of
 * the top level); 0, or 2 when the host scene has none or memory ran out. */
typedef int32_t (*QVGetLWObjectsFunc)(QVObject* after);
/* FreeLWObjects(holder, full): clears the workspace scene; full 1 frees every object, any other
 * value keeps the active camera as a fresh default camera, the only object left. */
typedef void (*QVFreeLWObjectsFunc)(QVObject* holder, int32_t full);
/* ClearLWObjects(holder, full): FreeLWObjects without giving the freed memory back to the
 * system, for a caller that builds a new scene at once and gives back what is left free after
 * (malloc_trim). Same arguments and notifications. */
typedef void (*QVClearLWObjectsFunc)(QVObject* holder, int32_t full);

/* The undo history. Undo() takes the workspace back one edit and Redo() forward again; each
 * returns 0 when it did, 1 when there was no step (the status text says so) or memory ran out.
 * Modules hear the scene replaced as on a side-file load. PushUndoStep() keeps the workspace as
 * it is now as one step; call it before a module's own edit so that the edit can be undone
 * (inside an edit the workspace already keeps, it joins that step); 0 on success. */
typedef int32_t (*QVUndoFunc)(void);
typedef int32_t (*QVRedoFunc)(void);
typedef int32_t (*QVPushUndoStepFunc)(void);

/* The module system's functions: their types are declared with the records they act on
 * (tovarin/functions.h, tovarin/dispatch.h, tovarin/instance.h) under the same names, e.g.
 * QVGetFunctionFunc, QVNotifyModesFunc, QVSetObjectHandlerFunc. Functions sharing a shape: */
typedef QVNotifyModesFunc QVNotifyModesExFunc;
typedef QVNotifyObjectFunc QVNotifyHandlerFunc;
typedef QVNotifyObjectFunc QVNotifyEffectFunc;
typedef QVNotifyObjectFunc QVNotifyLinksFunc;
typedef QVNotifyObjectFunc QVCallHandlerFunc;

/* Exporting the scene as glTF 2.0. ExportGLTF(path, first, last) writes frames first to last at
 * dFPS frames a second to path (.gltf text or .glb binary): every object as a node, meshes with
 * their surface colours, the active camera, and one animation whose world transforms stay within
 * 1e-4 of the workspace's at every frame. 0 when written (warnings shown); 1 after an error
 * message, no file left behind. ExportGLTFOptions takes QV_EXPORT_... flags as well. */
#define QV_EXPORT_SUBFRAMES 0x1u /* samples may lie between frames, up to sixteen a frame */
typedef int32_t (*QVExportGLTFFunc)(const char* path, int32_t first, int32_t last);
typedef int32_t (*QVExportGLTFOptionsFunc)(const char* path, int32_t first, int32_t last,
                                           uint32_t flags);

#ifdef __cplusplus
}
#endif

#endif
