/*
 * Turns the object hierarchy into the rows of the object list. ListBuilder first takes the old
 * chain apart, keeping the rows of linked objects in a multimap keyed by owner and linked object.
 * It then walks the hierarchy and appends a row for each listed object, one for its linked object
 * and one for each visible channel, reusing spare rows where the keys match. Any spare row left
 * over is freed when the builder goes out of scope. When the active mode builds a list of its own,
 * only that list's width is recomputed.
 */
#include "model/object_list.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "model/alloc.h"
#include "model/hierarchy_walk.h"
#include "modules/dispatch.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "tovarin/events.h"

namespace {


bool IsLocked(const QVObject* obj) { return (obj->eval_flags & QV_EVAL_LOCKED) != 0; }

QVObject* ActiveObject() {
  QVListItem* item = qv->object_list.active_item;
  return item ? item->object : nullptr;
}

// Locked objects other than the active one have no row while iHide_Locked_Objects is set.
bool HasOwnRow(const QVObject* obj) {
  return !(iHide_Locked_Objects && IsLocked(obj) && obj != ActiveObject());
}

// An object owns its own row and, through its motion, its channel rows. Linked-object rows
// belong to the list; they are kept between rebuilds, keyed by owner and linked object, so
// that their selection survives a rebuild.
using RowKey = std::pair<QVObject*, QVObject*>;  // owner, linked object
// The owner is read from ref_object and the linked object from object, the same way LinkedRow
// fills them in.
RowKey KeyOf(const QVListItem* row) { return {row->ref_object, row->object}; }

// A row with no object is never owned, so Dismantle keeps it among the spares and
// ReleaseObjectList frees it.
bool IsOwnedRow(const QVListItem* row) {
  const QVObject* obj = row->object;
  if (!obj) return false;
  if (obj->list_item == row) return true;
  return row->kind == 1 && row->value >= 0 && row->value < QV_CHANNELS &&
         obj->motion.channel_record[row->value].row == row;
}

class ListBuilder {
 public:
  explicit ListBuilder(QVList* list) : list_(list) {}
  // Only spare rows that Build did not claim are still here: rows whose owner no longer has that
  // linked object, or whose owner was not visited.
  ~ListBuilder() {
    for (auto& [key, row] : spare_) std::free(row);
  }

  // Takes the old rows apart: object rows are unlinked, list rows are kept for reuse.
  void Dismantle() {
    // Owned rows are only unlinked, since their objects still point at them. The active and cursor
    // pointers are cleared only for spare rows, because those rows may be freed when the builder
    // is destroyed.
    for (QVListItem* row = list_->header.next; row;) {
      QVListItem* next = row->next;
      row->next = row->previous = nullptr;
      if (!IsOwnedRow(row)) {
        if (list_->cursor_item == row) list_->cursor_item = nullptr;
        if (list_->active_item == row) list_->active_item = nullptr;
        spare_.emplace(KeyOf(row), row);
      }
      row = next;
    }
    list_->header.next = nullptr;
    list_->row_count = 0;
    // Pointing the tail at the header makes Place start a fresh chain at the head of the list.
    tail_ = &list_->header;
  }

  // Lists the hierarchy from `first`; false when memory ran out (the rows so far stay).
  bool Build(QVObject* first) {
    // NextInHierarchy updates depth through the pointer, and open tells it whether to descend into
    // a collapsed object's children.
    int depth = 0;
    for (QVObject* obj = first; obj;) {
      if (!ListObject(obj, depth)) return false;
      bool open = !(obj->list_flags & QV_LIST_CHILDREN_COLLAPSED);
      obj = NextInHierarchy(obj, open, &depth);
    }
    return true;
  }

 private:
  bool ListObject(QVObject* obj, int depth) {
    QVListItem* parent_row = nullptr;
    // The parent was visited before this object, so if it has its own row, that row is already
    // placed in this build.
    if (obj->parent && HasOwnRow(obj->parent)) parent_row = obj->parent->list_item;
    if (HasOwnRow(obj)) {
      QVListItem* row = obj->list_item;
      if (!row) {
        row = static_cast<QVListItem*>(QVCalloc(1, sizeof(QVListItem)));
        if (!row) return OutOfMemory();
        obj->list_item = row;
      }
      row->kind = 0;
      row->object = obj;
      Place(row, depth, parent_row);
      SetObjectLabel(row, obj);
      // Linked and channel rows go under the object's own row. When the object has no row, they go
      // under its parent's row, still one level deeper than the object.
      parent_row = row;
    }
    if (obj->linked_object && !(obj->list_flags & QV_LIST_LINK_HIDDEN)) {
      QVListItem* row = LinkedRow(obj);
      if (!row) return false;
      Place(row, depth + 1, parent_row);
      SetLabel(row, obj->linked_object->name);
    }
    if (!(obj->list_flags & QV_LIST_CHANNELS_COLLAPSED)) {
      for (int32_t channel = 0; channel < QV_CHANNELS; ++channel) {
        if (obj->motion.hidden_channels & (1u << channel)) continue;
        QVListItem* row = ChannelRow(obj, channel);
        if (!row) return false;
        Place(row, depth + 1, parent_row);
        SetLabel(row, obj->motion.channel_name[channel]);
      }
    }
    return true;
  }

  QVListItem* LinkedRow(QVObject* owner) {
    QVListItem* row = nullptr;
    // Keys may repeat in a multimap, so only the one entry that is found is taken out.
    auto found = spare_.find({owner, owner->linked_object});
    if (found != spare_.end()) {
      row = found->second;
      spare_.erase(found);
    } else if (!(row = static_cast<QVListItem*>(QVCalloc(1, sizeof(QVListItem))))) {
      OutOfMemory();
      return nullptr;
    }
    row->ref_object = owner;
    row->object = owner->linked_object;
    row->kind = 0;
    row->value = -1;
    return row;
  }

  // The channel's row, owned by the object's motion and made on first use.
  static QVListItem* ChannelRow(QVObject* obj, int32_t channel) {
    // This is a reference, so a newly allocated row is stored in the motion, which owns it from
    // then on.
    QVListItem*& row = obj->motion.channel_record[channel].row;
    if (!row && !(row = static_cast<QVListItem*>(QVCalloc(1, sizeof(QVListItem))))) {
      OutOfMemory();
      return nullptr;
    }
    row->object = obj;
    row->ref_object = obj;
    row->kind = 1;
    row->value = channel;
    return row;
  }

  void Place(QVListItem* row, int depth, QVListItem* parent_row) {
    // The header is not a row, so the first row gets a null previous pointer. The row number
    // counts from 1, and row_offset is measured from the parent row: with the parent at row 3 and
    // its channels at rows 4 and 5, the offsets are 1 and 2.
    row->previous = tail_ == &list_->header ? nullptr : tail_;
    row->next = nullptr;
    tail_->next = row;
    tail_ = row;
    row->row = ++list_->row_count;
    row->depth = depth;
    row->parent_entry = parent_row;
    row->row_offset = parent_row ? row->row - parent_row->row : 0;
  }

  static void SetLabel(QVListItem* row, const char* text) {
    // Text too long for the label is truncated, and a null text gives an empty label.
    std::snprintf(row->label, sizeof row->label, "%s", text ? text : "");
  }

  // The object's name, or "object:linked" when the linked object's own row is hidden.
  static void SetObjectLabel(QVListItem* row, const QVObject* obj) {
    const char* name = obj->name ? obj->name : "";
    if (obj->linked_object && (obj->list_flags & QV_LIST_LINK_HIDDEN)) {
      const char* linked = obj->linked_object->name ? obj->linked_object->name : "";
      std::snprintf(row->label, sizeof row->label, "%s:%s", name, linked);
    } else {
      SetLabel(row, name);
    }
  }

  static bool OutOfMemory() {
    ShowOutOfMemory();
    return false;
  }

  QVList* list_;
  QVListItem* tail_ = nullptr;
  std::multimap<RowKey, QVListItem*> spare_;
};

void RecomputeWidth(QVList* list) {
  int32_t widest = 0;
  for (QVListItem* row = list->header.next; row; row = row->next) {
    // Each row also needs depth plus two row heights. A label 40 wide at depth 1 therefore needs
    // 40 plus three row heights.
    int32_t width = LabelWidth(row->label) + kRowHeight * (row->depth + 2);
    if (width > widest) widest = width;
  }
  list->content_width = widest;
}

// The active mode may build a list of its own; then only the width is brought up to date.
bool ModeBuildsList() {
  // When CallMode returns false, the mode has not built a list, and the caller rebuilds the object
  // list.
  if (!CallMode(nullptr, qv->active_mode, QV_CATEGORY_LIST, QV_LIST_BUILD)) return false;
  if (qv->current_list) RecomputeWidth(qv->current_list);
  return true;
}

void Rebuild(QVObject* first) {
  SetActiveList(&qv->object_list);
  ListBuilder builder(&qv->object_list);
  builder.Dismantle();
  // A null first lists the whole hierarchy from the root. A false result from Build is not
  // checked: the rows placed so far stay, and the width is computed over them.
  builder.Build(first ? first : qv->root);
  RecomputeWidth(&qv->object_list);
}

}  // namespace

int LabelWidth(const char* label) {
  if (!label) return 0;
  // Without a text-width function or a panel id, each character is counted as 8 wide.
  if (hostDrawFuncs && hostDrawFuncs->textWidth && QV_PANID) {
    return hostDrawFuncs->textWidth(QV_PANID, label);
  }
  return static_cast<int>(std::strlen(label)) * 8;
}

void SetActiveList(QVList* list) noexcept {
  if (qv && list) qv->current_list = list;
}

void CreateList(QVObject* first) noexcept {
  if (!qv || ModeBuildsList()) return;
  Rebuild(first);
}

void RegenerateList(QVObject* first) noexcept {
  if (!qv || ModeBuildsList()) return;
  Rebuild(first);
  QVList& list = qv->object_list;
  // With 10 rows and an area five rows high, scrolling stops at five row heights. When every row
  // fits, the limit is negative and the scroll position is reset to 0.
  double limit = static_cast<double>(kRowHeight) * list.row_count - qv->list_area.height;
  if (list.scroll_y > limit) list.scroll_y = limit;
  if (list.scroll_y < 0) list.scroll_y = 0;
}

void AlphabetizeList(void*) noexcept {}
void HierarchyOrderList(void*) noexcept {}

QVListItem* ActiveChannelRow() {
  QVObject* obj = qv ? ActiveObject() : nullptr;
  if (!obj) return nullptr;
  // Returns null for a channel out of range, and also for a channel whose row was never made.
  int32_t channel = obj->motion.active_channel;
  if (channel < 0 || channel >= QV_CHANNELS) return nullptr;
  return obj->motion.channel_record[channel].row;
}

void ReleaseObjectList() {
  if (!qv) return;
  QVList& list = qv->object_list;
  // Owned rows stay with their objects and are only unlinked; every other row is freed. This is
  // why the active and cursor pointers are cleared afterwards.
  for (QVListItem* row = list.header.next; row;) {
    QVListItem* next = row->next;
    if (IsOwnedRow(row)) {
      row->next = row->previous = nullptr;
    } else {
      std::free(row);
    }
    row = next;
  }
  list.header.next = nullptr;
  list.row_count = 0;
  list.active_item = nullptr;
  list.cursor_item = nullptr;
}
