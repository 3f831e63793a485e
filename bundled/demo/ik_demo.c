/* ik_demo: the mode behind `tovarin demo`.
 *
 * Once the workspace's panel and views exist it builds a small scene through the published
 * interface alone, as any module would: a three-link arm (base, upper, fore, hand) whose hand is
 * an end effector reaching for a goal null that circles once in 48 frames, and a gripper mesh,
 * loaded from the object file shipped beside the demo's tovarin.p, held by the hand. The hand
 * becomes the active object. For every frame that playback shows it prints the goal's world
 * position, the hand's world position and the distance between them. */
#define _GNU_SOURCE /* dladdr */
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "tovarin/qvtools.h"
#include "tovarin/sdk.h"

/* The workspace functions the demo calls, by their published names. */
typedef void (*InitObjectInfoFunc)(QVObject* obj);
typedef int32_t (*InitQVMotionFunc)(QVMotion* motion);
typedef int32_t (*CreateObjectNameFunc)(char* name, int32_t flags);
typedef QVObject* (*AddObjectFunc)(QVObject* parent, QVObject* child);
typedef void (*InsertObjectFunc)(QVObject* before, QVObject* obj);
typedef void (*UpdateKeysFunc)(QVMotion* motion);
typedef int32_t (*CreateKeyFunc)(QVMotion* motion, double time, int32_t reuse);
typedef void (*UpdateQVInterfaceFunc)(uint32_t flags);
typedef int32_t (*ChangeObjectFunc)(QVObject* obj);
typedef void (*GetWorldPosFunc)(QVObject* obj, double out[3]);

static struct {
  InitObjectInfoFunc InitObjectInfo;
  InitQVMotionFunc InitQVMotion;
  CreateObjectNameFunc CreateObjectName;
  AddObjectFunc AddObject;
  InsertObjectFunc InsertObject;
  UpdateKeysFunc UpdateKeys;
  CreateKeyFunc CreateKey;
  UpdateQVInterfaceFunc UpdateQVInterface;
  ChangeObjectFunc ChangeObject;
  GetWorldPosFunc GetWorldPos;
  QVSetObjectHandlerFunc SetObjectHandler;
  int32_t* iIn;
  int32_t* iOut;
  int32_t* iCurrent;
  int32_t* iAppearance_Flag;
} api;

static QVWorkspace* workspace;
static QVObject* goal;
static QVObject* hand;

/* Refresh flags: evaluate the frame, build the object list, rebuild the end-effector list. */
#define REFRESH_EVALUATE 0x20u
#define REFRESH_CREATE_LIST 0x80000u
#define REFRESH_END_EFFECTORS 0x100000u
/* CreateObjectName: copy the unique name back. */
#define NAME_WRITE_BACK 2

#define LINK_LENGTH 1.0
#define FRAMES 48
#define CIRCLE_KEYS 8
#define GRIPPER_FILE "gripper.obj"

static QVPublishedFn Find(const char* name, int* missing) {
  QVPublishedFn f = qv_function(workspace->lookup(name));
  if (!f) {
    fprintf(stderr, "ik_demo: the workspace does not publish %s\n", name);
    *missing = 1;
  }
  return f;
}

static void* FindSetting(const char* name, int* missing) {
  void* p = workspace->lookup(name);
  if (!p) {
    fprintf(stderr, "ik_demo: the workspace does not publish %s\n", name);
    *missing = 1;
  }
  return p;
}

static int FindApi(void) {
  int missing = 0;
  api.InitObjectInfo = (InitObjectInfoFunc)Find("InitObjectInfo", &missing);
  api.InitQVMotion = (InitQVMotionFunc)Find("InitQVMotion", &missing);
  api.CreateObjectName = (CreateObjectNameFunc)Find("CreateObjectName", &missing);
  api.AddObject = (AddObjectFunc)Find("AddObject", &missing);
  api.InsertObject = (InsertObjectFunc)Find("InsertObject", &missing);
  api.UpdateKeys = (UpdateKeysFunc)Find("UpdateKeys", &missing);
  api.CreateKey = (CreateKeyFunc)Find("CreateKey", &missing);
  api.UpdateQVInterface = (UpdateQVInterfaceFunc)Find("UpdateQVInterface", &missing);
  api.ChangeObject = (ChangeObjectFunc)Find("ChangeObject", &missing);
  api.GetWorldPos = (GetWorldPosFunc)Find("GetWorldPos", &missing);
  api.SetObjectHandler = (QVSetObjectHandlerFunc)Find("SetObjectHandler", &missing);
  api.iIn = (int32_t*)FindSetting("iIn", &missing);
  api.iOut = (int32_t*)FindSetting("iOut", &missing);
  api.iCurrent = (int32_t*)FindSetting("iCurrent", &missing);
  api.iAppearance_Flag = (int32_t*)FindSetting("iAppearance_Flag", &missing);
  return !missing;
}

/* The path of a file shipped with the demo: the demo folder is three levels above this module
 * (<demo>/tovarin/Modes/ik_demo.so). */
static int DemoFile(const char* file, char* path, size_t size) {
  Dl_info info;
  char* cut;
  int level;
  size_t used;
  if (!dladdr(qv_pointer((QVPublishedFn)InitMode), &info) || !info.dli_fname) return 0;
  if ((size_t)snprintf(path, size, "%s", info.dli_fname) >= size) return 0;
  for (level = 0; level < 3; ++level) {
    cut = strrchr(path, '/');
    if (!cut) return 0;
    *cut = '\0';
  }
  used = strlen(path);
  return (size_t)snprintf(path + used, size - used, "/%s", file) < size - used;
}

/* A new object under parent (null: at the end of the top level), named after `name`, from the
 * object file at `path`, or a null when path is null. Null when it could not be made (the
 * reason has been reported). */
static QVObject* NewObject(QVObject* parent, const char* name, const char* path) {
  QVObject* obj = NULL;
  char unique[QV_OBJECT_NAME_SIZE];
  int made = path ? QV_ObjectLoad(&obj, path, 0, 0) : QV_ObjectAdd(&obj, QV_TYPE_NULL);
  if (!made || !obj) {
    fprintf(stderr, "ik_demo: cannot make %s%s%s\n", name, path ? " from " : "", path ? path : "");
    return NULL;
  }
  api.InitObjectInfo(obj);
  snprintf(unique, sizeof unique, "%s", name);
  api.CreateObjectName(unique, NAME_WRITE_BACK);
  obj->list_item = (QVListItem*)workspace->alloc(1, sizeof(QVListItem));
  if (!obj->list_item || !QV_ObjectRename(obj, unique) || api.InitQVMotion(&obj->motion) != 0) {
    fprintf(stderr, "ik_demo: not enough memory for %s\n", name);
    workspace->release(obj->list_item);
    obj->list_item = NULL;
    QV_FreeObject(&obj);
    return NULL;
  }
  obj->list_item->object = obj;
  if (parent) {
    api.AddObject(parent, obj);
  } else {
    api.InsertObject(NULL, obj);
  }
  workspace->object_count++;
  if (path) {
    obj->appearance = (uint8_t)*api.iAppearance_Flag;
  } else {
    api.SetObjectHandler(obj, "Null");
  }
  return obj;
}

/* Sets a channel of the object's only key: the value it has at every time. */
static void SetValue(QVObject* obj, int channel, double value) {
  obj->motion.keys[0].value[channel] = value;
  api.UpdateKeys(&obj->motion);
}

/* The goal circles the arm once over the frames: radius 1 in the plane z = 1.5 around
 * (0, 1, 1.5), always within the arm's reach of 3. */
static void AnimateGoal(QVObject* obj) {
  const double pi = 3.14159265358979323846;
  int i;
  for (i = 0; i <= CIRCLE_KEYS; ++i) {
    const double angle = 2.0 * pi * i / CIRCLE_KEYS;
    const double time = (double)FRAMES * i / CIRCLE_KEYS;
    int32_t index = api.CreateKey(&obj->motion, time, 1);
    if (index < 0) return; /* out of memory, reported */
    index = index > 0 ? index - 1 : obj->motion.active_key;
    obj->motion.keys[index].value[0] = cos(angle);
    obj->motion.keys[index].value[1] = 1.0 + sin(angle);
    obj->motion.keys[index].value[2] = 1.5;
    /* A key made while channels are independent holds only the active channel. */
    obj->motion.keys[index].channel_mask |= QV_POSITION_CHANNELS;
    api.UpdateKeys(&obj->motion);
  }
}

static void BuildScene(void) {
  char gripper_path[4096];
  QVObject* base;
  QVObject* upper;
  QVObject* fore;
  QVObject* camera = workspace->active_camera;
  if (!FindApi()) return;
  if (camera) {
    SetValue(camera, 1, 1.0); /* back and a little up, to see the whole arm */
    SetValue(camera, 2, -8.0);
  }
  base = NewObject(NULL, "base", NULL);
  upper = base ? NewObject(base, "upper", NULL) : NULL;
  fore = upper ? NewObject(upper, "fore", NULL) : NULL;
  hand = fore ? NewObject(fore, "hand", NULL) : NULL;
  goal = hand ? NewObject(NULL, "goal", NULL) : NULL;
  if (!goal) return;
  SetValue(upper, 2, LINK_LENGTH);
  SetValue(fore, 2, LINK_LENGTH);
  SetValue(hand, 2, LINK_LENGTH);
  AnimateGoal(goal);
  if (DemoFile(GRIPPER_FILE, gripper_path, sizeof gripper_path)) {
    NewObject(hand, "gripper", gripper_path);
  } else {
    fprintf(stderr, "ik_demo: cannot find %s beside the demo\n", GRIPPER_FILE);
  }

  hand->motion.goal = goal;
  hand->motion.ik_enabled = 1;
  api.UpdateQVInterface(REFRESH_END_EFFECTORS | REFRESH_CREATE_LIST);
  api.ChangeObject(hand);
  *api.iIn = 0;
  *api.iOut = FRAMES - 1;
  *api.iCurrent = 0;
  api.UpdateQVInterface(REFRESH_EVALUATE);
}

static void PrintFrame(void) {
  double g[3], e[3], d;
  if (!goal || !hand) return;
  api.GetWorldPos(goal, g);
  api.GetWorldPos(hand, e);
  d = sqrt((g[0] - e[0]) * (g[0] - e[0]) + (g[1] - e[1]) * (g[1] - e[1]) +
           (g[2] - e[2]) * (g[2] - e[2]));
  printf("  goal (%7.4f, %7.4f, %7.4f)  effector (%7.4f, %7.4f, %7.4f)  distance %.2e\n", g[0],
         g[1], g[2], e[0], e[1], e[2], d);
  fflush(stdout);
}

static int32_t Notify(void* data, struct QVObject* subject, int32_t category, uint32_t flag) {
  (void)data;
  (void)subject;
  if (category == QV_CATEGORY_SESSION && flag == QV_SESSION_INTERFACE_BUILT) BuildScene();
  if (category == QV_CATEGORY_PLAYBACK && flag == QV_PLAY_FORWARD_FRAME_DONE) PrintFrame();
  return 0; /* the workspace goes on with its own work */
}

/* The scene's objects belong to the workspace, which frees them with the scene. */
static void Exit(void) {
  workspace = NULL;
  goal = hand = NULL;
}

QV_MODULE_EXPORT int32_t InitMode(QVWorkspace* ws, QVMode* record) {
  workspace = ws;
  strncpy(record->name, "IK Demo", sizeof record->name - 1);
  record->priority = -1; /* after the standard mode in the selector */
  record->exit = Exit;
  record->notify = Notify;
  record->event_masks[QV_CATEGORY_SESSION] = QV_SESSION_INTERFACE_BUILT;
  record->event_masks[QV_CATEGORY_PLAYBACK] = QV_PLAY_FORWARD_FRAME_DONE;
  return 0;
}
