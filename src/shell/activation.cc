#include "shell/activation.h"

#include "host/handler_servers.h"
#include "hostapi/panel.h"
#include "hostapi/services.h"
#include "model/default_camera.h"
#include "model/workspace.h"
#include "modules/dispatch.h"
#include "modules/lifecycle.h"
#include "modules/loader.h"
#include "modules/mode_selector.h"
#include "panel/main_panel.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "shell/interface_configuration.h"
#include "shell/playback.h"
#include "shell/playback_controls.h"
#include "core/refresh_request.h"
#include "core/registry.h"
#include "core/session_state.h"
#include "views/item_list_view.h"
#include "views/view_window.h"
#include "tovarin/events.h"

namespace {

constexpr const char* kPanelTitle = "tovarin 1.5";
constexpr int32_t kPanelOpenFlags = 0x1c;

void SetPanelInt(uint32_t tag, int32_t value) {
  HostValue v{};
  v.type = HOST_VALUE_INT;
  v.int_value = value;
  QV_PAN->set(QV_PANID, tag, &v);
}

void SetPanelPointer(uint32_t tag, void* pointer) {
  HostValue v{};
  v.type = HOST_VALUE_POINTER;
  v.pointer = pointer;
  QV_PAN->set(QV_PANID, tag, &v);
}

// The host's message functions are asked for by the service walk of step 5; a failure reported
// before that (steps 3 and 6) would otherwise show nothing, so those steps ask for them first.
void EnsureMessages(HostGlobalFunc global) {
  if (!hostMessages) {
    hostMessages = static_cast<HostMessageFuncs*>(GetHostService(global, HOST_SERVICE_MESSAGES));
  }
}

// Step 2: only one generic instance may drive the workspace.
bool IsDuplicateInstance(void* local) {
  if (!local) return false;  // the handlers' interfaces skip the test
  if (session.registered_local && session.registered_local != local) {
    ShowMessageBox("Duplicate Instance", HOST_MB_ICONEXCLAMATION);
    session.registered_local = nullptr;
    return true;
  }
  if (!session.registered_local) session.registered_local = local;
  return false;
}

// Step 3: the workspace runs in Layout only. Returns -1 to go on, else the result.
int32_t CheckHostType(HostGlobalFunc global) {
  void* id = GetHostService(global, HOST_SERVICE_SYSTEM_ID);
  if (!id) {
    EnsureMessages(global);
    ShowError("Unable to access host display");
    return HOST_AFUNC_BADGLOBAL;
  }
  switch (HOST_SYSTEM_ID_TYPE(reinterpret_cast<uintptr_t>(id))) {
    case HOST_SYSTEM_MODELER:
      EnsureMessages(global);
      ShowError("Quovex is not a Modeler plugin!!", "You can only load it in Layout.");
      return HOST_AFUNC_BADVERSION;
    case HOST_SYSTEM_RENDER_NODE:
      return HOST_AFUNC_BADVERSION;
    default:
      return -1;
  }
}

// Steps 6 to 8: host display, panel services and their drawing functions.
int32_t AcquirePanelServices(HostGlobalFunc global) {
  hostDisplay = static_cast<HostDisplayInfo*>(GetHostService(global, HOST_SERVICE_HOST_DISPLAY));
  if (!hostDisplay) {
    ShowError("Unable to access host display");
    return HOST_AFUNC_BADGLOBAL;
  }
  QV_PAN = static_cast<HostPanelServices*>(GetHostService(global, HOST_SERVICE_PANELS));
  // Without drawing functions the panel services are of no use either.
  if (!QV_PAN || !QV_PAN->drawFuncs || !QV_PAN->drawFuncs->dispMetrics) {
    QV_PAN = nullptr;
    ShowError("Unable to activate global LWPanelServices", "     please add plugin lwpanels.p");
    return HOST_AFUNC_BADGLOBAL;
  }
  QV_PAN->globalFun = global;
  hostDrawFuncs = QV_PAN->drawFuncs;
  hostDisplayMetrics = hostDrawFuncs->dispMetrics();
  if (!wHDC) wHDC = hostDisplay->window;
  wCurFont = const_cast<HostFont*>(hostDisplay->font);
  return HOST_AFUNC_OK;
}

// Step 14: the panel fills the display but for a strip of 18 pixels, centred.
void PlacePanel() {
  int32_t width = hostDisplayMetrics ? hostDisplayMetrics->width : iPanel_Size_W;
  int32_t height = hostDisplayMetrics ? hostDisplayMetrics->height : iPanel_Size_H + 18;
  iPanel_Size_W = width;
  iPanel_Size_H = height - 18;
  SetPanelInt(HOST_PAN_X, (width - iPanel_Size_W) / 2);
  SetPanelInt(HOST_PAN_Y, (height - iPanel_Size_H) / 2);
}

void BuildPanel() {
  iInterface_Active = 1;
  PlacePanel();
  SetPanelPointer(HOST_PAN_USERDATA, qv);
  SetMainPanelCallbacks();
  CreateItemListView();
  CreateMainPanelControls();
  ProcessModes(nullptr, nullptr, QV_CATEGORY_SESSION, QV_SESSION_INTERFACE_BUILT);
  CreateModuleInterfaces();
  CreatePlaybackControls();
  SetPanelInt(HOST_PAN_W, iPanel_Size_W);
  SetPanelInt(HOST_PAN_H, iPanel_Size_H);
}

// The host's first camera item, for modules that follow the host camera; taken once the view
// window's rendering context exists.
void FetchHostCamera() {
  lwCamera = hostItemInfo && hostItemInfo->first ? hostItemInfo->first(HOST_ITEM_CAMERA, nullptr)
                                                 : nullptr;
}

void FirstPass() {
  wKova_Window = hostDisplay ? hostDisplay->window : nullptr;
  wKova_Instance = hostDisplay ? hostDisplay->instance : nullptr;
  CreateViewWindow();
  FetchHostCamera();
  session.first_pass_done = 1;
  SetInterfaceConfiguration(0);
  // Objects made before the panel opened (a host scene's, a side file's) were neither listed
  // nor evaluated, since both wait for an open interface: list, evaluate and draw them now.
  const uint32_t refresh = kRefreshFields | kRefreshCreateList | kRefreshEvaluate | kRefreshRedraw |
                           kRefreshQualityFull | kRefreshListView;
  UpdateQVInterface(refresh);
}

void MainLoop() {
  session.first_pass_done = 0;
  for (;;) {
    int32_t result = QV_PAN->handle(QV_PANID, 0);
    if (!session.first_pass_done) FirstPass();
    // Modes hear every pass (a module polling between frames needs each one), the first
    // included, after the view window exists.
    ProcessModes(nullptr, nullptr, QV_CATEGORY_MAIN_LOOP, QV_LOOP_PASS);
    if (result == -1) break;
    if (iPlay_Mode == 0) {
      RealTimePass(&result);
    } else if (iPlay_Mode == 1) {
      EveryFramePass(&result);
    }
  }
}

void TearDown() {
  if (workspaceHooks.save_config) workspaceHooks.save_config(session.config_path.c_str());
  ProcessModes(nullptr, nullptr, QV_CATEGORY_MAIN_LOOP, QV_LOOP_ENDED);
  QV_PAN->destroy(QV_PANID);
  QV_PANID = nullptr;
  wHDC = nullptr;  // released: the next activation takes a fresh one
  ShutdownViewWindow();
  FreeItemListView();
  FreeModeNames();
  FreeMainPanel();
  if (qv) qv->mode_selector = nullptr;  // it went with the panel
  if (hostDirectory) platform::ChangeDirectory(hostDirectory("Content"));
  iInterface_Active = 0;
  session.view_reset = 0;
  // The workspace this activation made is freed by it, whatever a module or script wrote into
  // the published iLoaded_By_Interface; one the handlers made stays for them.
  // Handler instances still bound to its objects keep it: the last one's destroy frees it.
  if (session.workspace_created) {
    session.workspace_created = 0;
    iLoaded_By_Interface = 0;
    if (HandlerInstanceCount() == 0) {
      FreeWorkspace();
      session.view_reset = 2;
    }
  }
}

// Steps 12 and 13 of the activation: the workspace, when this activation creates it.
int32_t CreateWorkspaceIfNone() {
  if (qv) return HOST_AFUNC_OK;
  if (int32_t result = AllocateWorkspace()) return result;
  session.view_reset = 2;
  if (CreateDefaultCamera() != 0) {
    FreeWorkspace();
    return HOST_AFUNC_BADGLOBAL;
  }
  iLayout_Scene = 0;
  iLoaded_By_Interface = 1;
  session.workspace_created = 1;
  session.view_reset = 1;
  return HOST_AFUNC_OK;
}

// What the registry says a name is, for the stand-in's session scripts.
void DescribeName(const char* name, HostNameInfo* info) noexcept {
  if (!info) return;
  *info = {HOST_NAME_UNKNOWN, 0, nullptr};
  const RegistryRow* row = FindRegistryRow(name);
  if (!row) return;
  info->name = row->name;
  info->size = static_cast<uint32_t>(row->size);
  switch (row->kind) {
    case RegistryKind::kAddress:
      info->kind = HOST_NAME_VARIABLE;
      break;
    case RegistryKind::kValue:
      info->kind = HOST_NAME_VALUE;
      break;
    case RegistryKind::kFunction:
      info->kind = HOST_NAME_FUNCTION;
      break;
  }
}

}  // namespace

void BindStageServices(HostGlobalFunc global) {
  hostStage = static_cast<HostStageServices*>(GetHostService(global, HOST_SERVICE_STAGE));
  platform::SetMessageBoxBackend(hostStage ? hostStage->message_box : nullptr);
  platform::SetTickSource(hostStage ? hostStage->tick_ms : nullptr);
  if (hostStage && hostStage->bind_lookup) hostStage->bind_lookup(QVLookup);
  if (hostStage && hostStage->bind_describe) hostStage->bind_describe(DescribeName);
}

int32_t WorkspaceActivate(int32_t version, HostGlobalFunc global, void* local,
                          void* server_data) noexcept {
  if (!SupportedVersion(version)) return HOST_AFUNC_BADVERSION;
  BindStageServices(global);
  if (IsDuplicateInstance(local)) return HOST_AFUNC_BADGLOBAL;
  if (int32_t refused = CheckHostType(global); refused >= 0) return refused;

  serverData = server_data;
  hostGlobal = global;
  if (AcquireHostServices(global) != HOST_AFUNC_OK) return HOST_AFUNC_BADGLOBAL;
  if (int32_t failed = AcquirePanelServices(global)) return failed;

  iLayout_Scene = 1;
  iInterface_Configuration = 0;
  iIndependent_Channels = 1;
  session.config_path = platform::TempFolder() + "tovarin/tovarin.cfg";

  QV_PANID = QV_PAN->create(kPanelTitle, QV_PAN);
  if (!QV_PANID) {
    ShowError("Duoooh!:", "Unable to create panel");
    return HOST_AFUNC_BADGLOBAL;
  }
  iLoaded_By_Interface = 0;
  iPlay = 0;
  if (int32_t failed = CreateWorkspaceIfNone()) {
    // The panel exists already; leaving it behind would leak it on every failed activation.
    QV_PAN->destroy(QV_PANID);
    QV_PANID = nullptr;
    return failed;
  }

  BuildPanel();
  if (workspaceHooks.load_config) workspaceHooks.load_config(session.config_path.c_str());
  if (!QV_PAN->open(QV_PANID, kPanelOpenFlags)) {
    ShowError("The host could not open the workspace panel.",
              "Close some of the host's other windows and start tovarin again.");
    TearDown();
    return HOST_AFUNC_BADGLOBAL;
  }
  UpdateQVInterface(kRefreshEvaluate);
  NotifyInterfaceOpened();
  DrawItemListControls();
  MainLoop();
  TearDown();
  return HOST_AFUNC_OK;
}
