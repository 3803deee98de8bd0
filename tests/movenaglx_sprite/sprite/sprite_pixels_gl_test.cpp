// Real pixels through OpenGL: the tree of the paint-buffer pixel test (a rotated image, a
// half-transparent image, a buffered sprite with a child) drawn into a render context made by
// mglCreateRenderContext on the GL rig's context, read back into the target image and compared
// with its own golden PNG. The GL rasteriser and the paint buffer sample and round differently
// along the rotated edges, so this golden is not the paint buffer's.
//
// RUXAL_WRITE_SPRITE_GOLDEN=1 rewrites the golden file from the first render mode's output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "sprite/sprite_scene.h"
#include "tests/support/golden_png.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using MovenaGL::MGLImage;

const std::string &SpriteGLGoldenPath() {
  static const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/sprite_scene_gl_128.png";
  return path;
}

class SpritePixelsGL : public sprite_test::SpriteSceneTest {
 protected:
  // Draws the tree through a render context of the mode into a cleared target and reads it back.
  std::vector<uint8_t> DrawThroughMode(int32_t mode) {
    std::unique_ptr<MovenaGL::S3DRenderContextInterface> context(MovenaGL::mglCreateRenderContext(mode));
    EXPECT_NE(context, nullptr) << "mode " << mode;
    if (context == nullptr) return {};
    // Drawing goes through OpenGL, not a paint buffer behind the context.
    EXPECT_TRUE(context->IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::S3DOpenGLBufferedRenderer))) << "mode " << mode;
    std::unique_ptr<MGLImage> target = MakeTarget();
    if (target == nullptr) return {};
    EXPECT_EQ(context->AttachTargetImage(target.get(), nullptr, nullptr), 0) << "mode " << mode;
    context->FillClearTarget(kSceneBackground, 0);
    root_.UpdateBufferImage(0);
    root_.Draw(context.get(), nullptr, 0);
    EXPECT_EQ(context->Finish(), 0) << "mode " << mode;
    EXPECT_EQ(context->DetachTargetImage(), 0) << "mode " << mode;
    return ReadRGBA(target.get());
  }

};

TEST_F(SpritePixelsGL, RenderContextOfTheFactoryMatchesItsGolden) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext());
  ASSERT_EQ(MovenaGL::MGLOpenGLContext::GetFirstContext(), rig.producer);

  // The plain OpenGL renderer and the standard context draw 2D the same way.
  const int32_t modes[] = {MovenaGL::renderModeStandard, MovenaGL::renderModeOpenGL};
  std::vector<std::vector<uint8_t>> drawn;
  for (int32_t mode : modes) {
    drawn.push_back(DrawThroughMode(mode));
    ASSERT_EQ(drawn.back().size(), size_t{kSceneSide} * kSceneSide * 4) << "mode " << mode;
  }

  if (golden_png::RewriteRequested("RUXAL_WRITE_SPRITE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteRGBA(SpriteGLGoldenPath(), kSceneSide, kSceneSide, drawn[0]));
  }
  const std::vector<uint8_t> golden = golden_png::ReadRGBA(SpriteGLGoldenPath(), kSceneSide, kSceneSide);
  ASSERT_FALSE(golden.empty()) << SpriteGLGoldenPath();
  for (size_t i = 0; i < drawn.size(); ++i) ExpectWithin(drawn[i], golden, 2, "mode " + std::to_string(modes[i]));
  ExpectTheScene(golden);
}

}  // namespace
