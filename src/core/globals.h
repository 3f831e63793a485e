// The workspace's published settings and handles: module-wide variables that modules reach
// through the registry by these names. Defaults are the values the workspace starts with.
#pragma once

#include <cstdint>

#include "hostapi/module.h"
#include "hostapi/panel.h"
#include "hostapi/services.h"
#include "tovarin/workspace.h"

struct QVObject;

// The workspace record ("qv"); null while none exists.
extern QVWorkspace* qv;

// Host services and handles ("ms", "dr", ... in the registry).
extern HostMessageFuncs* hostMessages;
extern HostDirectoryFunc hostDirectory;
extern HostObjectInfo* hostObjectInfo;
extern HostItemInfo* hostItemInfo;
extern HostCameraInfo* hostCameraInfo;
extern HostSceneInfo* hostSceneInfo;
extern HostDisplayInfo* hostDisplay;
extern HostPanelServices* QV_PAN;
extern HostPanelID QV_PANID;
extern HostDrawFuncs* hostDrawFuncs;
extern const HostDisplayMetrics* hostDisplayMetrics;
extern HostGlobalFunc hostGlobal;
extern void* serverData;
extern HostStageServices* hostStage;  // stand-in only; null under a real host

extern void* lwCamera;
extern void* wKova_Window;
extern void* wKova_Instance;
extern void* wHDC;
extern void* wCurFont;
extern QVObject* objCamera;

// Settings (address rows).
extern int32_t iDraw_Range_Locators, iKey_Edit_Mode, iRange_In, iRange_Out, iIn, iOut, iCurrent,
    iPlay, iPlay_Mode, iInterface_Configuration, iInterface_Active, iDraw_All_Viewports,
    iLayout_Scene, iLoaded_By_Interface, iAppearance_Flag, iActive_View, iGL_Render,
    iPanel_Size_W, iPanel_Size_H, iIndependent_Channels, iDraw_Controller, iDraw_Curve,
    iLoad_History;
extern int32_t iActive_Key_Time, iFrame_Key_Num, iHide_Excluded_Keys, iHide_Locked_Objects,
    iAllow_Modification_On_Select, iModify_Multi_Channel_Value, iActive_Frame_Key,
    iNum_Selected_Keys, iUse_Channel_Groups, iSet_Value_On_Selected, iShow_Select_Object_Curves;
extern int32_t iAudio, iPreview, iHomogen, iTrans_Time;
extern double dAnim_Clock, dFPS, dWorld_Depth, dQVversion, dCamera_Time;
extern double dChannel_Colors[12][3];

// The status line shown in the world view.
constexpr int kInfoTextSize = 256;
extern char cInfo_Text[kInfoTextSize];

// The module interface's version this workspace was built with (read-only for modules).
extern const int32_t iSDK_Version;
