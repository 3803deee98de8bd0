// The immediate OpenGL renderer on the GL rig: fills, images and 3D primitives drawn into image
// targets and read back, the blend and depth states of the paint flags, viewports, copies
// between renderers, extra render targets, optional features and the capacity record.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "tools/gl_rig/gl_rig.h"
#include "renderer_test_images.h"

namespace {

using MovenaGL::S3DOpenGLDirectlyRenderer;
using gltest::RendererColourNear;
using gltest::RendererImage;

constexpr uint32_t kDirectBlack = 0xFF000000u;

TEST(DirectlyRendererGL, FillRectangleFillsExactlyItsSquare) {
  gltest::Rig rig;
  RendererImage target(32, 32);
  ASSERT_TRUE(target.ok);
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    EXPECT_TRUE(renderer.IsFlipY());
    renderer.FillClearTarget(kDirectBlack, 0);
    EXPECT_EQ(renderer.FillRectangle(10, 20, 5, 5, 0xFFFF2040u, 0, 0.0), 0);
    EXPECT_EQ(renderer.Finish(), 0);
    EXPECT_FALSE(renderer.HasDrawn());
    renderer.DetachTargetImage();
  });
  for (uint32_t y = 18; y < 27; ++y) {
    for (uint32_t x = 8; x < 17; ++x) {
      const bool inside = x >= 10 && x < 15 && y >= 20 && y < 25;
      EXPECT_TRUE(RendererColourNear(target.At(x, y), inside ? 0xFF2040 : 0)) << x << "," << y;
    }
  }
}

TEST(DirectlyRendererGL, PaintFlagsChooseTheBlendPair) {
  gltest::Rig rig;
  RendererImage target(16, 16);
  ASSERT_TRUE(target.ok);
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    const struct {
      uint32_t flags;
      GLint source, destination;
    } rows[] = {{0, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
                {0x880000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                {0x88000000, GL_ONE, GL_ZERO},
                {0x82000000, GL_ZERO, GL_SRC_COLOR},
                {0x80000000, GL_ONE, GL_ONE},
                {MovenaGL::paintFunctionSub, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}};
    for (const auto &row : rows) {
      renderer.FillRectangle(0, 0, 4, 4, kDirectBlack, row.flags, 0.0);
      GLint source = -1, destination = -1;
      glGetIntegerv(GL_BLEND_SRC_RGB, &source);
      glGetIntegerv(GL_BLEND_DST_RGB, &destination);
      EXPECT_EQ(source, row.source) << std::hex << row.flags;
      EXPECT_EQ(destination, row.destination) << std::hex << row.flags;
    }
    // The device cache keeps a repeated pair from reaching GL: a pair changed behind its back
    // stays as it is for equal flags.
    renderer.FillRectangle(0, 0, 4, 4, kDirectBlack, 0x80000000, 0.0);
    glBlendFunc(GL_ZERO, GL_ZERO);
    renderer.FillRectangle(0, 0, 4, 4, kDirectBlack, 0x80000000, 0.0);
    GLint source = -1;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(source, GL_ZERO);
    glBlendFunc(GL_ONE, GL_ONE);
    // Z order with writes, without writes, and none.
    renderer.FillRectangle(0, 0, 4, 4, kDirectBlack, MovenaGL::paintWithZOrder, 0.0);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(mask, GL_TRUE);
    renderer.FillRectangle(0, 0, 4, 4, kDirectBlack, MovenaGL::paintWithZOrder | MovenaGL::paintWithZOrderNoWrite, 0.0);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    renderer.FillRectangle(0, 0, 4, 4, kDirectBlack, 0, 0.0);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    renderer.DetachTargetImage();
  });
}

// Under a perspective a depth-ordered fill nearer than 1 cannot be placed: it draws nothing and
// still succeeds; at the screen's distance it fills where it was drawn.
TEST(DirectlyRendererGL, DepthOrderedFillsNearerThanOneDrawNothingUnderAPerspective) {
  gltest::Rig rig;
  RendererImage target(32, 32);
  ASSERT_TRUE(target.ok);
  int32_t nearResult = -1;
  bool drawnByNear = true;
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    const float screen[3] = {16, 16, 256};
    renderer.SetProjectionScreen(screen, 1.0, 1.0);
    renderer.Begin3DRenderer(0);
    renderer.Finish();
    nearResult = renderer.FillRectangle(2, 2, 8, 8, 0xFFFF0000u, MovenaGL::paintWithZOrder, 0.5);
    drawnByNear = renderer.HasDrawn();
    renderer.FillRectangle(20, 20, 8, 8, 0xFF00FF00u, MovenaGL::paintWithZOrder, 256.0);
    renderer.End3DRenderer(0);
    renderer.Finish();
    renderer.DetachTargetImage();
  });
  EXPECT_EQ(nearResult, 0);
  EXPECT_FALSE(drawnByNear);
  EXPECT_FALSE(RendererColourNear(target.At(5, 5), 0xFF0000));
  EXPECT_TRUE(RendererColourNear(target.At(24, 24), 0x00FF00));
}

TEST(DirectlyRendererGL, ClearFlagsPickTheBuffers) {
  gltest::Rig rig;
  RendererImage target(8, 8, 0xFF123456u);
  ASSERT_TRUE(target.ok);
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    renderer.Finish();
    // Flags without a buffer bit clear nothing and draw nothing.
    renderer.FillClearTarget(0xFFFF0000u, 4);
    EXPECT_FALSE(renderer.HasDrawn());
    // Colour only leaves the depth state alone.
    glDisable(GL_DEPTH_TEST);
    renderer.FillClearTarget(0xFF00FF00u, 1);
    EXPECT_TRUE(renderer.HasDrawn());
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    renderer.FillClearTarget(0xFF00FF00u, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    renderer.Finish();
    renderer.DetachTargetImage();
  });
  EXPECT_TRUE(RendererColourNear(target.At(3, 3), 0x00FF00));
}

TEST(DirectlyRendererGL, ImagesPolygonsAndMeshes) {
  gltest::Rig rig;
  RendererImage target(32, 16);
  RendererImage white(2, 2, 0xFFFFFFFFu);
  ASSERT_TRUE(target.ok && white.ok);
  int32_t twoPoints = -1, noColumns = -1, tooLarge = -1;
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    renderer.FillClearTarget(kDirectBlack, 0);
    // 1.75 pixels in 16.16: the image covers the centres of pixels 2 and 3 of row 1.
    MovenaGL::MGLPaintParam param{};
    param.nFlags = MovenaGL::paintFixedPosition;
    param.ptPaintX = 0x1C000;
    param.ptPaintY = 0x10000;
    EXPECT_EQ(renderer.DrawImage(&param, &white.image, nullptr), 0);
    const float polygon[4] = {0, 0, 1, 1};
    param.nFlags = MovenaGL::paintPolygonShaped;
    param.pVertices = polygon;
    param.countVertex = 2;
    twoPoints = renderer.DrawImage(&param, &white.image, nullptr);
    // A 2 x 1 mesh over x 10..14, y 8..10.
    const float mesh[12] = {10, 8, 12, 8, 14, 8, 10, 10, 12, 10, 14, 10};
    MovenaGL::MGLPaintParam meshParam{};
    EXPECT_EQ(renderer.DrawMesh(mesh, nullptr, 2, 1, &meshParam, &white.image, nullptr), 0);
    noColumns = renderer.DrawMesh(mesh, nullptr, 0, 1, &meshParam, &white.image, nullptr);
    std::vector<float> big(2 * 257 * 256, 0.0f);
    tooLarge = renderer.DrawMesh(big.data(), nullptr, 256, 255, &meshParam, &white.image, nullptr);
    renderer.Finish();
    renderer.DetachTargetImage();
  });
  EXPECT_EQ(twoPoints, 3);
  EXPECT_EQ(noColumns, 3);
  EXPECT_EQ(tooLarge, 3);
  for (uint32_t x = 0; x < 6; ++x) {
    EXPECT_TRUE(RendererColourNear(target.At(x, 1), x == 2 || x == 3 ? 0xFFFFFF : 0)) << x;
  }
  for (uint32_t x = 9; x < 16; ++x) {
    EXPECT_TRUE(RendererColourNear(target.At(x, 9), x >= 10 && x < 14 ? 0xFFFFFF : 0)) << x;
  }
}

// A source rectangle picks the part of the image that the drawing shows, for the whole
// rectangle and for a polygon inside it alike: polygon points count from the rectangle's
// corner, as the software painter reads them (the oracle here).
TEST(DirectlyRendererGL, SourceRectanglesPlaceQuadsAndPolygonsAlike) {
  gltest::Rig rig;
  RendererImage source(4, 2);
  RendererImage target(8, 4), oracle(8, 4);
  ASSERT_TRUE(source.ok && target.ok && oracle.ok);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 4; ++x) source.Set(x, y, x < 2 ? 0xFFFF0000u : 0xFF00FF00u);
  }
  const MovenaGL::MGLRect right{2, 0, 2, 2};
  const float square[8] = {0, 0, 2, 0, 2, 2, 0, 2};
  MovenaGL::MGLPaintParam quad{};
  quad.ptPaintX = 4;
  MovenaGL::MGLPaintParam shaped{};
  shaped.nFlags = MovenaGL::paintPolygonShaped;
  shaped.pVertices = square;
  shaped.countVertex = 4;
  const auto draw = [&](MovenaGL::MGLPaintContextInterface &paint) {
    paint.FillClearTarget(kDirectBlack, 0);
    EXPECT_EQ(paint.DrawImage(&quad, &source.image, &right), 0);
    EXPECT_EQ(paint.DrawImage(&shaped, &source.image, &right), 0);
  };
  {
    MovenaGL::MGLPaintBuffer paint;
    ASSERT_EQ(paint.AttachTargetImage(&oracle.image, nullptr, nullptr), 0);
    draw(paint);
    paint.DetachTargetImage();
  }
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    draw(renderer);
    renderer.Finish();
    renderer.DetachTargetImage();
  });
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 6; ++x) {
      const bool drawn = x < 2 || x >= 4;
      EXPECT_TRUE(RendererColourNear(oracle.At(x, y), drawn ? 0x00FF00 : 0)) << "oracle " << x << "," << y;
      EXPECT_TRUE(RendererColourNear(target.At(x, y), drawn ? 0x00FF00 : 0)) << x << "," << y;
    }
  }
}

TEST(DirectlyRendererGL, ViewportsClipIntoTheTarget) {
  gltest::Rig rig;
  RendererImage target(100, 50);
  ASSERT_TRUE(target.ok);
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    const struct {
      MovenaGL::MGLRect given, expected;
    } rows[] = {{{90, 40, 20, 20}, {90, 40, 10, 10}}, {{200, 0, 10, 10}, {0, 0, 0, 0}}, {{-5, -5, 10, 10}, {0, 0, 5, 5}}};
    for (const auto &row : rows) {
      renderer.AttachTargetImage(&target.image, nullptr, &row.given);
      MovenaGL::MGLRect view{};
      renderer.GetViewPort(&view);
      EXPECT_EQ(view.x, row.expected.x);
      EXPECT_EQ(view.y, row.expected.y);
      EXPECT_EQ(view.width, row.expected.width);
      EXPECT_EQ(view.height, row.expected.height);
    }
    // Without an image the rectangle stays as given and the window's frame buffer is used.
    const MovenaGL::MGLRect free{5, 5, 30, 30};
    renderer.AttachTargetImage(nullptr, nullptr, &free);
    MovenaGL::MGLRect view{};
    renderer.GetViewPort(&view);
    EXPECT_EQ(view.width, 30);
    EXPECT_FALSE(renderer.IsFlipY());
    EXPECT_EQ(renderer.GetFrameBuffer().GetName(), 0u);
  });
}

TEST(DirectlyRendererGL, AViewThatKeepsItsSizeIsNotMappedOntoAViewport) {
  gltest::Rig rig;
  RendererImage target(100, 50);
  ASSERT_TRUE(target.ok);
  rig.RunGL([&] {
    const MovenaGL::MGLRect part{10, 10, 20, 20};
    for (const bool keep : {false, true}) {
      S3DOpenGLDirectlyRenderer renderer;
      renderer.SetKeepViewSize(keep);
      renderer.AttachTargetImage(&target.image, nullptr, &part);
      EXPECT_EQ(renderer.GetViewState().subViewActive, !keep) << keep;
      renderer.DetachTargetImage();
    }
  });
}

TEST(DirectlyRendererGL, CopiesBetweenRenderers) {
  gltest::Rig rig;
  RendererImage source(32, 8);
  RendererImage destination(32, 8);
  ASSERT_TRUE(source.ok && destination.ok);
  int32_t badFlags = -1, selfCopy = -1, nullSource = -1, empty = -1;
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer from, to;
    from.AttachTargetImage(&source.image, nullptr, nullptr);
    for (int32_t x = 0; x < 32; ++x) from.FillRectangle(x, 0, 1, 8, 0xFF000000u | static_cast<uint32_t>(x * 8) << 16, 0, 0);
    from.Finish();
    to.AttachTargetImage(&destination.image, nullptr, nullptr);
    to.FillClearTarget(0xFF0000FFu, 0);
    badFlags = to.CopyBufferFrom(&from, 4, 0, 0, nullptr);
    nullSource = to.CopyBufferFrom(nullptr, 1, 0, 0, nullptr);
    selfCopy = to.CopyBufferFrom(&to, 0, 0, 0, nullptr);
    empty = to.CopyBufferFrom(&from, 1, 40, 0, nullptr);
    // Ten columns cut off on the left: the copy starts ten columns further right in the source.
    EXPECT_EQ(to.CopyBufferFrom(&from, 5, -10, 0, nullptr), 0);
    to.Finish();
    to.DetachTargetImage();
    from.DetachTargetImage();
  });
  EXPECT_EQ(badFlags, 3);
  EXPECT_EQ(nullSource, 3);
  EXPECT_EQ(selfCopy, 0);
  EXPECT_EQ(empty, 3);
  for (uint32_t x : {0u, 5u, 21u}) EXPECT_TRUE(RendererColourNear(destination.At(x, 4), (x + 10) * 8 << 16)) << x;
  for (uint32_t x : {22u, 31u}) EXPECT_TRUE(RendererColourNear(destination.At(x, 4), 0x0000FF)) << x;
}

GLint DirectAttachedType(GLenum attachment) {
  GLint type = -1;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  return type;
}

TEST(DirectlyRendererGL, ExtraTargetsSkipAMissingEntry) {
  gltest::Rig rig;
  RendererImage target(8, 8), first(8, 8), third(8, 8);
  ASSERT_TRUE(target.ok && first.ok && third.ok);
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    MovenaGL::MGLImageObject *extra[3] = {&first.image, nullptr, &third.image};
    EXPECT_EQ(renderer.AttachMultiTargetImages(extra, 3), 0);
    EXPECT_EQ(DirectAttachedType(GL_COLOR_ATTACHMENT1), GL_TEXTURE);
    EXPECT_EQ(DirectAttachedType(GL_COLOR_ATTACHMENT2), GL_NONE);
    EXPECT_EQ(DirectAttachedType(GL_COLOR_ATTACHMENT3), GL_TEXTURE);
    GLint buffers[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 4; ++i) glGetIntegerv(GL_DRAW_BUFFER0 + i, &buffers[i]);
    EXPECT_EQ(buffers[0], GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(buffers[1], GL_COLOR_ATTACHMENT1);
    EXPECT_EQ(buffers[2], GL_NONE);
    EXPECT_EQ(buffers[3], GL_COLOR_ATTACHMENT3);
    renderer.DetachTargetImage();
  });
}

// Records the vertex counts that reach the primitive list.
class CountingDirectRenderer : public S3DOpenGLDirectlyRenderer {
 public:
  int32_t AddIndexedPrimitiveList(MovenaGL::S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount,
                                  uint64_t vertexCount, const float *positions, const float *normals,
                                  const float *texCoords, const uint32_t *colours, const uint32_t *indices) override {
    vertexCounts.push_back(vertexCount);
    return S3DOpenGLDirectlyRenderer::AddIndexedPrimitiveList(material, flags, type, indexCount, vertexCount,
                                                              positions, normals, texCoords, colours, indices);
  }
  std::vector<uint64_t> vertexCounts;
};

TEST(DirectlyRendererGL, PrimitivesDrawThroughTheProjection) {
  gltest::Rig rig;
  RendererImage target(64, 64);
  ASSERT_TRUE(target.ok);
  int32_t noMaterial = -1, badIndex = -1;
  std::vector<uint64_t> counts;
  rig.RunGL([&] {
    CountingDirectRenderer renderer;
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    const float screen[3] = {32, 32, 512};
    renderer.SetProjectionScreen(screen, 1.0, 1.0);
    renderer.SetShadingFlag(0);
    renderer.Begin3DRenderer(0);
    renderer.FillClearTarget(kDirectBlack, 0);
    MovenaGL::S3DMaterial material;
    // A square at the screen distance: view x -8..8 lands on pixels 24..40; a strip of three
    // triangles over five vertices (the last triangle degenerate).
    const float positions[20] = {-8, -8, 512, 0, -8, 8, 512, 0, 8, -8, 512, 0, 8, 8, 512, 0, 8, 8, 512, 0};
    const uint32_t colours[10] = {0xFF000000u, 0x00FF00, 0xFF000000u, 0x00FF00, 0xFF000000u, 0x00FF00,
                                 0xFF000000u, 0x00FF00, 0xFF000000u, 0x00FF00};
    EXPECT_EQ(renderer.AddTriangleStrip(&material, 0, 3, positions, nullptr, nullptr, colours), 0);
    counts = renderer.vertexCounts;
    noMaterial = renderer.AddIndexedPrimitiveList(nullptr, 0, 4, 3, 3, positions, nullptr, nullptr, colours, nullptr);
    const uint32_t outOfRange[3] = {0, 1, 3};
    badIndex = renderer.AddIndexedPrimitiveList(&material, 0, 4, 3, 3, positions, nullptr, nullptr, colours, outOfRange);
    renderer.End3DRenderer(0);
    renderer.Finish();
    renderer.DetachTargetImage();
  });
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0], 5u);
  EXPECT_EQ(noMaterial, 3);
  EXPECT_EQ(badIndex, 3);
  EXPECT_TRUE(RendererColourNear(target.At(32, 32), 0x00FF00));
  EXPECT_TRUE(RendererColourNear(target.At(25, 25), 0x00FF00));
  EXPECT_TRUE(RendererColourNear(target.At(22, 32), 0));
  EXPECT_TRUE(RendererColourNear(target.At(32, 42), 0));
}

// The colour effect tints every 3D list, except the lists of a material marked
// "no_color_effect": those keep their own colours (and still take the fade).
TEST(DirectlyRendererGL, NoColorEffectMaterialKeepsItsColours) {
  gltest::Rig rig;
  RendererImage target(64, 64);
  ASSERT_TRUE(target.ok);
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    const float screen[3] = {32, 32, 512};
    renderer.SetProjectionScreen(screen, 1.0, 1.0);
    renderer.SetShadingFlag(0);
    renderer.Begin3DRenderer(0);
    renderer.FillClearTarget(kDirectBlack, 0);
    const MovenaGL::Color3D redOnly{0xFF0000, 0};
    renderer.SetMatrixTransformation(nullptr, nullptr, &redOnly, 0);
    MovenaGL::S3DMaterial tinted, untinted;
    MovenaGL::SurfaceAttribute surface = untinted.GetSurfaceAttribute();
    surface.flagsShading |= MovenaGL::shadingNoColorEffect;
    untinted.SetSurfaceAttribute(surface);
    // White vertices (as the other lists here give their colours).
    const uint32_t white[8] = {0xFF000000u, 0xFFFFFF, 0xFF000000u, 0xFFFFFF, 0xFF000000u, 0xFFFFFF, 0xFF000000u, 0xFFFFFF};
    // Left square (pixels 8..24) tinted, right square (40..56) not.
    const float left[16] = {-24, -24, 512, 0, -24, -8, 512, 0, -8, -24, 512, 0, -8, -8, 512, 0};
    const float right[16] = {8, -24, 512, 0, 8, -8, 512, 0, 24, -24, 512, 0, 24, -8, 512, 0};
    EXPECT_EQ(renderer.AddTriangleStrip(&tinted, 0, 2, left, nullptr, nullptr, white), 0);
    EXPECT_EQ(renderer.AddTriangleStrip(&untinted, 0, 2, right, nullptr, nullptr, white), 0);
    renderer.End3DRenderer(0);
    renderer.Finish();
    renderer.DetachTargetImage();
  });
  EXPECT_TRUE(RendererColourNear(target.At(16, 16), 0xFF0000));
  EXPECT_TRUE(RendererColourNear(target.At(48, 16), 0xFFFFFF));
}

// A perspective the game gives as a matrix draws into an image as the one built from the
// projection screen does: the same way up and with its centre in the same place. The centre
// sits off the middle (y 20 of 64), so a matrix only turned upside down, or not mirrored at
// all, lands elsewhere.
TEST(DirectlyRendererGL, AGivenPerspectiveDrawsIntoAnImageAsTheBuiltOne) {
  gltest::Rig rig;
  constexpr float kNear = 10, kFar = 1000, kDistance = 512, kHalf = 32, kCentreY = 20;
  // The view's perspective, row by row: x and y over the half sides (y down the view), the
  // centre's offset from the middle, depth from near to far.
  MovenaGL::S3DMatrix given{{kDistance / kHalf, 0, 0, 0,  //
                             0, -kDistance / kHalf, -(kCentreY - kHalf) / kHalf, 0,
                             0, 0, (kFar + kNear) / (kFar - kNear), -2 * kFar * kNear / (kFar - kNear),  //
                             0, 0, 1, 0}};
  const auto draw = [&](RendererImage &target, bool useGiven) {
    rig.RunGL([&] {
      S3DOpenGLDirectlyRenderer renderer;
      renderer.AttachTargetImage(&target.image, nullptr, nullptr);
      const float screen[3] = {32, kCentreY, kDistance};
      renderer.SetProjectionScreen(screen, 1.0, 1.0);
      renderer.SetZClipRange(kNear, kFar);
      if (useGiven) renderer.SetPerspectiveMatrix(-1, &given, true);
      renderer.SetShadingFlag(0);
      renderer.Begin3DRenderer(0);
      renderer.FillClearTarget(kDirectBlack, 0);
      MovenaGL::S3DMaterial material;
      // A triangle above the centre: view y -16..-4 is rows 4..16, widest at the top.
      const float positions[12] = {-16, -16, 512, 0, 16, -16, 512, 0, 0, -4, 512, 0};
      const uint32_t colours[6] = {0xFF000000u, 0x00FF00, 0xFF000000u, 0x00FF00, 0xFF000000u, 0x00FF00};
      const uint32_t corners[3] = {0, 1, 2};
      EXPECT_EQ(renderer.AddIndexedPrimitiveList(&material, 0, 4, 3, 3, positions, nullptr, nullptr, colours, corners), 0);
      renderer.End3DRenderer(0);
      renderer.Finish();
      renderer.DetachTargetImage();
    });
  };
  RendererImage built(64, 64), fromMatrix(64, 64);
  ASSERT_TRUE(built.ok && fromMatrix.ok);
  draw(built, false);
  draw(fromMatrix, true);
  EXPECT_TRUE(RendererColourNear(built.At(32, 6), 0x00FF00));
  EXPECT_TRUE(RendererColourNear(built.At(32, 20), 0));
  EXPECT_TRUE(RendererColourNear(built.At(32, 40), 0));
  uint32_t differing = 0, lit = 0;
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const bool a = (built.At(x, y) & 0xFF00) > 0x8000, b = (fromMatrix.At(x, y) & 0xFF00) > 0x8000;
      lit += a;
      differing += a != b;
    }
  }
  EXPECT_GT(lit, 100u);
  EXPECT_LE(differing, 4u) << "of " << lit << " lit pixels";
}

TEST(DirectlyRendererGL, FeaturesCapacityAndLiveFog) {
  gltest::Rig rig;
  MovenaGL::S3DRenderContextInterface::RenderingCapacity capacity{};
  int32_t feature7 = 0, feature11 = 0;
  ASSERT_TRUE(rig.producer->CompileDefaultShader(1));
  ASSERT_TRUE(rig.producer->CompileDefaultShader(2));
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    feature7 = renderer.SetOptionalFeature(7, 0, nullptr, 0);
    feature11 = renderer.SetOptionalFeature(11, 0, nullptr, 0);
    EXPECT_EQ(renderer.GetRenderingCapacity(&capacity), 0);
    // Phong asked for and present: the Phong program is the current one.
    renderer.SetShadingFlag(MovenaGL::shadingMethodPhong);
    EXPECT_EQ(renderer.GetCurrentProgram(), rig.producer->GetDefaultShader(2));
    renderer.SetShadingFlag(0);
    EXPECT_EQ(renderer.GetCurrentProgram(), rig.producer->GetDefaultShader(0));
    // Fog set while live and disabled stays out of GL until it is enabled.
    renderer.SetShadingFlag(MovenaGL::shadingMethodGouraud);
    auto *gouraud = rig.producer->GetDefaultShader(1);
    ASSERT_EQ(renderer.GetCurrentProgram(), gouraud);
    // The feature value reaches the current program, directly and through a context set.
    const float value = 2.5f;
    EXPECT_EQ(renderer.SetOptionalFeature(10, 0, &value, 4), 0);
    EXPECT_EQ(gouraud->renderState.featureValue, 2.5f);
    gouraud->renderState.featureValue = 0.0f;
    MovenaGL::OptionalContextSet set{};
    set.nOptionMask = 0;
    EXPECT_EQ(renderer.SetOptionalFeature(6, 0, &set, sizeof(set)), 0);
    EXPECT_EQ(gouraud->renderState.featureValue, 2.5f);
    renderer.Begin3DRenderer(0);
    const float before = gouraud->GetCachedUniform(MovenaGL::MGLOpenGLDefaultShader::u_rgbFogColor)[0];
    renderer.SetFog(0xFF0000, 10, 20);
    EXPECT_EQ(gouraud->GetCachedUniform(MovenaGL::MGLOpenGLDefaultShader::u_rgbFogColor)[0], before);
    renderer.EnableFog(true);
    EXPECT_FLOAT_EQ(gouraud->GetCachedUniform(MovenaGL::MGLOpenGLDefaultShader::u_rgbFogColor)[0], 1.0f);
    renderer.End3DRenderer(0);
  });
  EXPECT_EQ(static_cast<uint32_t>(feature7), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<uint32_t>(feature11), 0xFFFFFFFFu);
  EXPECT_EQ(capacity.kind, 0u);
  EXPECT_EQ(capacity.flags2, 256u);
  EXPECT_EQ(capacity.flags1 & 3u, 3u);
  EXPECT_EQ(capacity.maxLights, rig.producer->GetDefaultShader(2)->maxLight);
  EXPECT_GT(capacity.maxTextureSize, 0u);
  EXPECT_EQ(capacity.flags3 & 0x100u, 0x100u);
}

TEST(DirectlyRendererGL, MissingLitProgramsFallBack) {
  gltest::Rig rig;
  MovenaGL::MGLOpenGLShaderProgram *phongChoice = nullptr, *nothingLit = nullptr;
  // Only the non-shading program exists: every method falls back to it.
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.SetShadingFlag(MovenaGL::shadingMethodPhong);
    nothingLit = renderer.GetCurrentProgram();
  });
  EXPECT_EQ(nothingLit, rig.producer->GetDefaultShader(0));
  // With Gouraud and no Phong, Phong asks get Gouraud.
  ASSERT_TRUE(rig.producer->CompileDefaultShader(1));
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.SetShadingFlag(MovenaGL::shadingMethodPhong);
    phongChoice = renderer.GetCurrentProgram();
  });
  EXPECT_EQ(phongChoice, rig.producer->GetDefaultShader(1));
}

TEST(DirectlyRendererGL, AnAttachedCustomShaderIsTheProgram) {
  gltest::Rig rig;
  MovenaGL::S3DCustomShader *blur = rig.producer->CreateEffectShader(L"GAUSSIAN_BLUR_1X9");
  MovenaGL::S3DCustomShader *phong = nullptr;
  ASSERT_TRUE(rig.producer->CompileDefaultShader(2));
  phong = rig.producer->CreateEffectShader(L"DEFAULT_PHONG");
  ASSERT_NE(blur, nullptr);
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.AttachCustomShader(blur);
    EXPECT_EQ(renderer.GetCustomShader(), blur);
    EXPECT_EQ(static_cast<void *>(renderer.GetCurrentProgram()), static_cast<void *>(blur));
    // A default program is not a custom shader: the shading flags choose again.
    renderer.AttachCustomShader(phong);
    EXPECT_EQ(renderer.GetCustomShader(), nullptr);
    EXPECT_EQ(renderer.GetCurrentProgram(), rig.producer->GetDefaultShader(0));
    EXPECT_EQ(renderer.SetCustomShaderUniform(L"u_fpEffectAlpha", 1, nullptr, 0), 1);
  });
}

TEST(DirectlyRendererGL, WithoutAProgramFeaturesChangeNothing) {
  // Off the GL thread no device is found: no program, no GL call, and a culling feature is
  // taken without effect.
  S3DOpenGLDirectlyRenderer renderer;
  EXPECT_EQ(renderer.GetCurrentProgram(), nullptr);
  EXPECT_EQ(renderer.SetOptionalFeature(3, 2, nullptr, 0), 0);
  EXPECT_EQ(renderer.GetRenderDeviceObject(), nullptr);
}

// An image's 2D draws go through a material its memory keeps, which ends with the image: an
// image made in the storage of one that ended, drawn the same way, shows its own pixels.
TEST(DirectlyRendererGL, AnImageMadeWhereAnEndedOneWasShowsItsOwnPixels) {
  gltest::Rig rig;
  RendererImage target(8, 8);
  ASSERT_TRUE(target.ok);
  alignas(RendererImage) unsigned char storage[sizeof(RendererImage)];
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    renderer.FillClearTarget(kDirectBlack, 0);
    MovenaGL::MGLPaintParam param{};
    param.nFlags = MovenaGL::paintFixedPosition;
    auto *red = new (storage) RendererImage(2, 2, 0xFFFF0000u);
    ASSERT_TRUE(red->ok);
    EXPECT_EQ(renderer.DrawImage(&param, &red->image, nullptr), 0);
    red->~RendererImage();
    auto *green = new (storage) RendererImage(2, 2, 0xFF00FF00u);
    ASSERT_TRUE(green->ok);
    param.ptPaintX = 0x40000;  // four pixels to the right
    EXPECT_EQ(renderer.DrawImage(&param, &green->image, nullptr), 0);
    renderer.Finish();
    renderer.DetachTargetImage();
    green->~RendererImage();
  });
  EXPECT_TRUE(RendererColourNear(target.At(1, 1), 0xFF0000));
  EXPECT_TRUE(RendererColourNear(target.At(5, 1), 0x00FF00));
}

}  // namespace

namespace {

// One lit square at the screen distance through the Phong program, its material reading the
// renderer's environment and refraction images; answers the centre pixel. `before` runs once
// the renderer is live, `after` just before the square is drawn.
template <class Before, class After>
uint32_t DrawEnvironmentSquare(gltest::Rig &rig, Before before, After after) {
  RendererImage target(64, 64);
  if (!target.ok) return 0;
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    const float screen[3] = {32, 32, 512};
    renderer.SetProjectionScreen(screen, 1.0, 1.0);
    renderer.SetShadingFlag(MovenaGL::shadingMethodPhong);
    MovenaGL::Light light{};
    light.typeLight = MovenaGL::lightTypeVector;
    light.rgbColor = 0xFFFFFF;
    light.fpBrightness = 0.25f;
    light.vecDirection[2] = 1.0f;
    renderer.SetLightEntries(&light, 1);
    renderer.Begin3DRenderer(0);
    renderer.FillClearTarget(kDirectBlack, 0);
    before(renderer);
    MovenaGL::S3DMaterial material;
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    surface.flagsShading = MovenaGL::shadingMethodPhong | MovenaGL::shadingGEnvironmentMapping |
                           MovenaGL::shadingRefractEnvMapping;
    surface.colorBase = {0x808080, 0};
    surface.nDiffusion = 256;
    surface.nReflection = 128;
    material.SetSurfaceAttribute(surface);
    after(renderer);
    const float positions[16] = {-8, -8, 512, 0, -8, 8, 512, 0, 8, -8, 512, 0, 8, 8, 512, 0};
    const float normals[16] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
    const uint32_t colours[8] = {0xFF000000u, 0x404040, 0xFF000000u, 0x404040,
                                 0xFF000000u, 0x404040, 0xFF000000u, 0x404040};
    EXPECT_EQ(renderer.AddTriangleStrip(&material, 0, 2, positions, normals, nullptr, colours), 0);
    renderer.End3DRenderer(0);
    renderer.Finish();
    renderer.DetachTargetImage();
  });
  return target.At(32, 32);
}

}  // namespace

// A program may free the environment, refraction or viewport-depth image while the renderer
// (and the program it draws with) still names it: the next draw reads none of them and shows
// what a renderer never given them shows.
TEST(DirectlyRendererGL, EnvironmentImagesThatEndAreReadNoMore) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.producer->CompileDefaultShader(2));
  auto *phong = rig.producer->GetDefaultShader(2);
  const auto nothing = [](S3DOpenGLDirectlyRenderer &) {};
  const uint32_t plain = DrawEnvironmentSquare(rig, nothing, nothing);

  std::unique_ptr<RendererImage> env, refraction, depth;
  const auto setImages = [&](S3DOpenGLDirectlyRenderer &renderer) {
    env = std::make_unique<RendererImage>(4, 4, 0xFFFF0000u);
    refraction = std::make_unique<RendererImage>(4, 4, 0xFF0000FFu);
    depth = std::make_unique<RendererImage>(4, 4, 0xFFFFFFFFu);
    renderer.SetEnvironmentMappingImage(&env->image, 1);
    renderer.SetEnvironmentMappingImage(&depth->image, 0x200);
    MovenaGL::EnvMappingParam set{&refraction->image, 3, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
    renderer.SetOptionalFeature(MovenaGL::featureEnvMap, MovenaGL::envMappingRefraction, &set, sizeof(set));
  };
  const uint32_t shown = DrawEnvironmentSquare(rig, setImages, nothing);
  bool named = false, cleared = false;
  const uint32_t afterEnd = DrawEnvironmentSquare(rig, setImages, [&](S3DOpenGLDirectlyRenderer &) {
    named = phong->renderState.viewportImage == &refraction->image && phong->renderState.viewportDepth == &depth->image;
    env.reset();
    refraction.reset();
    depth.reset();
    cleared = phong->renderState.viewportImage == nullptr && phong->renderState.viewportDepth == nullptr;
  });
  EXPECT_TRUE(named);
  EXPECT_TRUE(cleared);
  EXPECT_NE(plain & 0xFFFFFF, 0u);
  EXPECT_NE(shown & 0xFFFFFF, plain & 0xFFFFFF) << std::hex << shown << " " << plain;
  EXPECT_EQ(afterEnd & 0xFFFFFF, plain & 0xFFFFFF) << std::hex << afterEnd << " " << plain;
}

namespace {

std::unique_ptr<MovenaGL::MGLSmartImage> EndingImage(uint32_t side) {
  auto image = std::make_unique<MovenaGL::MGLSmartImage>();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = info.height = side;
  return image->CreateBuffer(&info, 0, 1, 0) == 0 ? std::move(image) : nullptr;
}

}  // namespace

// A program may free its target, or one of its further targets, while the renderer still draws
// into it: the renderer names it no more (a further target leaves a gap) and goes on drawing
// into the next target it is given.
TEST(DirectlyRendererGL, TargetsThatEndAreLetGo) {
  gltest::Rig rig;
  RendererImage next(8, 8);
  ASSERT_TRUE(next.ok);
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    auto target = EndingImage(8);
    auto extra = EndingImage(8);
    auto kept = EndingImage(8);
    ASSERT_TRUE(target && extra && kept);
    ASSERT_EQ(renderer.AttachTargetImage(target.get(), nullptr, nullptr), 0);
    MovenaGL::MGLImageObject *extras[2] = {extra.get(), kept.get()};
    ASSERT_EQ(renderer.AttachMultiTargetImages(extras, 2), 0);
    renderer.FillClearTarget(kDirectBlack, 0);
    extra.reset();
    uint64_t count = 0;
    MovenaGL::MGLImageObject **named = renderer.GetMultiTargetImages(&count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(named[0], nullptr);
    EXPECT_EQ(named[1], kept.get());
    renderer.FillRectangle(0, 0, 8, 8, 0xFF2040FFu, 0, 0.0);
    target.reset();
    ASSERT_EQ(renderer.GetTargetImage(), nullptr);
    renderer.FillRectangle(0, 0, 8, 8, 0xFFFF2040u, 0, 0.0);
    renderer.Finish();
    ASSERT_EQ(renderer.AttachTargetImage(&next.image, nullptr, nullptr), 0);
    renderer.FillClearTarget(kDirectBlack, 0);
    EXPECT_EQ(renderer.FillRectangle(2, 2, 4, 4, 0xFFFF2040u, 0, 0.0), 0);
    renderer.Finish();
    renderer.DetachTargetImage();
  });
  EXPECT_TRUE(RendererColourNear(next.At(3, 3), 0xFF2040));
  EXPECT_TRUE(RendererColourNear(next.At(0, 0), 0));
}
