/* The host's plug-in module interface: what a plug-in library exports and how the host calls it.
 * Our own declarations, shared by the plug-in (tovarin.p) and the host stand-in. C99. */
#ifndef HOSTAPI_MODULE_H
#define HOSTAPI_MODULE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The host's global function: asks for a service by name; `use` is 0 for a transient look-up.
 * Returns the service record, a value cast to a pointer ("System ID"), or null when the host
 * does not offer it. */
typedef void* (*HostGlobalFunc)(const char* service_name, int32_t use);

/* Activation results. */
#define HOST_AFUNC_OK 0          /* success */
#define HOST_AFUNC_BADVERSION 1  /* bad version; also a refusal without a message */
#define HOST_AFUNC_BADGLOBAL 2   /* a service was unavailable or an allocation failed */

/* Every server's activation: (version, global function, local data, server data) -> result.
 * For handlers, `local` is the handler table the server fills in. */
typedef int32_t (*HostActivateFunc)(int32_t version, HostGlobalFunc global, void* local,
                                    void* server_data);

/* One row of the server table; a row of three nulls ends the table. */
typedef struct HostServerRecord {
  const char* class_name;
  const char* server_name;
  HostActivateFunc activate;
} HostServerRecord;

#define HOST_MODULE_SYNC 0x04121994u
#define HOST_MODULE_VERSION 2u
#define HOST_MODULE_MACHINE 0x300u

/* The exported data symbol `_mod_descrip`. */
typedef struct HostModuleDescriptor {
  uint32_t sync;     /* HOST_MODULE_SYNC */
  uint32_t version;  /* HOST_MODULE_VERSION */
  uint32_t machine;  /* HOST_MODULE_MACHINE */
  int32_t (*startup)(void);       /* non-zero: the module accepts start-up */
  void (*shutdown)(void* serial);
  HostServerRecord* servers;
} HostModuleDescriptor;

#define HOST_MODULE_DESCRIPTOR_SYMBOL "_mod_descrip"

/* Server classes. */
#define HOST_CLASS_LAYOUT_GENERIC "LayoutGeneric"
#define HOST_CLASS_DISPLACEMENT_HANDLER "DisplacementHandler"
#define HOST_CLASS_DISPLACEMENT_INTERFACE "DisplacementInterface"
#define HOST_CLASS_ITEM_MOTION_HANDLER "ItemMotionHandler"
#define HOST_CLASS_ITEM_MOTION_INTERFACE "ItemMotionInterface"

#ifdef __cplusplus
}
#endif

#endif
