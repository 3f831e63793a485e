// Frame evaluation and inverse kinematics as published to modules by name.
#include "anim/frame.h"
#include "anim/ik.h"
#include "anim/motion_edit.h"
#include "core/registry.h"

std::span<const RegistryRow> FrameRegistryRows() {
  static const RegistryRow rows[] = {
      QV_FUNCTION_ROW(Perform_Frame),    QV_FUNCTION_ROW(EndeffPos),
      QV_FUNCTION_ROW(alignAtoB_minmax), QV_FUNCTION_ROW(inverse_align),
      QV_FUNCTION_ROW(movea_to_b),       QV_FUNCTION_ROW(MoveMotionEdit),
      QV_FUNCTION_ROW(RotateMotionEdit), QV_FUNCTION_ROW(ScaleMotionEdit),
      QV_FUNCTION_ROW(PivotMotionEdit),
  };
  return rows;
}
