/* Events sent to modules: a category (0-31) and one flag bit. A module hears an event when its
 * mask word for the category (event_masks[category]) has the flag's bit; its answer is non-zero
 * when it handled the event. Where the workspace tests the answer ("overridable" below), a
 * non-zero answer makes it skip its own work for that step. C99. */
#ifndef TOVARIN_EVENTS_H
#define TOVARIN_EVENTS_H

#include "tovarin/types.h"

/* Categories. */
#define QV_CATEGORY_LIST 0              /* item list view and interface */
#define QV_CATEGORY_LIST_ROW 1          /* rows of the item list */
#define QV_CATEGORY_WORLD 3             /* world view */
#define QV_CATEGORY_WORLD_OBJECT 4      /* objects in the world view */
#define QV_CATEGORY_PICK_AREA 5         /* objects' screen pick areas */
#define QV_CATEGORY_GRAPH 6             /* graph pane and key editing */
#define QV_CATEGORY_GRAPH_INPUT 7       /* graph pane input */
#define QV_CATEGORY_LOCATOR 8           /* locators of the graph pane */
#define QV_CATEGORY_EFFECT_INTERFACE 9  /* effects' interface life cycle */
#define QV_CATEGORY_FRAME 10            /* frame evaluation */
#define QV_CATEGORY_OBJECT 11           /* object creation, copy, deletion, selection */
#define QV_CATEGORY_PLAYBACK 15         /* playback and interface refresh */
#define QV_CATEGORY_DEPENDENT 16        /* sent to an object's dependents only */
#define QV_CATEGORY_MAIN_LOOP 30        /* the workspace's main loop */
#define QV_CATEGORY_SESSION 31          /* the activation's life cycle */

/* Category 0: list view and interface. */
#define QV_LIST_BUILD 0x1u              /* object list created or regenerated; 0: default list */
#define QV_LIST_GL_CREATED 0x2u         /* the panel's OpenGL controls were created */
#define QV_LIST_MODULE_REDRAW 0x4u      /* module-only redraw of the list view */
#define QV_LIST_MODE_ACTIVATED 0x100u   /* sent to the new mode; 0: default list */
#define QV_LIST_MOUSE_PRESS 0x200u      /* overridable */
#define QV_LIST_MOUSE_DRAG 0x400u       /* overridable */
#define QV_LIST_MOUSE_RELEASE 0x800u    /* overridable */
#define QV_LIST_DRAW_BEGIN 0x4000u      /* before the list; overridable */
#define QV_LIST_DRAW_ROWS 0x20000u      /* the rows; 0: the default list is drawn */
#define QV_LIST_KEY_DOWN 0x100000u      /* data: key record; overridable */
#define QV_LIST_KEY_UP 0x200000u        /* data: key record; overridable */

/* Category 1: rows of the list view. */
#define QV_ROW_PRESS 0x10u              /* press in the list; then on the row's object */
#define QV_ROW_DRAG_START 0x20u         /* a row drag may start; overridable */
#define QV_ROW_RELEASE 0x40u            /* overridable */
#define QV_ROW_APPEARANCE_CLICK 0x80u   /* overridable */
#define QV_ROW_LOCK_CLICK 0x400u        /* overridable */
#define QV_ROW_CHILDREN_CLICK 0x2000u   /* overridable */
#define QV_ROW_NAME_CLICK 0x10000u      /* overridable */
#define QV_ROW_DRAW 0x80000u            /* the handler draws the row */
#define QV_ROW_DRAW_ICONS 0x800000u     /* the handler draws the row's icons */
#define QV_ROW_DRAW_NAME 0x1000000u     /* the handler draws the row's name */

/* Category 3: world view. */
#define QV_WORLD_GL_SETUP 0x2u
#define QV_WORLD_MODULE_REDRAW 0x4u
#define QV_WORLD_MOUSE_PRESS 0x100u     /* overridable */
#define QV_WORLD_MOUSE_DRAG 0x200u      /* data: drag record; overridable */
#define QV_WORLD_MOUSE_RELEASE 0x400u
#define QV_WORLD_VIEWPORT 0x10000u      /* before viewport and scissor; overridable */
#define QV_WORLD_PROJECTION 0x20000u    /* before centring and projection; overridable */
#define QV_WORLD_DRAW_BEGIN 0x40000u    /* overridable: nothing is drawn */
#define QV_WORLD_DRAW_END 0x200000u     /* subject: the active object */
#define QV_WORLD_OBJECTS_DRAWN 0x400000u /* overridable: drawing ends */
#define QV_WORLD_KEY_DOWN 0x800000u     /* data: key record; overridable */
#define QV_WORLD_KEY_UP 0x1000000u      /* data: key record; overridable */

/* Category 4: objects in the world view. */
#define QV_OBJECT_PRESS_BEGIN 0x20u     /* overridable */
#define QV_OBJECT_DRAG 0x40u            /* data: drag record; overridable */
#define QV_OBJECT_RELEASE 0x80u
#define QV_OBJECT_DRAW 0x100u           /* overridable: the object drawer draws nothing */
#define QV_OBJECT_PRESS_HOTSPOTS 0x200u /* overridable */
#define QV_OBJECT_DRAG_KEY 0x400u       /* data: drag record; overridable */
#define QV_OBJECT_DRAW_CONTROLLER 0x800u /* overridable */
#define QV_OBJECT_DRAW_PATH 0x1000u     /* overridable */
#define QV_OBJECT_PRESS_PATH 0x2000u    /* overridable */

/* Category 5: pick areas. */
#define QV_PICK_AREA 0x1u               /* the handler computes the area; overridable */

/* Category 6: graph pane and key editing. */
#define QV_GRAPH_MODULE_REDRAW 0x4u
#define QV_GRAPH_MOUSE_PRESS 0x80u      /* overridable */
#define QV_GRAPH_DRAW_CURVES 0x20000u
#define QV_GRAPH_KEY_CREATE 0x800000u   /* subject: the object */
#define QV_GRAPH_KEYS_COPY 0x1000000u
#define QV_GRAPH_KEYS_CUT 0x2000000u
#define QV_GRAPH_KEYS_PASTE 0x4000000u
#define QV_GRAPH_KEYS_DELETE 0x8000000u
#define QV_GRAPH_KEY_DOWN 0x10000000u   /* data: key record; overridable */
#define QV_GRAPH_KEY_UP 0x20000000u     /* data: key record; overridable */

/* Category 7: graph pane input. */
#define QV_GRAPH_PRESS_ABOVE_LOCATORS 0x80000u /* overridable */
#define QV_GRAPH_KEY_DRAG 0x100000u     /* data: key-drag record; overridable */

/* Category 8: locators (subject: the active object). */
#define QV_LOCATOR_PRESS_IN 0x200u
#define QV_LOCATOR_PRESS_OUT 0x400u
#define QV_LOCATOR_PRESS_CURRENT 0x800u
#define QV_LOCATOR_DRAG_IN 0x1000u
#define QV_LOCATOR_DRAG_OUT 0x2000u
#define QV_LOCATOR_DRAG_CURRENT 0x4000u
#define QV_LOCATOR_RELEASE_IN 0x8000u
#define QV_LOCATOR_RELEASE_OUT 0x10000u
#define QV_LOCATOR_RELEASE_CURRENT 0x20000u

/* Category 9: effects' interface. */
#define QV_EFFECT_CONTROLS_CREATED 0x1u
#define QV_EFFECT_PANEL_OPENED 0x2u

/* Category 10: frame evaluation; each "after" flag is its "before" flag shifted left by 6. */
#define QV_FRAME_CHANNELS_BEFORE 0x2u
#define QV_FRAME_MOTION_BEFORE 0x4u
#define QV_FRAME_MODULE_STAGE_BEFORE 0x8u
#define QV_FRAME_IK_BEFORE 0x10u
#define QV_FRAME_MATRICES_BEFORE 0x20u
#define QV_FRAME_FINAL_BEFORE 0x40u
#define QV_FRAME_CHANNELS_AFTER 0x80u
#define QV_FRAME_MOTION_AFTER 0x100u
#define QV_FRAME_MODULE_STAGE_AFTER 0x200u
#define QV_FRAME_IK_AFTER 0x400u
#define QV_FRAME_MATRICES_AFTER 0x800u
#define QV_FRAME_FINAL_AFTER 0x1000u
#define QV_FRAME_DONE 0x200000u
#define QV_FRAME_AFTER(before) ((before) << 6)

/* Category 11: objects. */
#define QV_OBJECT_DELETING 0x4u         /* data: delete record */
#define QV_OBJECT_COPIED 0x8u           /* data: copy record; subject: the new object */
#define QV_OBJECT_BATCH_COPYING 0x40u   /* each object about to be copied */
#define QV_OBJECT_DELETED 0x100u        /* deletion finished */
#define QV_OBJECT_BATCH_COPIED 0x200u   /* data: copy record; each copy, once all are made */
#define QV_OBJECT_SELECTING 0x80000u    /* the new active object, before the change */
#define QV_OBJECT_SELECTED 0x100000u    /* the new active object, after the change */
#define QV_OBJECT_DESELECTING 0x200000u /* the old active object, before the change */
#define QV_OBJECT_DESELECTED 0x400000u  /* the old active object, after the change */
#define QV_OBJECT_PICKED 0x800000u

/* Category 16: the same object events, sent to an object's dependents. */
#define QV_DEPENDENT_DELETING 0x4u
#define QV_DEPENDENT_COPIED 0x8u
#define QV_DEPENDENT_BATCH_COPYING 0x40u
#define QV_DEPENDENT_BATCH_COPIED 0x100u

/* Category 15: playback and interface refresh. */
#define QV_PLAY_STOPPED 0x2u
#define QV_PLAY_FORWARD 0x4u
#define QV_PLAY_BACKWARD 0x8u
#define QV_PLAY_RUN_A 0x10u             /* start of a playback run (flag chosen by the caller) */
#define QV_PLAY_RUN_B 0x20u
#define QV_PLAY_FORWARD_BEGIN 0x80u
#define QV_PLAY_BACKWARD_BEGIN 0x100u
#define QV_PLAY_FORWARD_FRAME 0x200u    /* before each frame; non-zero skips its evaluation */
#define QV_PLAY_BACKWARD_FRAME 0x400u   /* before each frame; non-zero skips its evaluation */
#define QV_PLAY_FORWARD_FRAME_DONE 0x800u
#define QV_PLAY_BACKWARD_FRAME_DONE 0x1000u
#define QV_PLAY_TIME_CHANGED 0x80000u   /* the interface was refreshed with a time change */

/* Category 30: main loop. */
#define QV_LOOP_PASS 0x10u
#define QV_LOOP_ENDED 0x20u

/* Category 31: activation life cycle. */
#define QV_SESSION_MODULES_LOADED 0x2u
#define QV_SESSION_INTERFACE_BUILT 0x4u
#define QV_SESSION_KEY_DOWN 0x20000u    /* data: key record; overridable */
#define QV_SESSION_KEY_UP 0x40000u      /* data: key record; overridable */
#define QV_SESSION_OBJECTS_FREEING 0x2000000u
#define QV_SESSION_OBJECTS_FREED 0x4000000u
#define QV_SESSION_BATCH_COPYING 0x8000000u
#define QV_SESSION_BATCH_COPIED 0x10000000u

/* The data of the key events ("data: key record" above): the key code (a virtual-key code from
 * the view window, a host key code from the panel) and the modifier state (view window: 1 Shift,
 * 2 Ctrl, 4 Alt; panel: the host's qualifier bits). */
typedef struct QVKeyRecord {
  int32_t Key;
  int32_t Modifier;
} QVKeyRecord;
QV_ORDER(QVKeyRecord, Key, Modifier);

#endif
