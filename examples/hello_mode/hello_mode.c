/* hello_mode: a small, complete workspace mode.
 *
 * It shows in the mode selector as "Hello", answers the registry for one name of its own
 * ("HelloCount"), and writes a greeting into the world view's status line whenever an object
 * becomes the active one. Everything it uses it reaches by name through workspace->lookup. */
#include <stdio.h>
#include <string.h>

#include "tovarin/sdk.h"

static QVWorkspace* workspace;
static int32_t greetings; /* published as "HelloCount" */

/* The status line is a published char array of 256 bytes. */
#define STATUS_SIZE 256

static int32_t Notify(void* data, struct QVObject* subject, int32_t category, uint32_t flag) {
  char* status;
  (void)data;
  if (category != QV_CATEGORY_OBJECT || flag != QV_OBJECT_SELECTED || !subject) return 0;
  status = (char*)workspace->lookup("cInfo_Text");
  greetings++;
  if (status) {
    snprintf(status, STATUS_SIZE, "Hello, %s!", subject->name ? subject->name : "object");
  }
  return 0; /* the workspace goes on with its own work */
}

static void* Lookup(const char* name) {
  return strcmp(name, "HelloCount") == 0 ? (void*)&greetings : NULL;
}

/* This mode has no controls of its own and nothing to release. */
static void Exit(void) { workspace = NULL; }
static void CreateInterface(void) {}
static void Deactivate(void) {}
static void Draw(void) {}

QV_MODULE_EXPORT int32_t InitMode(QVWorkspace* ws, QVMode* record) {
  workspace = ws;
  strncpy(record->name, "Hello", sizeof record->name - 1);
  record->priority = 1; /* before the standard mode (0) in the selector */
  record->exit = Exit;
  record->create_interface = CreateInterface;
  record->deactivate = Deactivate;
  record->draw = Draw;
  record->lookup = Lookup;
  record->notify = Notify;
  record->event_masks[QV_CATEGORY_OBJECT] = QV_OBJECT_SELECTED;
  record->layout = 0;
  return 0;
}
