// The matrix, rotation and transform functions as published to modules by name.
#include "anim/matrix.h"
#include "anim/parenting.h"
#include "anim/rotation.h"
#include "anim/transform.h"
#include "anim/update_flags.h"
#include "core/registry.h"

// Gives the matrix, rotation and parenting functions as one table of 26 rows, each built by
// QV_FUNCTION_ROW from a function's name.
std::span<const RegistryRow> MatrixRegistryRows() {
  // The array is static, so it is built once and outlives every call; the span returned below
  // points into it and stays valid for the rest of the program.
  static const RegistryRow rows[] = {
      QV_FUNCTION_ROW(InitMatrix),
      QV_FUNCTION_ROW(CopyMatrix),
      QV_FUNCTION_ROW(MultMatrix),
      QV_FUNCTION_ROW(TransposeMatrixGen),
      QV_FUNCTION_ROW(TransposeMatrix),
      QV_FUNCTION_ROW(TranslateMatrix),
      QV_FUNCTION_ROW(ScaleMatrix),
      QV_FUNCTION_ROW(RotateXMatrix),
      QV_FUNCTION_ROW(RotateYMatrix),
      QV_FUNCTION_ROW(RotateZMatrix),
      QV_FUNCTION_ROW(Normalize),
      QV_FUNCTION_ROW(TransformPoint),
      QV_FUNCTION_ROW(CreateObjectMatrix),
      QV_FUNCTION_ROW(ConcantenateMatrix),
      QV_FUNCTION_ROW(FilterObjectMatrix),
      QV_FUNCTION_ROW(CalculateNormal),
      QV_FUNCTION_ROW(VectorToMatrix),
      QV_FUNCTION_ROW(ParentObject),
      QV_FUNCTION_ROW(UnParentObject),
      QV_FUNCTION_ROW(AlignTo),
      QV_FUNCTION_ROW(GetHPBFromMatrix),
      QV_FUNCTION_ROW(GetHPBFromMatrix2PI),
      QV_FUNCTION_ROW(FindBank),
      QV_FUNCTION_ROW(CreateGLMatrix),
      QV_FUNCTION_ROW(CreateAlignmentHPB),
      QV_FUNCTION_ROW(QuatTweenRot),
  };
  // The array converts to a span of all its rows, so adding or removing a row needs no count kept
  // by hand.
  return rows;
}

// The same for the 20 channel getters and setters, the matrix and world-position updates and the
// update-flag functions.
std::span<const RegistryRow> TransformRegistryRows() {
  // Static for the same reason: the returned span must not dangle.
  static const RegistryRow rows[] = {
      QV_FUNCTION_ROW(GetChannels),
      QV_FUNCTION_ROW(GetMatrix),
      QV_FUNCTION_ROW(GetWorldPos),
      QV_FUNCTION_ROW(GetWorldRotation),
      QV_FUNCTION_ROW(GetLocalMatrix),
      QV_FUNCTION_ROW(GetWorldMatrix),
      QV_FUNCTION_ROW(GetFilteredWorldMatrix),
      QV_FUNCTION_ROW(GetWorldPosTime),
      QV_FUNCTION_ROW(SetChannels),
      QV_FUNCTION_ROW(SetPosition),
      QV_FUNCTION_ROW(SetRotation),
      QV_FUNCTION_ROW(SetMatrix),
      QV_FUNCTION_ROW(UpdateLocalMatrix),
      QV_FUNCTION_ROW(UpdateWorldMatrix),
      QV_FUNCTION_ROW(UpdateFilteredWorldMatrix),
      QV_FUNCTION_ROW(UpdateWorldPos),
      QV_FUNCTION_ROW(UpdateWorldRotation),
      QV_FUNCTION_ROW(SetUpdateFlags),
      QV_FUNCTION_ROW(SetDependantsBits),
      QV_FUNCTION_ROW(ClearDependantsBits),
  };
  return rows;
}
