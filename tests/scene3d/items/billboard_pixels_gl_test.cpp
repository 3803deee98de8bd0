// A billboard item drawn through OpenGL (Mesa's surfaceless EGL) in the pixel scene and read
// back: its own sprite drawn with and without depth writes, and hidden.
#include <gtest/gtest.h>

#include <memory>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "scene3d/items/billboards/s3d_billboard_serializer.h"
#include "scene_pixels_scene.h"

namespace {

using MovenaGL::S3DBillboardSerializer;
using MovenaGL::S3DScene;

constexpr uint32_t kGreen = 0xFF20E020;

bool IsGreen(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return g > 150 && g > 3 * r && g > 3 * b;
}

class BillboardPixelsGL : public scene_pixels::PixelScene {
 protected:
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
  void SetUp() override {
    PixelScene::SetUp();
    billboard.billboard_.image = &green.image;
    // Half way from the eye to the cube, 20 units wide.
    const double at[3] = {0, -25, -50};
    billboard.SetPosition(at);
    billboard.SetRealValue(S3DBillboardSerializer::indexZoomX, 20);
    billboard.SetRealValue(S3DBillboardSerializer::indexZoomY, 20);
    scene.GetRootSpace().AddItem(&billboard);
  }

  software_test::SoftImage green{16, 16, MovenaGL::formatARGB, kGreen};
  S3DBillboardSerializer billboard;
};

TEST_F(BillboardPixelsGL, TheSpriteHidesTheCubeWhenItWritesDepthAndHidesNoMoreWhenHidden) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  // Without depth writes the cube, drawn later in its class, shows through the sprite's middle
  // while the sprite's rim lies around it.
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  EXPECT_TRUE(IsRed(target.At(64, 64))) << std::hex << target.At(64, 64);
  EXPECT_TRUE(IsGreen(target.At(46, 64))) << std::hex << target.At(46, 64);
  EXPECT_EQ(billboard.GetCount(), 1u);

  billboard.SetStringValue(S3DBillboardSerializer::indexZOperation, L"z_write");
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  EXPECT_TRUE(IsGreen(target.At(64, 64))) << std::hex << target.At(64, 64);
  // About 45 pixels across at that distance: well outside it is not green.
  EXPECT_FALSE(IsGreen(target.At(64 + 40, 64))) << std::hex << target.At(104, 64);

  billboard.SetBooleanValue(S3DBillboardSerializer::indexVisible, false);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  EXPECT_TRUE(IsRed(target.At(64, 64))) << std::hex << target.At(64, 64);
  EXPECT_FALSE(IsGreen(target.At(46, 64))) << std::hex << target.At(46, 64);
}

}  // namespace
