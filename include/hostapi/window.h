/* The native window of a host panel, as the panel services hand it to a plug-in (panel tag
 * HOST_PAN_WINDOW), and the child window a plug-in makes inside it. The message codes, mouse
 * button bits and virtual-key codes keep the classic window-message numbers. C99. */
#ifndef HOSTAPI_WINDOW_H
#define HOSTAPI_WINDOW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Messages a child window's procedure receives. */
#define HOST_MSG_CREATE 0x0001
#define HOST_MSG_DESTROY 0x0002
#define HOST_MSG_SIZE 0x0005
#define HOST_MSG_SETFOCUS 0x0007
#define HOST_MSG_KILLFOCUS 0x0008
#define HOST_MSG_PAINT 0x000F
#define HOST_MSG_CLOSE 0x0010
#define HOST_MSG_NCLBUTTONDOWN 0x00A1
#define HOST_MSG_KEYDOWN 0x0100
#define HOST_MSG_KEYUP 0x0101
#define HOST_MSG_TIMER 0x0113
#define HOST_MSG_MOUSEMOVE 0x0200
#define HOST_MSG_LBUTTONDOWN 0x0201
#define HOST_MSG_LBUTTONUP 0x0202
#define HOST_MSG_RBUTTONDOWN 0x0204
#define HOST_MSG_RBUTTONUP 0x0205
#define HOST_MSG_MBUTTONDOWN 0x0207
#define HOST_MSG_MBUTTONUP 0x0208

/* Mouse buttons held, in a mouse message's first parameter. */
#define HOST_MK_LBUTTON 0x0001
#define HOST_MK_RBUTTON 0x0002
#define HOST_MK_MBUTTON 0x0010

/* Virtual-key codes of the modifier keys (other keys keep their classic codes too). */
#define HOST_VK_SHIFT 0x10
#define HOST_VK_CONTROL 0x11
#define HOST_VK_MENU 0x12

/* Which kind of native window a panel has; the plug-in makes its child windows of that kind. */
#define HOST_WINDOW_HEADLESS 1 /* no display: child windows draw off screen (EGL) */
#define HOST_WINDOW_FLTK 2     /* `handle` is the panel's Fl_Window */

/* A child window made by the plug-in, for the host to drive and to read back. */
typedef struct HostChildWindow {
  void* self;
  /* The window's size in pixels. */
  void (*size)(void* self, int32_t* width, int32_t* height);
  /* Places the cursor at window pixel (x, y) (origin top left), then delivers a mouse message
   * (HOST_MSG_MOUSEMOVE, ..._BUTTONDOWN, ..._BUTTONUP) with the buttons held (HOST_MK_). */
  void (*mouse)(void* self, uint32_t message, int32_t x, int32_t y, uint32_t buttons);
  /* Delivers HOST_MSG_KEYDOWN or HOST_MSG_KEYUP with a virtual-key code. */
  void (*key)(void* self, uint32_t message, int32_t virtual_key);
  /* Delivers a message without parameters (HOST_MSG_PAINT, _KILLFOCUS, _CLOSE, ...). */
  void (*message)(void* self, uint32_t message);
  /* Delivers the timers that are due at the host's tick `now_ms`. */
  void (*pump)(void* self, uint32_t now_ms);
  /* Copies the pixels as last drawn into `rgb`: rows top first, 3 bytes a pixel, width x height
   * as `size` says. Returns 1, or 0 when `rgb_size` is too small or nothing can be read. */
  int32_t (*read_pixels)(void* self, uint8_t* rgb, int32_t rgb_size);
  /* Screen position of the window's top-left pixel (headless: on the virtual screen). */
  void (*origin)(void* self, int32_t* x, int32_t* y);
} HostChildWindow;

typedef struct HostNativeWindow {
  int32_t kind;     /* HOST_WINDOW_ */
  void* handle;     /* HOST_WINDOW_FLTK: the panel's Fl_Window; otherwise null */
  int32_t screen_x; /* the panel's top-left corner on the (headless: virtual) screen */
  int32_t screen_y;
  /* Set by the plug-in while its view window exists inside the panel; null otherwise. */
  HostChildWindow* child;
} HostNativeWindow;

#ifdef __cplusplus
}
#endif

#endif
