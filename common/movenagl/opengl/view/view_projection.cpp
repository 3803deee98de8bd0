/*
 * Fits a view into an output area and derives the viewport, projection and winding from that fit.
 * The ViewProjection record carries state between the steps: UpdateViewFit computes the fit
 * rectangle and quarter turn, SetViewport reads the fit and adds sub-view and offset, and
 * SetPerspectiveProjection reads turn, sub-view and offset. The calls belong in that order, with
 * sizes, depth mode and near and far distances filled in beforehand. The Build functions only
 * compute a matrix; the Load functions hand it on and note it in the record.
 */
#include "common/movenagl/opengl/view/view_projection.h"

#include <GLES3/gl32.h>

#include <cmath>

#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/gl_entry_points.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"

namespace MovenaGL {

namespace {

Affine2D Inverse(const Affine2D &t) {
  const float d = t.m00 * t.m11 - t.m10 * t.m01;
  // A determinant of 1e-8 or less in size serves as the factor itself, so a collapsed transform
  // gives values near zero instead of infinities.
  const float s = std::fabs(d) > 1e-8f ? 1.0f / d : d;
  Affine2D r;
  r.m00 = t.m11 * s;
  r.m01 = -t.m01 * s;
  r.m10 = -t.m10 * s;
  r.m11 = t.m00 * s;
  r.tx = -(t.tx * r.m00 + t.ty * r.m10);
  r.ty = -(t.tx * r.m01 + t.ty * r.m11);
  return r;
}

// The matrix multiplies column vectors, so m10, the factor of y in x', lands in row 0. Without
// translate only the linear part is taken, for callers that have already moved the eye by the
// translation.
S3DMatrix FromAffine(const Affine2D &t, bool translate) {
  S3DMatrix m{{t.m00, t.m10, 0, translate ? t.tx : 0, t.m01, t.m11, 0, translate ? t.ty : 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  return m;
}

void Transposed(const S3DMatrix &m, float out[16]) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out[c * 4 + r] = m.m[r * 4 + c];
  }
}

void LoadProjection(ViewProjection *record, MGLOpenGLShaderProgram *program, const S3DMatrix *m, bool linear,
                    const float *metrics) {
  if (program) {
    program->SetPerspectiveViewMatrix(m->m);
    if (metrics) program->SetViewportMetrics(metrics);
  } else {
    float columns[16];
    // glMultMatrixf reads columns first, whereas S3DMatrix stores rows first.
    Transposed(*m, columns);
    GLEntry::MatrixMode(GLEntry::kProjection);
    mglCheckGLError("glMatrixMode(GL_PROJECTION)");
    GLEntry::LoadIdentity();
    mglCheckGLError("glLoadIdentity");
    GLEntry::MultMatrixf(columns);
    mglCheckGLError("glMultMatrixf");
  }
  record->linearProjection = linear;
  record->projectionValid = true;
  record->projection = *m;
  record->depthA = m->m[10];
  record->depthB = m->m[11];
  if (MGLOpenGLContext *context = MGLOpenGLContext::FindCurrentContext()) context->SetCurrentViewProjection(record);
}

}  // namespace

void UpdateViewFit(ViewProjection *r) {
  // At least 1, since both sizes are divisors below.
  if (r->viewWidth < 1) r->viewWidth = 1;
  if (r->viewHeight < 1) r->viewHeight = 1;
  const int32_t W = r->outputWidth, H = r->outputHeight, w = r->viewWidth, h = r->viewHeight;
  const bool turn = r->turnAllowed && ((w > h && W < H) || (w < h && W > H));
  r->turnApplied = turn;
  const int64_t A = turn ? H : W;
  const int64_t B = turn ? W : H;
  int64_t fw, fh, x, y;
  // The output is wider in proportion than the view, so height limits the fit. A 640x480 view on
  // 1920x1080 compares 921600 with 691200 and gives fw = 1440, x = 240. The products are 64-bit
  // because they can exceed 32 bits.
  if (A * h > B * w) {
    fw = B * w / h;
    fh = B;
    x = (A - fw) / 2;
    y = 0;
  } else {
    fw = A;
    fh = A * h / w;
    x = 0;
    y = (B - fh) / 2;
  }
  if (!turn) {
    // A fit one pixel short of the output fills it; the turned fit is kept as divided.
    if (fw + 1 == A) {
      x = 0;
      fw = A;
    }
    if (fh + 1 == B) {
      y = 0;
      fh = B;
    }
    r->fitX = static_cast<int32_t>(x);
    r->fitY = static_cast<int32_t>(y);
    r->fitWidth = static_cast<int32_t>(fw);
    r->fitHeight = static_cast<int32_t>(fh);
    r->viewToOutput = Affine2D{static_cast<float>(fw) / w, 0, 0, static_cast<float>(fh) / h, 0, 0};
    r->turn = Affine2D{};
    r->left = 0;
    r->right = static_cast<float>(w);
    r->bottom = static_cast<float>(h);
    r->top = 0;
  } else {
    // Fitted along (A, B) = (H, W); stored in output orientation.
    r->fitX = static_cast<int32_t>(y);
    r->fitY = static_cast<int32_t>(x);
    r->fitWidth = static_cast<int32_t>(fh);
    r->fitHeight = static_cast<int32_t>(fw);
    const float sw = static_cast<float>(r->fitWidth), sh = static_cast<float>(r->fitHeight);
    // Maps (x, y) to (sw - y * sw / h, x * sh / w), relative to the fit rectangle: the view's (0,
    // 0) lands at (sw, 0).
    r->viewToOutput = Affine2D{0, sh / w, -sw / h, 0, sw, 0};
    r->turn = Affine2D{0, 1, -1, 0, static_cast<float>(h), 0};
    r->left = 0;
    r->right = static_cast<float>(h);
    r->bottom = static_cast<float>(w);
    r->top = 0;
  }
  r->outputToView = Inverse(r->viewToOutput);
}

void SetViewport(ViewProjection *r, const ViewRect *rect, const float *offset) {
  if (rect && !(rect->x == 0 && rect->y == 0 && rect->width == r->viewWidth && rect->height == r->viewHeight)) {
    glViewport(rect->x, rect->y, rect->width, rect->height);
    mglCheckGLError("glViewport");
    r->subX = rect->x;
    r->subY = rect->y;
    r->subWidth = rect->width;
    r->subHeight = rect->height;
    r->subViewActive = true;
    r->left = static_cast<float>(rect->x);
    r->right = static_cast<float>(rect->x + rect->width);
    r->bottom = static_cast<float>(rect->y + rect->height);
    r->top = static_cast<float>(rect->y);
    const float sx = rect->width ? static_cast<float>(r->viewWidth) / rect->width : 0.0f;
    const float sy = rect->height ? static_cast<float>(r->viewHeight) / rect->height : 0.0f;
    // glViewport counts y from the lower edge, so ty uses the height left beyond the rectangle.
    // With a view 600 high and a rectangle at y 0 of height 300, sy is 2 and ty is -600: y from
    // 300 to 600 spreads over 0 to 600.
    r->subView = Affine2D{sx, 0, 0, sy, -rect->x * sx, -(r->viewHeight - rect->y - rect->height) * sy};
  } else {
    glViewport(r->fitX, r->fitY, r->fitWidth, r->fitHeight);
    mglCheckGLError("glViewport");
    r->subX = 0;
    r->subY = 0;
    r->subWidth = r->viewWidth;
    r->subHeight = r->viewHeight;
    r->left = 0;
    r->right = static_cast<float>(r->viewWidth);
    r->bottom = static_cast<float>(r->viewHeight);
    r->top = 0;
    r->subViewActive = false;
    r->subView = Affine2D{};
  }
  r->offsetX = offset ? offset[0] : 0.0f;
  r->offsetY = offset ? offset[1] : 0.0f;
}

void BuildOrthoMatrix(S3DMatrix *m, uint32_t flip, const Affine2D *t, float l, float r, float b, float top, float n,
                      float f, float sx, float sy) {
  *m = S3DMatrix{{2 / (r - l), 0, 0, -(r + l) / (r - l), 0, 2 / (top - b), 0, -(top + b) / (top - b), 0, 0,
                  2 / (f - n), (n + f) / (n - f), 0, 0, 0, 1}};
  // These are the only nonzero elements of row 1 until the transform is multiplied in, so the flip
  // has to come first.
  if (flip & 1) {
    m->m[5] = -m->m[5];
    m->m[7] = -m->m[7];
  }
  if (t) {
    const S3DMatrix operand = FromAffine(*t, true);
    m->Multiply(&operand);
  }
  // Equals multiplying by a translation on the right: points are shifted by (sx, sy) before t and
  // the projection act on them.
  for (int i = 0; i < 4; ++i) m->m[i * 4 + 3] += m->m[i * 4] * sx + m->m[i * 4 + 1] * sy;
}

void LoadOrthoProjection(ViewProjection *record, MGLOpenGLShaderProgram *program, const S3DMatrix *m) {
  LoadProjection(record, program, m, true, nullptr);
}

// Points are relative to the eye, and clip w is their z, so at depth Z one unit equals one view
// unit: with Wv 800 and a centred eye, x = 400 at z = Z gives 1. Mode 1 maps depth n to -1 and f
// to 1; otherwise depth is 1 - Z / z after the divide, which is 0 at distance Z.
void BuildPerspectiveMatrix(S3DMatrix *m, uint8_t mode, const Affine2D *t, float X, float Y, float Z, float Wv,
                            float Hv, float n, float f, float k0, float k1, float ox, float oy) {
  float cx = X + ox, cy = Y + oy;
  float hw = Wv / 2, hh = Hv / 2;
  if (t) {
    const float tx = cx * t->m00 + cy * t->m10 + t->tx;
    const float ty = cx * t->m01 + cy * t->m11 + t->ty;
    cx = tx;
    cy = ty;
    // A quarter turn exchanges the half sizes. The centre already includes the translation, so
    // only the linear part is multiplied in below.
    hw = Hv / 2;
    hh = Wv / 2;
  }
  *m = S3DMatrix{{Z / hw, 0, (cx - k0 - hw) / hw, 0, 0, -Z / hh, -(cy - k1 - hh) / hh, 0, 0, 0, 1, -Z, 0, 0, 1, 0}};
  if (mode == 1) {
    m->m[10] = (f + n) / (f - n);
    m->m[11] = -2 * f * n / (f - n);
  }
  if (t) {
    const S3DMatrix operand = FromAffine(*t, false);
    m->Multiply(&operand);
  }
}

void LoadPerspectiveProjection(ViewProjection *record, MGLOpenGLShaderProgram *program, const S3DMatrix *m,
                               const float metrics[3]) {
  LoadProjection(record, program, m, false, metrics);
}

void SetPerspectiveProjection(ViewProjection *r, MGLOpenGLShaderProgram *program, float x, float y, float z, float s) {
  const Affine2D *turn = r->turnApplied ? &r->turn : nullptr;
  S3DMatrix m;
  BuildPerspectiveMatrix(&m, r->depthMode, turn, x * s, y, z, r->viewWidth * s, static_cast<float>(r->viewHeight),
                         r->nearDistance, r->farDistance, 0, 0, r->offsetX * s, r->offsetY);
  if (r->subViewActive) {
    // This replaces the matrix just built: the sub-view's translation goes into the eye position,
    // and its scale is multiplied in last.
    const Affine2D &S = r->subView;
    BuildPerspectiveMatrix(&m, r->depthMode, turn, (S.m00 * x + S.tx) * s, S.m11 * y + S.ty, z, r->viewWidth * s,
                           static_cast<float>(r->viewHeight), r->nearDistance, r->farDistance, 0, 0, r->offsetX * s,
                           r->offsetY);
    const S3DMatrix operand = FromAffine(S, false);
    m.Multiply(&operand);
  }
  const float metrics[3] = {x, y, z};
  LoadPerspectiveProjection(r, program, &m, metrics);
}

void SetModelViewMirror(MGLOpenGLShaderProgram *program, bool mx, bool my, bool mz, bool flip) {
  const float fx = mx ? -1.0f : 1.0f, fy = my ? -1.0f : 1.0f, fz = mz ? -1.0f : 1.0f;
  if (program) {
    const float diagonal[16] = {fx, 0, 0, 0, 0, fy, 0, 0, 0, 0, fz, 0, 0, 0, 0, 1};
    program->SetModelViewMatrix(diagonal);
  } else {
    GLEntry::MatrixMode(GLEntry::kModelView);
    mglCheckGLError("glMatrixMode(GL_MODELVIEW)");
    GLEntry::LoadIdentity();
    mglCheckGLError("glLoadIdentity");
    if (mx || my || mz) {
      GLEntry::Scalef(fx, fy, fz);
      mglCheckGLError("glScalef");
    }
  }
  // Each mirrored axis reverses the winding, so two cancel out: mx and my without flip keep
  // GL_CCW, while mx alone gives GL_CW.
  const bool clockwise = flip ^ mx ^ my ^ mz;
  glFrontFace(clockwise ? GL_CW : GL_CCW);
  mglCheckGLError(clockwise ? "glFrontFace(GL_CW)" : "glFrontFace(GL_CCW)");
}

}  // namespace MovenaGL
