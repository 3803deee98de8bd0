// A reference variant buffer in multi-instancing mode keeps its instances itself: the software
// renderer draws them after any instances it is given, each in the pose of the variant the
// instance names, or in the buffer's own where it names none; so does the buffered renderer
// that sprites and scenes are handed, which replays its recording into one.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "common/movenagl/render/software/s3d_software_renderer.h"
#include "tests/movenagl/render/software_test_support.h"

namespace {

constexpr int kSize = 64;
constexpr uint32_t kColour = 0x20C040;

// A 16 x 16 quad left of the centre at the screen distance (pixels 8-24 across, 24-40 down), in
// one vertex colour, wholly on bone 0 (straight).
void BuildQuad(MovenaGL::S3DRenderBuffer &owner, MovenaGL::S3DMaterial &material) {
  software_test::MakeFlatMaterial(&material);
  const float positions[16] = {-24, -8, 512, 0, -8, -8, 512, 0, -8, 8, 512, 0, -24, 8, 512, 0};
  uint32_t colours[8];
  for (int v = 0; v < 4; ++v) colours[2 * v] = 0xFF000000u, colours[2 * v + 1] = kColour;
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(owner.AddIndexedPrimitiveList(&material, 0, MovenaGL::primitiveTriangle, 6, 4, positions, nullptr, nullptr,
                                          colours, indices),
            0);
  const float weights[4] = {1, 1, 1, 1};
  const float *maps[1] = {weights};
  ASSERT_EQ(owner.SetBoneWeightMap(0, 1, maps), 0);
  const float straight[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const float none[3] = {0, 0, 0};
  ASSERT_EQ(owner.SetBoneMatrix(0, 1, straight, none), 0);
}

void Shift(std::vector<float> &matrices, float x) {
  const float m[16] = {1, 0, 0, x, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  matrices.insert(matrices.end(), m, m + 16);
}

template <class Renderer>
void Draw(Renderer &renderer, software_test::SoftImage &target, MovenaGL::S3DMaterial &material,
          MovenaGL::S3DVertexBufferInterface *buffer, bool withGiven) {
  ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  const float screen[3] = {32, 32, 512};
  renderer.SetProjectionScreen(screen, 1.0, 1.0);
  renderer.SetShadingFlag(0);
  renderer.Begin3DRenderer(0);
  renderer.FillClearTarget(0xFF000000u, 0);
  std::vector<float> given;
  Shift(given, 0);
  const MovenaGL::Color3D plain{0xFFFFFFFFu, 0};
  // The picture is what counts here.
  renderer.AddVertexBuffer(&material, 0, buffer, 0, -1, withGiven ? 1 : 0, withGiven ? given.data() : nullptr,
                           withGiven ? &plain : nullptr);
  renderer.End3DRenderer(0);
  renderer.Finish();
  renderer.DetachTargetImage();
}

TEST(SoftwareKeptInstances, AMultiInstancingBufferShowsItsOwnInstancesEachInItsVariantsPose) {
  software_test::EnsureSoftwareLocks();
  for (const bool withGiven : {false, true}) {
    SCOPED_TRACE(withGiven ? "after a given instance" : "alone");
    MovenaGL::S3DMaterial material;
    MovenaGL::S3DRenderBuffer owner;
    BuildQuad(owner, material);
    // A bare variant whose bone lowers the quad 20 pixels.
    std::unique_ptr<MovenaGL::S3DVertexVariantBuffer> lowered(owner.CreateVariantBuffer());
    ASSERT_NE(lowered, nullptr);
    const float straight[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const float down[3] = {0, 20, 0};
    ASSERT_EQ(lowered->SetBoneMatrix(0, 1, straight, down), 0);
    std::unique_ptr<MovenaGL::S3DVertexBufferInterface> variant(owner.NewReferenceVariantBuffer());
    ASSERT_NE(variant, nullptr);
    ASSERT_EQ(variant->EnableMultiInstancingMode(true), 0);
    // Both kept instances 28 pixels right: one in the buffer's pose, one lowered.
    std::vector<float> kept;
    Shift(kept, 28);
    Shift(kept, 28);
    const MovenaGL::Color3D plain{0xFFFFFFFFu, 0};
    ASSERT_EQ(variant->AddInstanceVariant(nullptr, &kept[0], &plain), 0);
    ASSERT_EQ(variant->AddInstanceVariant(lowered.get(), &kept[16], &plain), 0);

    for (const bool buffered : {false, true}) {
      SCOPED_TRACE(buffered ? "buffered" : "direct");
      software_test::SoftImage target(kSize, kSize);
      if (buffered) {
        MovenaGL::S3DSoftwareBufferedRenderer renderer;
        Draw(renderer, target, material, variant.get(), withGiven);
      } else {
        MovenaGL::S3DSoftwareRenderer renderer;
        Draw(renderer, target, material, variant.get(), withGiven);
      }
      EXPECT_EQ(target.At(16, 32) & 0xFFFFFF, withGiven ? kColour : 0u) << "the given instance";
      EXPECT_EQ(target.At(16, 52) & 0xFFFFFF, 0u) << "the given instance, not in a kept one's pose";
      EXPECT_EQ(target.At(44, 32) & 0xFFFFFF, kColour) << "the kept instance in the buffer's pose";
      EXPECT_EQ(target.At(44, 52) & 0xFFFFFF, kColour) << "the kept instance in its variant's pose";
      EXPECT_EQ(target.At(60, 12) & 0xFFFFFF, 0u) << "beside them all";
    }
  }
}

}  // namespace
