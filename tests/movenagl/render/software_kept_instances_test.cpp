// A reference variant buffer in multi-instancing mode keeps its instances itself: the software
// renderer draws them after any instances it is given, each in the pose of the variant the
// instance names, or in the buffer's own where it names none; so does the buffered renderer
// that sprites and scenes are handed, which replays its recording into one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "common/movenagl/render/software/s3d_software_renderer.h"
#include "tests/movenagl/render/kept_instances_fixture.h"
#include "tests/movenagl/render/software_test_support.h"

namespace {

using kept_instances::kColour;
using kept_instances::kSize;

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
  kept_instances::Shift(given, 0);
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
    kept_instances::KeptInstances scene;
    ASSERT_NO_FATAL_FAILURE(scene.Build());
    for (const bool buffered : {false, true}) {
      SCOPED_TRACE(buffered ? "buffered" : "direct");
      software_test::SoftImage target(kSize, kSize);
      if (buffered) {
        MovenaGL::S3DSoftwareBufferedRenderer renderer;
        Draw(renderer, target, scene.material, scene.variant.get(), withGiven);
      } else {
        MovenaGL::S3DSoftwareRenderer renderer;
        Draw(renderer, target, scene.material, scene.variant.get(), withGiven);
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
