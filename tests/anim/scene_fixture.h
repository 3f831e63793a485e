// Hand-linked scene objects for the transform tests: each has a fresh motion with one key that
// holds all twelve channels, so the motion evaluates to that key's values at every time.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "anim/matrix.h"
#include "tovarin/object.h"

class TestScene {
 public:
  TestScene() = default;
  TestScene(const TestScene&) = delete;
  TestScene& operator=(const TestScene&) = delete;
  ~TestScene() {
    for (QVObject* o : objects_) {
      std::free(o->motion.keys);
      std::free(o);
    }
  }

  // A new object, linked as the last child of parent (or the last top-level object).
  QVObject* Add(QVObject* parent = nullptr) {
    auto* o = static_cast<QVObject*>(std::calloc(1, sizeof(QVObject)));
    QVMotion& m = o->motion;
    m.keys = static_cast<QVKey*>(std::calloc(1, sizeof(QVKey)));
    m.key_count = 1;
    m.keys[0].channel_mask = QV_ALL_CHANNELS;
    m.enabled_channels = QV_ALL_CHANNELS;
    for (int c = 0; c < QV_CHANNELS; ++c) {
      m.channel_type[c] = static_cast<int16_t>((c / 3) % 3);
      m.channel_key_count[c] = 1;
      m.channel_span[c] = 1;
      m.end_behaviour[c] = 1;
    }
    for (int c = 6; c < 9; ++c) m.current[c] = m.world[c] = m.keys[0].value[c] = 1.0;
    InitMatrix(m.local_matrix, 1);
    InitMatrix(m.world_matrix, 1);
    InitMatrix(m.spare_matrix, 1);
    InitMatrix(m.filtered_world_matrix, 1);
    Link(parent, o);
    objects_.push_back(o);
    return o;
  }

  // Unlinks o from its sibling list and links it as the last child of parent (or top level).
  void Move(QVObject* o, QVObject* parent) {
    QVObject*& head = o->parent ? o->parent->first_child : first_root_;
    if (o->previous_sibling) {
      o->previous_sibling->next_sibling = o->next_sibling;
    } else {
      head = o->next_sibling;
    }
    if (o->next_sibling) o->next_sibling->previous_sibling = o->previous_sibling;
    if (o->parent) --o->parent->child_count;
    o->parent = o->previous_sibling = o->next_sibling = nullptr;
    Link(parent, o);
  }

  // Key 0 takes the current values, so the motion evaluates to them at any time.
  void SyncKeys() {
    for (QVObject* o : objects_) {
      std::memcpy(o->motion.keys[0].value, o->motion.current, sizeof o->motion.current);
    }
  }

  void ClearFlags() {
    for (QVObject* o : objects_) o->motion.update_flags = 0;
  }

  const std::vector<QVObject*>& objects() const { return objects_; }

 private:
  void Link(QVObject* parent, QVObject* o) {
    QVObject*& head = parent ? parent->first_child : first_root_;
    QVObject* last = head;
    while (last && last->next_sibling) last = last->next_sibling;
    if (last) {
      last->next_sibling = o;
      o->previous_sibling = last;
    } else {
      head = o;
    }
    o->parent = parent;
    if (parent) ++parent->child_count;
  }

  std::vector<QVObject*> objects_;
  QVObject* first_root_ = nullptr;
};
