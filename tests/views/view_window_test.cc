/*
 * Drives the view window through the fixture's headless panel. Each test creates the window, which
 * lays out the world and graph panes in the workspace, then draws into its off-screen context and
 * checks layout numbers, pixels read back through the child window record, the icon table or the
 * recorded host messages. CreateViewWindow must come before any redraw or input, and TearDown's
 * ShutdownViewWindow lets the next test create afresh. The last two tests take away the context or
 * the native window and check that one message is recorded and that later calls add none.
 */
#include <cstdlib>
#include <cstring>

#include "view_window_fixture.h"
#include "core/refresh_request.h"
#include "views/view_icons.h"

namespace view_test {
namespace {

// Counts calls made through the world view's draw hook, which the tests replace with this so they
// see how often a repaint asks for the world pane without depending on its pixels.
int world_draws = 0;
void CountWorldDraw(ViewRecord*) {
  ++world_draws;
}

// Clears the whole window with the scissor test off, so clipping left by a pane cannot leave parts
// unfilled. glFinish completes the clear first, so a pixel still black after a redraw means
// nothing was drawn there.
void ClearWindow(float grey) {
  glDisable(GL_SCISSOR_TEST);
  glClearColor(grey, grey, grey, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
}

using ViewWindowTest = ViewWindowFixture;

TEST_F(ViewWindowTest, CreatesAWindowWithAContextAndPlacesItInTheWorldArea) {
  CreateViewWindow();
  ASSERT_NE(viewWindow.window, nullptr);
  EXPECT_TRUE(viewWindow.window->HasContext());
  EXPECT_EQ(viewWindow.created, 1);
  EXPECT_STREQ(viewWindow.class_name, "KovaWindow0");
  EXPECT_TRUE(messages.empty()) << messages.front();
  // World area: x = 0 + 0 + 14, y = 46, width = 640 - 14 - 18, height = 480 - 46 - 90.
  EXPECT_EQ(qv->world_area.x, 14);
  EXPECT_EQ(qv->world_area.width, 608);
  EXPECT_EQ(qv->world_area.height, 344);
  // The native window lies 12 pixels right of and 6 below the world area's corner and is 12
  // narrower, 608 - 12 = 596, with the same height of 344.
  platform::Rect r = viewWindow.window->WindowRect();
  EXPECT_EQ(r.left, native.screen_x + 14 + 12);
  EXPECT_EQ(r.top, native.screen_y + 46 + 6);
  EXPECT_EQ(r.right - r.left, 608 - 12);
  EXPECT_EQ(r.bottom - r.top, 344);
  // The world viewport is the area height less the 34-pixel foot: 344 - 34 = 310.
  EXPECT_EQ(world()->viewport_height, 344 - 34);
  EXPECT_EQ(graph()->viewport_height, 29);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ViewWindowTest, ASecondCreateDoesNothing) {
  CreateViewWindow();
  platform::ViewWindow* first = viewWindow.window;
  HostChildWindow* first_child = native.child;
  CreateViewWindow();
  // A repeated create keeps both the platform window and the child record and records no message.
  EXPECT_EQ(viewWindow.window, first);
  EXPECT_EQ(native.child, first_child);
  EXPECT_TRUE(messages.empty());
}

TEST_F(ViewWindowTest, ShutdownDestroysTheWindowAndAllowsANewOne) {
  CreateViewWindow();
  ShutdownViewWindow();
  EXPECT_EQ(viewWindow.window, nullptr);
  EXPECT_EQ(native.child, nullptr);
  RedrawViewWindow();  // nothing to draw on: no effect
  // Shutdown cleared the child record, so this create builds a new window instead of being taken
  // as a repeat.
  CreateViewWindow();
  EXPECT_NE(viewWindow.window, nullptr);
}

TEST_F(ViewWindowTest, SeparatorBarPixelsLieAboveTheGraphPane) {
  CreateViewWindow();
  RedrawViewWindow();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  Image image = Read();
  const int32_t bar = graph()->viewport_height;
  struct Row {
    int32_t dy;
    int grey;
  } rows[] = {{0, 89}, {1, 135}, {2, 135}, {3, 166}, {4, 217}};
  for (const Row& row : rows) {
    for (int32_t x : {0, 300, image.width - 1}) {
      const uint8_t* p = image.At(x, bar + row.dy);
      EXPECT_NEAR(p[0], row.grey, 1) << "bar row " << row.dy << " x " << x;
      EXPECT_EQ(p[0], p[1]);
      EXPECT_EQ(p[1], p[2]);
    }
  }
  // The graph pane's background below the bar.
  EXPECT_NEAR(image.At(300, bar - 1)[0], 64, 1);
}

TEST_F(ViewWindowTest, WithoutAllViewportsOrQualityTheBarIsDrawnOnceUntilPaintOrFocusLoss) {
  CreateViewWindow();
  world()->draw = CountWorldDraw;
  graph()->draw = nullptr;
  iDraw_All_Viewports = 0;
  iGL_Render = 0;
  // Four rows above the graph viewport, inside the bar; any nonzero red there after the black
  // clear means the bar was drawn.
  const int32_t bar_row = graph()->viewport_height + 4;
  // Forcing bar_valid to 0 makes the first repaint draw the bar whatever state creation left
  // behind.
  viewWindow.bar_valid = 0;

  auto repaint_draws_bar = [&] {
    viewWindow.window->MakeCurrent();
    ClearWindow(0.0f);
    RedrawViewWindow();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return Read().At(10, bar_row)[0] != 0;
  };
  EXPECT_TRUE(repaint_draws_bar());
  EXPECT_FALSE(repaint_draws_bar());
  EXPECT_FALSE(repaint_draws_bar());
  child()->message(child()->self, HOST_MSG_PAINT);
  EXPECT_FALSE(repaint_draws_bar()) << "the paint drew the bar; this repaint draws nothing";
  child()->message(child()->self, HOST_MSG_KILLFOCUS);
  EXPECT_TRUE(repaint_draws_bar());
  EXPECT_FALSE(repaint_draws_bar());
  // Neither iDraw_All_Viewports nor iGL_Render was set, so no repaint above asked for the world
  // view.
  EXPECT_EQ(world_draws, 0);

  iGL_Render = 1;  // quality bit 1 asks for the world view
  repaint_draws_bar();
  EXPECT_EQ(world_draws, 1);
}

TEST_F(ViewWindowTest, AllViewportsDrawsBothViewsAndTheBarEveryTime) {
  CreateViewWindow();
  world()->draw = CountWorldDraw;
  iDraw_All_Viewports = 1;
  // Reset because the previous test may have left the counter above zero.
  world_draws = 0;
  for (int i = 0; i < 3; ++i) {
    viewWindow.window->MakeCurrent();
    ClearWindow(0.0f);
    RedrawViewWindow();
    EXPECT_NE(Read().At(10, graph()->viewport_height + 4)[0], 0);
  }
  EXPECT_EQ(world_draws, 3);
}

// Each icon drawn with its centre at a point lands with its lower-left pixel at the point
// minus the icon's offsets, pixel for pixel as stored.
TEST_F(ViewWindowTest, IconsLandCentredOnTheirPoint) {
  CreateViewWindow();
  for (int32_t index = 0; index < 10; ++index) {
    int32_t w = 0, h = 0;
    double dx = 0, dy = 0;
    ASSERT_TRUE(ViewIconSize(index, &w, &h, &dx, &dy));
    viewWindow.window->MakeCurrent();
    // A 596 by 344 pixel-for-pixel orthographic projection, the native window's size, so one unit
    // is one pixel and At() addresses the icon exactly.
    glViewport(0, 0, 596, 344);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 596, 0, 344, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ClearWindow(0.0f);
    const int32_t left = 100 + 20 * index, bottom = 150;
    // DrawQVImage takes the centre, so the offsets are added to the wanted lower-left corner; icon
    // 0 lands at (100, 150), icon 1 at (120, 150).
    DrawQVImage(index, left + dx, bottom + dy, 0.0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Image image = Read();
    const uint8_t* pixels = ViewIconPixels(index);
    for (int32_t row = 0; row < h; ++row) {
      for (int32_t col = 0; col < w; ++col) {
        // Stored rows are compared against rows counted up from the bottom, so ViewIconPixels
        // holds w * h RGB triples with the bottom row first.
        const uint8_t* want = pixels + (row * w + col) * 3;
        const uint8_t* got = image.At(left + col, bottom + row);
        ASSERT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2])
            << "icon " << index << " pixel " << col << "," << row;
      }
    }
    // Nothing outside the icon's rectangle.
    EXPECT_EQ(image.At(left - 1, bottom)[0], 0);
    EXPECT_EQ(image.At(left + w, bottom + h - 1)[0], 0);
  }
  // The ten icons are ten different pictures.
  for (int32_t a = 0; a < 10; ++a) {
    for (int32_t b = a + 1; b < 10; ++b) {
      int32_t wa, ha, wb, hb;
      ViewIconSize(a, &wa, &ha, nullptr, nullptr);
      ViewIconSize(b, &wb, &hb, nullptr, nullptr);
      // Only icons of equal size are compared byte for byte.
      if (wa == wb && ha == hb) {
        EXPECT_NE(0, std::memcmp(ViewIconPixels(a), ViewIconPixels(b), wa * ha * 3))
            << a << " " << b;
      }
    }
  }
}

// Offsets are not always half the size: 9 by 9 gives 4.5, but the 8 by 10 icon 9 has offsets 3 and
// 4.
TEST_F(ViewWindowTest, IconSizesAndOffsets) {
  struct Case {
    int32_t index, width, height;
    double dx, dy;
  } cases[] = {{0, 9, 10, 5.0, 5.0},
               {6, 9, 10, 5.0, 5.0},
               {7, 9, 9, 4.5, 4.5},
               {8, 9, 9, 4.5, 4.5},
               {9, 8, 10, 3.0, 4.0}};
  for (const Case& c : cases) {
    int32_t w, h;
    double dx, dy;
    ASSERT_TRUE(ViewIconSize(c.index, &w, &h, &dx, &dy));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(dx, c.dx);
    EXPECT_EQ(dy, c.dy);
  }
  // Index 10, one past the ten icons, and -1 both return false; the output pointers may be null,
  // as they are for the offsets on the valid calls above.
  EXPECT_FALSE(ViewIconSize(10, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(ViewIconSize(-1, nullptr, nullptr, nullptr, nullptr));
}

// Without any EGL driver there is no device context: one message, and the workspace goes on
// with repaints that draw nothing.
TEST_F(ViewWindowTest, ABackendWithoutAContextReportsOnceAndTheWorkspaceGoesOn) {
  // Pointing the EGL vendor loader at a missing file and directory leaves no driver to load.
  setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
  setenv("__EGL_VENDOR_LIBRARY_DIRS", "/nonexistent", 1);
  CreateViewWindow();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "error: Device context is NULL / The views stay empty; the rest of the workspace "
            "works.");
  ASSERT_NE(viewWindow.window, nullptr);
  EXPECT_FALSE(viewWindow.window->HasContext());
  RedrawViewWindow();
  // Every entry point and a mouse press and release run against the window without a context; the
  // count must stay at one.
  UpdateQVInterface(0x8000);
  UpdateGLWindows();
  child()->message(child()->self, HOST_MSG_PAINT);
  Mouse(HOST_MSG_LBUTTONDOWN, 100, 100, HOST_MK_LBUTTON);
  Mouse(HOST_MSG_LBUTTONUP, 100, 100, 0);
  EXPECT_EQ(messages.size(), 1u) << "reported once";
  uint8_t pixels[3];
  // read_pixels returns 0 without a context, against the 1 that Read() expects.
  EXPECT_EQ(child()->read_pixels(child()->self, pixels, sizeof pixels), 0);
}

TEST_F(ViewWindowTest, APanelWithoutANativeWindowReportsTheClassAndGoesOn) {
  panel.get = nullptr;
  CreateViewWindow();
  ASSERT_EQ(messages.size(), 1u);
  // rfind from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(messages[0].rfind("info: Couldn't register class", 0), 0u) << messages[0];
  EXPECT_EQ(viewWindow.window, nullptr);
  RedrawViewWindow();
  UpdateQVInterface(0x8000);
  EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
}  // namespace view_test
