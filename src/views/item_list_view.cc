// The item list view's set-up: the list area, its two view records and the OpenGL controls that
// show them, and the calls that redraw them.
#include "views/item_list_view.h"

#include <algorithm>
#include <cstdlib>

#include "core/globals.h"
#include "core/host_services.h"
#include "model/object_list.h"
#include "views/item_list_layout.h"

namespace item_list {

ViewState state;

namespace {

constexpr const char* kControlKind = "OpenGLControl";

// The list area's height: what the panel leaves below the top strip and above the lower
// controls, in whole rows.
int32_t AreaHeight() {
  // Worked in 64 bits so the subtraction cannot wrap, and capped at 1 << 20 so the result fits
  // int32_t. With a remainder of 250 and a row of 20, integer division keeps 12 whole rows, 240.
  const int64_t h = int64_t{iPanel_Size_H} - kAreaY - 336;
  if (h <= 0) return 0;
  return static_cast<int32_t>(std::min<int64_t>(h, 1 << 20) / kRow * kRow);
}

// Allocates each missing record zeroed and keeps any that exist, so a second call reuses them. On
// failure the records already made stay in state.views until FreeItemListView releases them.
bool MakeViews() {
  for (ViewRecord*& view : state.views) {
    if (!view) view = static_cast<ViewRecord*>(std::calloc(1, sizeof(ViewRecord)));
    if (!view) {
      ShowOutOfMemory();
      return false;
    }
  }
  return true;
}

void SizeView(ViewRecord* view, int32_t width, int32_t height) {
  view->width_ratio = 1.0;
  view->height_ratio = 1.0;
  view->viewport_width = width;
  view->viewport_height = height;
  view->viewport_x = 0;
  view->viewport_y = 0;
  view->initialised = 0;  // a new control comes with a new context
}

void SetInt(HostControl* control, uint32_t tag, int32_t v) {
  HostValue value{};
  value.type = HOST_VALUE_INT;
  value.int_value = v;
  control->set(control, tag, &value);
}

void SetPointer(HostControl* control, uint32_t tag, void* p) {
  HostValue value{};
  value.type = HOST_VALUE_POINTER;
  value.pointer = p;
  control->set(control, tag, &value);
}

int32_t GetInt(HostControl* control, uint32_t tag) {
  HostValue value{};
  value.type = HOST_VALUE_INT;
  control->get(control, tag, &value);
  // If the host answers with another type the result is 0, so Visible then counts the control as
  // shown.
  return value.type == HOST_VALUE_INT ? value.int_value : 0;
}

HostControl* Control(int index) {
  return qv ? static_cast<HostControl*>(qv->list_controls[index]) : nullptr;
}

// The control's draw: the list's first view draws the record that belongs to this control.
void DrawControl(HostControl* control, void*) {
  // The control is matched against both list controls to pick its record: control 0 draws
  // views[0], control 1 draws views[1], both through the first view's draw callback.
  if (!qv || !qv->list_area.first_view) return;
  const ViewRecord* first = qv->list_area.first_view;
  for (int i = 0; i < 2; ++i) {
    if (Control(i) == control && state.views[i] && first->draw) first->draw(state.views[i]);
  }
}

HostControl* AddControl(int32_t width, int32_t height, bool visible) {
  if (!QV_PAN || !QV_PANID || !QV_PAN->addControl) return nullptr;
  HostControlDesc desc{};
  desc.width = width;
  desc.height = height;
  HostControl* control = QV_PAN->addControl(QV_PANID, kControlKind, &desc, "");
  if (!control || !control->set || !control->get) {
    ShowError("The control has failed", kControlKind);
    return nullptr;
  }
  // The position comes from qv->list_area, so the area must be set before a control is added.
  const ViewRegion& area = qv->list_area;
  SetInt(control, HOST_CTL_X, area.x + kControlDx);
  SetInt(control, HOST_CTL_Y, area.y + kControlDy);
  SetInt(control, HOST_CTL_W, width);
  SetInt(control, HOST_CTL_H, height);
  SetPointer(control, HOST_CTL_USERDATA, qv);
  HostValue draw{};
  draw.type = HOST_VALUE_CALLBACK;
  draw.callback = reinterpret_cast<HostCallback>(&DrawControl);
  control->set(control, HOST_CTL_GL_DRAW, &draw);
  if (!visible) SetInt(control, HOST_CTL_FLAGS, HOST_CTL_FLAG_INVISIBLE);
  return control;
}

bool Visible(HostControl* control) {
  return control && !(GetInt(control, HOST_CTL_FLAGS) & HOST_CTL_FLAG_INVISIBLE);
}

}  // namespace

ViewRecord* ShownView() {
  // The wide record is returned only while its control shows and the narrow one does not;
  // otherwise views[0], which is null before creation.
  if (Visible(Control(1)) && !Visible(Control(0)) && state.views[1]) return state.views[1];
  return state.views[0];
}

QVListItem* RowEntry(const QVList* list, int32_t row) {
  if (!list || row < 1 || row > list->row_count) return nullptr;
  // The walk relies on entries in ascending row order and stops at the first row past the one
  // wanted: looking for row 3 among rows 1, 2, 4 ends at 4 with null.
  for (QVListItem* entry = list->header.next; entry; entry = entry->next) {
    if (entry->row == row) return entry;
    if (entry->row > row) break;
  }
  return nullptr;
}

int32_t ContentX(const QVListItem* entry, const QVList* list) {
  const double x = kNameColumn + double{kRow} * entry->depth - (list ? list->scroll_x : 0.0);
  // Indentation grows by one row height per depth level, less the horizontal scroll; clamping to a
  // million before the cast keeps the conversion within int32_t.
  return static_cast<int32_t>(std::clamp(x, -1e6, 1e6));
}

}  // namespace item_list

using namespace item_list;

void CreateItemListView() {
  if (!qv) return;
  ViewRegion& area = qv->list_area;
  area.x = kAreaX;
  area.y = kAreaY;
  area.width = kAreaWidth;
  area.height = AreaHeight();
  area.flag = 0;
  state.mouse = MouseState{};
  if (!MakeViews()) return;
  SizeView(state.views[0], kAreaWidth, area.height);
  SizeView(state.views[1], kWideWidth, area.height);
  state.views[0]->init = InitItemListView;
  state.views[0]->draw = DrawItemListView;
  // Only the first record carries init and draw; the second is reached through next and drawn by
  // the first's callbacks.
  state.views[0]->next = state.views[1];
  area.first_view = state.views[0];
  if (!qv->current_list) SetActiveList(&qv->object_list);
  // Controls are made only when missing, so a repeated call keeps the existing ones; the narrow
  // one starts visible and the wide one hidden.
  if (!qv->list_controls[0]) qv->list_controls[0] = AddControl(kAreaWidth, area.height, true);
  if (!qv->list_controls[1]) qv->list_controls[1] = AddControl(kWideWidth, area.height, false);
}

void DrawItemListControls() {
  for (int i = 0; i < 2; ++i) {
    HostControl* control = Control(i);
    if (Visible(control) && control->draw) control->draw(control, HOST_DRAW_ERASE);
  }
}

void FreeItemListView() {
  if (qv) {
    // Detached before the free so the area never points at a freed record; a first view other than
    // views[0] is left in place. The control pointers are only dropped here.
    if (qv->list_area.first_view == state.views[0]) qv->list_area.first_view = nullptr;
    qv->list_controls[0] = qv->list_controls[1] = nullptr;
    qv->list_area.flag = 0;
  }
  for (ViewRecord*& view : state.views) {
    std::free(view);
    view = nullptr;
  }
  state.mouse = MouseState{};
}

void RefreshListView(int32_t draw_mode) {
  for (int i = 0; i < 2; ++i) {
    HostControl* control = Control(i);
    if (!Visible(control)) continue;
    SetInt(control, HOST_CTL_VALUE, 1);
    if (control->draw) control->draw(control, draw_mode);
  }
}
