#include "host/handler_servers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "anim/frame.h"
#include "anim/rotation.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "core/session_state.h"
#include "host/handler_nodes.h"
#include "host/scene_import.h"
#include "host/scene_lines.h"
#include "hostapi/handler.h"
#include "model/default_camera.h"
#include "model/hierarchy.h"
#include "model/workspace.h"
#include "tovarin/qvtools.h"
#include "tovarin/workspace.h"

namespace {

QVObjectNode* Node(HostInstance instance) {
  return static_cast<QVObjectNode*>(instance);
}

// The handlers' own workspace, made by the first instance when no activation made one.
bool EnsureWorkspace() {
  if (qv) return true;
  if (AllocateWorkspace() != 0) return false;  // the message has been shown
  if (CreateDefaultCamera() != 0) {
    FreeWorkspace();
    return false;
  }
  handlers = HandlerState{};
  // A new workspace has no view values yet: the panel's first set-up gives them their defaults.
  session.view_reset = 1;
  return true;
}

// The new object for a host item that is not a camera: objects, lights and bones are imported
// at the end of the top level; other items drive nothing.
QVObject* ImportForInstance(HostItemID item, int32_t type) {
  if (type != HOST_ITEM_OBJECT && type != HOST_ITEM_LIGHT && type != HOST_ITEM_BONE) {
    return nullptr;
  }
  QVObject* obj = ImportHostItem(item);
  if (obj) AddObject(nullptr, obj);
  return obj;
}

HostInstance Create(HostError*, HostItemID item) noexcept {
  if (!EnsureWorkspace()) return nullptr;
  // The scene functions are asked for whenever the first instance appears, also in a
  // workspace that the activation made.
  if (handlers.instance_count == 0) LookUpSceneFunctions();
  auto* node = static_cast<QVObjectNode*>(std::calloc(1, sizeof(QVObjectNode)));
  if (!node) {
    ShowOutOfMemory();
    return nullptr;
  }
  AppendNode(node);
  node->item = item;
  node->index = handlers.instance_count++;
  const int32_t type = hostItemInfo && hostItemInfo->type ? hostItemInfo->type(item) : -1;
  if (type == HOST_ITEM_CAMERA) {
    node->object = qv->active_camera;
  } else if (!handlers.side_file_loaded) {
    // While a side file is being loaded the objects come from it; the load binds the instance.
    node->object = ImportForInstance(item, type);
  }
  return node;
}

void Destroy(HostInstance instance) noexcept {
  QVObjectNode* node = Node(instance);
  if (!node) return;
  const int32_t was = handlers.instance_count--;
  if (handlers.instance_count < 0) handlers.instance_count = 0;
  if (handlers.pass_counter >= handlers.instance_count) handlers.pass_counter = 0;
  if (handlers.save_counter >= handlers.instance_count) handlers.save_counter = 0;
  UnlinkNode(node);
  std::free(node);
  if (was == 1) {
    // An activation running now owns the workspace from here on and frees it when it ends.
    if (iInterface_Active) {
      session.workspace_created = 1;
    } else {
      FreeWorkspace();
    }
  }
}

// The destination takes the source's binding; it keeps its own place in the instance list and
// its own number, so the list stays whole and the numbers unique.
HostError Copy(HostInstance source, HostInstance destination) noexcept {
  QVObjectNode* from = Node(source);
  QVObjectNode* to = Node(destination);
  if (!from || !to || from == to) return nullptr;
  to->object = from->object;
  to->reserved_a = from->reserved_a;
  to->item = from->item;
  to->reserved_b = from->reserved_b;
  return nullptr;
}

// The evaluation step shared by both handlers: the first instance of each pass converts the
// host's time and evaluates the whole workspace once.
void NewTimeStep(double time) {
  handlers.point_counter = 0;
  handlers.side_file_loaded = 0;
  handlers.side_file_written = 0;
  iPlay = 1;
  if (handlers.pass_counter == 0) {
    if (hostSceneInfo && std::isfinite(hostSceneInfo->framesPerSecond) &&
        hostSceneInfo->framesPerSecond > 0.0) {
      dFPS = hostSceneInfo->framesPerSecond;
    }
    const double clock = time * dFPS;
    // A time beyond any frame number the settings can hold is left alone.
    if (std::isfinite(clock) && std::fabs(clock) < 2.0e9) {
      dAnim_Clock = clock;
      iCurrent = static_cast<int32_t>(clock);
      if (iOut < iCurrent) iOut = iCurrent;
      if (iIn > iCurrent) iIn = iCurrent;
      if (iIn < 0) iIn = 0;
      if (qv) Perform_Frame(qv->root, dAnim_Clock);
    }
  }
  if (++handlers.pass_counter >= handlers.instance_count) handlers.pass_counter = 0;
}

HostError DisplacementNewTime(HostInstance instance, int32_t, double time) noexcept {
  if (Node(instance)) NewTimeStep(time);
  return nullptr;
}

void MotionEvaluate(HostInstance instance, const HostMotionAccess* access) noexcept {
  QVObjectNode* node = Node(instance);
  if (!node || !access) return;
  if (hostItemInfo && hostItemInfo->type && hostItemInfo->type(access->item) == HOST_ITEM_CAMERA) {
    node->object = qv ? qv->active_camera : nullptr;
  }
  if (!node->object) return;
  NewTimeStep(access->time);
  if (!node->object) return;  // a module freed it during the frame
  // The host's position is replaced on every axis, so only its rotation is asked for: its bank
  // stays as the host has it.
  double rotation[3] = {0, 0, 0};
  if (access->getParam) access->getParam(access->item, HOST_PARAM_ROTATION, access->time, rotation);
  const QVMotion& motion = node->object->motion;
  const double position[3] = {motion.world_position[0], motion.world_position[1],
                              motion.world_position[2]};
  // Heading and pitch of the world matrix reduced to unit axes; the bank is not needed.
  GetHeadingPitchFromObjectMatrix(motion.world_matrix, rotation);
  if (access->setParam) {
    access->setParam(access->item, HOST_PARAM_POSITION, position);
    access->setParam(access->item, HOST_PARAM_ROTATION, rotation);
  }
}

void DisplacementEvaluate(HostInstance instance, HostDisplacementAccess* access) noexcept {
  QVObjectNode* node = Node(instance);
  if (!node || !access) return;
  const QVGeometry* geometry = node->object ? node->object->geometry : nullptr;
  if (geometry && geometry->world_points && handlers.point_counter >= 0 &&
      handlers.point_counter < geometry->point_count) {
    const double* p = geometry->world_points[handlers.point_counter];
    for (int axis = 0; axis < 3; ++axis)
      access->source[axis] += p[axis] - access->undisplaced[axis];
  }
  handlers.point_counter++;
}

uint32_t DisplacementFlags(HostInstance) noexcept {
  return 2;
}

const char* Describe(HostInstance instance) noexcept {
  static char line[96];
  const QVObjectNode* node = Node(instance);
  std::snprintf(line, sizeof line, "Kova Node:: %d of %d  %s", node ? node->index + 1 : 0,
                handlers.instance_count, qv ? "Data Allocated" : "No Kova Data");
  return line;
}

const HostItemID* UseItems(HostInstance) noexcept {
  return nullptr;
}
void ChangeID(HostInstance, const HostItemID*) noexcept {}

HostError Load(HostInstance instance, const HostLoadState* state) noexcept {
  if (Node(instance) && state) LoadSceneLines(Node(instance), *state);
  return nullptr;
}

HostError Save(HostInstance instance, const HostSaveState* state) noexcept {
  if (Node(instance) && state) SaveSceneLines(Node(instance), *state);
  return nullptr;
}

}  // namespace

void FillDisplacementHandlerTable(void* table) {
  if (!table) return;
  auto* t = static_cast<HostDisplacementHandler*>(table);
  t->create = Create;
  t->destroy = Destroy;
  t->copy = Copy;
  t->load = Load;
  t->save = Save;
  t->newTime = DisplacementNewTime;
  t->evaluate = DisplacementEvaluate;
  t->flags = DisplacementFlags;
  t->describe = Describe;
  t->useItems = UseItems;
  t->changeID = ChangeID;
}

void FillMotionHandlerTable(void* table) {
  if (!table) return;
  auto* t = static_cast<HostMotionHandler*>(table);
  t->create = Create;
  t->destroy = Destroy;
  t->copy = Copy;
  t->load = Load;
  t->save = Save;
  t->evaluate = MotionEvaluate;
  t->describe = Describe;
}

int32_t HandlerInstanceCount() {
  return handlers.instance_count;
}
