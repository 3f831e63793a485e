#include "model/default_camera.h"

#include "model/hierarchy.h"
#include "model/motion.h"
#include "model/objects.h"
#include "model/scene_index.h"
#include "modules/binding.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "tovarin/qvtools.h"

namespace {

// The default camera looks at the origin from 4 units back, drawn in style 5.
constexpr double kCameraDistance = -4.0;
constexpr double kCameraXScale = 4.0;
constexpr uint8_t kCameraAppearance = 5;
constexpr const char* kCameraName = "Camera";

void SetCameraKey(QVObject* camera) {
  QVKey& key = camera->motion.keys[0];
  key.value[2] = kCameraDistance;  // zpos
  key.value[6] = kCameraXScale;    // xscale
  UpdateKeys(&camera->motion);
}

// The camera becomes the scene's only object and its active camera.
void MakeSceneCamera(QVObject* camera) {
  camera->appearance = kCameraAppearance;
  qv->active_camera = camera;
  objCamera = camera;
  qv->object_count = 1;
  CountObjectType(camera, 1);
}

}  // namespace

int CreateDefaultCamera() {
  if (!qv) return 1;
  QVObject* camera = CreateSceneObject(QV_TYPE_CAMERA, kCameraName, false);
  if (!camera) return 1;  // the message has been shown
  InsertObject(qv->root, camera);  // at the head of the root list
  SetCameraKey(camera);
  MakeSceneCamera(camera);
  SetObjectHandler(camera, kCameraName);  // its attach sees the finished camera
  return 0;
}

int ResetDefaultCamera(QVObject* camera) {
  if (!qv || !camera) return 1;
  camera->parent = camera->previous_sibling = camera->next_sibling = nullptr;
  camera->first_child = nullptr;
  camera->child_count = 0;
  qv->root = camera;
  NoteHierarchyChanged();
  MakeSceneCamera(camera);
  InitObjectInfo(camera);
  if (!QV_ObjectRename(camera, kCameraName)) {
    ShowOutOfMemory();
    return 1;
  }
  if (InitQVMotion(&camera->motion) != 0) return 1;  // the message has been shown
  SetCameraKey(camera);
  return 0;
}
