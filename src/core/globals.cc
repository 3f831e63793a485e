/*
 * Defines the storage and starting values of the variables declared in core/globals.h. The
 * workspace and host handles start null and are filled elsewhere, so every reader must allow for
 * null until then; the settings start at the values listed here.
 */
#include "core/globals.h"

QVWorkspace* qv = nullptr;

// These start null. AcquireHostServices fills the first six in its table order, and the Show*
// message functions check hostMessages for null before each call.
HostMessageFuncs* hostMessages = nullptr;
HostDirectoryFunc hostDirectory = nullptr;
HostObjectInfo* hostObjectInfo = nullptr;
HostItemInfo* hostItemInfo = nullptr;
HostCameraInfo* hostCameraInfo = nullptr;
HostSceneInfo* hostSceneInfo = nullptr;
HostDisplayInfo* hostDisplay = nullptr;
HostPanelServices* QV_PAN = nullptr;
HostPanelID QV_PANID = nullptr;
HostDrawFuncs* hostDrawFuncs = nullptr;
const HostDisplayMetrics* hostDisplayMetrics = nullptr;
HostGlobalFunc hostGlobal = nullptr;
void* serverData = nullptr;
HostStageServices* hostStage = nullptr;

void* lwCamera = nullptr;
void* wKova_Window = nullptr;
void* wKova_Instance = nullptr;
void* wHDC = nullptr;
void* wCurFont = nullptr;
QVObject* objCamera = nullptr;

// The range and in/out pairs both start at 0 and 60, so the two spans begin equal.
int32_t iDraw_Range_Locators = 0, iKey_Edit_Mode = 0, iRange_In = 0, iRange_Out = 60, iIn = 0,
        iOut = 60, iCurrent = 0, iPlay = 0, iPlay_Mode = 0, iInterface_Configuration = 0,
        iInterface_Active = 0, iDraw_All_Viewports = 1, iLayout_Scene = 0,
        iLoaded_By_Interface = 0, iAppearance_Flag = 5, iActive_View = 0, iGL_Render = 3,
        iPanel_Size_W = 1024, iPanel_Size_H = 768, iIndependent_Channels = 0,
        iDraw_Controller = 1, iDraw_Curve = 1, iLoad_History = 0;
int32_t iActive_Key_Time = 0, iFrame_Key_Num = 0, iHide_Excluded_Keys = 0,
        iHide_Locked_Objects = 0, iAllow_Modification_On_Select = 0,
        iModify_Multi_Channel_Value = 0, iActive_Frame_Key = 0, iNum_Selected_Keys = 0,
        iUse_Channel_Groups = 0, iSet_Value_On_Selected = 0, iShow_Select_Object_Curves = 0;
int32_t iAudio = 0, iPreview = 0, iHomogen = 0, iTrans_Time = 0;
// dQVversion: 0.63 at load, 0.99 once the host services have been acquired.
double dAnim_Clock = 0.0, dFPS = 24.0, dWorld_Depth = 10000.0, dQVversion = 0.63,
       dCamera_Time = 0.0;
// One row per channel (channels 0-11), three components each, all zero until set.
double dChannel_Colors[12][3] = {};

char cInfo_Text[kInfoTextSize] = {};

// Taken from TOVARIN_SDK_VERSION when the module is built; const, so no module can change it.
const int32_t iSDK_Version = TOVARIN_SDK_VERSION;
