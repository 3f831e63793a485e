/*
 * Keeps the global undo and redo stacks of whole-workspace snapshots and moves the workspace
 * between them. An edit either brackets its changes with Open and Close, or calls Push to keep a
 * step at once. Only the outermost Open/Close pair takes a before-snapshot, and it is kept only
 * when the scene bytes changed. A kept step empties the redo stack. Undo and Redo both go through
 * Step, which swaps a stored snapshot for one of the current workspace, and Trim holds both stacks
 * within the step and byte limits.
 */
#include "model/undo_history.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/globals.h"
#include "core/host_services.h"
#include "core/refresh_request.h"

UndoHistory undoHistory;

namespace {

void* Malloc(size_t size) {
  return std::malloc(size);
}

// Replaces the status text, cut to the buffer's size, and asks for a redraw so that it shows.
void Say(const char* text) {
  std::snprintf(cInfo_Text, sizeof cInfo_Text, "%s", text);
  UpdateQVInterface(kRefreshRedraw);
}

// Example: SayCount("Undone", 3, "undo") shows "Undone (3 more to undo)".
void SayCount(const char* done, size_t left, const char* what) {
  std::snprintf(cInfo_Text, sizeof cInfo_Text, "%s (%zu more to %s)", done, left, what);
  UpdateQVInterface(kRefreshRedraw);
}

}  // namespace

void UndoHistory::SetLimits(const UndoLimits& limits) {
  limits_ = limits;
  // Trimming here makes lowered limits take effect at once, without waiting for the next kept
  // step.
  Trim();
}

void UndoHistory::SetAllocator(SnapshotAllocate allocate) {
  allocate_ = allocate;
}

void UndoHistory::DropOldest() {
  // Drops from the front of the undo stack while it has steps; the oldest redo step goes only once
  // undo is empty.
  std::deque<UndoSnapshot>& steps = undo_.empty() ? redo_ : undo_;
  if (steps.empty()) return;
  bytes_ -= steps.front().size;
  steps.pop_front();
}

void UndoHistory::Trim() {
  // The loop ends once both stacks are empty, even when no steps remain under max_bytes. Example:
  // with max_steps 100, keeping a 101st step drops one.
  while (!(undo_.empty() && redo_.empty()) &&
         (undo_.size() + redo_.size() > limits_.max_steps || bytes_ > limits_.max_bytes)) {
    DropOldest();
  }
}

bool UndoHistory::Take(UndoSnapshot* out) {
  SnapshotAllocate allocate = allocate_ ? allocate_ : Malloc;
  // Room for a little more than the last snapshot, so that the block seldom has to grow.
  while (!TakeSnapshot(allocate, last_size_ + last_size_ / 8, out)) {
    // Each failed attempt frees the oldest step and tries again; with nothing left to free, the
    // snapshot cannot be had. Example: a last_size_ of 8000 starts the block at 9000 bytes.
    if (undo_.empty() && redo_.empty()) return false;
    DropOldest();
  }
  last_size_ = out->size;
  return true;
}

void UndoHistory::Keep(std::deque<UndoSnapshot>* steps, UndoSnapshot snapshot) {
  // bytes_ grows before Trim, so the new step counts against max_bytes too.
  bytes_ += snapshot.size;
  steps->push_back(std::move(snapshot));
  Trim();
}

void UndoHistory::Open() {
  // Nested Opens only raise the depth; only the first one takes the before-snapshot.
  if (depth_++ > 0) return;
  pending_taken_ = Take(&pending_);
  if (!pending_taken_) Say("Not enough memory to keep this edit for undo");
}

void UndoHistory::Close() {
  // Returns for an unmatched Close, for an inner one, and when the opening snapshot failed; in
  // each case no step is kept.
  if (depth_ == 0 || --depth_ > 0 || !pending_taken_) return;
  pending_taken_ = false;
  UndoSnapshot after;
  // Without memory to compare, the step is kept as if the scene had changed.
  if (Take(&after) && SameScene(pending_, after)) {
    pending_ = UndoSnapshot();
    return;
  }
  while (!redo_.empty()) DropNewestRedo();
  Keep(&undo_, std::move(pending_));
}

void UndoHistory::DropNewestRedo() {
  bytes_ -= redo_.back().size;
  redo_.pop_back();
}

void UndoHistory::OpenDrag() {
  // Closes a drag whose release never came, so that at most one drag step is open at a time.
  CloseDrag();
  drag_open_ = true;
  Open();
}

void UndoHistory::CloseDrag() {
  if (!drag_open_) return;
  drag_open_ = false;
  Close();
}

bool UndoHistory::Push() {
  if (depth_ > 0) return true;  // the edit joins the open step
  UndoSnapshot now;
  if (!Take(&now)) {
    Say("Not enough memory to keep this edit for undo");
    return false;
  }
  while (!redo_.empty()) DropNewestRedo();
  Keep(&undo_, std::move(now));
  return true;
}

bool UndoHistory::Step(std::deque<UndoSnapshot>* from, std::deque<UndoSnapshot>* to,
                       const char* none, const char* done, const char* what) {
  if (depth_ > 0) {
    Say("Finish the edit under way first");
    return false;
  }
  if (from->empty()) {
    Say(none);
    return false;
  }
  // The target is popped and uncounted before Take, so Take can free memory by dropping older
  // steps without ever dropping the target.
  UndoSnapshot target = std::move(from->back());
  from->pop_back();
  bytes_ -= target.size;
  UndoSnapshot now;
  bool restored = false;
  try {
    // now is taken before the restore, so it holds the workspace that the step leaves behind;
    // RestoreSnapshot also compares against it to find the changed objects.
    restored = Take(&now) && RestoreSnapshot(target, now);
  } catch (const std::bad_alloc&) {
    // Memory ran out while the scene was being rebuilt: the workspace as it was before stays
    // one step away.
    Keep(to, std::move(now));
    ShowOutOfMemory();
    return false;
  }
  if (!restored) {
    // The workspace is as it was; the step stays where it was.
    bytes_ += target.size;
    from->push_back(std::move(target));
    Trim();
    Say("Not enough memory to go back or forward a step; the workspace is unchanged");
    return false;
  }
  Keep(to, std::move(now));
  // from->size() counts the steps still left in the same direction: three undo steps give "Undone
  // (2 more to undo)".
  SayCount(done, from->size(), what);
  return true;
}

bool UndoHistory::Undo() {
  return Step(&undo_, &redo_, "Nothing to undo", "Undone", "undo");
}

bool UndoHistory::Redo() {
  return Step(&redo_, &undo_, "Nothing to redo", "Redone", "redo");
}

void UndoHistory::Clear() {
  undo_.clear();
  redo_.clear();
  pending_ = UndoSnapshot();
  pending_taken_ = false;
  depth_ = 0;
  drag_open_ = false;
  bytes_ = 0;
}

// Example: modifiers 2 with Z undoes; 3 with Z, or 2 or 3 with Y, redoes; without the Ctrl bit,
// nothing is handled.
bool UndoRedoKey(int32_t virtual_key, int32_t modifiers) {
  constexpr int32_t kShift = 1, kCtrl = 2;
  if (!(modifiers & kCtrl)) return false;
  if (virtual_key == 'Z' && !(modifiers & kShift)) {
    undoHistory.Undo();
    return true;
  }
  if (virtual_key == 'Z' || virtual_key == 'Y') {
    undoHistory.Redo();
    return true;
  }
  return false;
}

int32_t Undo(void) noexcept {
  return undoHistory.Undo() ? 0 : 1;
}

int32_t Redo(void) noexcept {
  return undoHistory.Redo() ? 0 : 1;
}

int32_t PushUndoStep(void) noexcept {
  return undoHistory.Push() ? 0 : 1;
}
