/* A handler for one kind of the workspace's own objects. It takes no part in drawing, input or
 * evaluation: binding an object to it marks the object's kind for every module, which asks
 * CheckObjectModule(object, NULL, "Camera") or finds the handler by name. Its id (the object
 * type it stands for) links it to effects made for that kind of object. */
#include <string.h>

#include "tovarin/sdk.h"

/* Nothing is held between calls, so there is nothing to release at unload. */
static void Exit(void) {}

QV_MODULE_EXPORT int32_t InitHandler(QVWorkspace* workspace, QVHandler* record) {
  (void)workspace;
  strncpy(record->name, HANDLER_NAME, sizeof record->name - 1);
  record->id = HANDLER_ID;
  record->exit = Exit;
  return 0;
}
