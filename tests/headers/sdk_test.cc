// The module SDK against the workspace itself: every published function has a type in the SDK
// that its implementation converts to exactly, and the SDK's named constants are the values the
// workspace acts on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "anim/frame.h"
#include "anim/ik.h"
#include "anim/interpolation.h"
#include "anim/matrix.h"
#include "anim/motion_edit.h"
#include "anim/parenting.h"
#include "anim/rotation.h"
#include "anim/transform.h"
#include "anim/update_flags.h"
#include "export/export_gltf.h"
#include "model/create_object.h"
#include "model/undo_history.h"
#include "model/dependents.h"
#include "model/hierarchy.h"
#include "model/hotspot.h"
#include "model/item_list.h"
#include "model/motion.h"
#include "model/naming.h"
#include "model/object_copy.h"
#include "model/object_delete.h"
#include "model/object_list.h"
#include "model/objects.h"
#include "model/path_length.h"
#include "model/selection.h"
#include "panel/main_panel.h"
#include "modules/binding.h"
#include "modules/dispatch.h"
#include "modules/file_requester.h"
#include "views/view_icons.h"
#include "views/view_window.h"
#include "modules/instance_data.h"
#include "modules/mode_selector.h"
#include "modules/publishing.h"
#include "panel/key_array.h"
#include "panel/key_commands.h"
#include "panel/key_selection.h"
#include "core/refresh_request.h"
#include "anim/update_flags.h"
#include "export/export_gltf.h"
#include "model/naming.h"
#include "core/globals.h"
#include "core/refresh_request.h"
#include "core/registry.h"
#include "core/setting_rules.h"
#include "tovarin/sdk.h"

namespace {

// Pairs a published name with the address of its implementation. The address is erased to const
// void* so that functions of different types fit in one vector and compare directly with what
// QVLookup returns.
struct Typed {
  // The function's name as written in the source. QV_TYPED stringizes it, so it is the same name
  // the registry publishes under.
  const char* name;
  const void* function;
};

// Initialising a pointer of the SDK's type with the implementation compiles only when the
// parameter and result types match exactly (noexcept may be dropped, nothing else).
#define QV_TYPED(function, type)                                              \
  Typed {                                                                     \
#function, reinterpret_cast < const void*>(static_cast <type>(&function)) \
  }

// Builds the table once, as a function-local static, on the first call. Each entry has already
// been checked at compile time: QV_TYPED's static_cast to the SDK's pointer type fails to compile
// if the implementation's parameters or result differ. A signature that drifts therefore breaks
// the build, not this test. The static_cast also picks the matching overload when a name has
// several.
const std::vector<Typed>& TypedFunctions() {
  static const std::vector<Typed> typed = {
      QV_TYPED(QVParseFileList, QVParseFileListFunc),
      QV_TYPED(QVFileRequester, QVFileRequesterFunc),
      QV_TYPED(GetFunction, QVGetFunctionFunc),
      QV_TYPED(BeginFunction, QVBeginFunctionFunc),
      QV_TYPED(ArgType, QVArgTypeFunc),
      QV_TYPED(FunctionDescription, QVFunctionDescriptionFunc),
      QV_TYPED(PublishFunction, QVPublishFunctionFunc),
      QV_TYPED(SetActiveMode, QVSetActiveModeFunc),
      QV_TYPED(ProcessModes, QVProcessModesFunc),
      QV_TYPED(NotifyModesEx, QVNotifyModesExFunc),
      QV_TYPED(NotifyModes, QVNotifyModesFunc),
      QV_TYPED(NotifyMode, QVNotifyModeFunc),
      QV_TYPED(NotifyExtension, QVNotifyExtensionFunc),
      QV_TYPED(NotifyHandler, QVNotifyHandlerFunc),
      QV_TYPED(NotifyEffect, QVNotifyEffectFunc),
      QV_TYPED(NotifyObject, QVNotifyObjectFunc),
      QV_TYPED(NotifyDependents, QVNotifyDependentsFunc),
      QV_TYPED(NotifyLinks, QVNotifyLinksFunc),
      QV_TYPED(NotifyAllModules, QVNotifyAllModulesFunc),
      QV_TYPED(CallMode, QVCallModeFunc),
      QV_TYPED(CallHandler, QVCallHandlerFunc),
      QV_TYPED(ModeAccess, QVModeAccessFunc),
      QV_TYPED(HandlerAccess, QVHandlerAccessFunc),
      QV_TYPED(AccessAll, QVAccessAllFunc),
      QV_TYPED(AccessAllEx, QVAccessAllExFunc),
      QV_TYPED(SetObjectEffect, QVSetObjectEffectFunc),
      QV_TYPED(RemoveObjectEffect, QVRemoveObjectEffectFunc),
      QV_TYPED(SetObjectHandler, QVSetObjectHandlerFunc),
      QV_TYPED(RemoveObjectHandler, QVRemoveObjectHandlerFunc),
      QV_TYPED(CheckObjectModule, QVCheckObjectModuleFunc),
      QV_TYPED(CreateInstanceData, QVCreateInstanceDataFunc),
      QV_TYPED(GetInstanceData, QVGetInstanceDataFunc),
      QV_TYPED(FreeAllInstanceData, QVFreeAllInstanceDataFunc),
      QV_TYPED(FreeInstanceData, QVFreeInstanceDataFunc),
      QV_TYPED(CreateList, QVCreateListFunc),
      QV_TYPED(RegenerateList, QVRegenerateListFunc),
      QV_TYPED(SetActiveList, QVSetActiveListFunc),
      QV_TYPED(CreateSelectionLists, QVCreateSelectionListsFunc),
      QV_TYPED(ChangeObject, QVChangeObjectFunc),
      QV_TYPED(RemoveItem, QVRemoveItemFunc),
      QV_TYPED(NewItem, QVNewItemFunc),
      QV_TYPED(NewDependent, QVNewDependentFunc),
      QV_TYPED(DependentExists, QVDependentExistsFunc),
      QV_TYPED(AddDependent, QVAddDependentFunc),
      QV_TYPED(RemoveDependent, QVRemoveDependentFunc),
      QV_TYPED(NewLink, QVNewLinkFunc),
      QV_TYPED(LinkExists, QVLinkExistsFunc),
      QV_TYPED(AddLink, QVAddLinkFunc),
      QV_TYPED(RemoveLink, QVRemoveLinkFunc),
      QV_TYPED(NewEffectLink, QVNewEffectLinkFunc),
      QV_TYPED(AddEffectLink, QVAddEffectLinkFunc),
      QV_TYPED(AddEffectSource, QVAddEffectSourceFunc),
      QV_TYPED(RemoveEffectSource, QVRemoveEffectSourceFunc),
      QV_TYPED(ClearList, QVClearListFunc),
      QV_TYPED(AlphabetizeList, QVAlphabetizeListFunc),
      QV_TYPED(HierarchyOrderList, QVHierarchyOrderListFunc),
      QV_TYPED(CheckObjectName, QVCheckObjectNameFunc),
      QV_TYPED(CreateObjectName, QVCreateObjectNameFunc),
      QV_TYPED(CollapseChannels, QVCollapseChannelsFunc),
      QV_TYPED(InitObjectInfo, QVInitObjectInfoFunc),
      QV_TYPED(RemoveObject, QVRemoveObjectFunc),
      QV_TYPED(AddObject, QVAddObjectFunc),
      QV_TYPED(InsertObject, QVInsertObjectFunc),
      QV_TYPED(RearrangeSibling, QVRearrangeSiblingFunc),
      QV_TYPED(UpdateKeys, QVUpdateKeysFunc),
      QV_TYPED(InitMotionHotspots, QVInitMotionHotspotsFunc),
      QV_TYPED(InitQVMotion, QVInitQVMotionFunc),
      QV_TYPED(InitQVMotionDefaults, QVInitQVMotionDefaultsFunc),
      QV_TYPED(MotionLength, QVMotionLengthFunc),
      QV_TYPED(MotionPosition, QVMotionPositionFunc),
      QV_TYPED(MotionLengthToFrame, QVMotionLengthToFrameFunc),
      QV_TYPED(CopyMotion, QVCopyMotionFunc),
      QV_TYPED(RecordKey, QVRecordKeyFunc),
      QV_TYPED(RecordChannel, QVRecordChannelFunc),
      QV_TYPED(ClickHotSpot, QVClickHotSpotFunc),
      QV_TYPED(UpdateQVInterface, QVUpdateQVInterfaceFunc),
      QV_TYPED(UpdateGLWindows, QVUpdateGLWindowsFunc),
      QV_TYPED(GetViewportInfo, QVGetViewportInfoFunc),
      QV_TYPED(ErasePanelDrawing, QVErasePanelDrawingFunc),
      QV_TYPED(DrawQVImage, QVDrawQVImageFunc),
      QV_TYPED(CheckSetting, QVCheckSettingFunc),
      QV_TYPED(Perform_Frame, QVPerform_FrameFunc),
      QV_TYPED(EndeffPos, QVEndeffPosFunc),
      QV_TYPED(alignAtoB_minmax, QValignAtoB_minmaxFunc),
      QV_TYPED(inverse_align, QVinverse_alignFunc),
      QV_TYPED(movea_to_b, QVmovea_to_bFunc),
      QV_TYPED(MoveMotionEdit, QVMoveMotionEditFunc),
      QV_TYPED(RotateMotionEdit, QVRotateMotionEditFunc),
      QV_TYPED(ScaleMotionEdit, QVScaleMotionEditFunc),
      QV_TYPED(PivotMotionEdit, QVPivotMotionEditFunc),
      QV_TYPED(CalculateMotion, QVCalculateMotionFunc),
      QV_TYPED(InitMatrix, QVInitMatrixFunc),
      QV_TYPED(CopyMatrix, QVCopyMatrixFunc),
      QV_TYPED(MultMatrix, QVMultMatrixFunc),
      QV_TYPED(TransposeMatrixGen, QVTransposeMatrixGenFunc),
      QV_TYPED(TransposeMatrix, QVTransposeMatrixFunc),
      QV_TYPED(TranslateMatrix, QVTranslateMatrixFunc),
      QV_TYPED(ScaleMatrix, QVScaleMatrixFunc),
      QV_TYPED(RotateXMatrix, QVRotateXMatrixFunc),
      QV_TYPED(RotateYMatrix, QVRotateYMatrixFunc),
      QV_TYPED(RotateZMatrix, QVRotateZMatrixFunc),
      QV_TYPED(Normalize, QVNormalizeFunc),
      QV_TYPED(TransformPoint, QVTransformPointFunc),
      QV_TYPED(CreateObjectMatrix, QVCreateObjectMatrixFunc),
      QV_TYPED(ConcantenateMatrix, QVConcantenateMatrixFunc),
      QV_TYPED(FilterObjectMatrix, QVFilterObjectMatrixFunc),
      QV_TYPED(CalculateNormal, QVCalculateNormalFunc),
      QV_TYPED(VectorToMatrix, QVVectorToMatrixFunc),
      QV_TYPED(ParentObject, QVParentObjectFunc),
      QV_TYPED(UnParentObject, QVUnParentObjectFunc),
      QV_TYPED(AlignTo, QVAlignToFunc),
      QV_TYPED(GetHPBFromMatrix, QVGetHPBFromMatrixFunc),
      QV_TYPED(GetHPBFromMatrix2PI, QVGetHPBFromMatrix2PIFunc),
      QV_TYPED(FindBank, QVFindBankFunc),
      QV_TYPED(CreateGLMatrix, QVCreateGLMatrixFunc),
      QV_TYPED(CreateAlignmentHPB, QVCreateAlignmentHPBFunc),
      QV_TYPED(QuatTweenRot, QVQuatTweenRotFunc),
      QV_TYPED(GetChannels, QVGetChannelsFunc),
      QV_TYPED(GetMatrix, QVGetMatrixFunc),
      QV_TYPED(GetWorldPos, QVGetWorldPosFunc),
      QV_TYPED(GetWorldRotation, QVGetWorldRotationFunc),
      QV_TYPED(GetLocalMatrix, QVGetLocalMatrixFunc),
      QV_TYPED(GetWorldMatrix, QVGetWorldMatrixFunc),
      QV_TYPED(GetFilteredWorldMatrix, QVGetFilteredWorldMatrixFunc),
      QV_TYPED(GetWorldPosTime, QVGetWorldPosTimeFunc),
      QV_TYPED(SetChannels, QVSetChannelsFunc),
      QV_TYPED(SetPosition, QVSetPositionFunc),
      QV_TYPED(SetRotation, QVSetRotationFunc),
      QV_TYPED(SetMatrix, QVSetMatrixFunc),
      QV_TYPED(UpdateLocalMatrix, QVUpdateLocalMatrixFunc),
      QV_TYPED(UpdateWorldMatrix, QVUpdateWorldMatrixFunc),
      QV_TYPED(UpdateFilteredWorldMatrix, QVUpdateFilteredWorldMatrixFunc),
      QV_TYPED(UpdateWorldPos, QVUpdateWorldPosFunc),
      QV_TYPED(UpdateWorldRotation, QVUpdateWorldRotationFunc),
      QV_TYPED(SetUpdateFlags, QVSetUpdateFlagsFunc),
      QV_TYPED(SetDependantsBits, QVSetDependantsBitsFunc),
      QV_TYPED(ClearDependantsBits, QVClearDependantsBitsFunc),
      QV_TYPED(VerifyActiveKey, QVVerifyActiveKeyFunc),
      QV_TYPED(IsKeyTime, QVIsKeyTimeFunc),
      QV_TYPED(CreateKey, QVCreateKeyFunc),
      QV_TYPED(InsertKey, QVInsertKeyFunc),
      QV_TYPED(DeleteKey, QVDeleteKeyFunc),
      QV_TYPED(SetActiveChannel, QVSetActiveChannelFunc),
      QV_TYPED(CheckKeySelection, QVCheckKeySelectionFunc),
      QV_TYPED(SelectKey, QVSelectKeyFunc),
      QV_TYPED(DeselectKey, QVDeselectKeyFunc),
      QV_TYPED(CheckChannelInclusion, QVCheckChannelInclusionFunc),
      QV_TYPED(IncludeChannel, QVIncludeChannelFunc),
      QV_TYPED(ExcludeChannel, QVExcludeChannelFunc),
      QV_TYPED(ToggleChannel, QVToggleChannelFunc),
      QV_TYPED(RunPanelKeyCommand, QVRunPanelKeyCommandFunc),
      QV_TYPED(CreateQVObject, QVCreateQVObjectFunc),
      QV_TYPED(CopyQVObject, QVCopyQVObjectFunc),
      QV_TYPED(CopyQVObjectHierarchy, QVCopyQVObjectHierarchyFunc),
      QV_TYPED(MirrorQVObject, QVMirrorQVObjectFunc),
      QV_TYPED(MirrorQVObjectHierarchy, QVMirrorQVObjectHierarchyFunc),
      QV_TYPED(PerformObjectCopy, QVPerformObjectCopyFunc),
      QV_TYPED(DeleteQVObject, QVDeleteQVObjectFunc),
      QV_TYPED(FreeObjectMem, QVFreeObjectMemFunc),
      QV_TYPED(ExportGLTF, QVExportGLTFFunc),
      QV_TYPED(ExportGLTFOptions, QVExportGLTFOptionsFunc),
      QV_TYPED(Undo, QVUndoFunc),
      QV_TYPED(Redo, QVRedoFunc),
      QV_TYPED(PushUndoStep, QVPushUndoStepFunc),
  };
  // Returns a reference to the static, so repeated calls share one table and build nothing new.
  return typed;
}

// Checks in both directions. First, each entry in the typed table must be exactly the function
// QVLookup publishes under that name. Second, each function row in the registries must have an
// entry in the table. Together these mean the table and the published set of functions match name
// for name.
TEST(Sdk, EveryPublishedFunctionHasItsTypeInTheSdk) {
  // Collects the names of the table's entries so the second loop can check registry rows against
  // them.
  std::set<std::string> typed;
  for (const Typed& t : TypedFunctions()) {
    typed.insert(t.name);
    // Addresses are compared, so a null result or another function published under the name both
    // fail. For example, a name registered against a wrapper instead of the implementation.
    EXPECT_EQ(QVLookup(t.name), t.function) << t.name << " is published as another function";
  }
  using Rows = std::span<const RegistryRow> (*)();
  // Each registry source is a function that returns a span of rows. Only rows from the ten sources
  // listed here are walked.
  for (Rows rows : {ShellRegistryRows, ModelRegistryRows, ListRegistryRows, MatrixRegistryRows,
                    TransformRegistryRows, AnimRegistryRows, FrameRegistryRows, PanelRegistryRows,
                    ModuleRegistryRows, ExportRegistryRows}) {
    for (const RegistryRow& row : rows()) {
      // Only function rows need a type in the SDK; every other kind of row is skipped.
      if (row.kind != RegistryKind::kFunction) continue;
      // std::set::count is 0 or 1 here, so it works as a membership test. The message names the
      // header where the missing type would go.
      EXPECT_TRUE(typed.count(row.name)) << row.name << " has no type in tovarin/published.h";
    }
  }
}

// The SDK's names for the refresh flags, channel selectors and naming flags are the values the
// workspace's own code uses.
static_assert(
    QV_REFRESH_DRAG_RAISE == kRefreshDragRaise && QV_REFRESH_DRAG_LOWER == kRefreshDragLower &&
    QV_REFRESH_KEYS == kRefreshKeys && QV_REFRESH_TIME_FROM_CURRENT == kRefreshTimeFromCurrent &&
    QV_REFRESH_TIME_CHANGED == kRefreshTimeChanged && QV_REFRESH_EVALUATE == kRefreshEvaluate &&
    QV_REFRESH_FIELDS == kRefreshFields && QV_REFRESH_MODE_DEACTIVATE == kRefreshModeDeactivate &&
    QV_REFRESH_MODE_SHOW == kRefreshModeShow &&
    QV_REFRESH_MODE_SCROLL_REFRESH == kRefreshModeScrollRefresh &&
    QV_REFRESH_MODE_REFRESH == kRefreshModeRefresh &&
    QV_REFRESH_QUALITY_LOW == kRefreshQualityLow &&
    QV_REFRESH_QUALITY_MEDIUM == kRefreshQualityMedium &&
    QV_REFRESH_QUALITY_FULL == kRefreshQualityFull && QV_REFRESH_REDRAW == kRefreshRedraw &&
    QV_REFRESH_REDRAW_ONLY == kRefreshRedrawOnly && QV_REFRESH_LIST_VIEW == kRefreshListView &&
    QV_REFRESH_REGENERATE_LIST == kRefreshRegenerateList &&
    QV_REFRESH_CREATE_LIST == kRefreshCreateList &&
    QV_REFRESH_END_EFFECTORS == kRefreshEndEffectors && QV_REFRESH_MATRICES == kRefreshMatrices);
// Like the refresh-flag check above, these are compile-time checks. A channel selector whose SDK
// value differs from the workspace's own constant stops the build, so a module can never pass the
// SDK's name and mean a different channel.
static_assert(QV_SELECT_WORLD_X == kSelectWorldX && QV_SELECT_POSITION == kSelectPosition &&
              QV_SELECT_ROTATION == kSelectRotation && QV_SELECT_SCALE == kSelectScale &&
              QV_SELECT_PIVOT == kSelectPivot && QV_SELECT_POS_ROT_SCALE == kSelectPosRotScale &&
              QV_SELECT_ALL == kSelectAll && QV_SELECT_WORLD_POSITION == kSelectWorldPosition &&
              QV_SELECT_WORLD_ROTATION == kSelectWorldRotation &&
              QV_SELECT_LOCAL_MATRIX == kSelectLocalMatrix &&
              QV_SELECT_WORLD_MATRIX == kSelectWorldMatrix &&
              QV_SELECT_FILTERED_MATRIX == kSelectFilteredWorldMatrix &&
              QV_ALL_CHANNELS == kSelectAllChannels);
// Same for the two naming flags that modules pass to the naming functions.
static_assert(QV_NAME_CUT_NUMBER == kNameCutNumber && QV_NAME_WRITE_BACK == kNameWriteBack);

// The version is published as a pointer to an int32_t under the name iSDK_Version. Its value must
// equal the TOVARIN_SDK_VERSION this test was built with.
TEST(Sdk, TheWorkspacePublishesTheVersionItWasBuiltWith) {
  auto* version = static_cast<const int32_t*>(QVLookup("iSDK_Version"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(*version, TOVARIN_SDK_VERSION);
  // Value-initialised, so every field is zero or null. Only lookup is set before each call to
  // qv_sdk_matches.
  QVWorkspace ws{};
  ws.lookup = QVLookup;
  // With the workspace's own lookup, the published version equals the compiled-in one, so the
  // check answers 1.
  EXPECT_EQ(qv_sdk_matches(&ws), 1);
  // A lambda with no captures converts to a plain function pointer. This one answers null for
  // every name, so no version can be found and the check answers 0 rather than failing.
  ws.lookup = [](const char*) -> void* { return nullptr; };  // a workspace too old to say
  EXPECT_EQ(qv_sdk_matches(&ws), 0);
}

}  // namespace
