/* Host services that a plug-in asks for by name through the global function. Our own
 * declarations of what the workspace relies on. C99. */
#ifndef HOSTAPI_SERVICES_H
#define HOSTAPI_SERVICES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Service names. */
#define HOST_SERVICE_MESSAGES "Info Messages"
#define HOST_SERVICE_DIRECTORY "Directory Info"
#define HOST_SERVICE_OBJECT_INFO "LW Object Info"
#define HOST_SERVICE_ITEM_INFO "LW Item Info 2"
#define HOST_SERVICE_CAMERA_INFO "LW Camera Info"
#define HOST_SERVICE_SCENE_INFO "LW Scene Info 2"
#define HOST_SERVICE_SYSTEM_ID "System ID"
#define HOST_SERVICE_HOST_DISPLAY "Host Display Info"
#define HOST_SERVICE_PANELS "LWPanelServices"
/* Offered only by the stand-in when it runs headless: scripted message boxes, a virtual clock
 * and a view of the published settings for session scripts. A real host answers null. */
#define HOST_SERVICE_STAGE "Stage Services"

/* "System ID": the top four bits of the value name the application. */
#define HOST_SYSTEM_ID_TYPE(value) (((uint32_t)(value) >> 28) & 0xfu)
#define HOST_SYSTEM_LAYOUT 0u
#define HOST_SYSTEM_MODELER 1u
#define HOST_SYSTEM_RENDER_NODE 2u

/* "Info Messages": each shows two lines; the second may be null. */
typedef struct HostMessageFuncs {
  void (*info)(const char* line1, const char* line2);
  void (*error)(const char* line1, const char* line2);
  void (*warning)(const char* line1, const char* line2);
} HostMessageFuncs;

/* "Directory Info": the folder of a kind ("Content", ...), or null. */
typedef const char* (*HostDirectoryFunc)(const char* kind);

/* Host items (objects, cameras, ...) are opaque identifiers; null ends a walk. */
typedef void* HostItemID;
#define HOST_ITEM_OBJECT 0
#define HOST_ITEM_LIGHT 1
#define HOST_ITEM_CAMERA 2

/* "LW Item Info 2". */
typedef struct HostItemInfo {
  HostItemID (*first)(int32_t type, HostItemID parent);
  HostItemID (*next)(HostItemID item);
  HostItemID (*firstChild)(HostItemID item);
  HostItemID (*nextChild)(HostItemID parent, HostItemID previous_child);
  HostItemID (*parent)(HostItemID item);
  int32_t (*type)(HostItemID item);
  const char* (*name)(HostItemID item);
} HostItemInfo;

/* "LW Object Info". */
typedef struct HostObjectInfo {
  const char* (*filename)(HostItemID object);
} HostObjectInfo;

/* "LW Camera Info": lens values of a camera item at a time in seconds. */
typedef struct HostCameraInfo {
  double (*zoomFactor)(HostItemID camera, double time_s);
} HostCameraInfo;

/* "LW Scene Info 2": a data record. */
typedef struct HostSceneInfo {
  const char* name;
  const char* filename;  /* the scene file path, or null for an unsaved scene */
  double framesPerSecond;
} HostSceneInfo;

/* A font of the host: the face file its glyphs are drawn from and their height in pixels. */
typedef struct HostFont {
  const char* file;
  int32_t pixel_height;
} HostFont;

/* "Host Display Info": the host's main window. `headless` is non-zero when the host runs
 * without a display; the plug-in then uses the headless backends throughout. */
typedef struct HostDisplayInfo {
  void* instance;
  void* window;
  void* display;
  int32_t headless;
  int32_t width;   /* size of the host's display in pixels */
  int32_t height;
  const HostFont* font; /* the font currently selected in the window */
} HostDisplayInfo;

/* Message-box button sets, icons and answers (the classic numbering). */
#define HOST_MB_OK 0x0
#define HOST_MB_OKCANCEL 0x1
#define HOST_MB_YESNOCANCEL 0x3
#define HOST_MB_YESNO 0x4
#define HOST_MB_ICONERROR 0x10
#define HOST_MB_ICONQUESTION 0x20
#define HOST_MB_ICONEXCLAMATION 0x30
#define HOST_MB_ICONINFORMATION 0x40
#define HOST_ID_OK 1
#define HOST_ID_CANCEL 2
#define HOST_ID_YES 6
#define HOST_ID_NO 7

/* What the plug-in's registry says a published name is (HostStageServices.bind_describe). */
#define HOST_NAME_UNKNOWN 0  /* not one of the workspace's own names: a module's, or nobody's */
#define HOST_NAME_VARIABLE 1 /* the address of a variable */
#define HOST_NAME_VALUE 2    /* the current contents of a pointer variable */
#define HOST_NAME_FUNCTION 3 /* the address of a function */

typedef struct HostNameInfo {
  int32_t kind;     /* HOST_NAME_ */
  uint32_t size;    /* a variable's size in bytes (VARIABLE, VALUE); 0 otherwise */
  const char* name; /* the name as published (the look-up ignores case); null when UNKNOWN */
} HostNameInfo;

/* "Stage Services" (stand-in only). */
typedef struct HostStageServices {
  /* Message box: returns one of the HOST_ID_ answers. */
  int32_t (*message_box)(const char* caption, const char* text, uint32_t flags);
  /* Milliseconds from a steady clock, wrapping at 2^32; virtual under a session script. */
  uint32_t (*tick_ms)(void);
  /* The plug-in hands over its registry look-up so that scripts can read and set the
   * published settings by name, as any module can. */
  void (*bind_lookup)(void* (*lookup)(const char* name));
  /* Called after each played frame has been shown. */
  void (*frame_shown)(void);
  /* File dialog (open when `save` is 0, save when 1), answered from the script. On a choice it
   * fills `files` as the system dialog does - the full path, or with multiple selection
   * (flags & 0x200) of more than one file the folder, a NUL, each name followed by a NUL, and
   * a final NUL - keeping the last two of the `files_size` bytes NUL, and `name` with the first
   * chosen file's name within `name_size` bytes, then returns 1. A cancelled dialog, or a
   * choice that does not fit, returns 0 and writes nothing. Null: always cancelled. */
  int32_t (*file_dialog)(int32_t save, const char* title, const char* initial_folder,
                         const char* filter, uint32_t flags, char* files, int32_t files_size,
                         char* name, int32_t name_size);
  /* The plug-in hands over what its registry knows of each name, so that scripts write only
   * into variables of the type they hold, never into functions. */
  void (*bind_describe)(void (*describe)(const char* name, HostNameInfo* info));
} HostStageServices;

/* Multiple selection in the file dialog's flags. */
#define HOST_FILE_MULTISELECT 0x200u

#ifdef __cplusplus
}
#endif

#endif
