/* The host's handler servers: the tables of callbacks that a motion or displacement handler
 * fills at activation, and the records the host hands to them. Our own declarations, shared by
 * the plug-in and the host stand-in. C99. */
#ifndef HOSTAPI_HANDLER_H
#define HOSTAPI_HANDLER_H

#include <stdint.h>

#include "hostapi/services.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A handler instance, owned by the plug-in; the host only passes it back. */
typedef void* HostInstance;
/* A callback's error: null for none, else a text the host shows. */
typedef const char* HostError;

/* Writing an instance's lines into the host scene: each call writes one line of `length` bytes
 * (the terminating zero counted). */
typedef struct HostSaveState {
  void* data;
  void (*write)(void* data, const char* text, int32_t length);
} HostSaveState;

/* Reading them back: each call fills `buffer` (at most `size` bytes, always NUL-terminated)
 * with the next line of the instance's block and returns its length, or -1 when the block has
 * no further line (the buffer is then the empty text). */
typedef struct HostLoadState {
  void* data;
  int32_t (*read)(void* data, char* buffer, int32_t size);
} HostLoadState;

/* Item parameters read and written by a motion handler. */
#define HOST_PARAM_POSITION 1
#define HOST_PARAM_ROTATION 5 /* heading, pitch, bank in radians */

/* What a motion handler's evaluate receives: the item, the frame and the time in seconds, and
 * the item's parameters through the host. */
typedef struct HostMotionAccess {
  HostItemID item;
  int32_t frame;
  double time;
  void (*getParam)(HostItemID item, int32_t param, double time, double vector[3]);
  void (*setParam)(HostItemID item, int32_t param, const double vector[3]);
} HostMotionAccess;

/* What a displacement handler's evaluate receives for one mesh point. */
typedef struct HostDisplacementAccess {
  double undisplaced[3]; /* the point as the object file has it */
  double source[3];      /* where it is now; the handler moves it */
} HostDisplacementAccess;

/* Displacement handler table: eleven entries in this order. */
typedef struct HostDisplacementHandler {
  HostInstance (*create)(HostError* error, HostItemID item);
  void (*destroy)(HostInstance instance);
  HostError (*copy)(HostInstance source, HostInstance destination);
  HostError (*load)(HostInstance instance, const HostLoadState* state);
  HostError (*save)(HostInstance instance, const HostSaveState* state);
  HostError (*newTime)(HostInstance instance, int32_t frame, double time);
  void (*evaluate)(HostInstance instance, HostDisplacementAccess* access);
  uint32_t (*flags)(HostInstance instance);
  const char* (*describe)(HostInstance instance);
  const HostItemID* (*useItems)(HostInstance instance);
  void (*changeID)(HostInstance instance, const HostItemID* ids);
} HostDisplacementHandler;

/* Motion handler table: seven entries in this order. */
typedef struct HostMotionHandler {
  HostInstance (*create)(HostError* error, HostItemID item);
  void (*destroy)(HostInstance instance);
  HostError (*copy)(HostInstance source, HostInstance destination);
  HostError (*load)(HostInstance instance, const HostLoadState* state);
  HostError (*save)(HostInstance instance, const HostSaveState* state);
  void (*evaluate)(HostInstance instance, const HostMotionAccess* access);
  const char* (*describe)(HostInstance instance);
} HostMotionHandler;

/* Item types beyond those of services.h. */
#define HOST_ITEM_BONE 3

#ifdef __cplusplus
}
#endif

#endif
