/*
 * Clears one pane of a shared window. With the scissor test off it clears colour and depth
 * outright; with it on it clears the whole depth buffer unscissored, then fills the scissor box
 * with a flat rectangle drawn through identity matrices, saving and restoring the state it
 * changes.
 */
#include "views/view_clear.h"

#include <GL/gl.h>

#include <initializer_list>

void ClearViewArea(float r, float g, float b, float a) {
  glClearColor(r, g, b, a);
  if (!glIsEnabled(GL_SCISSOR_TEST)) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT | GL_POLYGON_BIT);
  for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_CULL_FACE, GL_TEXTURE_2D, GL_ALPHA_TEST,
                     GL_BLEND, GL_STENCIL_TEST, GL_FOG, GL_POLYGON_STIPPLE, GL_COLOR_LOGIC_OP}) {
    glDisable(cap);
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // The viewport equals the box, so the -1 to 1 rectangle covers it exactly.
  glViewport(box[0], box[1], box[2], box[3]);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor4f(r, g, b, a);
  glRectf(-1, -1, 1, 1);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();
  glColor4fv(colour);  // with colour material on, this also puts the material back
}
