// The undo history: snapshots of the whole workspace taken before each user edit, a bounded
// number of them within a memory cap, the oldest dropped first. An edit opens a step before it
// changes anything and closes it when it is done (a drag: at the press and at the release);
// steps opened inside an open step join it, and a step that changed no scene record is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "model/undo_snapshot.h"
#include "tovarin/types.h"

struct UndoLimits {
  size_t max_steps = 100;
  size_t max_bytes = size_t{256} << 20;
};

class UndoHistory {
 public:
  // Opens a step (the workspace as it is now is kept as its before-state) or joins the open one.
  void Open();
  // Closes the step opened last; the outermost close keeps the step when the scene changed.
  void Close();
  // A mouse drag's step: opened at the press and closed at the release. A press whose release
  // never came closes the step left open first.
  void OpenDrag();
  void CloseDrag();
  // Keeps the workspace as it is now as one step at once (a module's own edit follows).
  bool Push();
  // Back one step / forward one step; false (with the status text saying why) when there is none
  // or memory ran out.
  bool Undo();
  bool Redo();
  // Forgets every step (a new scene was loaded or the workspace freed).
  void Clear();

  void SetLimits(const UndoLimits& limits);
  void SetAllocator(SnapshotAllocate allocate);  // null: malloc
  size_t undo_steps() const { return undo_.size(); }
  size_t redo_steps() const { return redo_.size(); }
  size_t bytes() const { return bytes_; }
  bool open() const { return depth_ > 0; }

 private:
  // Takes a snapshot, dropping the oldest undo steps while memory runs out.
  bool Take(UndoSnapshot* out);
  void Keep(std::deque<UndoSnapshot>* steps, UndoSnapshot snapshot);
  void DropOldest();
  void DropNewestRedo();
  void Trim();
  // Moves one step from `from` to `to`: restores its snapshot, keeping the workspace as it was
  // on the other side.
  bool Step(std::deque<UndoSnapshot>* from, std::deque<UndoSnapshot>* to, const char* none,
            const char* done, const char* what);

  UndoLimits limits_;
  SnapshotAllocate allocate_ = nullptr;
  size_t last_size_ = 0;                  // of the last snapshot taken
  std::deque<UndoSnapshot> undo_, redo_;  // oldest first
  UndoSnapshot pending_;                  // the before-state of the open step
  bool pending_taken_ = false;
  int32_t depth_ = 0;
  bool drag_open_ = false;
  size_t bytes_ = 0;
};

extern UndoHistory undoHistory;

// Holds one step open for its lifetime: every edit path starts with one.
class UndoScope {
 public:
  UndoScope() { undoHistory.Open(); }
  ~UndoScope() { undoHistory.Close(); }
  UndoScope(const UndoScope&) = delete;
  UndoScope& operator=(const UndoScope&) = delete;
};

// The undo and redo keys of the panes: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (modifiers:
// 1 Shift, 2 Ctrl). True when the key was one of them.
bool UndoRedoKey(int32_t virtual_key, int32_t modifiers);

// Published. Undo and Redo: 0 when a step was taken back or redone, 1 when there was none (the
// status text says so) or memory ran out. PushUndoStep: keeps the workspace as it is now as one
// undo step before a module's own edit (inside an open step it joins that one); 0 on success.
QV_EXTERN_C int32_t Undo(void) noexcept;
QV_EXTERN_C int32_t Redo(void) noexcept;
QV_EXTERN_C int32_t PushUndoStep(void) noexcept;
