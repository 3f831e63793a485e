// The module descriptor that the host reads, the five servers, and the activations of the two
// handlers and their interfaces.
#include "hostapi/module.h"
#include "host/handler_servers.h"
#include "shell/activation.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "core/session_state.h"

namespace {

int32_t Startup() { return 4; }  // any non-zero value accepts start-up; nothing is allocated
void Shutdown(void*) {}          // the workspace is released by its owner, never here

// First handler activation: the handlers share the workspace's host services. The flag is set
// only when every service was found, so a later activation tries again after a failure.
int32_t AcquireHandlerServices(HostGlobalFunc global) {
  if (session.handlers_have_services) return HOST_AFUNC_OK;
  hostGlobal = global;
  if (AcquireHostServices(global) != HOST_AFUNC_OK) return HOST_AFUNC_BADGLOBAL;
  session.handlers_have_services = 1;
  return HOST_AFUNC_OK;
}

int32_t DisplacementActivate(int32_t version, HostGlobalFunc global, void* local,
                             void*) noexcept {
  if (!SupportedVersion(version)) return HOST_AFUNC_BADVERSION;
  BindStageServices(global);
  if (int32_t failed = AcquireHandlerServices(global)) return failed;
  FillDisplacementHandlerTable(local);
  return HOST_AFUNC_OK;
}

int32_t MotionActivate(int32_t version, HostGlobalFunc global, void* local, void*) noexcept {
  if (!SupportedVersion(version)) return HOST_AFUNC_BADVERSION;
  BindStageServices(global);
  if (int32_t failed = AcquireHandlerServices(global)) return failed;
  FillMotionHandlerTable(local);
  return HOST_AFUNC_OK;
}

// Opening either handler's options opens the whole workspace, without the duplicate test.
int32_t InterfaceActivate(int32_t version, HostGlobalFunc global, void*,
                          void* server_data) noexcept {
  return WorkspaceActivate(version, global, nullptr, server_data);
}

HostServerRecord servers[] = {
    {HOST_CLASS_LAYOUT_GENERIC, "tovarin", WorkspaceActivate},
    {HOST_CLASS_DISPLACEMENT_HANDLER, "tovarin_displacer", DisplacementActivate},
    {HOST_CLASS_DISPLACEMENT_INTERFACE, "tovarin_displacer", InterfaceActivate},
    {HOST_CLASS_ITEM_MOTION_HANDLER, "tovarin_mover", MotionActivate},
    {HOST_CLASS_ITEM_MOTION_INTERFACE, "tovarin_mover", InterfaceActivate},
    {nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" {
__attribute__((visibility("default"))) HostModuleDescriptor _mod_descrip = {
    HOST_MODULE_SYNC, HOST_MODULE_VERSION, HOST_MODULE_MACHINE, Startup, Shutdown, servers,
};
}
