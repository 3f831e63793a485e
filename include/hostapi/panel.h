/* The host's panel services ("LWPanelServices"): panels, their controls and the drawing
 * functions. Our own declarations of what the workspace relies on. C99. */
#ifndef HOSTAPI_PANEL_H
#define HOSTAPI_PANEL_H

#include <stdint.h>
#include "hostapi/module.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void* HostPanelID;
typedef struct HostControl HostControl;
typedef void (*HostCallback)(void);  /* any callback, cast to its real type by tag */

/* A value passed through the get and set functions. The caller fills `type`; for text, `text`
 * points at a buffer of `text_size` bytes that get fills (always NUL-terminated) and set reads. */
#define HOST_VALUE_NULL 0
#define HOST_VALUE_INT 1
#define HOST_VALUE_FLOAT 2
#define HOST_VALUE_STRING 3
#define HOST_VALUE_POINTER 4
#define HOST_VALUE_CALLBACK 5
#define HOST_VALUE_IVEC 6 /* three integers in `ivec`: a drag button's value (x, y, t) */
typedef struct HostValue {
  int32_t type;
  int32_t int_value;
  double float_value;
  char* text;
  int32_t text_size;
  void* pointer;
  HostCallback callback;
  int32_t ivec[3];
} HostValue;

/* Panel tags. */
#define HOST_PAN_X 0
#define HOST_PAN_Y 1
#define HOST_PAN_W 2
#define HOST_PAN_H 3
#define HOST_PAN_DRAW 7           /* void (*)(HostPanelID, void* user_data, int32_t mode) */
#define HOST_PAN_USERDATA 12
#define HOST_PAN_KEYS 13          /* void (*)(HostPanelID, void* user_data, int32_t key) */
#define HOST_PAN_MOUSEBUTTON 15   /* void (*)(HostPanelID, void* user_data, int32_t qualifiers, int32_t x, int32_t y) */
#define HOST_PAN_MOUSEMOVE 16     /* as HOST_PAN_MOUSEBUTTON */
#define HOST_PAN_KEYUPS 21        /* as HOST_PAN_KEYS */
#define HOST_PAN_QUALIFIERS 22    /* int, read only: qualifier bits 1 Shift, 2 Ctrl, 4 Alt of the last input */
#define HOST_PAN_WINDOW 40        /* pointer, read only: the panel's HostNativeWindow (hostapi/window.h) */

typedef void (*HostPanelDrawFunc)(HostPanelID panel, void* user_data, int32_t mode);
typedef void (*HostPanelKeyFunc)(HostPanelID panel, void* user_data, int32_t key);
typedef void (*HostPanelMouseFunc)(HostPanelID panel, void* user_data, int32_t qualifiers,
                                   int32_t x, int32_t y);

/* Control tags. */
#define HOST_CTL_X 0
#define HOST_CTL_Y 1
#define HOST_CTL_W 2
#define HOST_CTL_H 3
#define HOST_CTL_VALUE 4
/* The hot (active) area: the control less its label, in panel coordinates (read only). */
#define HOST_CTL_HOT_X 5
#define HOST_CTL_HOT_Y 6
#define HOST_CTL_ACTIVE_W 7      /* width of the active area (read only) */
#define HOST_CTL_HOT_W HOST_CTL_ACTIVE_W
#define HOST_CTL_HOT_H 8
#define HOST_CTL_GHOSTED 9       /* 1 while the control is drawn ghosted (read only) */
#define HOST_CTL_MOUSE_X 10      /* where the last press on the control was, relative to its */
#define HOST_CTL_MOUSE_Y 11      /* hot area (read only) */
#define HOST_CTL_FLAGS 12
#define HOST_CTL_EVENT 14        /* void (*)(HostControl*, void* user_data) */
#define HOST_CTL_USERDATA 16
#define HOST_CTL_LABEL 17
#define HOST_CTL_ITEMS 18        /* pointer: the null-terminated labels of a choice or pop-up; the
                                  * host reads them when it needs them, so they must live as long
                                  * as the control (the description's items are read the same way) */
#define HOST_CTL_GL_DRAW 30      /* "OpenGLControl": void (*)(HostControl*, void* user_data), called by
                                  * the control's draw with its own GL context current; the control
                                  * shows the frame afterwards */

#define HOST_CTL_FLAG_INVISIBLE 0x200

typedef void (*HostControlEventFunc)(HostControl* control, void* user_data);

/* Control draw modes. */
#define HOST_DRAW_ERASE 0   /* hides the control until it is drawn again */
#define HOST_DRAW_NORMAL 1  /* draws it enabled */
#define HOST_DRAW_GHOST 2   /* draws it ghosted: shown, but it takes no input */
#define HOST_DRAW_REFRESH 3 /* draws it again as it is */

/* The mouse code of the panel's mouse callbacks: the button (bits 0x60), 0x80 while it is
   pressed, and the qualifier bits 1, 2 and 4 of the keys held with it. */
#define HOST_MOUSE_LEFT 0x20
#define HOST_MOUSE_RIGHT 0x60
#define HOST_MOUSE_MIDDLE 0x40
#define HOST_MOUSE_DOWN 0x80

/* Open flags: 0x1c = non-blocking, no abort, no frame drawn by the host around the panel. */
#define HOST_PANF_BLOCKING 0x2
#define HOST_PANF_NOBUTT 0x4
#define HOST_PANF_NOABORT 0x8
#define HOST_PANF_PASSALLKEYS 0x10

/* Description of a control for addControl; `type` is the description type (1 text edit,
 * 9 horizontal choice, 19 button, ...); `items` is a null-terminated label array. */
typedef struct HostControlDesc {
  int32_t type;
  int32_t width;
  int32_t height;
  const char** items;
} HostControlDesc;

struct HostControl {
  void* priv;  /* the panel services' own */
  void (*draw)(HostControl* control, int32_t mode);
  void (*get)(HostControl* control, uint32_t tag, HostValue* value);
  void (*set)(HostControl* control, uint32_t tag, HostValue* value);
};

/* Panel colours for the drawing functions (0x1000 .. 0x101F; any other value is black). */
#define HOST_COLOR_BG 0x1002        /* the panel's background */
#define HOST_COLOR_LINE 0x100A      /* outlines and text */
#define HOST_COLOR_SHADOW 0x100B
#define HOST_COLOR_FACE 0x100C      /* a control's face */
#define HOST_COLOR_HIGHLIGHT 0x100E
#define HOST_COLOR_SELECTED 0x1014  /* the face of a selected tab or item */

typedef struct HostDisplayMetrics {
  int32_t width;
  int32_t height;
  int32_t text_height;
} HostDisplayMetrics;

typedef struct HostDrawFuncs {
  void (*drawLine)(HostPanelID panel, int32_t color, int32_t x1, int32_t y1, int32_t x2,
                   int32_t y2);
  void (*drawBox)(HostPanelID panel, int32_t color, int32_t x, int32_t y, int32_t w, int32_t h);
  void (*drawRGBBox)(HostPanelID panel, int32_t r, int32_t g, int32_t b, int32_t x, int32_t y,
                     int32_t w, int32_t h);
  void (*writeText)(HostPanelID panel, const char* text, int32_t color, int32_t x, int32_t y);
  int32_t (*textWidth)(HostPanelID panel, const char* text);
  int32_t (*textHeight)(HostPanelID panel, const char* text);
  const HostDisplayMetrics* (*dispMetrics)(void);
} HostDrawFuncs;

typedef struct HostPanelServices {
  int32_t version;
  HostDrawFuncs* drawFuncs;
  HostPanelID (*create)(const char* title, struct HostPanelServices* services);
  void (*destroy)(HostPanelID panel);
  int32_t (*open)(HostPanelID panel, int32_t flags);  /* non-zero when open */
  int32_t (*handle)(HostPanelID panel, int32_t flags); /* -1 once the panel has closed */
  void (*draw)(HostPanelID panel, int32_t mode);
  void (*close)(HostPanelID panel);
  void (*get)(HostPanelID panel, uint32_t tag, HostValue* value);
  void (*set)(HostPanelID panel, uint32_t tag, HostValue* value);
  HostControl* (*addControl)(HostPanelID panel, const char* kind, HostControlDesc* desc,
                             const char* label);
  HostGlobalFunc globalFun;  /* filled by the plug-in */
} HostPanelServices;

#ifdef __cplusplus
}
#endif

#endif
