/* Screen areas and OpenGL views of the workspace panel, shared with modules. C99. */
#ifndef TOVARIN_VIEW_H
#define TOVARIN_VIEW_H

#include "tovarin/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ViewRecord;
struct QVHotSpot;
struct QVListItem;
typedef void (*ViewCallback)(struct ViewRecord* view);

typedef struct ViewPoint {
  int32_t x;
  int32_t y;
} ViewPoint;

/* Mouse state of one view, in window pixels. */
typedef struct ViewMouse {
  ViewPoint press;
  ViewPoint release;
  ViewPoint current;
  ViewPoint previous;
  int32_t button;  /* 0x80 on a press; 0x20 left, 0x40 middle, 0x60 right */
  ViewPoint delta;
} ViewMouse;

/* One object drawn in a world view this frame, in window coordinates: what picking tests. */
typedef struct ViewElement {
  int32_t marked;              /* set when the element is picked */
  double centre[3];            /* the object's centre, projected */
  double half_extent[3];       /* 6.0 each for an object without a bounding box */
  int32_t index;
  struct QVListItem* entry;    /* the object's row in the item list */
} ViewElement;

/* World-view kinds (ViewWorldState.view_type); the flip bit 1 << type shows the opposite side. */
#define QV_VIEW_CAMERA 0
#define QV_VIEW_OBJECT 1
#define QV_VIEW_PERSP 2
#define QV_VIEW_FRONT 3  /* flipped: Back */
#define QV_VIEW_TOP 4    /* flipped: Bottom */
#define QV_VIEW_LEFT 5   /* flipped: Right */

/* The state of a world view (defaults set by the world view set-up in brackets). */
typedef struct ViewWorldState {
  int32_t view_type;           /* QV_VIEW_... [2] */
  int32_t flip_mask;
  double modelview[16];        /* read back after the projection is set up each frame */
  double projection[16];
  int32_t viewport[4];
  int32_t setup_values[3];     /* [1, 2, 0]; not read by the world view */
  double preset_values[3];     /* stored and recalled with the grid values */
  double grid_unit;            /* world size of a major square of the perspective grid [1.0] */
  double ortho_spacing;        /* orthographic grid spacing, adapted every frame [1.0] */
  int32_t grid_extent;         /* major squares from the centre to the edge [5] */
  int32_t grid_subdivisions;   /* minor lines per major square [6] */
  double ortho_pan[3];
  double camera_rotation[3];   /* heading, pitch, bank (degrees) after the camera's own */
  double ortho_scale;          /* pixels per world unit [200.0] */
  double second_scale;         /* [1.0] */
  double object_eye[3];        /* the active object's position, copied every frame */
  double object_rotation[3];   /* heading, pitch, bank (degrees) */
  double object_zoom;          /* [4.0] */
  double persp_centre[3];
  double persp_heading;        /* degrees [-18.0] */
  double persp_pitch;          /* degrees [18.0] */
  double persp_bank;           /* degrees [0.0] */
  double persp_zoom;           /* [4.0] */
  double controller_size;      /* pixels per unit of an object's controller size [100.0] */
} ViewWorldState;

/* The state of the graph pane. Screen x = 60 + (t + time_offset) * time_scale,
 * screen y = height / 2 + (v + value_offset) * value_scale. */
typedef struct ViewGraphState {
  double time_offset;          /* frames [0] */
  double time_scale;           /* pixels per frame [6.0] */
  double value_offset;         /* [0] */
  double value_scale;          /* pixels per value unit [10.0] */
  double unused_scales[2];     /* [1.0, 1.0] */
  double modelview[16];        /* of the curve drawing, for picking */
  double projection[16];
  int32_t viewport[4];
  struct QVHotSpot* locators[3]; /* hot spots of iIn, iOut and iCurrent */
} ViewGraphState;

/* One OpenGL view, zero-filled when allocated. The fields up to `next` are those every kind of
 * view shares; `state` holds the world or graph view's own (the item list's views have none). */
typedef struct ViewRecord {
  double width_ratio;   /* share of the area's width */
  double height_ratio;  /* share of the area's height */
  int32_t viewport_width;
  int32_t viewport_height;
  int32_t viewport_x;   /* window pixels, origin at the lower left */
  int32_t viewport_y;
  uint8_t captured;     /* non-zero while the view owns a mouse drag */
  int16_t initialised;  /* 0 until init has run in the current rendering context */
  ViewCallback init;
  ViewCallback draw;
  int32_t element_count;
  ViewElement* elements; /* one per object drawn this frame (world views) */
  ViewMouse mouse;
  struct ViewRecord* next;
  union {
    ViewWorldState world;
    ViewGraphState graph;
  } state;
} ViewRecord;

/* A screen area of the panel holding views. */
typedef struct ViewRegion {
  uint8_t flag;        /* world area: separator drag under way; list area: bit 2 entry dragged */
  ViewRecord* first_view;
  int32_t width;
  int32_t height;
  int32_t x;           /* top-left corner inside the panel */
  int32_t y;
} ViewRegion;

/* A stored view of the world view (slots 0-9 of the workspace record). */
typedef struct QVViewPreset {
  int32_t used;        /* 0: empty */
  ViewRecord view;
} QVViewPreset;

#define QV_VIEW_PRESETS 10

QV_AT(ViewPoint, x, 0);
QV_AT(ViewPoint, y, 4);
QV_SIZE(ViewPoint, 8);
QV_AT(ViewMouse, press, 0);
QV_AT(ViewMouse, release, 8);
QV_AT(ViewMouse, current, 16);
QV_AT(ViewMouse, previous, 24);
QV_AT(ViewMouse, button, 32);
QV_AT(ViewMouse, delta, 36);
QV_SIZE(ViewMouse, 44);
QV_AT(ViewElement, marked, 0);
QV_AT(ViewElement, centre, 8);
QV_AT(ViewElement, half_extent, 32);
QV_AT(ViewElement, index, 56);
QV_AT(ViewElement, entry, 64);
QV_SIZE(ViewElement, 72);
QV_AT(ViewWorldState, view_type, 0);
QV_AT(ViewWorldState, flip_mask, 4);
QV_AT(ViewWorldState, modelview, 8);
QV_AT(ViewWorldState, projection, 136);
QV_AT(ViewWorldState, viewport, 264);
QV_AT(ViewWorldState, setup_values, 280);
QV_AT(ViewWorldState, preset_values, 296);
QV_AT(ViewWorldState, grid_unit, 320);
QV_AT(ViewWorldState, ortho_spacing, 328);
QV_AT(ViewWorldState, grid_extent, 336);
QV_AT(ViewWorldState, grid_subdivisions, 340);
QV_AT(ViewWorldState, ortho_pan, 344);
QV_AT(ViewWorldState, camera_rotation, 368);
QV_AT(ViewWorldState, ortho_scale, 392);
QV_AT(ViewWorldState, second_scale, 400);
QV_AT(ViewWorldState, object_eye, 408);
QV_AT(ViewWorldState, object_rotation, 432);
QV_AT(ViewWorldState, object_zoom, 456);
QV_AT(ViewWorldState, persp_centre, 464);
QV_AT(ViewWorldState, persp_heading, 488);
QV_AT(ViewWorldState, persp_pitch, 496);
QV_AT(ViewWorldState, persp_bank, 504);
QV_AT(ViewWorldState, persp_zoom, 512);
QV_AT(ViewWorldState, controller_size, 520);
QV_SIZE(ViewWorldState, 528);
QV_AT(ViewGraphState, time_offset, 0);
QV_AT(ViewGraphState, time_scale, 8);
QV_AT(ViewGraphState, value_offset, 16);
QV_AT(ViewGraphState, value_scale, 24);
QV_AT(ViewGraphState, unused_scales, 32);
QV_AT(ViewGraphState, modelview, 48);
QV_AT(ViewGraphState, projection, 176);
QV_AT(ViewGraphState, viewport, 304);
QV_AT(ViewGraphState, locators, 320);
QV_SIZE(ViewGraphState, 344);
QV_AT(ViewRecord, width_ratio, 0);
QV_AT(ViewRecord, height_ratio, 8);
QV_AT(ViewRecord, viewport_width, 16);
QV_AT(ViewRecord, viewport_height, 20);
QV_AT(ViewRecord, viewport_x, 24);
QV_AT(ViewRecord, viewport_y, 28);
QV_AT(ViewRecord, captured, 32);
QV_AT(ViewRecord, initialised, 34);
QV_AT(ViewRecord, init, 40);
QV_AT(ViewRecord, draw, 48);
QV_AT(ViewRecord, element_count, 56);
QV_AT(ViewRecord, elements, 64);
QV_AT(ViewRecord, mouse, 72);
QV_AT(ViewRecord, next, 120);
QV_AT(ViewRecord, state, 128);
QV_SIZE(ViewRecord, 656);
QV_AT(ViewRegion, flag, 0);
QV_AT(ViewRegion, first_view, 8);
QV_AT(ViewRegion, width, 16);
QV_AT(ViewRegion, height, 20);
QV_AT(ViewRegion, x, 24);
QV_AT(ViewRegion, y, 28);
QV_SIZE(ViewRegion, 32);
QV_AT(QVViewPreset, used, 0);
QV_AT(QVViewPreset, view, 8);
QV_SIZE(QVViewPreset, 664);

#ifdef __cplusplus
}
#endif

#endif
