#include "views/glyphs.h"

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/host_services.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The fonts' textures are named by their list base, far above the names glGenTextures hands
// out, so that each context finds the texture of the lists it built.
constexpr GLuint kFontTextureName = 0x7A000000u;

// Advance of the fixed font, learnt when its lists are built (a monospaced face).
int fixedAdvance = 7;
bool fontReported = false;

// One glyph as glBitmap takes it: rows bottom first, one byte per pixel (0 or 0xFF), with the
// bitmap's origin and advance, and its place in the font texture.
struct Glyph {
  int width = 0;
  int height = 0;
  float xorig = 0;
  float yorig = 0;
  float advance = 0;
  int tex_x = 0;
  int tex_y = 0;
  std::vector<GLubyte> pixels;
};

// The glyphs of the lists at one base, as the font texture holds them.
struct FontTexture {
  unsigned base = 0;
  int width = 0;
  int height = 0;
  std::array<Glyph, 256> glyphs;
};

std::vector<FontTexture> fontTextures;

const FontTexture* FindFontTexture(unsigned base) {
  for (const FontTexture& f : fontTextures) {
    if (f.base == base) return &f;
  }
  return nullptr;
}

Glyph RenderedGlyph(const FT_GlyphSlot slot) {
  const FT_Bitmap& bm = slot->bitmap;
  Glyph g;
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  g.xorig = static_cast<float>(-slot->bitmap_left);
  g.yorig = static_cast<float>(g.height - slot->bitmap_top);
  g.advance = static_cast<float>(slot->advance.x >> 6);
  g.pixels.assign(static_cast<size_t>(g.width) * g.height, 0);
  for (int r = 0; r < g.height; ++r) {
    const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
    GLubyte* row = &g.pixels[static_cast<size_t>(g.height - 1 - r) * g.width];
    for (int c = 0; c < g.width; ++c) row[c] = (src[c / 8] & (0x80 >> (c % 8))) ? 0xFF : 0;
  }
  return g;
}

Glyph BlankGlyph(int advance) {
  Glyph g;
  g.advance = static_cast<float>(advance);
  return g;
}

void CompileGlyph(unsigned list, const Glyph& g) {
  const int stride = (g.width + 7) / 8;
  std::vector<GLubyte> bits(static_cast<size_t>(stride) * g.height + 1, 0);
  for (int r = 0; r < g.height; ++r) {
    for (int c = 0; c < g.width; ++c) {
      if (g.pixels[static_cast<size_t>(r) * g.width + c])
        bits[static_cast<size_t>(r) * stride + c / 8] |= static_cast<GLubyte>(0x80 >> (c % 8));
    }
  }
  glNewList(list, GL_COMPILE);
  glBitmap(g.width, g.height, g.xorig, g.yorig, g.advance, 0, g.width ? bits.data() : nullptr);
  glEndList();
}

int PowerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

// Lays the glyphs out in a 16 x 16 grid of cells and loads them into the base's texture in the
// current context.
void LoadFontTexture(FontTexture& font) {
  int cell_w = 1, cell_h = 1;
  for (const Glyph& g : font.glyphs) {
    cell_w = std::max(cell_w, g.width + 1);
    cell_h = std::max(cell_h, g.height + 1);
  }
  font.width = PowerOfTwoAtLeast(16 * cell_w);
  font.height = PowerOfTwoAtLeast(16 * cell_h);
  std::vector<GLubyte> texels(static_cast<size_t>(font.width) * font.height, 0);
  for (int c = 0; c < 256; ++c) {
    Glyph& g = font.glyphs[c];
    g.tex_x = (c % 16) * cell_w;
    g.tex_y = (c / 16) * cell_h;
    for (int r = 0; r < g.height; ++r) {
      std::memcpy(&texels[static_cast<size_t>(g.tex_y + r) * font.width + g.tex_x],
                  &g.pixels[static_cast<size_t>(r) * g.width], static_cast<size_t>(g.width));
    }
  }
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, kFontTextureName + font.base);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, font.width, font.height, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
               texels.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

bool RasterPosValid() {
  GLint valid = GL_FALSE;
  glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  return valid == GL_TRUE;
}

void CallText(const char* text, size_t length) {
  glCallLists(static_cast<GLsizei>(length), GL_UNSIGNED_BYTE, text);
}

// The state that decides which fragments of a text land: kept per collected text so that a
// batch draws each as it would have been drawn at once.
struct FragmentState {
  GLboolean scissor_test = GL_FALSE;
  GLint scissor[4] = {0, 0, 0, 0};
  GLboolean depth_test = GL_FALSE;
  GLint depth_func = GL_LESS;
  GLboolean depth_mask = GL_TRUE;

  bool operator==(const FragmentState& o) const {
    return scissor_test == o.scissor_test && std::equal(scissor, scissor + 4, o.scissor) &&
           depth_test == o.depth_test && depth_func == o.depth_func && depth_mask == o.depth_mask;
  }
};

FragmentState CurrentFragmentState() {
  FragmentState s;
  s.scissor_test = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_SCISSOR_BOX, s.scissor);
  s.depth_test = glIsEnabled(GL_DEPTH_TEST);
  glGetIntegerv(GL_DEPTH_FUNC, &s.depth_func);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depth_mask);
  return s;
}

void ApplyFragmentState(const FragmentState& s) {
  s.scissor_test ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
  glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
  s.depth_test ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
  glDepthFunc(static_cast<GLenum>(s.depth_func));
  glDepthMask(s.depth_mask);
}

// One corner of a glyph quad, in window coordinates.
struct QuadVertex {
  GLfloat x, y, z;
  GLfloat s, t;
};

// Texts of one colour, state and font, drawn with one glBegin.
struct TextRun {
  FragmentState state;
  GLuint texture;
  GLfloat colour[4];
  size_t first;  // index of its first vertex
  size_t count;
};

struct TextQueue {
  int depth = 0;  // open batches
  std::vector<TextRun> runs;
  std::vector<QuadVertex> vertices;
} queue;

// Draws the queued glyph quads in window coordinates: a viewport as large as the renderer
// allows stands for the whole window, as bitmaps are not clipped to the viewport either.
void DrawQueued() {
  if (queue.runs.empty()) return;
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT |
               GL_TRANSFORM_BIT | GL_SCISSOR_BIT | GL_DEPTH_BUFFER_BIT);
  GLint dims[2] = {4096, 4096};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  const GLint span = std::min(dims[0], dims[1]);
  glViewport(0, 0, span, span);
  glDepthRange(0, 1);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, span, 0, span, 0, -1);  // window z is the depth itself
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  for (GLenum cap : {GL_LIGHTING, GL_CULL_FACE, GL_COLOR_MATERIAL, GL_POLYGON_STIPPLE, GL_FOG,
                     GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_POLYGON_OFFSET_FILL}) {
    glDisable(cap);
  }
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_NOTEQUAL, 0);  // the texture's alpha is 0 off the glyph, 1 on it
  const TextRun* previous = nullptr;
  for (const TextRun& run : queue.runs) {
    if (!previous || !(previous->state == run.state)) ApplyFragmentState(run.state);
    if (!previous || previous->texture != run.texture) glBindTexture(GL_TEXTURE_2D, run.texture);
    previous = &run;
    glColor4fv(run.colour);
    glBegin(GL_QUADS);
    for (size_t i = run.first; i < run.first + run.count; ++i) {
      const QuadVertex& v = queue.vertices[i];
      glTexCoord2f(v.s, v.t);
      glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
  }
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();
  glColor4fv(colour);
  queue.runs.clear();
  queue.vertices.clear();
}

// Queues the quads of `length` characters from the current raster position, as the glyph
// lists would place their bitmaps, and returns the advance of the whole text.
float QueueText(const FontTexture& font, const unsigned char* text, size_t length) {
  GLfloat pos[4], colour[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
  glGetFloatv(GL_CURRENT_RASTER_COLOR, colour);
  TextRun run{CurrentFragmentState(), kFontTextureName + font.base, {}, queue.vertices.size(), 0};
  std::copy(colour, colour + 4, run.colour);
  const float sx = 1.0f / static_cast<float>(font.width);
  const float sy = 1.0f / static_cast<float>(font.height);
  const float epsilon = 0.0001f;
  float x = pos[0];
  for (size_t i = 0; i < length; ++i) {
    const Glyph& g = font.glyphs[text[i]];
    if (g.width > 0 && g.height > 0) {
      const float x0 = std::floor(x - g.xorig + epsilon);
      const float y0 = std::floor(pos[1] - g.yorig + epsilon);
      const float x1 = x0 + static_cast<float>(g.width);
      const float y1 = y0 + static_cast<float>(g.height);
      const float s0 = static_cast<float>(g.tex_x) * sx;
      const float t0 = static_cast<float>(g.tex_y) * sy;
      const float s1 = static_cast<float>(g.tex_x + g.width) * sx;
      const float t1 = static_cast<float>(g.tex_y + g.height) * sy;
      queue.vertices.push_back({x0, y0, pos[2], s0, t0});
      queue.vertices.push_back({x0, y1, pos[2], s0, t1});
      queue.vertices.push_back({x1, y1, pos[2], s1, t1});
      queue.vertices.push_back({x1, y0, pos[2], s1, t0});
    }
    x += g.advance;
  }
  run.count = queue.vertices.size() - run.first;
  if (run.count > 0) {
    TextRun* last = queue.runs.empty() ? nullptr : &queue.runs.back();
    if (last && last->state == run.state && last->texture == run.texture &&
        std::equal(colour, colour + 4, last->colour) && last->first + last->count == run.first) {
      last->count += run.count;
    } else {
      queue.runs.push_back(run);
    }
  }
  return x - pos[0];
}

// Draws `length` characters at the (valid) current raster position.
void EmitText(const char* text, size_t length) {
  GLint base = 0;
  glGetIntegerv(GL_LIST_BASE, &base);
  const FontTexture* font = FindFontTexture(static_cast<unsigned>(base));
  if (!font || !glIsTexture(kFontTextureName + font->base)) {
    CallText(text, length);  // this context has the lists only
    return;
  }
  const float advance = QueueText(*font, reinterpret_cast<const unsigned char*>(text), length);
  if (queue.depth == 0) DrawQueued();
  glBitmap(0, 0, 0, 0, advance, 0, nullptr);  // the raster position moves on, as with the lists
}

}  // namespace

bool BuildGlyphLists(unsigned base, int pixel_size) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  const bool loaded = FT_Init_FreeType(&library) == 0 &&
                      FT_New_Face(library, kFontPath, 0, &face) == 0 &&
                      FT_Set_Pixel_Sizes(face, 0, pixel_size) == 0;
  const int fallback_advance = pixel_size * 6 / 10;
  int advance = fallback_advance;
  FontTexture font;
  font.base = base;
  // List 0 cannot exist, so the host font has no glyph for character 0.
  for (unsigned c = base == 0 ? 1 : 0; c < 256; ++c) {
    Glyph& g = font.glyphs[c];
    if (loaded && FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0 &&
        face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      g = RenderedGlyph(face->glyph);
      if (c == 'M') advance = static_cast<int>(face->glyph->advance.x >> 6);
    } else {
      g = BlankGlyph(fallback_advance);
    }
    CompileGlyph(base + c, g);
  }
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
  if (base == kFixedFontBase) fixedAdvance = advance;
  LoadFontTexture(font);
  for (Glyph& g : font.glyphs) std::vector<GLubyte>().swap(g.pixels);  // the texture has them
  auto known = std::find_if(fontTextures.begin(), fontTextures.end(),
                            [base](const FontTexture& f) { return f.base == base; });
  if (known != fontTextures.end()) {
    *known = std::move(font);
  } else {
    fontTextures.push_back(std::move(font));
  }
  if (!loaded && !fontReported) {
    fontReported = true;
    ShowError("The view font DejaVu Sans Mono could not be loaded.",
              "Install the package fonts-dejavu-core; texts stay blank until then.");
  }
  return loaded;
}

int TextWidth(const char* text) {
  return text ? static_cast<int>(std::strlen(text)) * fixedAdvance : 0;
}

void DrawViewText(const char* text, double x, double y, double z) {
  if (!text || !*text) return;
  const size_t length = std::strlen(text);
  glRasterPos3d(x, y, z);
  if (RasterPosValid()) {
    EmitText(text, length);
    return;
  }
  if (length < 3) return;
  const double whole = TextWidth(text);
  glRasterPos3d(x + whole - TextWidth(text + length - 1), y, z);
  if (!RasterPosValid()) return;
  for (size_t i = 1; i < length; ++i) {
    glRasterPos3d(x + whole - TextWidth(text + i), y, z);
    if (RasterPosValid()) {
      EmitText(text + i, length - i);
      return;
    }
  }
}

void BeginTextBatch() {
  ++queue.depth;
}

void EndTextBatch() {
  if (queue.depth > 0 && --queue.depth == 0) DrawQueued();
}
