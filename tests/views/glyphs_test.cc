// Texts drawn from the font texture against the glyph lists they stand for: the same pixels,
// the same raster position afterwards, and batches that keep each text's scissor and depth.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "views/gl_fixture.h"
#include "views/glyphs.h"

namespace {

using views_test::GLContext;

constexpr int kWidth = 160;
constexpr int kHeight = 48;

std::vector<unsigned char> Pixels() {
  std::vector<unsigned char> px(static_cast<size_t>(kWidth) * kHeight * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

int Lit(const std::vector<unsigned char>& px) {
  int lit = 0;
  for (size_t i = 0; i < px.size(); i += 4) lit += px[i] || px[i + 1] || px[i + 2];
  return lit;
}

class GlyphsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl.ready()) << "no EGL surfaceless context";
    ASSERT_TRUE(BuildGlyphLists(kFixedFontBase, 12));
    ASSERT_TRUE(BuildGlyphLists(500, 12));
  }

  // Window coordinates over a black frame; a depth test that lets only z below 0.5 through
  // where a hidden bar was drawn over the right half.
  static void Frame(GLenum depth_func) {
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glRectd(kWidth / 2.0, 0, kWidth, kHeight);  // depth 0.5, nothing seen
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(depth_func);
  }

  GLContext gl{kWidth, kHeight};
};

struct TextCase {
  unsigned base;
  const char* text;
  double x, y, z;  // z in [-1, 1]: the window depth is (1 - z) / 2
  float colour[3];
  GLenum depth_func;
};

TEST_F(GlyphsTest, TextHasThePixelsAndEndPositionOfItsGlyphLists) {
  const std::string latin1 = "\xC5\xE9\xB0\xB1\xDF\xF8";
  const TextCase cases[] = {
      {kFixedFontBase, "Frame 12  FPS 24.0/24.0", 4, 4, 0, {0.85f, 0.85f, 0.65f}, GL_ALWAYS},
      {kFixedFontBase, "gjpqy|_{}[]@#", 2.375, 20.875, 0, {1, 0, 0}, GL_ALWAYS},
      {500, "Mv X: -0.1234", 10.5, 30.5, 0, {0.2f, 0.2f, 0.2f}, GL_ALWAYS},
      {500, latin1.c_str(), 70.2, 10.7, 0, {0, 1, 0.5f}, GL_ALWAYS},
      // Behind the hidden bar the text shows only on the left; in front of it, everywhere.
      {kFixedFontBase, "ABCDEFGHIJKLMNOPQRSTUV", 1, 12, 0.4, {1, 1, 1}, GL_LEQUAL},
      {kFixedFontBase, "ABCDEFGHIJKLMNOPQRSTUV", 1, 12, -0.4, {1, 1, 1}, GL_LEQUAL},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    Frame(c.depth_func);
    glListBase(c.base);
    glColor3fv(c.colour);
    glRasterPos3d(c.x, c.y, c.z);
    glCallLists(static_cast<GLsizei>(std::strlen(c.text)), GL_UNSIGNED_BYTE, c.text);
    GLfloat lists_end[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, lists_end);
    const auto from_lists = Pixels();

    Frame(c.depth_func);
    glListBase(c.base);
    glColor3fv(c.colour);
    DrawViewText(c.text, c.x, c.y, c.z);
    GLfloat text_end[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, text_end);
    const auto from_text = Pixels();

    EXPECT_GT(Lit(from_lists), 20);
    EXPECT_EQ(from_text, from_lists);
    EXPECT_FLOAT_EQ(text_end[0], lists_end[0]);
    EXPECT_FLOAT_EQ(text_end[1], lists_end[1]);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], c.colour[0]);  // the caller's colour stays current
  }
  glListBase(kFixedFontBase);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Two texts with their own colour and scissor box, and a third hidden by the depth test.
void DrawThreeTexts() {
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 30, kHeight);
  glColor3d(1, 1, 0);
  DrawViewText("WWWWWWWW", 4, 4, 0);
  glScissor(0, 0, kWidth, kHeight);
  glColor3d(0, 1, 1);
  DrawViewText("MMMMMMMM", 4, 24, 0);
  glDepthFunc(GL_LESS);
  glColor3d(1, 0, 1);
  DrawViewText("HIDDEN", kWidth / 2.0 + 4, 4, 0.5);
  glDepthFunc(GL_ALWAYS);
  glDisable(GL_SCISSOR_TEST);
}

TEST_F(GlyphsTest, ABatchDrawsItsTextsAtItsEndAsEachWouldHaveBeenDrawn) {
  glListBase(kFixedFontBase);
  Frame(GL_ALWAYS);
  DrawThreeTexts();
  const auto at_once = Pixels();
  ASSERT_GT(Lit(at_once), 40);

  Frame(GL_ALWAYS);
  const auto blank = Pixels();
  BeginTextBatch();
  BeginTextBatch();  // nested: only the outer end draws
  DrawThreeTexts();
  EndTextBatch();
  EXPECT_EQ(Pixels(), blank);
  EndTextBatch();
  EXPECT_EQ(Pixels(), at_once);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));  // the state after the batch is the caller's
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlyphsTest, AContextWithoutTheFontTextureDrawsFromTheLists) {
  GLContext other(kWidth, kHeight);  // made current: it has neither lists nor texture yet
  ASSERT_TRUE(other.ready());
  glListBase(kFixedFontBase);
  Frame(GL_ALWAYS);
  glColor3d(1, 1, 1);
  DrawViewText("nothing", 4, 4, 0);  // no lists here: nothing to draw
  EXPECT_EQ(Lit(Pixels()), 0);
  // Lists compiled without the texture (as another module might): the text still shows.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glNewList(kFixedFontBase + 'A', GL_COMPILE);
  const GLubyte square[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  glBitmap(8, 8, 0, 0, 8, 0, square);
  glEndList();
  DrawViewText("AAA", 4, 4, 0);
  EXPECT_EQ(Lit(Pixels()), 3 * 64);
}

}  // namespace
