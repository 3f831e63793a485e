/*
 * Keeps the selection lists and the active object in step with the object list.
 * CreateSelectionLists walks the list's rows and rewrites sSelected_Objects and sSelected_Items in
 * place through two EntryWriters, then moves the active channel's row to the head of the items.
 * ChangeObject swaps the active row and notifies modules and modes before the change (deselecting,
 * selecting) and after it (deselected, selected). It also expands the new object's ancestors and
 * scrolls its row into view. ActivateFirstObject builds the list when needed and activates the
 * workspace's first object.
 */
#include "model/selection.h"

#include <cmath>
#include <cstdio>

#include "model/item_list.h"
#include "model/named_lists.h"
#include "model/object_list.h"
#include "modules/dispatch.h"
#include "core/globals.h"
#include "core/refresh_request.h"
#include "tovarin/events.h"

namespace {

// ChangeObject's results: kSameKind when KindDiffers finds the old and new active objects alike,
// kOtherKind when it does not.
constexpr int32_t kSameKind = 1024;
constexpr int32_t kOtherKind = 256;

// Fills list entries in order, reusing those there are; Finish frees the surplus.
class EntryWriter {
 public:
  // head_ is the header's next field, so the first entry, or an emptied list, is written through
  // the header itself.
  explicit EntryWriter(QVListItem* named) : head_(&named->next), next_(named->next) {}

  QVListItem* Next() {
    QVListItem* entry = next_;
    if (!entry) {
      entry = NewItemAfter(head_, last_);
      if (!entry) {
        failed_ = true;
        return nullptr;
      }
    }
    next_ = entry->next;
    last_ = entry;
    return entry;
  }

  void Finish() {
    // Everything after the last written entry is surplus, or the whole list when nothing was
    // written; for example, with 5 entries and 3 selected rows, entries 4 and 5 are cut off and
    // freed.
    QVListItem* surplus = last_ ? last_->next : *head_;
    if (last_) {
      last_->next = nullptr;
    } else {
      *head_ = nullptr;
    }
    ClearList(&surplus);
  }

  bool failed() const { return failed_; }

 private:
  QVListItem** head_;
  QVListItem* next_;
  QVListItem* last_ = nullptr;
  bool failed_ = false;
};

// A selected-items entry stands for a channel row: its object and channel, and the row itself.
void CopyChannelRow(QVListItem* entry, QVListItem* row) {
  // Kind 1 marks a channel row, the same test CreateSelectionLists uses; parent_entry keeps the
  // row the entry was copied from.
  entry->kind = 1;
  entry->parent_entry = row;
  entry->object = row->object;
  entry->value = row->value;
  entry->selected = 1;
  std::snprintf(entry->label, sizeof entry->label, "%s", row->label);
}

// Moves (or puts) the active channel's row at the head of sSelected_Items.
void PutActiveChannelFirst() {
  QVListItem* row = ActiveChannelRow();
  if (!row) return;
  row->selected = 1;
  QVListItem* entry = nullptr;
  // An existing entry is matched by object and channel value, not by row address.
  for (QVListItem* e = sSelected_Items.next; e; e = e->next) {
    if (e->object == row->object && e->value == row->value) {
      entry = e;
      break;
    }
  }
  if (!entry) {
    entry = NewItem(&sSelected_Items.next);
    if (!entry) return;
    CopyChannelRow(entry, row);
  }
  // The entry is already first, so there is nothing to move.
  if (entry == sSelected_Items.next) return;
  // Unlink and put at the head.
  entry->previous->next = entry->next;
  if (entry->next) entry->next->previous = entry->previous;
  entry->previous = nullptr;
  entry->next = sSelected_Items.next;
  sSelected_Items.next->previous = entry;
  sSelected_Items.next = entry;
}

// Modules are told first, then the modes, with the same flag.
void Notify(QVObject* obj, uint32_t flag) {
  NotifyObject(nullptr, obj, QV_CATEGORY_OBJECT, flag);
  ProcessModes(nullptr, obj, QV_CATEGORY_OBJECT, flag);
}

bool KindDiffers(const QVObject* a, const QVObject* b) {
  if (!a || !b) return true;
  // An item is never counted as the same kind as anything, not even another item.
  if (a->type == QV_TYPE_ITEM || b->type == QV_TYPE_ITEM) return true;
  return a->type != b->type || a->subtype != b->subtype ||
         a->motion.motion_options != b->motion.motion_options;
}

// Scrolls the object list so that `row` is in view, in whole rows.
void ScrollToRow(const QVListItem* row) {
  QVList& list = qv->object_list;
  // Row 1 sits at y 0. The view keeps 30 units (two rows) short of the area, so an area 200 high
  // shows 170.
  double y = kRowHeight * static_cast<double>(row->row) - kRowHeight;
  double h = qv->list_area.height - 30.0;
  // The list scrolls only when the row lies outside the view; for example, row 20 (y 285) with
  // scroll 0 and view 170 brings the scroll to 285.
  if (y >= list.scroll_y + h || y < list.scroll_y) list.scroll_y = y;
  // Snaps the offset to whole rows, so an offset of 100 becomes 90.
  list.scroll_y = std::floor(list.scroll_y / kRowHeight) * kRowHeight;
}

}  // namespace

void CreateSelectionLists(void) noexcept {
  if (!qv) return;
  EntryWriter objects(&sSelected_Objects);
  EntryWriter items(&sSelected_Items);
  bool channel_selected = false;
  for (QVListItem* row = qv->object_list.header.next; row; row = row->next) {
    if (!row->selected) continue;
    if (row->kind == 1) {
      QVListItem* entry = items.Next();
      if (!entry) break;  // the message has been shown
      CopyChannelRow(entry, row);
      channel_selected = true;
    } else {
      QVListItem* entry = objects.Next();
      if (!entry) break;
      entry->object = row->object;
    }
  }
  objects.Finish();
  items.Finish();
  // The active channel is moved to the front only when both lists were rebuilt in full.
  if (channel_selected && !objects.failed() && !items.failed()) PutActiveChannelFirst();
}

int32_t ChangeObject(QVObject* obj) noexcept {
  if (!qv || !obj) return 0;
  QVList& list = qv->object_list;
  // Already active: nothing is sent and nothing changes.
  if (obj->list_item && list.active_item == obj->list_item) return 0;
  QVObject* previous = list.active_item ? list.active_item->object : nullptr;

  if (previous) Notify(previous, QV_OBJECT_DESELECTING);
  Notify(obj, QV_OBJECT_SELECTING);
  bool differs = KindDiffers(obj, previous);
  if (differs) UpdateQVInterface(kRefreshModeDeactivate);

  // The previously active row becomes the cursor row.
  list.cursor_item = list.active_item;
  list.active_item = obj->list_item;
  // Clears the collapsed flag on every ancestor so the new active row is shown.
  for (QVObject* a = obj->parent; a; a = a->parent) a->list_flags &= ~QV_LIST_CHILDREN_COLLAPSED;
  if (obj->list_item) ScrollToRow(obj->list_item);

  if (previous) Notify(previous, QV_OBJECT_DESELECTED);
  Notify(obj, QV_OBJECT_SELECTED);
  return differs ? kOtherKind : kSameKind;
}

int32_t ActivateFirstObject() {
  if (!qv || !qv->root || qv->object_list.active_item) return 0;
  if (!qv->root->list_item) CreateList(qv->root);  // the list waits for an open panel
  return ChangeObject(qv->root);
}
