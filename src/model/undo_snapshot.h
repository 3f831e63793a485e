// One undo step: the whole workspace scene in memory, as a compact binary form of the side
// file's records, followed by the state an undo puts back without it counting as an edit of its
// own (the current frame, each object's active channel and key, the object and key selection,
// the active object and which object each handler instance drives).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a snapshot's bytes come from; null on failure. Tests hand in one that fails.
using SnapshotAllocate = void* (*)(size_t size);

struct UndoSnapshot {
  uint8_t* data = nullptr;  // from the allocate function, freed with free()
  size_t size = 0;
  size_t scene_size = 0;  // the first scene_size bytes are the scene; the rest the extras

  UndoSnapshot() = default;
  UndoSnapshot(const UndoSnapshot&) = delete;
  UndoSnapshot& operator=(const UndoSnapshot&) = delete;
  UndoSnapshot(UndoSnapshot&& other) noexcept;
  UndoSnapshot& operator=(UndoSnapshot&& other) noexcept;
  ~UndoSnapshot();
};

// Takes the workspace's snapshot into `out`, encoding through `scratch` (kept by the caller so
// its capacity is reused). False when memory ran out (std::bad_alloc or a failed allocate);
// the workspace is unchanged either way.
bool TakeSnapshot(SnapshotAllocate allocate, std::vector<uint8_t>* scratch, UndoSnapshot* out);

// True when the two snapshots hold the same scene (the extras may differ).
bool SameScene(const UndoSnapshot& a, const UndoSnapshot& b);

// Replaces the workspace scene by the snapshot's and puts the extras back. Modules hear the
// scene cleared as on a side-file load. False (the workspace untouched) when memory ran out
// before the old scene went.
bool RestoreSnapshot(const UndoSnapshot& snapshot);
