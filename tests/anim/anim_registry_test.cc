/*
 * Checks that the look-up that modules receive returns each listed function's own address when
 * given its name. One macro pairs every name with its address in a table. The test walks each
 * entry and then tries one lower-cased name.
 */
#include <gtest/gtest.h>

#include "anim/matrix.h"
#include "anim/parenting.h"
#include "anim/rotation.h"
#include "anim/transform.h"
#include "anim/update_flags.h"
#include "core/registry.h"

namespace {

// One expected answer: the name asked for and the address the look-up must give back.
struct Published {
  const char* name;
  const void* function;
};

// Stringizing the argument ties the name and the address to one identifier, so
// PUBLISHED(SetPosition) yields {"SetPosition", &SetPosition}.
#define PUBLISHED(f) Published{#f, reinterpret_cast<const void*>(&f)}

// Every matrix, rotation and transform function, reachable by its name through the look-up
// that modules receive.
const Published kPublished[] = {
    PUBLISHED(InitMatrix),         PUBLISHED(CopyMatrix),
    PUBLISHED(MultMatrix),         PUBLISHED(TransposeMatrixGen),
    PUBLISHED(TransposeMatrix),    PUBLISHED(TranslateMatrix),
    PUBLISHED(ScaleMatrix),        PUBLISHED(RotateXMatrix),
    PUBLISHED(RotateYMatrix),      PUBLISHED(RotateZMatrix),
    PUBLISHED(Normalize),          PUBLISHED(TransformPoint),
    PUBLISHED(CreateObjectMatrix), PUBLISHED(ConcantenateMatrix),
    PUBLISHED(FilterObjectMatrix), PUBLISHED(CalculateNormal),
    PUBLISHED(VectorToMatrix),     PUBLISHED(ParentObject),
    PUBLISHED(UnParentObject),     PUBLISHED(AlignTo),
    PUBLISHED(GetHPBFromMatrix),   PUBLISHED(GetHPBFromMatrix2PI),
    PUBLISHED(FindBank),           PUBLISHED(CreateGLMatrix),
    PUBLISHED(CreateAlignmentHPB), PUBLISHED(QuatTweenRot),
    PUBLISHED(GetChannels),        PUBLISHED(GetMatrix),
    PUBLISHED(GetWorldPos),        PUBLISHED(GetWorldRotation),
    PUBLISHED(GetLocalMatrix),     PUBLISHED(GetWorldMatrix),
    PUBLISHED(GetFilteredWorldMatrix), PUBLISHED(GetWorldPosTime),
    PUBLISHED(SetChannels),        PUBLISHED(SetPosition),
    PUBLISHED(SetRotation),        PUBLISHED(SetMatrix),
    PUBLISHED(UpdateLocalMatrix),  PUBLISHED(UpdateWorldMatrix),
    PUBLISHED(UpdateFilteredWorldMatrix), PUBLISHED(UpdateWorldPos),
    PUBLISHED(UpdateWorldRotation), PUBLISHED(SetUpdateFlags),
    PUBLISHED(SetDependantsBits),  PUBLISHED(ClearDependantsBits),
};

TEST(AnimRegistry, EveryFunctionIsFoundByItsName) {
  for (const Published& p : kPublished) {
    // EXPECT keeps the loop going after a mismatch, so every entry is checked, and the streamed
    // name tells which one failed.
    EXPECT_EQ(QVLookup(p.name), p.function) << p.name;
  }
  // Names are matched without regard to case.
  EXPECT_EQ(QVLookup("quattweenrot"), reinterpret_cast<const void*>(&QuatTweenRot));
}

}  // namespace
