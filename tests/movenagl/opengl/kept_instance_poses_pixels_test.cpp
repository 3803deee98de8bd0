// A variant buffer that keeps instances of its own, drawn by the OpenGL renderer while its source
// has no GL buffer yet (the records go as primitive lists) and after the source got one: each
// kept instance shows in the pose of the variant it names, or in the buffer's own.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "renderer_test_images.h"
#include "tests/movenagl/render/kept_instances_fixture.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using kept_instances::kColour;
using kept_instances::kSize;

int32_t Draw(MovenaGL::S3DOpenGLDirectlyRenderer &renderer, MovenaGL::S3DMaterial &material,
             MovenaGL::S3DVertexBufferInterface *buffer) {
  const float screen[3] = {32, 32, 512};
  renderer.SetProjectionScreen(screen, 1.0, 1.0);
  renderer.SetShadingFlag(0);
  renderer.Begin3DRenderer(0);
  renderer.FillClearTarget(0xFF000000u, 0);
  const int32_t result = renderer.AddVertexBuffer(&material, 0, buffer, 0, -1, 0, nullptr, nullptr);
  renderer.End3DRenderer(0);
  renderer.Finish();
  return result;
}

TEST(KeptInstancePosesGL, EachKeptInstanceShowsInThePoseOfItsVariant) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext()) << rig.window->ContextError();
  for (const bool sourceOnGL : {false, true}) {
    SCOPED_TRACE(sourceOnGL ? "as a vertex buffer" : "as primitive lists");
    gltest::RendererImage target(kSize, kSize);
    ASSERT_TRUE(target.ok);
    rig.RunGL([&] {
      kept_instances::KeptInstances scene;
      ASSERT_NO_FATAL_FAILURE(scene.Build());
      MovenaGL::S3DOpenGLDirectlyRenderer renderer;
      renderer.AttachTargetImage(&target.image, nullptr, nullptr);
      if (sourceOnGL) Draw(renderer, scene.material, &scene.owner);
      Draw(renderer, scene.material, scene.variant.get());
      renderer.DetachTargetImage();
      scene.variant.reset();
      scene.owner.ReleaseAllDeviceResources();
    });
    EXPECT_EQ(target.At(16, 32) & 0xFFFFFF, 0u) << "where it was recorded: no instance there";
    EXPECT_EQ(target.At(44, 32) & 0xFFFFFF, kColour) << "the kept instance in the buffer's pose";
    EXPECT_EQ(target.At(44, 52) & 0xFFFFFF, kColour) << "the kept instance in its variant's pose";
    EXPECT_EQ(target.At(60, 12) & 0xFFFFFF, 0u) << "beside them all";
  }
}

}  // namespace
