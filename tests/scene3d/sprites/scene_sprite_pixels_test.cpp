// Real pixels: a 128 x 128 scene sprite in a sprite tree draws the lit pixel scene (a red cube
// on a grey floor) with a tilted green item-sprite plane, through the software renderer; a
// click at the plane's drawn centre reaches the item sprite's child.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "tests/support/golden_png.h"
#include "scene_pixels_scene.h"
#include "tests/scene3d/sprites/scene_sprite_support.h"

namespace {

using scene_pixels::kSize;
using scene_sprite_test::PlaneSprite;

MovenaGL::S3DRenderContextInterface *MakeSoftware(int32_t) { return new MovenaGL::S3DSoftwareBufferedRenderer; }
MovenaGL::S3DRenderContextInterface *MakeOpenGL(int32_t) {
  return MovenaGL::mglCreateRenderContext(MovenaGL::renderModeOpenGL);
}

MovenaGL::MGLImage *SolidImage(uint32_t width, uint32_t height, uint32_t argb) {
  auto *image = new MovenaGL::MGLImage;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  image->CreateBuffer(&info, 0, 1, 0);
  MovenaGL::MGLImageBufferInfo locked{};
  auto *bytes = static_cast<uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
  for (uint32_t y = 0; bytes != nullptr && y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) std::memcpy(bytes + static_cast<int64_t>(locked.pitchLine) * y + 4 * x, &argb, 4);
  image->UnlockBuffer(MovenaGL::lockWrite);
  return image;
}

class SceneSpritePixels : public scene_pixels::PixelScene {
 protected:
  void SetUp() override {
    PixelScene::SetUp();
    MovenaGL::mglxSetSpriteRenderContextFactory(useOpenGL ? &MakeOpenGL : &MakeSoftware);
    // The pixel scene's items move from its scene to the sprite's.
    scene.GetRootSpace().UnlinkItems();
    sprite = std::make_unique<MovenaGL::S3DSceneSprite>();
    for (MovenaGL::S3DScene::Item *item : {static_cast<MovenaGL::S3DScene::Item *>(&floorItem),
                                           static_cast<MovenaGL::S3DScene::Item *>(&cubeItem),
                                           static_cast<MovenaGL::S3DScene::Item *>(&ambient),
                                           static_cast<MovenaGL::S3DScene::Item *>(&sun),
                                           static_cast<MovenaGL::S3DScene::Item *>(&camera)})
      sprite->GetRootSpace().AddItem(item);
    sprite->SetProjectionScreen(MovenaGL::S3DScene::ProjectionScreen{64, 64, 128, 1, 1, 10, 1000});
    sprite->clearWithBackground_ = true;
    sprite->backgroundColor_ = scene_pixels::kBackground;
    sprite->AttachTargetObject(&camera);
    ASSERT_EQ(sprite->CreateBuffer(kSize, kSize, MovenaGL::formatARGB, 32, 0, true, false, 1), 0);
    sprite->SetFillBackColor(scene_pixels::kBackground, true);

    // A green plane in front of the cube, turned 30 degrees about y.
    green.reset(SolidImage(40, 24, 0xFF20C040));
    plane.AttachImage(green.get(), nullptr);
    plane.SetCenterPosition(20, 12);
    plane.child->SetPosition(10, 2);  // over the image's centre
    const double a = 30 * 3.14159265358979 / 180;
    const double turned[9] = {std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)};
    const double place[3] = {-12, -22, -30};
    plane.Place(turned, place);
    sprite->GetRootSpace().AddItem(&plane);
    root.AddChild(sprite.get());
  }
  void TearDown() override {
    root.RemoveAllChildren();
    sprite->GetRootSpace().DetachItem(&plane);
    sprite->GetRootSpace().UnlinkItems();
    sprite.reset();
    MovenaGL::mglxSetSpriteRenderContextFactory(nullptr);
    PixelScene::TearDown();
  }
  // One frame of the tree into the window image.
  void DrawFrame(software_test::SoftImage &window) {
    std::unique_ptr<MovenaGL::S3DRenderContextInterface> context(useOpenGL ? MakeOpenGL(0) : MakeSoftware(0));
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->AttachTargetImage(&window.image, nullptr, nullptr), 0);
    sprite->PrepareFrame();
    sprite->PostUpdate(nullptr);
    root.UpdateBufferImage(0);
    root.Draw(context.get(), nullptr, 0);
    context->Finish();
    context->DetachTargetImage();
  }

  bool useOpenGL = false;

  std::unique_ptr<MovenaGL::MGLImage> green;
  PlaneSprite plane;
  std::unique_ptr<MovenaGL::S3DSceneSprite> sprite;
  MovenaGL::MGLSprite root;
};

bool IsGreen(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return g > 100 && g > 2 * r && g > 2 * b;
}

TEST_F(SceneSpritePixels, TheSceneAndATiltedPlaneAreDrawnAndThePlaneTakesClicks) {
  software_test::SoftImage window(kSize, kSize);
  DrawFrame(window);
  // The plane's centre, as the item sprite maps it to the window.
  double centre[2] = {20, 12};
  ASSERT_TRUE(plane.LocalToGlobal(centre));
  const uint32_t cx = static_cast<uint32_t>(std::lround(centre[0])), cy = static_cast<uint32_t>(std::lround(centre[1]));
  ASSERT_LT(cx, kSize);
  ASSERT_LT(cy, kSize);
  EXPECT_TRUE(IsGreen(window.At(cx, cy))) << std::hex << window.At(cx, cy) << " at " << std::dec << cx << "," << cy;
  EXPECT_TRUE(IsRed(window.At(75, 65))) << std::hex << window.At(75, 65);  // the cube, right of the plane
  EXPECT_EQ(window.At(2, 2), scene_pixels::kBackground);
  // The tilt: one side edge of the plane is nearer the eye, so taller on screen, and green.
  double leftTop[2] = {3, 3}, leftBottom[2] = {3, 21}, rightTop[2] = {37, 3}, rightBottom[2] = {37, 21};
  for (double *p : {leftTop, leftBottom, rightTop, rightBottom}) ASSERT_TRUE(plane.LocalToGlobal(p));

  EXPECT_GT(std::fabs(std::fabs(leftBottom[1] - leftTop[1]) - std::fabs(rightBottom[1] - rightTop[1])), 2.0);
  for (double *p : {leftTop, rightBottom}) {
    const uint32_t x = static_cast<uint32_t>(std::lround(p[0])), y = static_cast<uint32_t>(std::lround(p[1]));
    ASSERT_TRUE(x < kSize && y < kSize) << p[0] << "," << p[1];
    EXPECT_TRUE(IsGreen(window.At(x, y))) << std::hex << window.At(x, y) << " at " << std::dec << x << "," << y;
  }

  // The tree finds the scene sprite; the scene sprite, the item sprite listed while the scene
  // drew, and in it the child under the click.
  double point[2] = {centre[0], centre[1]};
  EXPECT_EQ(root.GetHitSpriteAt(point), static_cast<MovenaGL::MGLSprite *>(sprite.get()));
  double inside[2] = {centre[0], centre[1]};
  EXPECT_EQ(sprite->GetHitSpriteAt(inside), plane.child) << centre[0] << "," << centre[1];
  EXPECT_NEAR(inside[0], 10, 1e-4);  // the child's own point: the image's centre less the child's place
  EXPECT_NEAR(inside[1], 10, 1e-4);
  double beside[2] = {4, 120};
  EXPECT_NE(sprite->GetHitSpriteAt(beside), plane.child);
}

// The same tree drawn through OpenGL on the rig: within 2 of its golden on llvmpipe, and within
// 8 of the software renderer's picture in 98% of the pixels.
class SceneSpritePixelsGL : public SceneSpritePixels {
 protected:
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
  void SetUp() override {
    useOpenGL = true;
    SceneSpritePixels::SetUp();
  }
};

TEST_F(SceneSpritePixelsGL, OpenGLDrawsTheTreeAsItsGoldenAndTheSoftwareRendererShow) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  ASSERT_EQ(sprite->AttachRenderDevice(rig->producer), 0);
  EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
  software_test::SoftImage window(kSize, kSize);
  DrawFrame(window);
  const std::vector<uint32_t> gl = window.Pixels();
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/scene3d/scene_sprite_gl_128.png";
  if (golden_png::RewriteRequested("RUXAL_WRITE_SCENE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, kSize, kSize, gl));
  }
  const std::vector<uint32_t> golden = golden_png::ReadARGB(path, kSize, kSize);
  ASSERT_EQ(golden.size(), gl.size()) << path;
  EXPECT_EQ(golden_png::MatchingPixels(gl, golden, 2), golden.size());
  double centre[2] = {20, 12};
  ASSERT_TRUE(plane.LocalToGlobal(centre));
  EXPECT_TRUE(IsGreen(window.At(static_cast<uint32_t>(std::lround(centre[0])), static_cast<uint32_t>(std::lround(centre[1])))));

  // The software renderer's picture of the same tree.
  useOpenGL = false;
  MovenaGL::mglxSetSpriteRenderContextFactory(&MakeSoftware);
  sprite->ReleaseBuffer();
  ASSERT_EQ(sprite->CreateBuffer(kSize, kSize, MovenaGL::formatARGB, 32, 0, true, false, 1), 0);
  sprite->SetFillBackColor(scene_pixels::kBackground, true);
  sprite->AttachRenderDevice(nullptr);
  software_test::SoftImage soft(kSize, kSize);
  DrawFrame(soft);
  const size_t near = golden_png::MatchingPixels(gl, soft.Pixels(), 8);
  EXPECT_GE(near * 100, gl.size() * 98) << near << " of " << gl.size();
}

}  // namespace
