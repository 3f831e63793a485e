/*
 * Fills the host-service globals of core/globals.h and wraps the host's message functions.
 * AcquireHostServices walks a table of name, target global and failure text, fetching each service
 * through GetHostService. Failures are reported through ShowError, which needs hostMessages, the
 * first row, to be filled already. dQVversion moves to 0.99 only after all rows succeed.
 */
#include "core/host_services.h"

#include "platform/message_box.h"
#include "core/globals.h"

namespace {

// One service to fetch: its registry name, the global it is written into, and the text shown when
// the host lacks it.
struct ServiceRow {
  const char* name;
  void** slot;
  const char* failure;  // null: fail without a message ("Info Messages" cannot report itself)
};

}  // namespace

void* GetHostService(HostGlobalFunc global, const char* name) {
  return global ? global(name, 0) : nullptr;
}

int AcquireHostServices(HostGlobalFunc global) {
  // Row order matters: "Info Messages" comes first so that a later failing row can already report
  // through ShowError.
  const ServiceRow rows[] = {
      {HOST_SERVICE_MESSAGES, reinterpret_cast<void**>(&hostMessages), nullptr},
      {HOST_SERVICE_DIRECTORY, reinterpret_cast<void**>(&hostDirectory),
       "Unable to get Lightwave's Directory Information!"},
      {HOST_SERVICE_OBJECT_INFO, reinterpret_cast<void**>(&hostObjectInfo),
       "Can't access Object Info"},
      {HOST_SERVICE_ITEM_INFO, reinterpret_cast<void**>(&hostItemInfo), "Can't access Item Info"},
      {HOST_SERVICE_CAMERA_INFO, reinterpret_cast<void**>(&hostCameraInfo),
       "Can't access Camera Info"},
      {HOST_SERVICE_SCENE_INFO, reinterpret_cast<void**>(&hostSceneInfo),
       "Unable to access scene information"},
  };
  for (const ServiceRow& row : rows) {
    *row.slot = GetHostService(global, row.name);
    // On failure the missing slot is left null, earlier slots keep their services, and later slots
    // are not written.
    if (!*row.slot) {
      if (row.failure) ShowError(row.failure);
      return HOST_AFUNC_BADGLOBAL;
    }
  }
  dQVversion = 0.99;
  return HOST_AFUNC_OK;
}

// The message functions also tolerate a message service that lacks one of its three functions.
void ShowInfo(const char* line1, const char* line2) {
  if (hostMessages && hostMessages->info) hostMessages->info(line1, line2);
}

void ShowError(const char* line1, const char* line2) {
  if (hostMessages && hostMessages->error) hostMessages->error(line1, line2);
}

void ShowWarning(const char* line1, const char* line2) {
  if (hostMessages && hostMessages->warning) hostMessages->warning(line1, line2);
}

void ShowOutOfMemory() {
  ShowWarning("There isn't enough memory available", "to perform this operation!");
}

// Goes through the platform message box rather than hostMessages, so it does not depend on
// acquired services.
int ShowMessageBox(const char* text, unsigned flags) {
  return platform::MessageBox("tovarin Message", text, flags);
}
