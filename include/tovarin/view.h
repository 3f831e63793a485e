/* Screen areas and OpenGL views of the workspace panel, shared with modules. C99. */
#ifndef TOVARIN_VIEW_H
#define TOVARIN_VIEW_H

#include "tovarin/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ViewRecord;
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

/* One OpenGL view, zero-filled when allocated. The fields here are those every kind of view
 * shares; the world, graph and list views keep their own state after them. */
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
  void* elements;
  ViewMouse mouse;
  struct ViewRecord* next;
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

QV_ORDER(ViewRecord, width_ratio, height_ratio);
QV_ORDER(ViewRecord, height_ratio, viewport_width);
QV_ORDER(ViewRecord, viewport_y, captured);
QV_ORDER(ViewRecord, captured, initialised);
QV_ORDER(ViewRecord, initialised, init);
QV_ORDER(ViewRecord, init, draw);
QV_ORDER(ViewRecord, draw, element_count);
QV_ORDER(ViewRecord, elements, mouse);
QV_ORDER(ViewRecord, mouse, next);
QV_ORDER(ViewRegion, flag, first_view);
QV_ORDER(ViewRegion, first_view, width);
QV_ORDER(ViewRegion, height, x);

#ifdef __cplusplus
}
#endif

#endif
