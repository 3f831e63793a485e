#include "views/navigation.h"

// Navigation from the panel arrives with the navigation tools; until then these controls change
// nothing.
void ViewChoiceEvent(HostControl*, void*) {}
void FirstCenterEvent(HostControl*, void*) {}
void SecondCenterEvent(HostControl*, void*) {}
void MoveDragEvent(HostControl*, void*) {}
void RotateDragEvent(HostControl*, void*) {}
void ZoomDragEvent(HostControl*, void*) {}
void ValueFieldEvent(HostControl*, void*, int32_t) {}
void UnitSizeEvent(HostControl*, void*) {}
void SetViewType(int32_t, int32_t) {}
void UpdateNavigationFields(ViewRecord*) {}
void MainPanelKey(HostPanelID, void*, int32_t) {}
void MainPanelKeyUp(HostPanelID, void*, int32_t) {}
