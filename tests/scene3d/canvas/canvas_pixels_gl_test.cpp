// Real pixels: a buffered canvas standing in a scene, holding an image, a bordered Japanese text
// line and a biaxial blur, drawn through OpenGL (Mesa's surfaceless EGL) and through the
// software renderer, each read back and held against its own golden picture. The software
// renderer has no effect shaders, so its picture is unblurred.
// RUXAL_WRITE_SCENE_GOLDEN=1 rewrites both pictures after a deliberate change; a missing one is
// written by its first run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "platform/sdl/fonts/opentype_font.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/canvas/s3d_canvas_blur_effect_controller.h"
#include "scene3d/items/canvas/s3d_canvas_serializer.h"
#include "scene_pixels_scene.h"
#include "system/object/s_smart_object.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::S3DCanvasSerializer;
using MovenaGL::S3DSceneComposer;
using scene_pixels::kSize;

MovenaGL::S3DRenderContextInterface *MakeSoftware(int32_t) { return new MovenaGL::S3DSoftwareBufferedRenderer; }
MovenaGL::S3DRenderContextInterface *MakeOpenGL(int32_t) {
  return MovenaGL::mglCreateRenderContext(MovenaGL::renderModeOpenGL);
}

// Premultiplied 32-bit pixels, B G R A: a blue top half over a yellow bottom half, so that the
// blur shows across a sharp edge as well as at the image's sides.
MovenaGL::MGLImage *TwoBandImage(uint32_t width, uint32_t height) {
  auto *image = new MovenaGL::MGLImage;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  image->CreateBuffer(&info, 0, 1, 0);
  MovenaGL::MGLImageBufferInfo locked{};
  auto *bytes = static_cast<uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
  for (uint32_t y = 0; bytes != nullptr && y < height; ++y) {
    const uint32_t argb = y < height / 2 ? 0xFF2040E0u : 0xFFE0C020u;
    for (uint32_t x = 0; x < width; ++x) std::memcpy(bytes + static_cast<int64_t>(locked.pitchLine) * y + 4 * x, &argb, 4);
  }
  image->UnlockBuffer(MovenaGL::lockWrite);
  return image;
}

class CanvasPixelsInScene : public scene_pixels::PixelScene {
 protected:
  virtual bool UseOpenGL() const { return false; }
  void SetUp() override {
    PixelScene::SetUp();
    // Only the canvas stands in the scene, facing the camera square on.
    scene.GetRootSpace().UnlinkItems();
    const double eye[3] = {0, 0, -100}, at[3] = {0, 0, 0};
    camera.SetCameraPosition(eye);
    camera.SetCameraTarget(at);
    MovenaGL::mglxSetSpriteRenderContextFactory(UseOpenGL() ? &MakeOpenGL : &MakeSoftware);
    auto bytes = kestrin::platform::sdl::ReadFontFile(L"/usr/share/fonts/truetype/konatu/Konatu.ttf",
                                                      kestrin::platform::sdl::OpenHostFontFile);
    ASSERT_NE(bytes, nullptr) << "fonts-konatu is missing (build.sh installs it)";
    MovenaGL::MGLFont::RegisterFontFace(L"Konatu", new kestrin::platform::sdl::OpenTypeFont(bytes, L"Konatu", false));
  }
  void TearDown() override {
    if (composition != nullptr) scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    composer.reset();
    MovenaGL::MGLFont::ReleaseAllFonts();
    MovenaGL::mglxSetSpriteRenderContextFactory(nullptr);
    PixelScene::TearDown();
  }

  // The canvas "c": 96 x 64, one pixel a world unit, at the origin; the text on top of the
  // image, the blur over both.
  S3DCanvasSerializer *AddCanvas() {
    composer.reset(manager.CreateComposer());
    composer->GetResourceAssets().SetResource(
        L"bands", new S3DSceneComposer::ResourceContainer(
                      new SSystem::SSmartObject(static_cast<BSLObject *>(TwoBandImage(40, 32))), L"image", nullptr,
                      nullptr, nullptr));
    info = std::make_unique<S3DSceneComposer::CompositionInfo>();
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *space = composer_test::FirstElement(
        document,
        "<space id=\"\"><children><canvas id=\"c\"><canvas_width value=\"96\"/><canvas_height value=\"64\"/>"
        "<canvas_back_alpha value=\"1\"/><coords_mode value=\"frame_3d\"/><view3d_scale value=\"1\"/>"
        "<position value=\"0 0 0\"/><controllers>"
        "<canvas_text id=\"t\"><text value=\"日本語\"/><font value=\"Konatu\"/><font_size value=\"24\"/>"
        "<border_width1 value=\"2\"/><position value=\"10 40 0\"/></canvas_text>"
        "<canvas_image id=\"i\"><image value=\"bands\"/><position value=\"48 4 0\"/></canvas_image>"
        "<canvas_blur_effector id=\"b\"><blur_type value=\"biaxial\"/><blur_gauss value=\"2\"/></canvas_blur_effector>"
        "</controllers></canvas></children></space>");
    if (space == nullptr) return nullptr;
    info->space.CopyFrom(*space);
    composition.reset(composer->CreateComposition(info.get(), nullptr, 0));
    if (composition == nullptr) return nullptr;
    scene.GetRootSpace().AddChildSpace(composition.get());
    BSLObject *found = composition->FindItemByPath(L"c");
    return found != nullptr ? BSLCast<S3DCanvasSerializer>(found) : nullptr;
  }

  // The scene drawn twice, as a host's frames would: the canvas buffer is drawn in the first.
  std::vector<uint32_t> Render() {
    EXPECT_EQ(scene.Render(&camera, nullptr), 0);
    EXPECT_EQ(scene.Render(&camera, nullptr), 0);
    return target.Pixels();
  }

  // The golden picture: compared, or written when asked for or missing.
  void ExpectGolden(const std::string &name, const std::vector<uint32_t> &pixels) {
    const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/scene3d/" + name;
    std::vector<uint32_t> golden = golden_png::ReadARGB(path, kSize, kSize);
    if (golden.empty() || golden_png::RewriteRequested("RUXAL_WRITE_SCENE_GOLDEN")) {
      ASSERT_TRUE(golden_png::WriteARGB(path, kSize, kSize, pixels)) << path;
      golden = golden_png::ReadARGB(path, kSize, kSize);
    }
    ASSERT_EQ(golden.size(), pixels.size()) << path;
    EXPECT_EQ(golden_png::MatchingPixels(pixels, golden, 2), golden.size()) << path;
  }

  // Pixels that differ between two pictures by more than the tolerance in some channel.
  static size_t Differing(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int tolerance) {
    return golden_png::DifferingPixels(a, b, tolerance);
  }

  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  std::unique_ptr<S3DSceneComposer::CompositionInfo> info;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

TEST_F(CanvasPixelsInScene, TheSoftwareRendererDrawsTheCanvasUnblurredAsItsGoldenShows) {
  S3DCanvasSerializer *canvas = AddCanvas();
  ASSERT_NE(canvas, nullptr);
  const std::vector<uint32_t> pixels = Render();
  ExpectGolden("canvas_soft_128.png", pixels);
  // No effect shader here: the blur leaves the picture as it is without the blur.
  canvas->RemoveControllerAs(L"b");
  EXPECT_EQ(Differing(Render(), pixels, 1), 0u);
}

class CanvasPixelsInSceneGL : public CanvasPixelsInScene {
 protected:
  bool UseOpenGL() const override { return true; }
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
};

TEST_F(CanvasPixelsInSceneGL, OpenGLDrawsTheBlurredCanvasAsItsGoldenShows) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  ASSERT_EQ(scene.AttachRenderDevice(rig->producer), 0);
  S3DCanvasSerializer *canvas = AddCanvas();
  ASSERT_NE(canvas, nullptr);
  canvas->OnAttachRenderDevice(rig->producer);
  const std::vector<uint32_t> blurred = Render();
  ExpectGolden("canvas_gl_128.png", blurred);

  // The blur is drawn: without it the edges are sharp and the picture differs around them.
  canvas->RemoveControllerAs(L"b");
  const std::vector<uint32_t> sharp = Render();
  EXPECT_GT(Differing(blurred, sharp, 8), 200u);
}

}  // namespace
