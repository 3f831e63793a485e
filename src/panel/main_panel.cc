#include "panel/main_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/globals.h"
#include "core/host_services.h"
#include "core/refresh_request.h"
#include "core/session_state.h"
#include "model/selection.h"
#include "panel/control_values.h"
#include "panel/item_names.h"
#include "panel/key_commands.h"
#include "panel/panel_layout.h"
#include "shell/playback_controls.h"
#include "tovarin/sdk.h"
#include "panel/time_line_glyphs.h"
#include "views/graph_view.h"
#include "views/item_list_layout.h"
#include "views/item_list_view.h"
#include "views/navigation.h"
#include "views/navigation_state.h"
#include "views/view_window.h"
#include "views/world_view.h"

namespace {

// The main control array (calloc'ed; entry kEndMarker stays null).
HostControl** mainControls = nullptr;

// The view names: a normal and an opposite row of six 20-character slots, and the view choice's
// item list pointing into them (SetViewType re-points an entry when its view is flipped).
char viewNames[2][6][20] = {
    {"Camera", "Object", "Persp", "Front", "Top", "Left"},
    {"Camera", "Object", "Persp", "Back", "Bottom", "Right"},
};
const char* viewChoiceItems[7] = {};

const char* keyEditItems[] = {"Key", "Frame", "Range", nullptr};

constexpr int32_t kWidePanel = 1280;
constexpr int32_t kAboutRowHeight = 23;
constexpr int32_t kAboutWidth = 190;
constexpr int32_t kRowHeight = 15;

constexpr const char* kAboutText =
    "tovarin 1.5\n"
    "A character-animation workspace.\n\n"
    "Design and programming: the tovarin developers.";

HostControl* At(int32_t entry) {
  return mainControls && entry >= 0 && entry < kMainControlCount ? mainControls[entry] : nullptr;
}

// Navigation writes its values into the view choice, the Move button's mode and the fields, and
// points the choice's items at the normal or the opposite view names.
void HandOverNavigationControls() {
  NavigationControls nav;
  nav.view_choice = At(kViewChoice);
  nav.move_button = At(kMoveDrag);
  nav.fields[0] = At(kValueField1);
  nav.fields[1] = At(kValueField2);
  nav.fields[2] = At(kValueField3);
  nav.unit_size = At(kUnitSizeField);
  nav.view_items = viewChoiceItems;
  SetNavigationControls(nav);
}

bool Wide() {
  return iPanel_Size_W >= kWidePanel;
}

// Adds a control; a refused one is reported with its kind and stays null.
HostControl* Add(const char* kind, int32_t type, int32_t width, int32_t height, const char** items,
                 const char* label, const char* failure) {
  HostControlDesc desc{type, width, height, items};
  HostControl* c = QV_PAN && QV_PAN->addControl && QV_PANID
                       ? QV_PAN->addControl(QV_PANID, kind, &desc, label)
                       : nullptr;
  if (!c) ShowError("The control has failed", failure);
  return c;
}

// The workspace record as user data, then the event callback.
void Configure(HostControl* c, HostControlEventFunc event) {
  SetControlEvent(c, qv, event);
}

void Store(int32_t entry, HostControl* c, HostControlEventFunc event) {
  Configure(c, event);
  mainControls[entry] = c;
}

constexpr const char* kChoiceFailure = "Couldn't add Horizontal Choice Control";
constexpr const char* kVerticalDragFailure = "Couldn't add Vertical Drag Button Control";
constexpr const char* kDragFailure = "Couldn't add Drag Button Control";
constexpr const char* kTextFailure = "Couldn't add Text String Control";
constexpr const char* kBoolFailure = "Couldn't add Bool Button Control";
constexpr const char* kButtonFailure = "Couldn't add Button Control";
constexpr const char* kPopupFailure = "Couldn't add Popup List Control";

void AddDrag(int32_t entry, int32_t width, HostControlEventFunc event) {
  Store(entry, Add("DragButtonControl", 19, width, 0, nullptr, nullptr, kDragFailure), event);
}
void AddField(int32_t entry, int32_t width, const char* label, HostControlEventFunc event) {
  Store(entry, Add("EditControl", 1, width, 0, nullptr, label, kTextFailure), event);
}
// Buttons are 45 pixels wide, wider when the panel's font needs more for the label on their
// face (4 pixels kept free on each side).
int32_t ButtonWidth(const char* label) {
  const int32_t text = hostDrawFuncs && hostDrawFuncs->textWidth && QV_PANID
                           ? hostDrawFuncs->textWidth(QV_PANID, label)
                           : 0;
  return std::clamp(text + 8, 45, 1000);
}
void AddBool(int32_t entry, HostControlEventFunc event) {
  Store(entry,
        Add("BoolButtonControl", 19, ButtonWidth("Center"), 0, nullptr, "Center", kBoolFailure),
        event);
}
void AddButton(int32_t entry, const char* label, HostControlEventFunc event) {
  Store(entry, Add("ButtonControl", 19, ButtonWidth(label), 0, nullptr, label, kButtonFailure),
        event);
}

void ValueField1Event(HostControl* c, void* data) {
  ValueFieldEvent(c, data, 1);
}
void ValueField2Event(HostControl* c, void* data) {
  ValueFieldEvent(c, data, 2);
}
void ValueField3Event(HostControl* c, void* data) {
  ValueFieldEvent(c, data, 3);
}

int32_t KeyEditScope() {
  return std::clamp(GetControlInt(At(kKeyEditChoice), HOST_CTL_VALUE), 0, 2);
}
void CreateEvent(HostControl*, void*) {
  RunPanelKeyCommand(kCreateKeysCommand, KeyEditScope());
}
void CopyEvent(HostControl*, void*) {
  RunPanelKeyCommand(kCopyKeysCommand, KeyEditScope());
}
void CutEvent(HostControl*, void*) {
  RunPanelKeyCommand(kCutKeysCommand, KeyEditScope());
}
void PasteEvent(HostControl*, void*) {
  RunPanelKeyCommand(kPasteKeysCommand, KeyEditScope());
}
void DeleteEvent(HostControl*, void*) {
  RunPanelKeyCommand(kDeleteKeysCommand, KeyEditScope());
}

// The pop-up shown in the current configuration (the wide one in configuration 2) and the
// other one, which is kept invisible.
int32_t ShownPopup() {
  return iInterface_Configuration == 2 ? kItemPopup2 : kItemPopup1;
}

void ShowPopupForConfiguration() {
  for (int32_t entry : {kItemPopup1, kItemPopup2}) {
    HostControl* c = At(entry);
    if (!c) continue;
    int32_t flags = GetControlInt(c, HOST_CTL_FLAGS) & ~HOST_CTL_FLAG_INVISIBLE;
    if (entry != ShownPopup()) flags |= HOST_CTL_FLAG_INVISIBLE;
    SetControlInt(c, HOST_CTL_FLAGS, flags);
  }
}

bool UnitSizeShown() {
  return !(iPanel_Size_W < kWidePanel && iInterface_Configuration == 1);
}

// Entries drawn and erased with the main panel (the time-line group draws its own).
constexpr int32_t kDrawnEntries[] = {
    kViewChoice,   kFirstCenter,   kMoveDrag,      kRotateDrag,   kZoomDrag,
    kSecondCenter, kGraphPanDrag,  kGraphZoomDrag, kValueField1,  kValueField2,
    kValueField3,  kUnitSizeField, kKeyEditChoice, kCreateButton, kCopyButton,
    kCutButton,    kPasteButton,   kDeleteButton,  kItemPopup1,   kItemPopup2,
};

bool Inside(const ViewRegion& r, int32_t x, int32_t y) {
  int64_t left = int64_t{r.x} + 14, top = int64_t{r.y} + 6;
  return x > left && x < left + r.width && y > top && y < top + r.height;
}

// The ghosting of the five key buttons for each scope: Key, Frame, Range.
constexpr bool kGhosted[3][5] = {
    {false, false, false, false, false},
    {true, false, true, false, true},
    {true, false, false, false, false},
};

// The label navigation writes into the first value field for its first mode.
constexpr const char* kNavigationModeLabel = "   Move";
constexpr int32_t kWindowDy = 6;   // the view window's offset below the world area's top
constexpr int32_t kRowPitch = 24;  // rows of controls 20 high
constexpr int32_t kRowGap = 8;
constexpr int32_t kPopupGap = 8;

// Unit Size 6 pixels right of the view choice when the top row has room for it before the
// first value field (label included), else in the strip below the view window.
void PlaceUnitSize(Shelf& below) {
  HostControl* unit = At(kUnitSizeField);
  HostControl* choice = At(kViewChoice);
  if (!unit) return;
  const int32_t x = ControlX(choice) + ControlW(choice) + 6;
  int32_t limit = qv->world_area.x + qv->world_area.width;
  for (int32_t entry : {kValueField3, kValueField2, kValueField1}) {
    if (HostControl* c = At(entry)) limit = ControlX(c) - 4;
  }
  if (int64_t{x} + ControlExtent(unit) <= limit) {
    MoveControl(unit, x, ControlY(choice));
  } else {
    below.PlaceAtLeft(unit);
  }
}

// A command field goes against the right edge of the list column, below the time-line group,
// when it fits there; otherwise into the strip below the view window. The one not shown in
// this configuration is placed as if it were, without taking room from the others.
void PlaceCommandFields(Shelf& below) {
  const ViewRegion& list = qv->list_area;
  const int32_t left = list.x + item_list::kControlDx, right = left + list.width;
  int32_t top = list.y + item_list::kControlDy + list.height + 6;
  for (int32_t entry = kInField; entry <= kLastFrameButton; ++entry) {
    if (HostControl* c = At(entry)) top = std::max(top, ControlHotY(c) + ControlHotH(c) + 4);
  }
  const int32_t room = LabelRoom("Command");
  const int32_t shown = ShownCommandField();
  for (int32_t entry : {kExpressionField1, kExpressionField2}) {
    HostControl* c = At(entry);
    if (!c) continue;
    if (ControlExtent(c, room) <= right - left) {
      MoveControl(c, ControlX(c), top);
      layoutGap = {0, 0};
      RightAlign(c, right);
    } else if (entry == shown) {
      below.PlaceAtLeft(c, room);
    } else {
      Shelf probe = below;
      probe.PlaceAtLeft(c, room);
    }
  }
}

}  // namespace

HostControl* MainControl(int32_t entry) {
  return At(entry);
}

int32_t ShownCommandField() {
  return iInterface_Configuration == 0   ? kExpressionField1
         : iInterface_Configuration == 2 ? kExpressionField2
                                         : -1;
}

void SetMainControl(int32_t entry, HostControl* control) {
  if (mainControls && entry >= 0 && entry < kEndMarker) mainControls[entry] = control;
}

void SetMainPanelCallbacks() {
  if (!QV_PAN || !QV_PAN->set || !QV_PANID) return;
  auto set = [](uint32_t tag, HostCallback cb) {
    HostValue v{};
    v.type = HOST_VALUE_CALLBACK;
    v.callback = cb;
    QV_PAN->set(QV_PANID, tag, &v);
  };
  set(HOST_PAN_DRAW, reinterpret_cast<HostCallback>(MainPanelDraw));
  set(HOST_PAN_MOUSEBUTTON, reinterpret_cast<HostCallback>(MainPanelMouse));
  set(HOST_PAN_MOUSEMOVE, reinterpret_cast<HostCallback>(MainPanelMouseMove));
  set(HOST_PAN_KEYS, reinterpret_cast<HostCallback>(MainPanelKey));
  set(HOST_PAN_KEYUPS, reinterpret_cast<HostCallback>(MainPanelKeyUp));
}

void CreateMainPanelControls() {
  if (!qv) return;
  ViewRecord* world = qv->world_area.first_view;
  ViewRecord* graph = qv->graph_area.first_view;
  viewWindow.w1 = viewWindow.h1 = 0;
  viewWindow.bar_valid = 0;
  viewWindow.splitter_moved = 0;
  if (world) world->initialised = 0;
  if (graph) graph->initialised = 0;
  PlaceViewWindow();
  for (int i = 0; i < 6; ++i) viewChoiceItems[i] = viewNames[0][i];
  viewChoiceItems[6] = nullptr;
  if (world) SetupWorldView(world);
  if (graph) SetupGraphView(graph);

  std::free(mainControls);
  mainControls = static_cast<HostControl**>(std::calloc(kMainControlCount, sizeof(HostControl*)));
  if (!mainControls) {
    ShowWarning("There isn't enough memory available", "to perform this operation!");
    return;
  }
  Store(kViewChoice, Add("ChoiceControl", 9, 0, 0, viewChoiceItems, nullptr, kChoiceFailure),
        ViewChoiceEvent);
  Store(kZoomDrag, Add("DragButtonControl", 19, 0, -1, nullptr, nullptr, kVerticalDragFailure),
        ZoomDragEvent);
  const int32_t drag_width = ControlHotW(At(kZoomDrag));
  AddDrag(kRotateDrag, drag_width, RotateDragEvent);
  AddDrag(kMoveDrag, drag_width, MoveDragEvent);
  AddField(kUnitSizeField, 6, "Unit Size", UnitSizeEvent);
  // The first value field shows the navigation mode as its label: made with one, its place
  // holds the label from the start.
  AddField(kValueField1, 6, kNavigationModeLabel, ValueField1Event);
  AddField(kValueField2, 6, nullptr, ValueField2Event);
  AddField(kValueField3, 6, nullptr, ValueField3Event);
  AddBool(kFirstCenter, FirstCenterEvent);
  AddDrag(kGraphPanDrag, drag_width, GraphPanDragEvent);
  AddDrag(kGraphZoomDrag, drag_width, GraphZoomDragEvent);
  AddBool(kSecondCenter, SecondCenterEvent);
  Store(kKeyEditChoice, Add("ChoiceControl", 9, 0, 0, keyEditItems, "Edit", kChoiceFailure),
        KeyEditChoiceEvent);
  AddButton(kCreateButton, "Create", CreateEvent);
  AddButton(kCopyButton, "Copy", CopyEvent);
  AddButton(kCutButton, "Cut", CutEvent);
  AddButton(kPasteButton, "Paste", PasteEvent);
  AddButton(kDeleteButton, "Delete", DeleteEvent);
  BuildItemNames();
  const char** names = itemNames.names;
  Store(kItemPopup1, Add("PopupControl", 9, Wide() ? 220 : 200, 0, names, "Item", kPopupFailure),
        ItemPopupEvent);
  Store(kItemPopup2, Add("PopupControl", 9, Wide() ? 600 : 300, 0, names, "Item", kPopupFailure),
        ItemPopupEvent);
  AddField(kExpressionField1, Wide() ? 58 : 17, nullptr, ExpressionFieldEvent);
  AddField(kExpressionField2, Wide() ? 102 : 57, nullptr, ExpressionFieldEvent);
  ShowPopupForConfiguration();
  HandOverNavigationControls();

  LayOutMainPanel(true);
  SetControlInt(At(kViewChoice), HOST_CTL_VALUE, QV_VIEW_PERSP);
  if (world) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", world->state.world.grid_unit);
    SetControlText(At(kUnitSizeField), text);
  }
}

void FreeMainPanel() {
  SetNavigationControls(NavigationControls{});
  SetGraphFrameField(nullptr);
  std::free(mainControls);
  mainControls = nullptr;
  FreeItemNames();
}

// The top row holds the view choice on the left and the navigation group on the right; the
// strip below the view window holds the key-edit row on the left and the graph group on the
// right, and takes in rows below them whatever does not fit beside them: the item pop-up, Unit
// Size when the top row has no room for it, and a command field too wide for the list column.
void LayOutMainPanel(bool full) {
  if (!qv || !mainControls) return;
  const ViewRegion& wa = qv->world_area;
  const int32_t right = wa.x + wa.width;
  const int32_t list_right = qv->list_area.x + item_list::kControlDx + qv->list_area.width;
  Shelf below(wa.x + 8, right, wa.y + kWindowDy + wa.height + 4, kRowPitch, kRowGap);
  HostControl* choice = At(kViewChoice);
  MoveControl(choice, std::max(wa.x, list_right), 26);
  if (full) {
    MoveControl(At(kZoomDrag), ControlX(choice) + ControlW(choice) + 36, ControlY(choice));
    layoutGap = {0, 0};
    RightAlign(At(kZoomDrag), right);
    layoutGap = {-1, 0};
    RowLeftwards({At(kZoomDrag), At(kRotateDrag), At(kMoveDrag), At(kFirstCenter), nullptr});
    layoutGap = {-4, 0};
    RowLeftwards({At(kFirstCenter), At(kValueField3), At(kValueField2), At(kValueField1), nullptr});
    MoveControl(At(kGraphZoomDrag), wa.x, below.RowY(0));
    layoutGap = {0, 0};
    RightAlign(At(kGraphZoomDrag), right);
    layoutGap = {-1, 0};
    RowLeftwards({At(kGraphZoomDrag), At(kGraphPanDrag), At(kSecondCenter), nullptr});
  }
  HostControl* edit = At(kKeyEditChoice);
  MoveControl(edit, wa.x + 8, below.RowY(0));
  MoveControl(At(kCreateButton), ControlX(edit) + ControlW(edit) + 6, ControlY(edit));
  layoutGap = {1, 0};
  RowByHotWidth({At(kCreateButton), At(kCopyButton), At(kCutButton), At(kPasteButton),
                 At(kDeleteButton), nullptr});
  int32_t edit_end = wa.x + 8;
  for (int32_t entry = kKeyEditChoice; entry <= kDeleteButton; ++entry) {
    if (HostControl* c = At(entry)) edit_end = ControlHotX(c) + ControlHotW(c);
  }
  int32_t graph_start = right;
  for (int32_t entry : {kGraphZoomDrag, kGraphPanDrag, kSecondCenter}) {
    if (HostControl* c = At(entry)) graph_start = ControlX(c);
  }
  below.Reserve(0, edit_end, graph_start);
  if (full) {
    // The pop-up not shown takes the place it would have, without taking it from the others.
    const int32_t hidden = ShownPopup() == kItemPopup1 ? kItemPopup2 : kItemPopup1;
    Shelf probe = below;
    probe.PlaceAtRight(At(hidden), 0, kPopupGap);
    below.PlaceAtRight(At(ShownPopup()), 0, kPopupGap);
  }
  if (UnitSizeShown()) PlaceUnitSize(below);
  PlaceCommandFields(below);
  UpdateNavigationFields(qv->world_area.first_view);
}

void HideMainPanelControls() {
  for (int32_t entry : kDrawnEntries) {
    if (HostControl* c = At(entry); c && !IsControlInvisible(c)) DrawControl(c, HOST_DRAW_ERASE);
  }
}

void ShowMainPanelControls() {
  if (!mainControls) return;
  ShowPopupForConfiguration();
  LayOutMainPanel(true);
  for (int32_t entry : kDrawnEntries) {
    HostControl* c = At(entry);
    if (!c || IsControlInvisible(c)) continue;
    if (entry == kUnitSizeField && !UnitSizeShown()) continue;
    if (entry >= kCreateButton && entry <= kDeleteButton) {
      DrawControl(
          c, kGhosted[KeyEditScope()][entry - kCreateButton] ? HOST_DRAW_GHOST : HOST_DRAW_NORMAL);
    } else {
      DrawControl(c, HOST_DRAW_NORMAL);
    }
  }
}

void LayOutPanel(int) {
  PlaceViewWindow();
}

void RedrawInfoArea() {
  DrawTimeLineGlyphs();
}

void ScrollToActiveItem() {
  if (!qv) return;
  QVList& list = qv->object_list;
  QVListItem* active = list.active_item;
  if (active && active->row > 0 && list.panel_height > 0) {
    // Rows count from 1 and are 15 units high; the list scrolls by whole rows.
    const double top = (active->row - 1) * double{kRowHeight};
    const double visible = std::max(kRowHeight, list.panel_height / kRowHeight * kRowHeight);
    if (top < list.scroll_y) list.scroll_y = top;
    if (top + kRowHeight > list.scroll_y + visible) list.scroll_y = top + kRowHeight - visible;
  }
  SelectItemInPopups(active ? active->object : nullptr);
}

void RefreshViewFields() {
  if (!qv) return;
  ViewRecord* world = qv->world_area.first_view;
  UpdateNavigationFields(world);
  if (world && At(kUnitSizeField)) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", world->state.world.grid_unit);
    SetControlText(At(kUnitSizeField), text);
    if (UnitSizeShown() && !IsControlInvisible(At(kUnitSizeField)))
      DrawControl(At(kUnitSizeField), HOST_DRAW_REFRESH);
  }
}

void DrawModeSelector() {
  if (qv) DrawControl(static_cast<HostControl*>(qv->mode_selector), HOST_DRAW_NORMAL);
}

void BuildItemPopups() {
  BuildItemNames();
  HostValue items{};
  items.type = HOST_VALUE_POINTER;
  items.pointer = itemNames.names;
  for (int32_t entry : {kItemPopup1, kItemPopup2}) {
    if (HostControl* c = At(entry)) c->set(c, HOST_CTL_ITEMS, &items);
  }
}

void SelectItemInPopups(QVObject* obj) {
  if (!mainControls) return;
  BuildItemPopups();
  const int32_t position = std::max(ItemPosition(obj), 0);
  const int32_t shown = ShownPopup();
  const int32_t hidden = shown == kItemPopup1 ? kItemPopup2 : kItemPopup1;
  for (int32_t entry : {shown, hidden}) {
    HostControl* c = At(entry);
    if (!c) continue;
    SetControlInt(c, HOST_CTL_VALUE, position);
    DrawControl(c, HOST_DRAW_REFRESH);
  }
}

void ErasePanelDrawing() noexcept {
  if (!qv || !hostDrawFuncs || !hostDrawFuncs->drawBox || !QV_PANID) return;
  const ViewRegion& wa = qv->world_area;
  const int64_t top = int64_t{wa.y} + wa.height + 28;
  const int64_t height = int64_t{iPanel_Size_H} - top - 4;
  if (height > 0 && wa.width > 0) {
    hostDrawFuncs->drawBox(QV_PANID, HOST_COLOR_BG, wa.x, static_cast<int32_t>(top), wa.width,
                           static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX)));
  }
  DrawTimeLineGlyphs();
}

// Redraw and resize: a new panel size lays everything out again for it.
void MainPanelDraw(HostPanelID panel, void*, int32_t) {
  if (!QV_PAN || panel != QV_PANID || !mainControls) return;
  HostValue w{}, h{};
  w.type = h.type = HOST_VALUE_INT;
  QV_PAN->get(panel, HOST_PAN_W, &w);
  QV_PAN->get(panel, HOST_PAN_H, &h);
  if (w.type == HOST_VALUE_INT && h.type == HOST_VALUE_INT && w.int_value > 0 && h.int_value > 0 &&
      (w.int_value != iPanel_Size_W || h.int_value != iPanel_Size_H)) {
    iPanel_Size_W = w.int_value;
    iPanel_Size_H = h.int_value;
    LayOutPanel(iInterface_Configuration);
    PlacePlaybackControls(false);
  }
  ShowMainPanelControls();
  ShowPlaybackControls();
  DrawModeSelector();
  RedrawInfoArea();
}

namespace {

// A press on the panel takes the keyboard back from the view window: the panel's key callbacks
// then get the keys.
void FocusPanelWindow() {
  if (viewWindow.window) viewWindow.window->FocusParent();
}

}  // namespace

void MainPanelMouse(HostPanelID, void*, int32_t code, int32_t x, int32_t y) {
  if (!qv) return;
  const int32_t previous = iActive_View;
  ViewRecord* world = qv->world_area.first_view;
  ViewRecord* graph = qv->graph_area.first_view;
  auto clear_captures = [&] {
    viewWindow.splitter_moved = 0;
    qv->world_area.flag = 0;
    if (world) world->captured = 0;
    if (graph) graph->captured = 0;
  };
  if (!(code & HOST_MOUSE_DOWN)) {
    ItemListMouse(code, x, y);
    session.edit_drag = 0;
    clear_captures();
    qv->list_area.flag = 0;
  } else if (y < kAboutRowHeight && x > iPanel_Size_W - kAboutWidth) {
    ShowMessageBox(kAboutText, HOST_MB_OK);
    return;
  } else if (Inside(qv->list_area, x, y)) {
    iActive_View = 1;
    ItemListMouse(code, x, y);
    FocusPanelWindow();
  } else if (Inside(qv->world_area, x, y)) {
    return;  // the view window takes its own mouse input
  } else {
    clear_captures();
    iActive_View = 4;
    FocusPanelWindow();
  }
  if (iActive_View == previous) return;
  switch (previous) {
    case 1:
      UpdateQVInterface(kRefreshListView);
      break;
    case 2:
    case 3:
      UpdateQVInterface(kRefreshRedraw | kRefreshQualityFull);
      break;
    case 4:
      UpdateQVInterface(kRefreshModeRefresh);
      break;
    default:
      break;
  }
}

void MainPanelMouseMove(HostPanelID, void*, int32_t code, int32_t x, int32_t y) {
  ItemListDrag(code, x, y);
}

void KeyEditChoiceEvent(HostControl* control, void*) {
  const int32_t scope = std::clamp(GetControlInt(control, HOST_CTL_VALUE), 0, 2);
  for (int32_t i = 0; i < 5; ++i) {
    HostControl* c = At(kCreateButton + i);
    if (!c) continue;
    const bool ghost = kGhosted[scope][i];
    if (GetControlInt(c, HOST_CTL_GHOSTED) == (ghost ? 1 : 0) || IsControlInvisible(c)) continue;
    DrawControl(c, ghost ? HOST_DRAW_GHOST : HOST_DRAW_NORMAL);
  }
}

void ItemPopupEvent(HostControl* control, void*) {
  QVObject* obj = ItemAtPosition(GetControlInt(control, HOST_CTL_VALUE));
  if (!obj) return;
  const uint32_t flags = static_cast<uint32_t>(ChangeObject(obj));
  UpdateQVInterface(flags | kRefreshListView | kRefreshRedraw | kRefreshQualityFull);
}

void ExpressionFieldEvent(HostControl* control, void*) {
  if (!control || !qv || !qv->lookup) return;
  char text[256] = "";
  HostValue v{};
  v.type = HOST_VALUE_STRING;
  v.text = text;
  v.text_size = sizeof text;
  control->get(control, HOST_CTL_VALUE, &v);
  auto evaluate = reinterpret_cast<QVExpressionValueFunc>(qv->lookup(QV_GET_EXPRESSION_VALUE));
  if (!evaluate) return;  // no module evaluates expressions: the field does nothing
  double result = 0.0;
  evaluate(text, &result);
  std::snprintf(cInfo_Text, kInfoTextSize, "Command Result: %f", result);
  UpdateQVInterface(kRefreshListView | kRefreshRedraw | kRefreshQualityFull | kRefreshEvaluate);
}
