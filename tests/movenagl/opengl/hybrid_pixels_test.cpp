// A hybrid render context on a memory image: 2D goes to the paint buffer in memory, 3D through
// the OpenGL renderer on the rig, and the image memory ends up with both.
#include <gtest/gtest.h>

#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/render/context/mgl_standard_render_context.h"
#include "common/movenagl/render/context/s3d_hybrid_render_context.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "tools/gl_rig/gl_rig.h"
#include "renderer_test_images.h"

namespace {

TEST(HybridPixelsGL, PaintBufferAndGLShareTheImage) {
  gltest::Rig rig;
  gltest::RendererImage target(64, 64, 0xFF000000u);
  ASSERT_TRUE(target.ok);
  {
    MovenaGL::S3DHybridRenderContext hybrid(new MovenaGL::MGLStandardRenderContext(rig.producer), true,
                                            new MovenaGL::MGLPaintBuffer);
    ASSERT_EQ(hybrid.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    EXPECT_EQ(hybrid.FillRectangle(4, 4, 24, 24, 0xFFFF0000u, 0, 0.0), 0);
    ASSERT_EQ(hybrid.Begin3DRenderer(0), 0);
    EXPECT_TRUE(hybrid.IsIn3D());
    const float screen[3] = {32, 32, 512};
    hybrid.SetProjectionScreen(screen, 1.0, 1.0);
    hybrid.SetShadingFlag(0);
    MovenaGL::S3DMaterial material;
    // A triangle over the lower right quarter (view y grows downwards).
    const float positions[12] = {0, 0, 512, 0, 30, 0, 512, 0, 0, 30, 512, 0};
    const uint32_t colours[6] = {0xFF000000u, 0x00FF00, 0xFF000000u, 0x00FF00, 0xFF000000u, 0x00FF00};
    const uint32_t indices[3] = {0, 1, 2};
    EXPECT_EQ(hybrid.AddIndexedTriangleList(&material, 0, 1, 3, positions, nullptr, nullptr, colours, indices), 0);
    EXPECT_EQ(hybrid.End3DRenderer(0), 0);
    EXPECT_FALSE(hybrid.IsIn3D());
    EXPECT_EQ(hybrid.FillRectangle(20, 20, 20, 8, 0xFF0000FFu, 0, 0.0), 0);
    hybrid.Finish();
    hybrid.DetachTargetImage();
  }
  EXPECT_TRUE(gltest::RendererColourNear(target.At(8, 8), 0xFF0000)) << "paint buffer, before 3D";
  EXPECT_TRUE(gltest::RendererColourNear(target.At(36, 36), 0x00FF00)) << "3D through GL";
  EXPECT_TRUE(gltest::RendererColourNear(target.At(24, 24), 0x0000FF)) << "paint buffer, after 3D";
  EXPECT_TRUE(gltest::RendererColourNear(target.At(60, 4), 0x000000));
}

}  // namespace
