// A surface refracting the viewport image behind it: the bend moves the sample across the screen
// by an amount the projection's focal length sets, so a far view shifts it by more pixels.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/render/context/s3d_render_context_types.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "tools/gl_rig/gl_rig.h"
#include "renderer_test_images.h"

namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::S3DOpenGLBufferedRenderer;
using gltest::RendererImage;

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// The colour at the centre of a 64-pixel target where a square tilted about the vertical axis
// (its normal 30 degrees off the view) refracts a viewport image that is blue left of column 8,
// red up to column 24 and green from there on. The material bends the ray by a ratio of 2: the refracted direction
// leans about 0.27 towards -x. The square is drawn once per distance, in order, in one scene.
uint32_t CentreThroughRefraction(gltest::Rig &rig, std::initializer_list<float> distances) {
  RendererImage target(64, 64);
  RendererImage viewport(64, 64, kGreen);
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 24; ++x) viewport.Set(x, y, x < 8 ? kBlue : kRed);
  }
  RendererImage depth(64, 64, 0xFFFFFFFFu);
  S3DOpenGLBufferedRenderer renderer(rig.producer);
  EXPECT_TRUE(target.ok && renderer.AttachTargetImage(&target.image, nullptr, nullptr) == 0);
  const float first[3] = {32, 32, *distances.begin()};
  renderer.SetProjectionScreen(first, 1.0, 1.0);
  renderer.SetShadingFlag(MovenaGL::shadingMethodPhong);
  renderer.SetEnvironmentMappingImage(&viewport.image, MovenaGL::envMappingRefraction | 3);  // viewport
  renderer.SetEnvironmentMappingImage(&depth.image, 0x200);
  S3DMaterial material;
  MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
  surface.flagsShading = MovenaGL::shadingMethodPhong | MovenaGL::shadingRefractEnvMapping;
  surface.colorBase = {0, 0};
  surface.nDiffusion = 0;
  surface.nAmbient = 0;
  surface.nReflection = 256;
  surface.fpRefraction = 2.0f;
  material.SetSurfaceAttribute(surface);
  renderer.FillClearTarget(0xFF000000u, 0);
  const float nx = 0.5f, nz = -0.8660254f;
  const float normals[16] = {nx, 0, nz, 0, nx, 0, nz, 0, nx, 0, nz, 0, nx, 0, nz, 0};
  renderer.Begin3DRenderer(0);
  for (const float distance : distances) {
    const float screen[3] = {32, 32, distance};
    renderer.SetProjectionScreen(screen, 1.0, 1.0);
    // At the depth of the screen a unit is a pixel: the square covers the middle half.
    const float h = 16.0f;
    const float positions[16] = {-h, -h, distance, 0, -h, h, distance, 0, h, -h, distance, 0, h, h, distance, 0};
    renderer.AddTriangleStrip(&material, S3DOpenGLBufferedRenderer::renderNoMerge, 2, positions, normals, nullptr,
                              nullptr);
  }
  renderer.End3DRenderer(0);
  renderer.Finish();
  renderer.DetachTargetImage();
  return target.At(32, 32) & 0xFFFFFF;
}

}  // namespace

// With the viewport mapping the sample moves by bend x distance x 0.1 pixels: 0.27 x 51.2, about
// 14 pixels, from column 32 over the edge at 24 into the red (and short of the blue); at a tenth
// of the distance it moves about 1.4 pixels and stays green. A projection changed within the
// scene moves the next draw's sample by its own distance.
TEST(ViewportRefractionGL, TheFocalLengthScalesTheShiftOfTheSample) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.producer->CompileDefaultShader(2));
  const struct {
    std::initializer_list<float> distances;
    uint32_t expected;
  } rows[] = {{{512.0f}, kRed}, {{51.2f}, kGreen}, {{51.2f, 512.0f}, kRed}, {{512.0f, 51.2f}, kGreen}};
  for (const auto &row : rows) {
    const uint32_t centre = CentreThroughRefraction(rig, row.distances);
    EXPECT_TRUE(gltest::RendererColourNear(centre, row.expected & 0xFFFFFF))
        << "last distance " << *(row.distances.end() - 1) << std::hex << ": " << centre;
  }
}
