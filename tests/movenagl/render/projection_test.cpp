/*
 * Checks the projection arithmetic of the render parameter context, using a recording subclass to
 * see what was passed on. The tests share a 640 by 480 viewport, whose default screen has its
 * centre at (320, 240) and lies 512 from the eye; many expected numbers follow from these three
 * values. They go from the perspective matrix and projected points to sphere culling, the two
 * parallax eyes and the placing of a flat plane in the scene. The last test covers image meshes,
 * which are split into triangles that each carry an affine and a clip. Table rows build a fresh
 * context, so no state leaks from one row to the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/movenagl/image/mgl_image.h"
#include "tests/movenagl/render/recording_context.h"

namespace {

using MovenaGL::MGLRect;
using render_test::RecordingContext;

// Only the rectangle is given; both image pointers are null, because these tests need the
// viewport's size and no pixels.
void SetProjectionViewport(RecordingContext *context, int32_t width, int32_t height) {
  const MGLRect view{0, 0, width, height};
  context->AttachTargetImage(nullptr, nullptr, &view);
}

TEST(RenderProjection, PerspectiveMatrixFromTheScreen) {
  RecordingContext context;
  SetProjectionViewport(&context, 640, 480);
  MovenaGL::S3DMatrix m{};
  EXPECT_EQ(context.GetPerspectiveMatrix(&m), 1);
  // The scales are 512 / 320 = 1.6 and -512 / 240, negative because screen y runs downward. The
  // depth row maps the clip range 0.1 to 3000 onto -1 to 1: at z = 0.1, (0.1 * 3000.1 - 600) /
  // 2999.9 = -0.1, and dividing by w = z gives -1.
  const float expected[16] = {1.6f, 0, 0, 0, 0, -512.0f / 240, 0, 0, 0, 0, 3000.1f / 2999.9f, -600.0f / 2999.9f, 0, 0, 1, 0};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected[i], 1e-4) << i;
  // A stored matrix wins when enabled.
  MovenaGL::S3DMatrix stored{};
  stored.m[5] = 42;
  context.SetPerspectiveMatrix(7, &stored, true);
  context.GetPerspectiveMatrix(&m);
  EXPECT_EQ(m.m[5], 42);
  // Disabling brings the computed matrix back, so element 0 is 1.6 again and not the stored
  // matrix's 0.
  context.EnablePerspectiveMatrix(false);
  context.GetPerspectiveMatrix(&m);
  EXPECT_NEAR(m.m[0], 1.6, 1e-6);
}

TEST(RenderProjection, ProjectedPositions) {
  // A visible point lands at centre + coordinate * 512 / z. The last row gives 320 + 100 * 512 /
  // 1024 = 370 and 240 - 50 / 2 = 215. The row past the limit would land 512000 pixels to the
  // right, against a limit of 100.
  struct ProjectionRow {
    const char *name;
    double point[3], limit;
    bool visible;
    double x, y;
  } rows[] = {
      {"on the axis at the screen", {0, 0, 512}, 100000, true, 320, 240},
      {"behind the eye", {0, 0, -1}, 100000, false, 0, 0},
      {"past the limit", {1000, 0, 1}, 100, false, 0, 0},
      {"half way right", {100, -50, 1024}, 100000, true, 370, 215},
  };
  for (const auto &row : rows) {
    RecordingContext context;
    SetProjectionViewport(&context, 640, 480);
    // The -1 marks show whether a refused point leaves the output alone.
    double out[2] = {-1, -1};
    EXPECT_EQ(context.GetProjectedPosition(out, row.point, row.limit), row.visible) << row.name;
    if (row.visible) {
      EXPECT_NEAR(out[0], row.x, 1e-9) << row.name;
      EXPECT_NEAR(out[1], row.y, 1e-9) << row.name;
    } else {
      EXPECT_EQ(out[0], -1) << row.name;
    }
  }
  // A parallel projection scales by zScale alone, the pixel aspect across; nothing is behind it.
  struct ParallelRow {
    const char *name;
    double point[3];
    double x, y;
  } parallel[] = {
      {"scaled", {100, -50, 7}, 420, 140},
      {"behind the eye", {0, 0, -5}, 320, 240},
  };
  for (const auto &row : parallel) {
    RecordingContext context;
    SetProjectionViewport(&context, 640, 480);
    // A screen distance of 0 selects the parallel projection.
    const float flat[3] = {320, 240, 0};
    // Across, the scale is divided by the aspect: 320 + 100 * 2 / 2 = 420. Down, it is used as it
    // is: 240 - 50 * 2 = 140. The z of 7 has no part in either.
    context.SetProjectionScreen(flat, 2.0, 2.0);
    double out[2] = {-1, -1};
    ASSERT_TRUE(context.GetProjectedPosition(out, row.point, 100)) << row.name;
    EXPECT_NEAR(out[0], row.x, 1e-9) << row.name;
    EXPECT_NEAR(out[1], row.y, 1e-9) << row.name;
  }

  // The current transformation and camera move the point first.
  RecordingContext context;
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The camera position is subtracted, so the origin ends at depth 0 + 500 + 12 = 512, in front of
  // the eye.
  const double shift[3] = {0, 0, 500}, camera[3] = {0, 0, -12};
  context.SetMatrixTransformation(identity, shift, nullptr, 0);
  context.SetCamera(identity, camera);
  const double origin[3] = {0, 0, 0};
  double out[2];
  ASSERT_TRUE(context.GetProjectedPosition(out, origin, 100000));
  EXPECT_NEAR(out[0], 320, 1e-9);
}

// A sphere counts as inside when part of it may be seen. At z = -5 a radius of 10 reaches z = 5,
// past the eye plane, while at z = -100 it does not. At x = -330 the centre falls on pixel -10 and
// a radius of 20 brings it back to 10.
TEST(RenderProjection, SpheresAgainstTheView) {
  struct SphereRow {
    const char *name;
    double centre[3], radius;
    bool inside;
  } rows[] = {
      {"centre of the view", {0, 0, 512}, 1, true},
      {"behind the eye", {0, 0, -100}, 10, false},
      {"behind but touching the eye plane", {0, 0, -5}, 10, true},
      {"far left", {-2000, 0, 512}, 10, false},
      {"left edge overlap", {-330, 0, 512}, 20, true},
      {"below", {0, 2000, 512}, 10, false},
  };
  for (const auto &row : rows) {
    RecordingContext context;
    SetProjectionViewport(&context, 640, 480);
    // The qualified call is needed: RecordingContext overrides this method with one that returns
    // true for any sphere.
    EXPECT_EQ(context.S3DRenderParameterContext::IsSphereIntoView(row.centre, row.radius), row.inside) << row.name;
  }
  // Parallel projection: the sphere's square on the screen against the viewport, no eye plane.
  struct FlatRow {
    const char *name;
    double centre[3], radius;
    bool inside;
  } flat[] = {
      {"behind the eye", {0, 0, -100}, 1, true},
      {"overlapping the left edge", {-330, 0, 5}, 20, true},
      {"past the left edge", {-400, 0, 5}, 10, false},
      {"past the bottom", {0, 300, 5}, 10, false},
  };
  for (const auto &row : flat) {
    RecordingContext context;
    SetProjectionViewport(&context, 640, 480);
    const float screen[3] = {320, 240, 0};
    context.SetProjectionScreen(screen, 1.0, 1.0);
    EXPECT_EQ(context.S3DRenderParameterContext::IsSphereIntoView(row.centre, row.radius), row.inside) << row.name;
  }
  // A scaled model: distances are measured in its own units.
  RecordingContext context;
  SetProjectionViewport(&context, 640, 480);
  // Scaled by 10, the centre at -1 lies 10 behind the eye. Radius 1.5 becomes 15 and crosses the
  // eye plane; radius 0.5 becomes 5 and does not.
  const double scale[9] = {10, 0, 0, 0, 10, 0, 0, 0, 10}, none[3] = {0, 0, 0};
  context.SetMatrixTransformation(scale, none, nullptr, 0);
  const double behind[3] = {0, 0, -1};
  EXPECT_TRUE(context.S3DRenderParameterContext::IsSphereIntoView(behind, 1.5));
  EXPECT_FALSE(context.S3DRenderParameterContext::IsSphereIntoView(behind, 0.5));
}

TEST(RenderProjection, ViewTransformationOfAParallaxEye) {
  RecordingContext context;
  // The first value is the eye's offset, the second turns the focus on when it is not 0, and the
  // third shifts the screen.
  context.SetParallax(10, 0, 0);
  double m[9], v[3];
  context.ComputeViewTransformation(m, v);
  EXPECT_EQ(v[0], 0);  // no view selected: no parallax
  context.SelectParallaxView(0);
  context.ComputeViewTransformation(m, v);
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(m[2], 0);
  EXPECT_EQ(v[0], -10);
  context.SelectParallaxView(1);  // the other eye sits on the other side
  context.ComputeViewTransformation(m, v);
  EXPECT_EQ(v[0], 10);
  context.SelectParallaxView(0);
  // With a focus the eye also turns toward the focus point.
  context.SetParallax(10, 1, 0);
  context.ComputeViewTransformation(m, v);
  // This is the sine of the turn, offset over the distance from eye to focus point. The tolerance
  // is tight enough to tell it from the tangent, 10 / 512.
  EXPECT_NEAR(m[2], 10 / std::sqrt(100.0 + 512.0 * 512.0), 1e-12);

  RecordingContext target;
  context.SetParallax(10, 0, 5);
  context.ApplyParallaxView(&target, 1);
  // The camera position has the opposite sign to the translation computed above for the same view.
  EXPECT_EQ(target.position[0], -10);
  EXPECT_EQ(target.screen[0], 315);
  context.ApplyParallaxView(&target, 0);
  EXPECT_EQ(target.position[0], 10);
  // The shift starts from the source's own screen, 320 + 5; had it started from the target's 315,
  // the result would be 320.
  EXPECT_EQ(target.screen[0], 325);
  context.ApplyParallaxView(&target, 2);  // neither eye: the screen stays where it was based
  // The same 10 that the call for view 0 left, while the screen does change.
  EXPECT_EQ(target.position[0], 10);
  EXPECT_EQ(target.screen[0], 320);
  // With a focus the two eyes turn toward each other.
  context.SetParallax(10, 1, 0);
  context.ApplyParallaxView(&target, 0);
  // Saved now, because the next call overwrites the recorded camera.
  const double left = target.camera[2];
  context.ApplyParallaxView(&target, 1);
  EXPECT_NEAR(left, -10 / std::sqrt(100.0 + 512.0 * 512.0), 1e-12);
  EXPECT_NEAR(target.camera[2], -left, 1e-12);
}

TEST(RenderProjection, InverseCameraAndScreenPlane) {
  RecordingContext context;
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, at[3] = {0, 0, 5};
  context.SetCamera(identity, at);
  // The camera subtracts (0,0,5), so its inverse, stored as the current transformation, adds it.
  EXPECT_EQ(context.SetInverseCameraTransformation(nullptr, 0), 0);
  double m[9], p[3];
  context.GetMatrixTransformation(m, p, nullptr, nullptr);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], identity[i]) << i;
  EXPECT_EQ(p[2], 5);

  // A point placed on the screen plane projects back onto its pixel, with and without a node,
  // at the plane's own depth and at a given one.
  // Without a depth the plane lies at the screen distance, or half way between the clip planes
  // when the screen lies outside them.
  struct PlaneRow {
    const char *name;
    bool node;
    uint32_t flags;
    double depth;
    double zNear, zFar;  // 0: the defaults
    double planeDepth;
  } rows[] = {
      {"no node", false, 0, 0, 0, 0, 512},
      {"node", true, 0, 0, 0, 0, 512},
      {"node at depth", true, 2, 2000, 0, 0, 2000},
      {"no node at depth", false, 4, 100, 0, 0, 100},
      {"screen before the near plane", false, 0, 0, 600, 3000, 1800},
      {"screen past the far plane", true, 0, 0, 10, 500, 255},
  };
  for (const auto &row : rows) {
    RecordingContext source;
    // A quarter turn about y and an eye off the origin, so that a wrong inverse or a swapped order
    // would show in the result.
    const double turn[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0}, eye[3] = {3, 4, 5};
    source.SetCamera(turn, eye);
    if (row.zNear != 0) source.SetZClipRange(row.zNear, row.zFar);
    // The node doubles and then moves by (7, 9), so pixel (100, 50) should come out at (207, 109).
    if (row.node) source.SetTransformation(MovenaGL::MGLAffine{2, 0, 0, 2, 7, 9}, 0);
    RecordingContext plane;
    // The target needs the same camera: the transformation it receives undoes that camera when the
    // plane is projected.
    plane.SetCamera(turn, eye);
    source.SetScreenPlaneTransformation(&plane, row.flags, row.depth);
    const double pixel[3] = {100, 50, 0};
    double out[2];
    // The plane's own coordinates are pixels, so a flat point with z = 0 goes in and a screen
    // pixel comes out.
    ASSERT_TRUE(plane.GetProjectedPosition(out, pixel, 100000)) << row.name;
    const double x = row.node ? 2 * 100 + 7 : 100, y = row.node ? 2 * 50 + 9 : 50;
    EXPECT_NEAR(out[0], x, 1e-6) << row.name;
    EXPECT_NEAR(out[1], y, 1e-6) << row.name;
    double pp[3];
    plane.GetMatrixTransformation(nullptr, pp, nullptr, nullptr);
    // The camera maps the plane's origin to the plane's depth.
    const double depth = turn[6] * pp[0] + turn[7] * pp[1] + turn[8] * pp[2] - eye[2];
    EXPECT_NEAR(depth, row.planeDepth, 1e-6) << row.name;
  }
}

TEST(RenderProjection, MeshesBecomeImageTriangles) {
  MovenaGL::MGLImage image;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 20;
  info.height = 10;
  image.CreateBuffer(&info, 0, 1, 0);
  RecordingContext context;
  // A 2 x 1 grid scaled by 3 from the image.
  const float points[12] = {0, 0, 30, 0, 60, 0, 0, 30, 30, 30, 60, 30};
  MovenaGL::MGLPaintParam param{};
  param.nFlags = 0x1;
  EXPECT_EQ(context.DrawMesh(points, nullptr, 2, 1, &param, &image, nullptr), 0);
  ASSERT_EQ(context.drawn.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    // Two cells of two triangles give four draws. Bits 0x300 are set on all but the last, which
    // has the caller's flags alone.
    EXPECT_EQ(context.drawn[i].flags, i == 3 ? 0x1u : 0x301u) << i;
    EXPECT_FLOAT_EQ(context.drawn[i].affine.a11, 3) << i;
    EXPECT_FLOAT_EQ(context.drawn[i].affine.a22, 3) << i;
    EXPECT_NEAR(context.drawn[i].affine.a13, 0, 1e-5) << i;
    ASSERT_EQ(context.drawn[i].clip.size(), 6u);
  }
  // The second triangle of a cell: top right, bottom left, bottom right.
  EXPECT_EQ(context.drawn[1].clip, (std::vector<float>{30, 0, 0, 30, 30, 30}));

  // A source rectangle gives the texture origin and size: its 10 x 5 texels over 60 x 30.
  context.drawn.clear();
  // Ten texels over 60 units give a scale of 6, and the source corner (4, 2) must land on the
  // origin, hence offsets of -4 * 6 = -24 and -2 * 6 = -12.
  const MGLRect source{4, 2, 10, 5};
  EXPECT_EQ(context.DrawMesh(points, nullptr, 2, 1, &param, &image, &source), 0);
  ASSERT_EQ(context.drawn.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(context.drawn[i].affine.a11, 6) << i;
    EXPECT_FLOAT_EQ(context.drawn[i].affine.a22, 6) << i;
    EXPECT_NEAR(context.drawn[i].affine.a13, -24, 1e-4) << i;
    EXPECT_NEAR(context.drawn[i].affine.a23, -12, 1e-4) << i;
  }

  context.drawn.clear();
  EXPECT_EQ(context.DrawMesh(points, nullptr, 2, 1, &param, nullptr, nullptr), 3);
  // The array holds six points, so a grid this large has to be refused before any point is read.
  EXPECT_EQ(context.DrawMesh(points, nullptr, 300, 300, &param, &image, nullptr), 3);
  // Adding 1 to 0xFFFFFFFF in 32 bits gives 0, so a size check done in that width would wrap
  // around; the refusal must still come.
  EXPECT_EQ(context.DrawMesh(points, nullptr, 0xFFFFFFFF, 0xFFFFFFFF, &param, &image, nullptr), 3);
  // An empty grid or list counts as success and draws nothing, even with null arrays in the list's
  // case.
  EXPECT_EQ(context.DrawMesh(points, nullptr, 0, 1, &param, &image, nullptr), 0);
  EXPECT_EQ(context.DrawImageList(0, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(context.drawn.empty());

  const MGLRect rect{1, 2, 3, 4};
  MovenaGL::MGLPaintParam params[2] = {param, param};
  MovenaGL::MGLImageObject *images[2] = {&image, &image};
  EXPECT_EQ(context.DrawImageList(2, params, images, nullptr), 0);
  EXPECT_EQ(context.DrawImageList(1, params, images, &rect), 0);
  ASSERT_EQ(context.drawn.size(), 3u);
  // Compared by address: the rectangle's pointer is handed through to the draw.
  EXPECT_EQ(context.drawn[2].extra, &rect);

  // The unit triangle goes to a corner at (10, 10) with sides of 10 and 20, which are the two
  // scales and the offset expected below.
  const float dst[6] = {10, 10, 20, 10, 10, 30}, src[6] = {0, 0, 1, 0, 0, 1};
  EXPECT_EQ(context.DrawTriangleImage(dst, src, &param, &image, &rect), 0);
  EXPECT_EQ(context.drawn.back().flags, 0x1u);
  EXPECT_FLOAT_EQ(context.drawn.back().affine.a11, 10);
  EXPECT_FLOAT_EQ(context.drawn.back().affine.a22, 20);
  EXPECT_FLOAT_EQ(context.drawn.back().affine.a13, 10);

  // Given texture coordinates win over the image's grid.
  context.drawn.clear();
  // The coordinates span 10 by 5 while the image is 20 by 10, so the scale is 60 / 10 = 6 and not
  // 3.
  const float coords[12] = {0, 0, 5, 0, 10, 0, 0, 5, 5, 5, 10, 5};
  EXPECT_EQ(context.DrawMesh(points, coords, 2, 1, &param, &image, nullptr), 0);
  ASSERT_EQ(context.drawn.size(), 4u);
  EXPECT_FLOAT_EQ(context.drawn[2].affine.a11, 6);
  EXPECT_FLOAT_EQ(context.drawn[2].affine.a22, 6);
  // A source triangle without area gives a flat, finite affine at the first corner.
  const float line[6] = {0, 0, 1, 0, 2, 0};
  EXPECT_EQ(context.DrawTriangleImage(dst, line, &param, &image, nullptr), 0);
  // A reference into the vector, valid only until the next draw is recorded.
  const MovenaGL::MGLAffine &flat = context.drawn.back().affine;
  for (float v : {flat.a11, flat.a21, flat.a12, flat.a22}) EXPECT_EQ(v, 0);
  EXPECT_FLOAT_EQ(flat.a13, 10);
  EXPECT_FLOAT_EQ(flat.a23, 10);
}

}  // namespace
