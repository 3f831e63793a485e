/*
 * Answers name look-ups for scripts and modules. QVLookup first searches the row tables in kTables
 * order, matching names without regard to case. A row yields the current value of a pointer
 * variable, a variable's address, or a function's address. A name that no row holds is offered to
 * the loaded modules' own look-ups. CheckSetting, itself published as a row, tells whether a value
 * suits one of three playback settings.
 */
#include "shell/registry.h"

#include <strings.h>

#include <array>
#include <cstring>

#include "shell/globals.h"
#include "shell/refresh.h"

namespace {

// Names that the registry publishes but nothing ever sets.
void* const kAlwaysNull = nullptr;

// The subsystems' tables, asked in this order.
using RowTable = std::span<const RegistryRow> (*)();
// The first table with a matching name wins, so the same name in a later table is never reached.
constexpr RowTable kTables[] = {
    ShellRegistryRows,
    ModelRegistryRows,
    ListRegistryRows,
    MatrixRegistryRows,
    TransformRegistryRows,
    AnimRegistryRows,
    FrameRegistryRows,
    PanelRegistryRows,
    ModuleRegistryRows,
};

void* RowTarget(const RegistryRow& row) {
  switch (row.kind) {
    // The pointer is read at each look-up, so a variable assigned after one look-up gives its new
    // value to the next one. An earlier answer keeps the pointer it got.
    case RegistryKind::kValue: {
      // The variable is pointer-sized (a data or a function pointer); read it as it is now.
      void* value = nullptr;
      std::memcpy(&value, row.target, sizeof value);
      return value;
    }
    // These give the variable's or function's own address, through which the caller reads or
    // writes the live value.
    case RegistryKind::kAddress:
    case RegistryKind::kFunction:
      return const_cast<void*>(row.target);
  }
  return nullptr;
}

template <typename Record>
void* AskList(const Record* first, const char* name) {
  // Records without a look-up function are skipped, and the first non-null answer ends the walk.
  for (const Record* r = first; r; r = r->next) {
    if (!r->lookup) continue;
    if (void* answer = r->lookup(name)) return answer;
  }
  return nullptr;
}

// Modules answer for their own names after the workspace's: modes, effects, handlers, then the
// four extension lists. Function libraries are reached through GetFunction instead.
void* AskModules(const char* name) {
  if (!qv) return nullptr;
  // Each walk begins at the list head's next record.
  if (void* a = AskList(qv->mode_list.next, name)) return a;
  if (void* a = AskList(qv->effect_list.next, name)) return a;
  if (void* a = AskList(qv->handler_list.next, name)) return a;
  for (const QVExtension& head : qv->extension_lists) {
    if (void* a = AskList(head.next, name)) return a;
  }
  return nullptr;
}

}  // namespace

const RegistryRow* FindRegistryRow(const char* name) {
  if (!name) return nullptr;
  for (RowTable table : kTables) {
    for (const RegistryRow& row : table()) {
      // For example, "dfps" finds the row named "dFPS".
      if (strcasecmp(row.name, name) == 0) return &row;
    }
  }
  return nullptr;
}

namespace {

// NaN fails every comparison, so it is refused with the rest.
bool FrameRate(double v) { return v >= 0.001 && v <= 1000.0; }
// Values arrive as doubles, so 0.5 and 1.5 are refused just like 2.
bool PlayMode(double v) { return v == 0 || v == 1; }
bool PlayDirection(double v) { return v == -1 || v == 0 || v == 1; }

// Settings whose values are not all meaningful: playback divides by the frame rate and switches
// on the two others.
struct SettingRule {
  const char* name;
  bool (*accepts)(double);
  const char* holds;
};
constexpr SettingRule kSettingRules[] = {
    {"dFPS", FrameRate, "a frame rate from 0.001 to 1000"},
    {"iPlay_Mode", PlayMode, "0 (real time) or 1 (every frame)"},
    {"iPlay", PlayDirection, "-1 (backward), 0 (stopped) or 1 (forward)"},
};

}  // namespace

const char* CheckSetting(const char* name, double value) noexcept {
  if (!name) return nullptr;
  for (const SettingRule& rule : kSettingRules) {
    // Null means the value is accepted or the name has no rule. Otherwise the result is the text
    // saying what the setting holds: iPlay 2 gives "-1 (backward), 0 (stopped) or 1 (forward)",
    // and dFPS 0 is refused for lying below 0.001.
    if (strcasecmp(rule.name, name) == 0) return rule.accepts(value) ? nullptr : rule.holds;
  }
  return nullptr;
}

std::span<const RegistryRow> ShellRegistryRows() {
  // The array is built once, on the first call, and the returned span refers to it, so the span
  // stays valid.
  static const RegistryRow rows[] = {
      QV_VALUE_ROW("qv", qv),
      QV_VALUE_ROW("ms", hostMessages),
      QV_VALUE_ROW("df", hostDrawFuncs),
      QV_VALUE_ROW("hd", hostDisplay),
      QV_VALUE_ROW("dr", hostDirectory),
      QV_VALUE_ROW("dm", hostDisplayMetrics),
      QV_VALUE_ROW("ob", hostObjectInfo),
      QV_VALUE_ROW("it", hostItemInfo),
      QV_VALUE_ROW("gb", hostGlobal),
      QV_VALUE_ROW("ci", hostCameraInfo),
      QV_VALUE_ROW("mn", kAlwaysNull),
      QV_VALUE_ROW("ev", kAlwaysNull),
      QV_VALUE_ROW("si", hostSceneInfo),
      QV_VALUE_ROW("QV_PAN", QV_PAN),
      QV_VALUE_ROW("QV_PANID", QV_PANID),
      QV_VALUE_ROW("null", kAlwaysNull),
      QV_VALUE_ROW("serverData", serverData),
      QV_VALUE_ROW("lwCamera", lwCamera),
      QV_VALUE_ROW("wKova_Window", wKova_Window),
      QV_VALUE_ROW("wKova_Instance", wKova_Instance),
      QV_VALUE_ROW("wHDC", wHDC),
      QV_VALUE_ROW("wCurFont", wCurFont),
      QV_VALUE_ROW("objCamera", objCamera),

      QV_ADDRESS_ROW(iDraw_Range_Locators),
      QV_ADDRESS_ROW(iKey_Edit_Mode),
      QV_ADDRESS_ROW(iRange_In),
      QV_ADDRESS_ROW(iRange_Out),
      QV_ADDRESS_ROW(iIn),
      QV_ADDRESS_ROW(iOut),
      QV_ADDRESS_ROW(iCurrent),
      QV_ADDRESS_ROW(iPlay),
      QV_ADDRESS_ROW(iPlay_Mode),
      QV_ADDRESS_ROW(iInterface_Configuration),
      QV_ADDRESS_ROW(iInterface_Active),
      QV_ADDRESS_ROW(iDraw_All_Viewports),
      QV_ADDRESS_ROW(iLayout_Scene),
      QV_ADDRESS_ROW(iLoaded_By_Interface),
      QV_ADDRESS_ROW(iAppearance_Flag),
      QV_ADDRESS_ROW(iActive_View),
      QV_ADDRESS_ROW(iGL_Render),
      QV_ADDRESS_ROW(iPanel_Size_W),
      QV_ADDRESS_ROW(iPanel_Size_H),
      QV_ADDRESS_ROW(iIndependent_Channels),
      QV_ADDRESS_ROW(iDraw_Controller),
      QV_ADDRESS_ROW(iDraw_Curve),
      QV_ADDRESS_ROW(iLoad_History),
      QV_ADDRESS_ROW(iActive_Key_Time),
      QV_ADDRESS_ROW(iFrame_Key_Num),
      QV_ADDRESS_ROW(iHide_Excluded_Keys),
      QV_ADDRESS_ROW(iHide_Locked_Objects),
      QV_ADDRESS_ROW(iAllow_Modification_On_Select),
      QV_ADDRESS_ROW(iModify_Multi_Channel_Value),
      QV_ADDRESS_ROW(iActive_Frame_Key),
      QV_ADDRESS_ROW(iNum_Selected_Keys),
      QV_ADDRESS_ROW(iUse_Channel_Groups),
      QV_ADDRESS_ROW(iSet_Value_On_Selected),
      QV_ADDRESS_ROW(iShow_Select_Object_Curves),
      QV_ADDRESS_ROW(iAudio),
      QV_ADDRESS_ROW(iPreview),
      QV_ADDRESS_ROW(iHomogen),
      QV_ADDRESS_ROW(iTrans_Time),
      QV_ADDRESS_ROW(dAnim_Clock),
      QV_ADDRESS_ROW(dFPS),
      QV_ADDRESS_ROW(dWorld_Depth),
      QV_ADDRESS_ROW(dQVversion),
      QV_ADDRESS_ROW(dCamera_Time),
      QV_ADDRESS_ROW(dChannel_Colors),
      QV_ADDRESS_ROW(cInfo_Text),
      QV_ADDRESS_ROW(iSDK_Version),

      QV_FUNCTION_ROW(UpdateQVInterface),
      QV_FUNCTION_ROW(UpdateGLWindows),
      QV_FUNCTION_ROW(CheckSetting),
  };
  return rows;
}

void* QVLookup(const char* name) noexcept {
  if (!name) return nullptr;
  // Registry rows come before the modules, so a module is never asked for a name the registry
  // holds, even when that row reads null. QVLookup("iCurrent") gives &iCurrent, and QVLookup("qv")
  // gives the pointer qv holds at the time.
  if (const RegistryRow* row = FindRegistryRow(name)) return RowTarget(*row);
  return AskModules(name);
}
