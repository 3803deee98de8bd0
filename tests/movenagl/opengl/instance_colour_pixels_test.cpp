// A vertex buffer drawn as instances whose colours tint and fade them, through the OpenGL
// renderer on llvmpipe and through the software renderer: an instance's colour addend and its
// alpha must show alike on both.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/software/s3d_software_renderer.h"
#include "renderer_test_images.h"
#include "tests/movenagl/render/software_test_support.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

// Draws one quad as several instances and reads the pixels back, to hold both renderers, and both
// ways of drawing on GL, to the same expected colours. BuildQuad records the quad, Instances
// gathers a matrix and a colour pair for each copy, and DrawInstances runs the same pass on either
// renderer type. Software and OpenGL give that pass a target and return its pixels row by row, so
// one index means the same point in both. The last case passes no instances and relies on those
// the variant buffer keeps.
constexpr int kSize = 64;
constexpr uint32_t kQuadColour = 0x20C040;

// A 16 x 16 quad left of the centre at the screen distance, in one vertex colour.
void BuildQuad(MovenaGL::S3DRenderBuffer &owner, MovenaGL::S3DMaterial &material) {
  software_test::MakeFlatMaterial(&material);
  // Four floats a vertex, z at the screen distance of 512, so x and y are pixel offsets from the
  // centre (32, 32): the quad covers x 8 to 24 and y 24 to 40.
  const float positions[16] = {-24, -8, 512, 0, -8, -8, 512, 0, -8, 8, 512, 0, -24, 8, 512, 0};
  // Per vertex a (multiplier, addend) pair: unlit, the addend is the colour.
  uint32_t colours[8];
  // The multiplier has full alpha and zero colour, so the quad is opaque and only the addend
  // shows.
  for (int v = 0; v < 4; ++v) colours[2 * v] = 0xFF000000u, colours[2 * v + 1] = kQuadColour;
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(owner.AddIndexedPrimitiveList(&material, 0, MovenaGL::primitiveTriangle, 6, 4, positions, nullptr, nullptr,
                                          colours, indices),
            0);
}

// Matrix i takes the 16 floats from i * 16 and belongs to colour i. Add extends both vectors
// together, and the number of colours serves as the instance count.
struct Instances {
  std::vector<float> matrices;
  std::vector<MovenaGL::Color3D> colours;
  void Add(float x, MovenaGL::Color3D colour) {
    // Row by row, with the shift in the fourth element: x = 28 moves the quad from 8 to 24 over to
    // 36 to 52.
    const float m[16] = {1, 0, 0, x, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    matrices.insert(matrices.end(), m, m + 16);
    colours.push_back(colour);
  }
};

template <class Renderer>
int32_t DrawInstances(Renderer &renderer, MovenaGL::S3DVertexBufferInterface *buffer, const Instances &instances) {
  const float screen[3] = {32, 32, 512};
  renderer.SetProjectionScreen(screen, 1.0, 1.0);
  renderer.SetShadingFlag(0);
  renderer.Begin3DRenderer(0);
  // Opaque black below, so a half faded instance shows simply half its colour.
  renderer.FillClearTarget(0xFF000000u, 0);
  MovenaGL::S3DMaterial material;
  software_test::MakeFlatMaterial(&material);
  // The result is kept until after End3DRenderer and Finish, so the pass is closed even when the
  // draw fails. An empty Instances gives a count of 0.
  const int32_t result = renderer.AddVertexBuffer(&material, 0, buffer, 0, -1, instances.colours.size(),
                                                  instances.matrices.data(), instances.colours.data());
  renderer.End3DRenderer(0);
  renderer.Finish();
  return result;
}

std::vector<uint32_t> Software(const Instances &instances) {
  MovenaGL::S3DMaterial material;
  MovenaGL::S3DRenderBuffer owner;
  BuildQuad(owner, material);
  software_test::SoftImage target(kSize, kSize);
  MovenaGL::S3DSoftwareRenderer renderer;
  EXPECT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  EXPECT_EQ(DrawInstances(renderer, &owner, instances), 0);
  // Detached before the pixels are read and before the target goes out of scope.
  renderer.DetachTargetImage();
  return target.Pixels();
}

std::vector<uint32_t> OpenGL(gltest::Rig &rig, const Instances &instances) {
  gltest::RendererImage target(kSize, kSize);
  EXPECT_TRUE(target.ok);
  // The lambda captures locals by reference and the pixels are read after it, so this relies on
  // RunGL returning only when the work is done.
  rig.RunGL([&] {
    MovenaGL::S3DMaterial material;
    MovenaGL::S3DRenderBuffer owner;
    BuildQuad(owner, material);
    MovenaGL::S3DOpenGLDirectlyRenderer renderer;
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    EXPECT_EQ(DrawInstances(renderer, &owner, instances), 0);
    renderer.DetachTargetImage();
    // Releases the quad's device resources while still on the GL thread and before the owner is
    // destroyed.
    owner.ReleaseAllDeviceResources();
  });
  std::vector<uint32_t> pixels;
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x) pixels.push_back(target.At(x, y));
  return pixels;
}

::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance = 6) {
  // Compares red, green and blue and leaves alpha out; the first channel beyond the tolerance ends
  // the check.
  for (int shift : {16, 8, 0}) {
    // Signed, so that a value below the wanted one gives a negative difference instead of wrapping
    // round.
    const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(d) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "%08X is not near %06X", got, want);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(InstanceColourPixelsGL, ATintedHalfTransparentInstanceLooksAlikeOnBothRenderers) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext()) << rig.window->ContextError();
  Instances instances;
  instances.Add(0, {0xFFFFFFFFu, 0});           // as recorded
  instances.Add(28, {0x80FFFFFFu, 0x00600000u});  // red added, then half faded over black
  const std::vector<uint32_t> soft = Software(instances);
  const std::vector<uint32_t> gl = OpenGL(rig, instances);
  // Row 32 times the width plus the column: 16 and 44 are the middles of the two quads, 60 lies to
  // the right of both.
  const uint32_t plain = 32 * kSize + 16, tinted = 32 * kSize + 44, outside = 32 * kSize + 60;
  // (0x20 + 0x60, 0xC0, 0x40) at half over black.
  const uint32_t expected = 0x406020;
  struct Look {
    const char *renderer;
    const std::vector<uint32_t> &pixels;
  };
  for (const Look &look : {Look{"software", soft}, Look{"OpenGL", gl}}) {
    EXPECT_TRUE(Near(look.pixels[plain], kQuadColour)) << look.renderer << ": the plain instance";
    // Red 0x20 + 0x60 = 0x80 halves to 0x40, green 0xC0 to 0x60 and blue 0x40 to 0x20.
    EXPECT_TRUE(Near(look.pixels[tinted], expected, 8)) << look.renderer << ": the tinted instance";
    EXPECT_TRUE(Near(look.pixels[outside], 0)) << look.renderer << ": beside both";
  }
}

// A buffer in multi-instancing mode keeps its instances itself: a draw that names none shows each
// of them, whether the source already has its GL buffer (drawn as one vertex buffer) or not yet
// (its records sent as primitive lists).
TEST(InstanceColourPixelsGL, AMultiInstancingBufferShowsTheInstancesItKeeps) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext()) << rig.window->ContextError();
  for (const bool sourceOnGL : {false, true}) {
    gltest::RendererImage target(kSize, kSize);
    ASSERT_TRUE(target.ok);
    rig.RunGL([&] {
      MovenaGL::S3DMaterial material;
      // Built anew in each round, so the GL buffer of one round cannot serve the other.
      MovenaGL::S3DRenderBuffer owner;
      BuildQuad(owner, material);
      std::unique_ptr<MovenaGL::S3DVertexBufferInterface> variant(owner.NewReferenceVariantBuffer());
      ASSERT_NE(variant, nullptr);
      ASSERT_EQ(variant->EnableMultiInstancingMode(true), 0);
      Instances kept;
      kept.Add(0, {0xFFFFFFFFu, 0});
      // White multiplier and zero addend leave the quad's colour as recorded, so both copies are
      // expected in kQuadColour.
      kept.Add(28, {0xFFFFFFFFu, 0});
      for (size_t i = 0; i < kept.colours.size(); ++i) {
        ASSERT_EQ(variant->AddInstanceVariant(nullptr, &kept.matrices[i * 16], &kept.colours[i]), 0);
      }
      MovenaGL::S3DOpenGLDirectlyRenderer renderer;
      renderer.AttachTargetImage(&target.image, nullptr, nullptr);
      if (sourceOnGL) {
        // Drawing the source itself first gives it its GL buffer. The next pass begins with a
        // clear, so this quad cannot be taken for the first kept instance at the same place.
        EXPECT_EQ(DrawInstances(renderer, &owner, Instances{}), 0);
      }
      EXPECT_EQ(DrawInstances(renderer, variant.get(), Instances{}), 0);
      renderer.DetachTargetImage();
      // The variant was made from the owner, so it goes first, also on the GL thread.
      variant.reset();
      owner.ReleaseAllDeviceResources();
    });
    const char *path = sourceOnGL ? "as a vertex buffer" : "as primitive lists";
    EXPECT_TRUE(Near(target.At(16, 32), kQuadColour)) << path << ": the first kept instance";
    EXPECT_TRUE(Near(target.At(44, 32), kQuadColour)) << path << ": the second kept instance";
    EXPECT_TRUE(Near(target.At(60, 32), 0)) << path << ": beside both";
  }
}

}  // namespace
