// The item list view's GL set-up and repaint: header, rules, scroll bars and the visible rows
// with their letters, markers, icons, connector lines and highlight bars.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "core/globals.h"
#include "core/host_services.h"
#include "model/object_list.h"
#include "modules/dispatch.h"
#include "tovarin/events.h"
#include "tovarin/instance.h"
#include "tovarin/module.h"
#include "tovarin/object.h"
#include "views/glyphs.h"
#include "views/item_list_layout.h"
#include "views/item_list_view.h"
#include "views/view_icons.h"
#include "views/view_window.h"

namespace item_list {
namespace {

// Display-list base of the list font's glyphs, built in InitItemListView; Text checks it before
// each string and sets it again only when it differs.
constexpr unsigned kListFontBase = 500;
constexpr int kListFontPixels = 12;
// Indexed by an object's appearance value 0 to 7; DrawRowColumns draws '?' for any larger value,
// so this string and that check must stay at eight letters.
constexpr char kAppearanceLetters[] = "NBPEFSWL";

// 12 x 6 channel marker and 10 x 10 lock marker, two bytes per row, bottom row first.
constexpr GLubyte kChannelMarker[] = {0x30, 0x00, 0x7A, 0x80, 0xCF, 0xF0,
                                      0xCF, 0xFE, 0x78, 0x00, 0x30, 0x00};
// glBitmap reads rows packed with unpack alignment 1, set in InitItemListView; a row 10 or 12
// pixels wide spans two bytes, so each array holds twice its height in bytes.
constexpr GLubyte kLockMarker[] = {0xFF, 0xC0, 0x80, 0x40, 0xFF, 0xC0, 0x8C, 0x40, 0xFF, 0xC0,
                                   0x8C, 0x40, 0xFF, 0xC0, 0x61, 0x80, 0x33, 0x00, 0x3F, 0x00};

// The handler badge's outline, at z 1.
constexpr float kBadge[12][2] = {{0, 4},         {2.4f, 3.2f},  {3.2f, 2.4f},  {4, 0},
                                 {3.2f, -2.4f},  {2.4f, -3.2f}, {0, -4},       {-2.4f, -3.2f},
                                 {-3.2f, -2.4f}, {-4, 0},       {-3.2f, 2.4f}, {-2.4f, 3.2f}};

void Grey(double g) {
  glColor3d(g, g, g);
}

void Box(double x0, double y0, double x1, double y1) {
  glRectd(x0, y0, x1, y1);
}

void Line(double x0, double y0, double x1, double y1) {
  glBegin(GL_LINES);
  glVertex2d(x0, y0);
  glVertex2d(x1, y1);
  glEnd();
}

void Text(const char* text, double x, double y) {
  // Setting the list base ends the renderer's batch of pending vertices; a module may have
  // changed it, but mostly it is already the list's font.
  GLint base = 0;
  glGetIntegerv(GL_LIST_BASE, &base);
  if (base != static_cast<GLint>(kListFontBase)) glListBase(kListFontBase);
  DrawViewText(text, x, y, 0);
}

void Bitmap(const GLubyte* bits, int w, int h, double x, double y) {
  // The raster position passes through the current modelview, so x and y are relative to the row's
  // translation; with zero origin and zero move the raster position does not advance after the
  // draw.
  glRasterPos2d(x, y);
  glBitmap(w, h, 0, 0, 0, 0, bits);
}

// A bar across the name column: an outer colour with an inner one a pixel in.
void Bar(int32_t width, const float outer[3], const float inner[3]) {
  glColor3fv(outer);
  // Coordinates are row-local: DrawRow has translated to the row's bottom, and the inner box is
  // inset one pixel on every side.
  Box(kNameColumn + 1, 1, width - 1, 14);
  glColor3fv(inner);
  Box(kNameColumn + 2, 2, width - 2, 13);
}

// The badge's colour: one of six, chosen by the module's name, so a module keeps its colour.
void ModuleColour(const QVEffect* effect) {
  static constexpr float kColours[6][3] = {{0.95f, 0.55f, 0.2f}, {0.3f, 0.7f, 0.3f},
                                           {0.3f, 0.5f, 0.95f},  {0.85f, 0.3f, 0.8f},
                                           {0.9f, 0.85f, 0.2f},  {0.2f, 0.8f, 0.8f}};
  // Hashes at most the name array's length and stops at the first NUL, so an unterminated name
  // never reads past the array; a name of one byte 65 gives hash 65 and colour row 65 % 6 = 5.
  unsigned hash = 0;
  for (size_t i = 0; i < sizeof effect->name && effect->name[i]; ++i)
    hash = hash * 31 + static_cast<unsigned char>(effect->name[i]);
  glColor3fv(kColours[hash % 6]);
}

void Badge(const QVEffect* effect, double x, double y) {
  ModuleColour(effect);
  // The filled outline and the black loop over the same twelve points both sit at z 1, nearer the
  // viewer than z 0 under this view's projection.
  glBegin(GL_POLYGON);
  for (const auto& v : kBadge) glVertex3d(x + v[0], y + v[1], 1);
  glEnd();
  glColor3d(0, 0, 0);
  glBegin(GL_LINE_LOOP);
  for (const auto& v : kBadge) glVertex3d(x + v[0], y + v[1], 1);
  glEnd();
}

bool IsActive(const QVList* list, const QVListItem* entry) {
  return list->active_item == entry;
}

void Highlight(const QVList* list, const QVListItem* entry, int32_t width) {
  static constexpr float kActive[2][3] = {{0.8f, 0.8f, 0.7f}, {1, 1, 0.8f}};
  static constexpr float kSelected[2][3] = {{0.4f, 0.8f, 0.8f}, {0.6f, 0.9f, 0.9f}};
  // The active row takes the active colours even when it is also selected; a row neither active
  // nor selected gets no bar, so greyed bars drawn before stay visible.
  if (IsActive(list, entry)) {
    Bar(width, kActive[0], kActive[1]);
  } else if (entry->selected) {
    Bar(width, kSelected[0], kSelected[1]);
  }
}

void GreyedBars(int32_t width) {
  static constexpr float kOuter[3] = {0.68f, 0.68f, 0.68f};
  static constexpr float kInner[3] = {0.77f, 0.77f, 0.77f};
  Bar(width, kOuter, kInner);
}

// The columns left of the name: marker, letter and bars, unless the handler draws the row.
void DrawRowColumns(const QVList* list, const QVListItem* entry, int32_t width) {
  const QVObject* obj = entry->object;
  // A kind 1 row is a channel row whose value is the channel index; the range check comes before
  // the shift, since shifting by a negative amount or by 32 or more is undefined.
  if (entry->kind == 1) {
    const int32_t channel = entry->value;
    if (channel >= 0 && channel < QV_CHANNELS && (obj->motion.channel_toggles >> channel) & 1u) {
      Grey(0.3);
      Bitmap(kChannelMarker, 12, 6, kLockColumn + 1.5, 4.5);
    }
    // A channel row of a locked object is greyed like its object's row.
    if (obj->eval_flags & QV_EVAL_LOCKED) GreyedBars(width);
  } else {
    if (!(obj->type & QV_TYPE_ITEM)) {
      const char letter[2] = {obj->appearance < 8 ? kAppearanceLetters[obj->appearance] : '?', 0};
      if (obj->appearance == 6) {
        glColor3d(1, 0, 0);
      } else if (obj->appearance == 7) {
        glColor3d(0, 0.5, 0.1);
      } else {
        Grey(0);
      }
      Text(letter, kAppearanceColumn + 4, 4);
    } else {
      Grey(0.25);
      Box(kAppearanceColumn + 3, 6, kAppearanceColumn + 12, 9);
    }
    // Bit 0x01 or the locked flag draws the lock marker, red when locked and grey for 0x01 alone;
    // either way the row's bars are greyed.
    if (obj->eval_flags & (0x01 | QV_EVAL_LOCKED)) {
      if (obj->eval_flags & QV_EVAL_LOCKED) {
        glColor3d(1, 0.3, 0.3);
      } else {
        Grey(0.3);
      }
      Bitmap(kLockMarker, 10, 10, kLockColumn + 2.5, 2.5);
      GreyedBars(width);
    }
  }
  // Drawn last, so an active or selected bar covers a greyed one.
  Highlight(list, entry, width);
}

// Icons of an object row in their cells; returns the cells used.
int DrawObjectIcons(const QVObject* obj, double x) {
  // Only an object that has children shows the collapsed image; a childless object with the
  // collapsed flag set still shows image 2.
  const bool collapsed = obj->first_child && (obj->list_flags & QV_LIST_CHILDREN_COLLAPSED);
  DrawQVImage(collapsed ? 0 : 2, x + 7.5, 7.5, 0);
  DrawQVImage(obj->list_flags & QV_LIST_CHANNELS_COLLAPSED ? 7 : 8, x + 22.5, 7.5, 0);
  const QVObject* linked = obj->linked_object;
  if (!linked) return 2;
  const QVEffect* effect = linked->modules ? linked->modules->effect : nullptr;
  if (!effect) {
    // Image 9 is drawn with green and blue scaled almost to zero, tinting it red; pixel transfer
    // is global state, so both scales go back to 1 before any later image is drawn.
    glPixelTransferf(GL_GREEN_SCALE, 0.05f);
    glPixelTransferf(GL_BLUE_SCALE, 0.05f);
    DrawQVImage(9, x + 37.5, 7.5, 0);
    glPixelTransferf(GL_GREEN_SCALE, 1);
    glPixelTransferf(GL_BLUE_SCALE, 1);
  } else if (!NotifyObject(nullptr, const_cast<QVObject*>(linked), QV_CATEGORY_LIST_ROW,
                           QV_ROW_DRAW_ICONS)) {
    Badge(effect, x + 37.5, 7.5);
  }
  // The cell count places the name at kRow * cells + 3 in DrawRowContent.
  return 3;
}

// The line from a row up to its parent's row, and the short tick into the row.
void Connector(const QVList* list, const QVListItem* entry) {
  const QVListItem* parent = entry->parent_entry;
  // A top-level row or one with row_offset zero or less has no line to a parent.
  if (!parent || entry->row_offset <= 0) return;
  const double x = ContentX(parent, list) + 7.5;
  Grey(0.1);
  // The vertical runs from mid-row, 7.5, up 15 pixels per row_offset to the parent's row; the tick
  // runs right from the parent's icon column to just inside this row's content.
  Line(x, 7.5, x, 15.0 * entry->row_offset + 1);
  Line(x, 7.5, ContentX(entry, list) + 2, 7.5);
}

void DrawRowContent(const QVList* list, const QVListItem* entry) {
  QVObject* obj = entry->object;
  const double x = ContentX(entry, list);
  Connector(list, entry);
  int cells = 1;
  if (entry->kind == 1) {
    const int32_t channel = std::clamp(entry->value, 0, QV_CHANNELS - 1);
    const double* c = dChannel_Colors[channel];
    // A shadow at one fifth of the channel colour, one pixel right and down, sits under the
    // full-colour square.
    glColor3d(c[0] / 5, c[1] / 5, c[2] / 5);
    Box(x + 4, 2, x + 13, 11);
    glColor3d(c[0], c[1], c[2]);
    Box(x + 3, 3, x + 12, 12);
  } else {
    cells = 2;
    // Object rows start with two cells; when the handler draws the icons, a linked object still
    // reserves a third cell, matching what DrawObjectIcons would return.
    if (!NotifyObject(nullptr, obj, QV_CATEGORY_LIST_ROW, QV_ROW_DRAW_ICONS)) {
      cells = DrawObjectIcons(obj, x);
    } else if (obj->linked_object) {
      cells = 3;
    }
  }
  // Channel rows always get their label; an object row's label is drawn only when the handler does
  // not draw the name.
  if (entry->kind == 1 || !NotifyObject(nullptr, obj, QV_CATEGORY_LIST_ROW, QV_ROW_DRAW_NAME)) {
    Grey(0.2);
    Text(entry->label, x + kRow * cells + 3, 4);
  }
}

void DrawRow(const QVList* list, QVListItem* entry, int32_t width, double bottom) {
  glPushMatrix();
  // Row helpers draw in coordinates local to the row's bottom; an entry without an object draws
  // nothing.
  glTranslated(0, bottom, 0);
  if (entry->object) {
    if (!NotifyObject(nullptr, entry->object, QV_CATEGORY_LIST_ROW, QV_ROW_DRAW))
      DrawRowColumns(list, entry, width);
    DrawRowContent(list, entry);
  }
  glPopMatrix();
}

// Rows below the view whose lines up to a parent cross it: the first later child of each
// ancestor of the last row shown.
void DrawLinesFromBelow(const QVList* list, const QVListItem* last, double bottom) {
  if (!last) return;
  int32_t open = last->depth;  // ancestors (and the row itself) below this depth may continue
  // Walks the rows below the view, stopping at a top-level row or once open drops below zero. If
  // the last row shown has depth 2 and is followed by depths 3, 3, 2, 1: the first 3 is drawn
  // (open 1), the second is skipped (3 > 2), the 2 is drawn (open 0), the 1 is drawn (open -1) and
  // the walk ends.
  for (const QVListItem* e = last->next; e && open >= 0 && e->depth > 0; e = e->next) {
    if (e->depth > open + 1) continue;  // inside a subtree already closed above
    glPushMatrix();
    // Places the row its row distance below the last one shown; the scissor keeps only the part of
    // its connector inside the view.
    glTranslated(0, bottom - double{kRow} * (e->row - last->row), 0);
    Connector(list, e);
    glPopMatrix();
    open = e->depth - 2;
  }
}

void DrawRows(const QVList* list, int32_t width, int32_t height, int32_t visible) {
  const int32_t first = FirstRow(list);
  glEnable(GL_SCISSOR_TEST);
  glScissor(kAppearanceColumn, kBottomStrip, std::max(width - kAppearanceColumn, 0),
            std::max(height - kTopBand - kBottomStrip, 0));
  QVListItem* entry = list->header.next;
  while (entry && entry->row <= first) entry = entry->next;
  QVListItem* last = nullptr;
  double bottom = 0;
  // One row beyond the visible count is drawn; the scissor set above cuts whatever part crosses
  // the strip or the top band.
  for (; entry && entry->row <= first + visible; entry = entry->next) {
    bottom = height - double{kRow} * (entry->row - first) - kRow;
    DrawRow(list, entry, width, bottom);
    last = entry;
  }
  DrawLinesFromBelow(list, last, bottom);
  glDisable(GL_SCISSOR_TEST);
}

void DrawHeader(const QVList* list, int32_t width, int32_t height) {
  if (list == &qv->object_list) {
    // The "Hide" header exists only for the object list; its cell is filled pale yellow while
    // iHide_Locked_Objects is set.
    if (iHide_Locked_Objects) {
      glColor3d(1, 1, 0.75);
      Box(1, 1, kNameColumn - 1, kBottomStrip - 1);
    }
    Grey(0);
    Text("Hide", (kNameColumn - TextWidth("Hide")) / 2.0, 4);
  }
  Grey(0.74);
  Line(kAppearanceColumn, height - kTopBand, width, height - kTopBand);
  Grey(0.65);
  Line(0, kBottomStrip, width, kBottomStrip);
  Grey(0.7);
  // Row rules run every kRow from just below the top band down to the bottom strip, right of the
  // appearance column.
  for (int32_t y = height - kTopBand - kRow; y > kBottomStrip; y -= kRow)
    Line(kAppearanceColumn, y, width, y);
  static constexpr struct {
    int32_t x;
    double grey;
  } kColumns[] = {{kAppearanceColumn, 0.25}, {kLockColumn, 0.6}, {kNameColumn, 0.5}};
  for (const auto& c : kColumns) {
    Grey(c.grey);
    Line(c.x, kBottomStrip, c.x, height);
  }
  Grey(0.25);
  Line(0, height - 1, width, height - 1);
}

void Arrow(double x, double y, double dx, double dy) {
  Grey(0.25);
  glBegin(GL_TRIANGLES);
  // (dx, dy) is a unit direction: the tip lies 4 pixels along it and the base corners lie 4 back
  // and 4 to either side; (0, 1) gives tip (x, y + 4) and corners (x - 4, y - 4) and (x + 4, y -
  // 4).
  glVertex2d(x + 4 * dx, y + 4 * dy);
  glVertex2d(x - 4 * dx - 4 * dy, y - 4 * dy - 4 * dx);
  glVertex2d(x - 4 * dx + 4 * dy, y - 4 * dy + 4 * dx);
  glEnd();
}

void DrawScrollBars(const ScrollBars& bars, int32_t width, int32_t height) {
  // Vertical: arrows at the top and at the bottom above the strip, the track between.
  Grey(0.78);
  Box(1, kBottomStrip + kRow, kRow - 1, height - kRow);
  Grey(0.6);
  // The vertical thumb's offset is measured down from the top of the track, below the top arrow
  // cell, and the thumb hangs below it.
  const double top = height - kRow - bars.v_position;
  Box(1, top - bars.v_thumb, kRow - 1, top);
  Arrow(7.5, height - 7.5, 0, 1);
  Arrow(7.5, kBottomStrip + 7.5, 0, -1);
  // Horizontal: right of the "Hide" header.
  Grey(0.78);
  Box(kNameColumn + kRow, 1, width - kRow, kBottomStrip - 1);
  Grey(0.6);
  // The horizontal thumb's offset is measured right from the start of the track, just past the
  // left arrow cell.
  const double left = kNameColumn + kRow + bars.h_position;
  Box(left, 1, left + bars.h_thumb, kBottomStrip - 1);
  Arrow(kNameColumn + 7.5, 7.5, -1, 0);
  Arrow(width - 7.5, 7.5, 1, 0);
}

// The drop position of a dragged row and the marker of its drop mode.
void DrawDropMarker(const QVList* list, int32_t width, int32_t height) {
  const MouseState& m = state.mouse;
  // Same row geometry as DrawRows: the drop row's top edge lies kRow pixels per row below the
  // view's top.
  const double top = height - double{kRow} * (m.drop_row - FirstRow(list));
  double y = top - 7.5;
  // Onto marks mid-row, before marks the row's top edge and after marks its bottom edge.
  if (m.drop_mode == kDropBefore) y = top;
  if (m.drop_mode == kDropAfter) y = top - kRow;
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(2, 0xAAAA);
  glColor3d(0.3, 0, 0);
  Line(kNameColumn, y, width, y);
  glDisable(GL_LINE_STIPPLE);
  if (m.drop_mode == kDropOnto) {
    glColor3d(0.4, 0.8, 1.0);
  } else {
    Grey(0.2);
  }
  // The triangle is indented further for an after drop.
  const double x = kNameColumn + (m.drop_mode == kDropAfter ? 8 : 3);
  glBegin(GL_TRIANGLES);
  glVertex2d(x, y - 4);
  glVertex2d(x, y + 4);
  glVertex2d(x + 5, y);
  glEnd();
}

}  // namespace
}  // namespace item_list

using namespace item_list;

// Sets context-wide GL state: lighting and material, depth testing, packed bitmap rows for the
// markers, the clear colour, the host's first camera item, and the list font's glyph lists. It
// then marks the view initialised so DrawItemListView runs it only once.
void InitItemListView(ViewRecord* view) noexcept {
  if (!view) return;
  const GLfloat light_ambient[] = {0.4f, 0.4f, 0.4f, 1};
  const GLfloat light_position[] = {-500, 1000, 500, 0};
  const GLfloat model_ambient[] = {0.2f, 0.2f, 0.2f, 1};
  glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
  glLightfv(GL_LIGHT0, GL_POSITION, light_position);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model_ambient);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
  const GLfloat ambient[] = {0.2f, 0.2f, 0.75f, 1};
  const GLfloat specular[] = {2, 2, 2, 1};
  const GLfloat diffuse[] = {0.3f, 0.3f, 1, 1};
  const GLfloat emission[] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
  glFrontFace(GL_CW);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_COLOR_MATERIAL);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glClearColor(0.83f, 0.83f, 0.83f, 0.1f);
  if (hostItemInfo && hostItemInfo->first)
    lwCamera = hostItemInfo->first(HOST_ITEM_CAMERA, nullptr);
  BuildGlyphLists(kListFontBase, kListFontPixels);
  glListBase(kListFontBase);
  view->initialised = 1;
}

void DrawItemListView(ViewRecord* view) noexcept {
  if (!view) return;
  // The set-up runs lazily on the first draw.
  if (!view->initialised) InitItemListView(view);
  // While drawing is suppressed, modules are still told to redraw, but nothing of the list is
  // painted.
  if (viewWindow.drawing_suppressed) {
    NotifyModes(nullptr, nullptr, QV_CATEGORY_LIST, QV_LIST_MODULE_REDRAW);
    glFlush();
    return;
  }
  const int32_t width = std::max(view->viewport_width, 0);
  const int32_t height = std::max(view->viewport_height, 0);
  glViewport(0, 0, width, height);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The 0.375 shift makes lines at integer coordinates land on pixel centres; z -50 lies within
  // the near 1 and far 100 planes, so shapes at z 0 and z 1 are both visible.
  glTranslatef(0.375f, 0.375f, -50);
  // An empty or zero-sized view is still cleared and flushed.
  if (!qv || width == 0 || height == 0) {
    glFlush();
    return;
  }
  // When iActive_View is 1, a cyan frame outlines the viewport at z 1.
  if (iActive_View == 1) {
    glColor3d(0, 1, 1);
    glBegin(GL_LINE_LOOP);
    glVertex3d(0, 0, 1);
    glVertex3d(width - 1, 0, 1);
    glVertex3d(width - 1, height - 1, 1);
    glVertex3d(0, height - 1, 1);
    glEnd();
  }
  // A nonzero answer from the active mode takes over the whole draw.
  if (CallMode(nullptr, qv->active_mode, QV_CATEGORY_LIST, QV_LIST_DRAW_BEGIN)) {
    glFlush();
    return;
  }
  QVList* list = qv->current_list ? qv->current_list : &qv->object_list;
  const ScrollBars bars = ClampAndMeasure(list, width, height);
  // Nothing the header, the bars and the rows draw lands on their texts: each part's texts
  // are drawn together, on top.
  BeginTextBatch();
  DrawHeader(list, width, height);
  DrawScrollBars(bars, width, height);
  EndTextBatch();
  if (!CallMode(nullptr, qv->active_mode, QV_CATEGORY_LIST, QV_LIST_DRAW_ROWS)) {
    // The rows always come from the object list, which becomes the active list before it is drawn.
    SetActiveList(&qv->object_list);
    BeginTextBatch();
    DrawRows(&qv->object_list, width, height, bars.visible_rows);
    EndTextBatch();
  }
  // The drop marker is drawn after the rows so it lies on top of them, and only while the list
  // area's dragging bit is set.
  if (qv->list_area.flag & kDraggingBit) DrawDropMarker(list, width, height);
  glFlush();
}
