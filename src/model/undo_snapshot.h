// One undo step: the whole workspace scene in memory, as a compact binary form of the side
// file's records, followed by the state an undo puts back without it counting as an edit of its
// own (the current frame, each object's active channel and key, the object and key selection,
// the active object and which object each handler instance drives).
#pragma once

#include <cstddef>
#include <cstdint>

// Where a snapshot's bytes come from; null on failure. Tests hand in one that fails.
using SnapshotAllocate = void* (*)(size_t size);

struct UndoSnapshot {
  uint8_t* data = nullptr;  // from the allocate function, freed with free()
  size_t size = 0;
  size_t scene_size = 0;  // the first scene_size bytes are the scene; the extras follow
  size_t table = 0;       // where the table of each object's first scene byte starts (last)

  UndoSnapshot() = default;
  UndoSnapshot(const UndoSnapshot&) = delete;
  UndoSnapshot& operator=(const UndoSnapshot&) = delete;
  UndoSnapshot(UndoSnapshot&& other) noexcept;
  UndoSnapshot& operator=(UndoSnapshot&& other) noexcept;
  ~UndoSnapshot();
};

// Takes the workspace's snapshot into `out`, its block from `allocate` (`expected`: the size to
// start with, such as the last snapshot's). False when memory ran out; the workspace is
// unchanged either way.
bool TakeSnapshot(SnapshotAllocate allocate, size_t expected, UndoSnapshot* out);

// True when the two snapshots hold the same scene (the extras may differ).
bool SameScene(const UndoSnapshot& a, const UndoSnapshot& b);

// The snapshot's scene as the side file's records (false when memory ran out).
namespace standard_mode {
struct SideScene;
}
bool DecodeScene(const UndoSnapshot& snapshot, standard_mode::SideScene* scene);

// Puts the snapshot's scene and extras in place of the workspace's, which `now` (taken just
// before) shows. When both hold the same objects in the same hierarchy, with the same names,
// types, files, modules and references, only the objects whose records differ take the
// snapshot's records, in place; otherwise the whole scene is built again from the records, as a
// side-file load does. Either way modules hear the scene's objects freed and made again, as on a
// side-file load. False (the workspace untouched) when memory ran out before anything changed.
bool RestoreSnapshot(const UndoSnapshot& snapshot, const UndoSnapshot& now);
