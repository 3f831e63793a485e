/* A tiny plug-in for the stand-in's tests, built in several variants (see CMakeLists.txt):
 * a sound one and ones with a wrong sync word, descriptor version or machine type, one that
 * refuses start-up, one without a module descriptor, one whose descriptor is one byte and one
 * whose server table has no end row.
 *
 * The sound one offers three servers:
 *   "LayoutGeneric" "tovarin": a miniature workspace - a panel with a few controls, a main
 *       loop that plays frames while iPlay is set, and its settings published through the
 *       look-up it hands to the stand-in;
 *   "LayoutGeneric" "echo" and "ItemMotionHandler" "echo": write what they were activated
 *       with into the FixtureEcho record passed as local data (the handler's version negated,
 *       to tell the two apart). */
#include <stddef.h>
#include <string.h>

#include "hostapi/module.h"
#include "hostapi/panel.h"
#include "hostapi/services.h"

#ifndef FIXTURE_SYNC
#define FIXTURE_SYNC HOST_MODULE_SYNC
#endif
#ifndef FIXTURE_VERSION
#define FIXTURE_VERSION HOST_MODULE_VERSION
#endif
#ifndef FIXTURE_MACHINE
#define FIXTURE_MACHINE HOST_MODULE_MACHINE
#endif
#ifndef FIXTURE_STARTUP_ANSWER
#define FIXTURE_STARTUP_ANSWER 4
#endif

#define EXPORT __attribute__((visibility("default")))

typedef struct FixtureEcho {
  int32_t version;
  HostGlobalFunc global;
  void* server_data;
} FixtureEcho;

/* The miniature workspace's published settings. */
static int32_t iPlay, iPlay_Mode, iCurrent, iAnswer;
static double dAnim_Clock, dSpeed;

static const struct {
  const char* name;
  void* address;
  uint32_t size;
} rows[] = {{"iPlay", &iPlay, sizeof iPlay},
            {"iPlay_Mode", &iPlay_Mode, sizeof iPlay_Mode},
            {"iCurrent", &iCurrent, sizeof iCurrent},
            {"iAnswer", &iAnswer, sizeof iAnswer},
            {"dAnim_Clock", &dAnim_Clock, sizeof dAnim_Clock},
            {"dSpeed", &dSpeed, sizeof dSpeed}};

static void* Lookup(const char* name) {
  size_t i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    if (strcmp(rows[i].name, name) == 0) return rows[i].address;
  }
  return NULL;
}

static void Describe(const char* name, HostNameInfo* info) {
  size_t i;
  memset(info, 0, sizeof *info);
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    if (strcmp(rows[i].name, name) == 0) {
      info->kind = HOST_NAME_VARIABLE;
      info->size = rows[i].size;
      info->name = rows[i].name;
    }
  }
}

static HostMessageFuncs* messages;
static HostStageServices* stage;

static int32_t ControlInt(HostControl* control) {
  HostValue v;
  memset(&v, 0, sizeof v);
  v.type = HOST_VALUE_INT;
  control->get(control, HOST_CTL_VALUE, &v);
  return v.int_value;
}

/* "Ask": a yes/no box; the answer lands in iAnswer. */
static void AskEvent(HostControl* control, void* user_data) {
  (void)control;
  iAnswer = stage ? stage->message_box("Fixture", (const char*)user_data,
                                       HOST_MB_YESNO | HOST_MB_ICONQUESTION)
                  : -1;
  messages->info("answered", iAnswer == HOST_ID_YES ? "yes" : "not yes");
}

/* "Speed": a number field. */
static void SpeedEvent(HostControl* control, void* user_data) {
  HostValue v;
  (void)user_data;
  memset(&v, 0, sizeof v);
  v.type = HOST_VALUE_FLOAT;
  control->get(control, HOST_CTL_VALUE, &v);
  dSpeed = v.float_value;
}

/* "Direction": Back, Stop, Fwd -> iPlay -1, 0, 1. */
static void DirectionEvent(HostControl* control, void* user_data) {
  (void)user_data;
  iPlay = ControlInt(control) - 1;
}

static HostControl* AddControl(HostPanelServices* panels, HostPanelID panel, const char* kind,
                               const char* label, const char** items, HostControlEventFunc event,
                               void* user_data) {
  HostControlDesc desc;
  HostValue v;
  HostControl* control;
  memset(&desc, 0, sizeof desc);
  desc.items = items;
  control = panels->addControl(panel, kind, &desc, label);
  if (!control) return NULL;
  memset(&v, 0, sizeof v);
  v.type = HOST_VALUE_CALLBACK;
  v.callback = (HostCallback)event;
  control->set(control, HOST_CTL_EVENT, &v);
  v.type = HOST_VALUE_POINTER;
  v.pointer = user_data;
  control->set(control, HOST_CTL_USERDATA, &v);
  return control;
}

static int32_t Workspace(int32_t version, HostGlobalFunc global, void* local, void* server_data) {
  static const char* directions[] = {"Back", "Stop", "Fwd", NULL};
  static char question[] = "Proceed?";
  HostPanelServices* panels;
  HostPanelID panel;
  (void)local;
  (void)server_data;
  if (version != 2 && version != 3) return HOST_AFUNC_BADVERSION;
  messages = (HostMessageFuncs*)global(HOST_SERVICE_MESSAGES, 0);
  if (!messages) return HOST_AFUNC_BADGLOBAL;
  stage = (HostStageServices*)global(HOST_SERVICE_STAGE, 0);
  if (stage) {
    stage->bind_lookup(Lookup);
    stage->bind_describe(Describe);
  }
  panels = (HostPanelServices*)global(HOST_SERVICE_PANELS, 0);
  if (!panels) {
    messages->error("no panels", NULL);
    return HOST_AFUNC_BADGLOBAL;
  }
  iPlay = 0;
  iCurrent = 0;
  panel = panels->create("Fixture", panels);
  AddControl(panels, panel, "ButtonControl", "Ask", NULL, AskEvent, question);
  AddControl(panels, panel, "EditControl", "Speed", NULL, SpeedEvent, NULL);
  AddControl(panels, panel, "ChoiceControl", "Direction", directions, DirectionEvent, NULL);
  if (!panels->open(panel, 0x1c)) return HOST_AFUNC_BADGLOBAL;
  while (panels->handle(panel, 0) != -1) {
    if (!iPlay) continue;
    /* Real time: the frame follows the host's clock at 24 frames per second. */
    if (iPlay_Mode == 0 && stage) iCurrent = (int32_t)(stage->tick_ms() * 24u / 1000u);
    dAnim_Clock = iCurrent;
    if (stage) stage->frame_shown();
    if (iPlay_Mode == 1) iCurrent += iPlay;
  }
  panels->destroy(panel);
  messages->info("fixture closed", NULL);
  return HOST_AFUNC_OK;
}

static int32_t Echo(int32_t version, HostGlobalFunc global, void* local, void* server_data) {
  FixtureEcho* echo = (FixtureEcho*)local;
  echo->version = version;
  echo->global = global;
  echo->server_data = server_data;
  return HOST_AFUNC_OK;
}

static int32_t EchoHandler(int32_t version, HostGlobalFunc global, void* local, void* server_data) {
  Echo(-version, global, local, server_data);
  return HOST_AFUNC_OK;
}

static int32_t Startup(void) {
  return FIXTURE_STARTUP_ANSWER;
}
static void Shutdown(void* serial) {
  (void)serial;
}

static HostServerRecord servers[] = {
    {HOST_CLASS_LAYOUT_GENERIC, "tovarin", Workspace},
    {HOST_CLASS_LAYOUT_GENERIC, "echo", Echo},
    {HOST_CLASS_ITEM_MOTION_HANDLER, "echo", EchoHandler},
#ifndef FIXTURE_NO_END_ROW
    {NULL, NULL, NULL},
#endif
};

#ifdef FIXTURE_NO_DESCRIPTOR
EXPORT HostModuleDescriptor not_the_descriptor = {
#elif defined(FIXTURE_TINY_DESCRIPTOR)
/* One byte under the descriptor's name; the real one is kept under another so the rest of the
 * plug-in is as usual. */
EXPORT const char _mod_descrip = 1;
EXPORT HostModuleDescriptor not_the_descriptor = {
#else
EXPORT HostModuleDescriptor _mod_descrip = {
#endif
    FIXTURE_SYNC, FIXTURE_VERSION, FIXTURE_MACHINE, Startup, Shutdown, servers,
};
