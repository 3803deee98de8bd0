// Matrices, the view fit and projections, and the mirroring's front face.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/gl_entry_points.h"
#include "common/movenagl/opengl/view/view_projection.h"
#include "tools/gl_rig/gl_rig.h"
#include "tests/system/log_capture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace MovenaGL;

S3DMatrix Identity() { return S3DMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

// The tolerance is absolute, 1e-6 on each element, so it suits the small values used here. A
// failure names the flat index, which is row * 4 + column.
void ExpectMatrix(const S3DMatrix &actual, const S3DMatrix &expected, const char *what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], 1e-6f) << what << " element " << i;
}

TEST(S3DMatrix, InverseAndMultiply) {
  S3DMatrix result;
  const S3DMatrix identity = Identity();
  ExpectMatrix(*S3DMatrix::Inverse(&result, &identity), identity, "identity");
  S3DMatrix twice = Identity();
  // Indices 0, 5, 10 and 15 are the diagonal of the flat 4 x 4 array.
  for (int i : {0, 5, 10, 15}) twice.m[i] = 2;
  S3DMatrix half = Identity();
  for (int i : {0, 5, 10, 15}) half.m[i] = 0.5f;
  ExpectMatrix(*S3DMatrix::Inverse(&result, &twice), half, "2 x identity");
  S3DMatrix moved = Identity();
  moved.m[12] = 3, moved.m[13] = -4, moved.m[14] = 5;
  S3DMatrix back = Identity();
  back.m[12] = -3, back.m[13] = 4, back.m[14] = -5;
  ExpectMatrix(*S3DMatrix::Inverse(&result, &moved), back, "translation in the last row");
  // Zeroing the second row makes the determinant 0, so no inverse exists. The call is still
  // expected to return a matrix, since the result is dereferenced, and that matrix must be all
  // zeros. The result object still holds the previous inverse at this point, so leftovers would
  // show up.
  S3DMatrix singular = moved;
  singular.m[4] = singular.m[5] = singular.m[6] = singular.m[7] = 0;
  ExpectMatrix(*S3DMatrix::Inverse(&result, &singular), S3DMatrix{}, "zero row");

  S3DMatrix m{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  // Multiply writes its product into the object it is called on, so the expected values need their
  // own copy.
  const S3DMatrix original = m;
  ExpectMatrix(*m.Multiply(&identity), original, "M x I");
  S3DMatrix i = Identity();
  ExpectMatrix(*i.Multiply(&original), original, "I x M");
  S3DMatrix product = moved;
  product.Multiply(&back);
  ExpectMatrix(product, identity, "M x M^-1");
  // Neither operand is symmetric, so the order shows. Row 0 of left is (1, 2, 0, 0), giving 1 * 2
  // = 2 and 2 * 1 = 2; row 3 gives 3 * 2 = 6 and 1 * 5 = 5. The reverse order would put 4 in the
  // second element of row 0.
  S3DMatrix left{{1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1}};
  const S3DMatrix right{{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1}};
  ExpectMatrix(*left.Multiply(&right), S3DMatrix{{2, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 6, 5, 0, 1}},
               "this x operand, not operand x this");
}

// The fit keeps the view's aspect, centres it and drops fractions. For 1000 x 1000 the scale is
// 1000 / 1280 = 0.78125, so the height is 562.5, cut to 562, and y is (1000 - 562) / 2 = 219. An
// empty 0 x 0 view is expected to fit as a centred square, with x = (640 - 480) / 2 = 80.
TEST(ViewFit, Rows) {
  const struct {
    int32_t outW, outH, viewW, viewH;
    bool turnAllowed;
    int32_t x, y, w, h;
    bool turned;
  } rows[] = {
      {1000, 1000, 1280, 720, false, 0, 219, 1000, 562, false},
      {1920, 1080, 1280, 720, false, 0, 0, 1920, 1080, false},
      {1080, 1920, 1280, 720, true, 0, 0, 1080, 1920, true},
      {1080, 1920, 1280, 720, false, 0, 656, 1080, 607, false},
      {640, 480, 0, 0, false, 80, 0, 480, 480, false},
      // One pixel short of the output: the plain fit fills it, the turned fit keeps its division.
      {1921, 1080, 1280, 720, false, 0, 0, 1921, 1080, false},
      {1080, 1921, 1280, 720, true, 0, 0, 1080, 1920, true},
  };
  for (const auto &row : rows) {
    // A fresh record for each row keeps one fit from influencing the next.
    ViewProjection r;
    r.outputWidth = row.outW, r.outputHeight = row.outH, r.viewWidth = row.viewW, r.viewHeight = row.viewH;
    r.turnAllowed = row.turnAllowed;
    UpdateViewFit(&r);
    EXPECT_EQ((std::vector<int32_t>{r.fitX, r.fitY, r.fitWidth, r.fitHeight}),
              (std::vector<int32_t>{row.x, row.y, row.w, row.h}))
        << row.outW << "x" << row.outH << " view " << row.viewW << "x" << row.viewH;
    EXPECT_EQ(r.turnApplied, row.turned);
  }
  ViewProjection r;
  r.outputWidth = 1920, r.outputHeight = 1080, r.viewWidth = 1280, r.viewHeight = 720;
  UpdateViewFit(&r);
  // 1920 / 1280 and 1080 / 720 are both 1.5, so the two axes scale alike and the reverse mapping
  // holds the reciprocal.
  EXPECT_FLOAT_EQ(r.viewToOutput.m00, 1.5f);
  EXPECT_FLOAT_EQ(r.viewToOutput.m11, 1.5f);
  EXPECT_FLOAT_EQ(r.outputToView.m00, 1.0f / 1.5f);
}

TEST(ViewFit, ATurnedViewMapsItsCornersOntoTheOutput) {
  ViewProjection r;
  r.outputWidth = 1080, r.outputHeight = 1920, r.viewWidth = 1280, r.viewHeight = 720;
  r.turnAllowed = true;
  UpdateViewFit(&r);
  ASSERT_TRUE(r.turnApplied);
  // Points are row vectors: m00 and m10 feed x, m01 and m11 feed y, then the translation is added.
  const auto apply = [](const Affine2D &t, float x, float y) {
    return std::vector<float>{x * t.m00 + y * t.m10 + t.tx, x * t.m01 + y * t.m11 + t.ty};
  };
  // The quarter turn at scale 1.5 gives x = 1080 - 1.5 * y and y = 1.5 * x, so the view's origin
  // lands on the output's right edge and (1280, 720) lands on (0, 1920).
  EXPECT_EQ(apply(r.viewToOutput, 0, 0), (std::vector<float>{1080, 0}));
  EXPECT_EQ(apply(r.viewToOutput, 1280, 720), (std::vector<float>{0, 1920}));
  EXPECT_EQ(apply(r.outputToView, 1080, 0), (std::vector<float>{0, 0}));
  EXPECT_EQ(apply(r.outputToView, 0, 1920), (std::vector<float>{1280, 720}));
  // The record's extents are those of the turned view, so width and height trade places.
  EXPECT_EQ((std::vector<float>{r.right, r.bottom}), (std::vector<float>{720, 1280}));
}

TEST(ProjectionMatrices, OrthoAndPerspectiveRows) {
  S3DMatrix ortho;
  const Affine2D shift{1, 0, 0, 1, 5, 7};
  // The shift and the trailing offsets add up to 5 + 2 = 7 in x and 7 + 3 = 10 in y. That gives -1
  // + 7 * 2 / 64 = -0.78125 and -1 + 10 * 2 / 32 = -0.375. Depth 1 maps to -1 and depth 100 to 1.
  // Translation sits in the last column here.
  BuildOrthoMatrix(&ortho, 1, &shift, 0, 64, 32, 0, 1, 100, 2, 3);
  ExpectMatrix(ortho,
               S3DMatrix{{0.03125f, 0, 0, -0.78125f, 0, 0.0625f, 0, -0.375f, 0, 0, 2.0f / 99, -101.0f / 99, 0, 0, 0, 1}},
               "flipped ortho, moved and shifted");
  // Sends (x, y) to (16 - y, x), which makes the 32 x 16 view 16 x 32. In clip space the first two
  // rows swap and the one that came from x changes sign, as the "turned" row expects.
  const Affine2D turn{0, 1, -1, 0, 16, 0};
  const struct {
    const char *name;
    uint8_t mode;
    const Affine2D *turn;
    S3DMatrix expected;
  } rows[] = {
      {"depth range", 1, nullptr, {{6.25f, 0, 0.375f, 0, 0, -12.5f, 0.375f, 0, 0, 0, 1.02f, -2.02f, 0, 0, 1, 0}}},
      {"plain depth", 0, nullptr, {{6.25f, 0, 0.375f, 0, 0, -12.5f, 0.375f, 0, 0, 0, 1, -100, 0, 0, 1, 0}}},
      {"turned", 1, &turn, {{0, -12.5f, 0.375f, 0, -6.25f, 0, -0.375f, 0, 0, 0, 1.02f, -2.02f, 0, 0, 1, 0}}},
  };
  for (const auto &row : rows) {
    S3DMatrix m;
    // Eye (20, 4) with offsets (2, 1) at distance 100 over a 32 x 16 view, depth 1 to 101.
    BuildPerspectiveMatrix(&m, row.mode, row.turn, 20, 4, 100, 32, 16, 1, 101, 0, 0, 2, 1);
    ExpectMatrix(m, row.expected, row.name);
  }
}

TEST(ViewProjectionGL, ViewportSubViewAndWinding) {
  gltest::Rig rig;
  rig.RunGL([&] {
    ViewProjection r;
    r.outputWidth = 64, r.outputHeight = 64, r.viewWidth = 32, r.viewHeight = 16;
    UpdateViewFit(&r);
    const ViewRect whole{0, 0, 32, 16};
    SetViewport(&r, &whole, nullptr);  // the whole view is no sub-view
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The view fits at scale 2 as 64 x 32, centred with (64 - 32) / 2 = 16 above and below.
    EXPECT_EQ((std::vector<GLint>(viewport, viewport + 4)), (std::vector<GLint>{0, 16, 64, 32}));
    EXPECT_FALSE(r.subViewActive);
    const ViewRect part{4, 2, 8, 4};
    SetViewport(&r, &part, nullptr);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A sub-view's rectangle reaches GL as given, without the fit's scale of 2 or its offset.
    EXPECT_EQ((std::vector<GLint>(viewport, viewport + 4)), (std::vector<GLint>{4, 2, 8, 4}));
    EXPECT_TRUE(r.subViewActive);
    // The view is 32 wide and the sub-view 8, so the factor is 32 / 8 = 4.
    EXPECT_FLOAT_EQ(r.subView.m00, 4.0f);

    // Without a program the ES 1 matrix calls answer GL_INVALID_OPERATION here (logged); the
    // front face still follows the mirroring.
    ruxal_test::LogCapture log;
    // Each mirrored axis reverses the winding, so one gives GL_CW and two cancel to GL_CCW. The
    // flip flag counts as one more reversal.
    const struct {
      bool mx, my, mz, flip;
      GLint face;
    } rows[] = {{true, false, false, false, GL_CW}, {true, true, false, false, GL_CCW}, {false, false, false, true, GL_CW}};
    for (const auto &row : rows) {
      SetModelViewMirror(nullptr, row.mx, row.my, row.mz, row.flip);
      GLint face = 0;
      glGetIntegerv(GL_FRONT_FACE, &face);
      EXPECT_EQ(face, row.face);
    }
    const std::vector<std::string> lines = log.Texts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "failed to glMatrixMode(GL_MODELVIEW) (00000502)"), lines.end());
    // The string depends on the table's last row, which ends on GL_CW.
    EXPECT_STREQ(mglGetLastGLCall(), "glFrontFace(GL_CW)");  // the last call that passed its check
    // Called directly so that its error is still pending when the check below reads it.
    GLEntry::LoadIdentity();
    mglCheckGLError("glLoadIdentity");
    EXPECT_EQ(mglGetLastGLCall(), nullptr);  // a failed call forgets it
    // Each projection becomes the render thread context's current one.
    S3DMatrix ortho;
    BuildOrthoMatrix(&ortho, 0, nullptr, 0, 32, 16, 0, -1, 1, 0, 0);
    LoadOrthoProjection(&r, nullptr, &ortho);
    // The context keeps the record's address, not a copy.
    EXPECT_EQ(rig.producer->GetCurrentViewProjection(), &r);
    EXPECT_TRUE(r.linearProjection);
    // With depths -1 and 1 the depth scale is 2 / (1 - -1) = 1.
    EXPECT_FLOAT_EQ(r.depthA, 1.0f);
  });
}

// OpenGL ES-CM 1.1 serves the program-less path: the projection matrix GL holds is the
// record's matrix by columns.
TEST(ViewProjectionGL, FixedFunctionOrthoLoadsTheMatrixByColumns) {
  gltest::EnsureSystemLocks();
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO));  // SDL_GL_GetProcAddress answers once a GL library is loaded
  ASSERT_TRUE(SDL_GL_LoadLibrary(nullptr));
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  ASSERT_TRUE(eglInitialize(display, nullptr, nullptr));
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  ASSERT_TRUE(eglChooseConfig(display, configAttribs, &config, 1, &count) && count == 1);
  const EGLint surfaceAttribs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
  // eglCreateContext makes a context for the API bound on this thread, so the bind comes first.
  eglBindAPI(EGL_OPENGL_ES_API);
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  ASSERT_NE(context, EGL_NO_CONTEXT);
  ASSERT_TRUE(eglMakeCurrent(display, surface, surface, context));
  // rfind with position 0 matches only at the start, which tests the prefix and ignores whatever
  // follows the version.
  ASSERT_EQ(std::string(reinterpret_cast<const char *>(glGetString(GL_VERSION))).rfind("OpenGL ES-CM 1.1", 0), 0u);

  ViewProjection r;
  S3DMatrix m;
  const Affine2D shift{1, 0, 0, 1, 5, 7};
  BuildOrthoMatrix(&m, 1, &shift, 0, 64, 32, 0, 1, 100, 2, 3);
  LoadOrthoProjection(&r, nullptr, &m);
  GLfloat held[16];
  glGetFloatv(GLEntry::kProjectionMatrix, held);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      // GL returns the matrix column by column, while the record stores rows. The x translation in
      // m[3], for example, must appear in held[12].
      EXPECT_NEAR(held[column * 4 + row], m.m[row * 4 + column], 1e-5f) << row << "," << column;
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // A context that is still current is only marked for deletion, so it is released before being
  // destroyed.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
  eglDestroySurface(display, surface);
  SDL_Quit();
}

}  // namespace
