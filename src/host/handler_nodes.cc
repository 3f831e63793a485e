/*
 * Keeps the handler instances in a doubly linked list behind the dummy head sObject_Nodes,
 * alongside the shared HandlerState. The first real node's prev is null rather than the head, and
 * UnlinkNode relies on that. LookUpSceneFunctions clears the scene function pointers and then
 * fills each from the first mode that returns one.
 */
#include "host/handler_nodes.h"

#include "core/globals.h"
#include "tovarin/module.h"
#include "tovarin/workspace.h"

QVObjectNode sObject_Nodes{};
HandlerState handlers;

void AppendNode(QVObjectNode* node) {
  // Walks the whole list to find the tail.
  QVObjectNode* last = &sObject_Nodes;
  while (last->next) last = last->next;
  last->next = node;
  // The first node points back to null rather than to the dummy head.
  node->prev = last == &sObject_Nodes ? nullptr : last;
  node->next = nullptr;
}

void UnlinkNode(QVObjectNode* node) {
  QVObjectNode* before = node->prev ? node->prev : &sObject_Nodes;
  // A node that is not linked after its recorded prev is left unchanged.
  if (before->next != node) return;  // not in the list
  before->next = node->next;
  if (node->next) node->next->prev = node->prev;
  node->next = node->prev = nullptr;
}

void UnbindNodes(const QVObject* obj, const QVObject* keep) {
  for (QVObjectNode* node = sObject_Nodes.next; node; node = node->next) {
    // UnbindNodes(nullptr, k) clears every instance not bound to k, including those already
    // unbound.
    if (obj ? node->object == obj : node->object != keep) node->object = nullptr;
  }
}

void LookUpSceneFunctions() {
  // Clearing first means a function that no mode supplies any longer ends up null.
  handlers.scene_save = nullptr;
  handlers.scene_load = nullptr;
  handlers.bind_node = nullptr;
  if (!qv) return;
  for (QVMode* mode = qv->mode_list.next; mode; mode = mode->next) {
    if (!mode->lookup) continue;
    // Once a pointer is found, later modes are not asked for it.
    if (!handlers.scene_save) {
      handlers.scene_save = reinterpret_cast<QVSceneSaveFunc>(mode->lookup("SceneSaveKova"));
    }
    if (!handlers.scene_load) {
      handlers.scene_load = reinterpret_cast<QVSceneLoadFunc>(mode->lookup("SceneLoadKova"));
    }
    if (!handlers.bind_node) {
      handlers.bind_node =
          reinterpret_cast<QVBindNodeFunc>(mode->lookup("GetObjectPointerFromIndex"));
    }
  }
}
