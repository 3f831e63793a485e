// The shell's rows of the registry: the host's services and handles, the published settings, and
// the refresh dispatcher and repaint.
#include "core/globals.h"
#include "core/registry.h"
#include "core/setting_rules.h"
#include "core/refresh_request.h"

namespace {

// Names that the registry publishes but nothing ever sets.
void* const kAlwaysNull = nullptr;

}  // namespace

// Returns a view of a function-local static table, which is built once on the first call and lives
// for the rest of the program, so the span stays valid after return. The rows fall into three
// groups, one per row macro: named values, then globals given to QV_ADDRESS_ROW, then functions
// given to QV_FUNCTION_ROW.
std::span<const RegistryRow> ShellRegistryRows() {
  // "mn", "ev" and "null" all publish kAlwaysNull, a constant null pointer, so any reader of those
  // names through the registry gets null.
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
  // The array converts to the span with its deduced length, so adding or removing a row needs no
  // separate count kept in step.
  return rows;
}
