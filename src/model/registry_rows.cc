// The scene model's functions published to modules by name: objects and their hierarchy, then
// motions and keys.
#include "model/create_object.h"
#include "model/hierarchy.h"
#include "model/hotspot.h"
#include "model/motion.h"
#include "model/object_copy.h"
#include "model/object_delete.h"
#include "model/naming.h"
#include "model/objects.h"
#include "model/path_length.h"
#include "model/undo_history.h"
#include "core/registry.h"

// The rows live in a function-local static array, so the returned span stays valid after the call
// and the table is built only once.
std::span<const RegistryRow> ModelRegistryRows() {
  // Rows are grouped as creation, naming and hierarchy edits, then freeing, copying and mirroring,
  // then motions, keys, path lengths and hot spots, then undo and redo; QV_FUNCTION_ROW builds
  // each row from the function it names.
  static const RegistryRow rows[] = {
      QV_FUNCTION_ROW(CreateQVObject),      QV_FUNCTION_ROW(CheckObjectName),
      QV_FUNCTION_ROW(CreateObjectName),    QV_FUNCTION_ROW(CollapseChannels),
      QV_FUNCTION_ROW(InitObjectInfo),      QV_FUNCTION_ROW(RemoveObject),
      QV_FUNCTION_ROW(AddObject),           QV_FUNCTION_ROW(InsertObject),
      QV_FUNCTION_ROW(RearrangeSibling),

      QV_FUNCTION_ROW(FreeObjectMem),       QV_FUNCTION_ROW(DeleteQVObject),
      QV_FUNCTION_ROW(CopyQVObject),        QV_FUNCTION_ROW(CopyQVObjectHierarchy),
      QV_FUNCTION_ROW(MirrorQVObject),      QV_FUNCTION_ROW(MirrorQVObjectHierarchy),
      QV_FUNCTION_ROW(PerformObjectCopy),

      QV_FUNCTION_ROW(UpdateKeys),          QV_FUNCTION_ROW(InitMotionHotspots),
      QV_FUNCTION_ROW(InitQVMotion),        QV_FUNCTION_ROW(InitQVMotionDefaults),
      QV_FUNCTION_ROW(MotionLength),        QV_FUNCTION_ROW(MotionPosition),
      QV_FUNCTION_ROW(MotionLengthToFrame), QV_FUNCTION_ROW(CopyMotion),
      QV_FUNCTION_ROW(RecordKey),           QV_FUNCTION_ROW(RecordChannel),
      QV_FUNCTION_ROW(ClickHotSpot),

      QV_FUNCTION_ROW(Undo),                QV_FUNCTION_ROW(Redo),
      QV_FUNCTION_ROW(PushUndoStep),
  };
  // The array converts to a span of its full length, so adding a row needs no count kept anywhere
  // else.
  return rows;
}
