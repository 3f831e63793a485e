/* hello_mode: a small, complete workspace mode.
 *
 * It shows in the mode selector as "Hello". When the workspace's panel has been built it adds a
 * null named "Hello" that rises from height 0 to 1 over the first 24 frames. Whenever an object
 * becomes the active one it writes a greeting into the world view's status line. It answers the
 * registry for two names of its own: "HelloCount" (greetings so far) and "HelloPasses" (passes
 * of the workspace's main loop it has heard). Everything it uses it reaches by name through
 * workspace->lookup, with the types of tovarin/published.h. */
#include <stdio.h>
#include <string.h>

#include "hostapi/services.h"
#include "tovarin/sdk.h"

static QVWorkspace* workspace;
static int32_t greetings; /* published as "HelloCount" */
static int32_t passes;    /* published as "HelloPasses" */

/* The status line is a published char array of 256 bytes. */
#define STATUS_SIZE 256
#define RISE_FRAMES 24.0

/* The "Hello" null with a second key: a key made while iIndependent_Channels is set holds only
 * the motion's active channel, so the key is told to hold ypos as well. */
static void AddHelloNull(void) {
  QVCreateQVObjectFunc create =
      (QVCreateQVObjectFunc)qv_function(workspace->lookup("CreateQVObject"));
  QVCreateKeyFunc create_key = (QVCreateKeyFunc)qv_function(workspace->lookup("CreateKey"));
  QVUpdateKeysFunc update_keys = (QVUpdateKeysFunc)qv_function(workspace->lookup("UpdateKeys"));
  QVUpdateQVInterfaceFunc refresh =
      (QVUpdateQVInterfaceFunc)qv_function(workspace->lookup("UpdateQVInterface"));
  QVObject* hello;
  QVKey* key;
  int32_t found;
  if (!create || !create_key || !update_keys || !refresh) return;
  hello = create("Hello", QV_TYPE_NULL, NULL);
  if (!hello) return; /* the user has been told why */
  found = create_key(&hello->motion, RISE_FRAMES, 1);
  if (found < 0) return; /* out of memory, reported */
  key = &hello->motion.keys[found > 0 ? found - 1 : hello->motion.active_key];
  key->value[QV_CHANNEL_YPOS] = 1.0;
  key->channel_mask |= 1u << QV_CHANNEL_YPOS;
  update_keys(&hello->motion);
  refresh(QV_REFRESH_EVALUATE | QV_REFRESH_REDRAW);
}

static void Greet(struct QVObject* subject) {
  char* status = (char*)workspace->lookup("cInfo_Text");
  greetings++;
  if (status) {
    snprintf(status, STATUS_SIZE, "Hello, %s!", subject->name ? subject->name : "object");
  }
}

static int32_t Notify(void* data, struct QVObject* subject, int32_t category, uint32_t flag) {
  (void)data;
  if (category == QV_CATEGORY_SESSION && flag == QV_SESSION_INTERFACE_BUILT) AddHelloNull();
  if (category == QV_CATEGORY_MAIN_LOOP && flag == QV_LOOP_PASS) passes++;
  if (category == QV_CATEGORY_OBJECT && flag == QV_OBJECT_SELECTED && subject) Greet(subject);
  return 0; /* the workspace goes on with its own work */
}

static void* Lookup(const char* name) {
  if (strcmp(name, "HelloCount") == 0) return &greetings;
  if (strcmp(name, "HelloPasses") == 0) return &passes;
  return NULL;
}

static void Exit(void) {
  workspace = NULL;
}

QV_MODULE_EXPORT int32_t InitMode(QVWorkspace* ws, QVMode* record) {
  if (!qv_sdk_matches(ws)) {
    /* Built for another workspace: fill nothing, so that nothing of this mode is ever called. */
    HostMessageFuncs* messages = (HostMessageFuncs*)ws->lookup("ms");
    if (messages && messages->error) {
      messages->error("hello_mode was built for another version of tovarin.",
                      "Rebuild it against this workspace's SDK.");
    }
    return 1;
  }
  workspace = ws;
  strncpy(record->name, "Hello", sizeof record->name - 1);
  record->priority = 1; /* before the standard mode (0) in the selector */
  /* This mode has no controls of its own and draws nothing: create_interface, deactivate and
   * draw stay null, and a null function is never called. */
  record->exit = Exit;
  record->lookup = Lookup;
  record->notify = Notify;
  record->event_masks[QV_CATEGORY_SESSION] = QV_SESSION_INTERFACE_BUILT;
  record->event_masks[QV_CATEGORY_MAIN_LOOP] = QV_LOOP_PASS;
  record->event_masks[QV_CATEGORY_OBJECT] = QV_OBJECT_SELECTED;
  record->layout = 0;
  return 0;
}
