#include "views/item_list_view.h"

// The item list view comes with the OpenGL views; until then there is no list control.
void CreateItemListView() {}
void DrawItemListControls() {}
void FreeItemListView() {}
void RefreshListView(int32_t) {}
void ItemListMouse(int32_t, int32_t, int32_t) {}
void ItemListDrag(int32_t, int32_t, int32_t) {}
