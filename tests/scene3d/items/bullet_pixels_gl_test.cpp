// A battery's bullets drawn as sprites into a billboard of a composition and as beam bands into
// a mesh buffer, through OpenGL (Mesa's surfaceless EGL) and the software renderer, after 30
// frames of 16 ms: within 2 of its golden on llvmpipe, and within 8 of the software renderer's
// picture in 98% of the pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/billboards/s3d_billboard_serializer.h"
#include "scene3d/items/bullets/s3d_battery_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_item_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene_pixels_scene.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::S3DSceneComposer;
using scene_pixels::kSize;

// Opaque, with red 32, green 224 and blue 32. It passes the green check below, since 224 is above
// 150 and above 3 * 32 = 96.
constexpr uint32_t kBulletGreen = 0xFF20E020;

// The battery stands left of the cube, half way to the eye, and fires to the right; each
// bullet trails a yellow band over its last ten track points.
constexpr const char *kBulletScene =
    "<space id=\"\"><children>"
    "<bullet id=\"b\"><bullet_life value=\"10\"/><max_track_count value=\"10\"/><controllers>"
    "<bullet_drawer id=\"d\"><render_target value=\"bb\"/><render_zoom value=\"3\"/></bullet_drawer>"
    "<beam_renderer id=\"r\"><render_target value=\"mb\"/><head_thickness value=\"2\"/>"
    "<tail_thickness value=\"1.5\"/><color_division value=\"2\"/><color_level1 value=\"1\"/>"
    "<color_mul0 value=\"255 255 0\"/><color_mul1 value=\"255 200 0\"/><color_add0 value=\"0 0 0\"/>"
    "<color_add1 value=\"0 0 0\"/></beam_renderer>"
    "</controllers></bullet>"
    "<mesh_buffer id=\"mb\"><material value=\"beam\"/></mesh_buffer>"
    "<billboard id=\"bb\"><billboard_visible value=\"false\"/></billboard>"
    "<battery id=\"g\"><bullet_item value=\"b\"/><interval value=\"6\"/><speed value=\"80\"/>"
    "<direction x=\"1\" y=\"0\" z=\"0\"/></battery>"
    "</children></space>";

// Asks for a dominant green instead of the exact colour, so pixels changed by blending or
// filtering can still count. No pixel can pass both this and the yellow check: red above 150 would
// need a green above 450 here.
bool IsBulletGreen(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return g > 150 && g > 3 * r && g > 3 * b;
}

// The band runs from 255, 255, 0 to 255, 200, 0, so both ends pass with room for some mixing. The
// bullet's own green fails on its red of 32.
bool IsBeamYellow(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return r > 150 && g > 120 && b < r / 2;
}

class BulletPixels : public scene_pixels::PixelScene {
 protected:
  void SetUp() override {
    PixelScene::SetUp();
    // The class has to be known before the composition is created below, since the scene text
    // contains a mesh_buffer element.
    manager.RegisterItemClass({L"mesh_buffer", &MovenaGL::S3DMeshBufferItemSerializer::kClassRecord});
    composer.reset(manager.CreateComposer());
    MovenaGL::SurfaceAttribute unlit = MovenaGL::DefaultSurfaceAttribute();
    unlit.colorBase = {0xFFFFFF, 0};  // the vertex colours as they are
    beamMaterial.SetSurfaceAttribute(unlit);
    // The mesh buffer asks for its material by this name. The library is handed the address of a
    // fixture member, which is declared before the composer and so is destroyed after it.
    composer->GetResourceAssets().materialLibrary.AddMaterialAs(L"beam", &beamMaterial);
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *space = composer_test::FirstElement(document, kBulletScene);
    ASSERT_NE(space, nullptr);
    // The parsed document is local to this function, so the element is copied into the fixture's
    // own info.
    info.space.CopyFrom(*space);
    composition.reset(composer->CreateComposition(&info, nullptr, 0));
    ASSERT_NE(composition, nullptr);
    board = BSLCast<MovenaGL::S3DBillboardSerializer>(composition->FindItemByPath(L"bb"));
    battery = BSLCast<MovenaGL::S3DBatteryItemSerializer>(composition->FindItemByPath(L"g"));
    bullets = BSLCast<MovenaGL::S3DBulletItemSerializer>(composition->FindItemByPath(L"b"));
    ASSERT_NE(board, nullptr);
    ASSERT_NE(battery, nullptr);
    ASSERT_NE(bullets, nullptr);
    // The billboard draws straight from the fixture's image, which must therefore stay alive as
    // long as the board does.
    board->billboard_.image = &green.image;
    board->SetRealValue(MovenaGL::S3DBillboardSerializer::indexZoomX, 1);
    board->SetRealValue(MovenaGL::S3DBillboardSerializer::indexZoomY, 1);
    battery->SetVectorValue(MovenaGL::S3DBatteryItemSerializer::indexPosition, {{-35, -25, -50}});
    scene.GetRootSpace().AddChildSpace(composition.get());
  }
  // The scene was given a plain pointer to the composition, so the composition is detached before
  // it is destroyed. The composer that made it goes after it, and the base fixture's scene last.
  void TearDown() override {
    scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    composer.reset();
    PixelScene::TearDown();
  }

  // 30 updates of 16 ms, then one picture.
  std::vector<uint32_t> Play() {
    for (int frame = 0; frame < 30; ++frame) {
      // The battery is updated before the bullets, so a bullet it fires already takes part in the
      // same update. Swapping the two would shift the track of each bullet by a frame and no
      // longer fit the golden.
      battery->UpdateInScene(&scene, 16);
      bullets->UpdateInScene(&scene, 16);
    }
    EXPECT_EQ(scene.Render(&camera, nullptr), 0);
    return target.Pixels();
  }

  software_test::SoftImage green{16, 16, MovenaGL::formatARGB, kBulletGreen};
  MovenaGL::S3DMaterial beamMaterial;
  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  S3DSceneComposer::CompositionInfo info;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
  // These three point into the composition and own nothing. They must not be used after it is
  // reset.
  MovenaGL::S3DBillboardSerializer *board = nullptr;
  MovenaGL::S3DBatteryItemSerializer *battery = nullptr;
  MovenaGL::S3DBulletItemSerializer *bullets = nullptr;
};

class BulletPixelsGL : public BulletPixels {
 protected:
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
};

TEST_F(BulletPixels, TheSoftwareRendererDrawsOneSpriteABullet) {
  const std::vector<uint32_t> picture = Play();
  EXPECT_EQ(bullets->GetBulletCount(), 6u);  // updates 1, 6, 12, 18, 24, 30
  // One picture has been rendered, so one sprite for each listed bullet is expected on the board.
  EXPECT_EQ(board->GetCount(), 6u);
  int green = 0;
  for (uint32_t pixel : picture) green += IsBulletGreen(pixel) ? 1 : 0;
  // A loose floor: it only proves that sprites reached the picture, while the exact look is left
  // to the golden comparison.
  EXPECT_GT(green, 20);
}

TEST_F(BulletPixelsGL, OpenGLDrawsTheBulletsAsItsGoldenAndTheSoftwareRendererShows) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  // The lit programs a device builds at its start, which the rig leaves out.
  EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
  EXPECT_EQ(scene.AttachRenderDevice(rig->producer), 0);
  const std::vector<uint32_t> gl = Play();
  EXPECT_EQ(board->GetCount(), 6u);
  int yellow = 0;
  for (uint32_t pixel : gl) yellow += IsBeamYellow(pixel) ? 1 : 0;
  // Checked apart from the golden, so a golden rewritten from a picture without bands can't hide
  // that they are gone.
  EXPECT_GT(yellow, 40);
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/scene3d/bullets_gl_128.png";
  // When a rewrite is asked for, the picture is saved and then read back, so the comparison below
  // also checks that the file keeps the pixels unchanged.
  if (golden_png::RewriteRequested("RUXAL_WRITE_SCENE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, kSize, kSize, gl));
  }
  const std::vector<uint32_t> golden = golden_png::ReadARGB(path, kSize, kSize);
  ASSERT_EQ(golden.size(), gl.size()) << path;
  // Each pixel has to lie within 2 of the golden: the number of matches must equal the full size,
  // with no share of misses allowed.
  EXPECT_EQ(golden_png::MatchingPixels(gl, golden, 2), golden.size());

  // The same bullets drawn again by the software renderer.
  scene.AttachRenderDevice(nullptr);
  // No update runs between the two pictures, so both renderers show the bullets at the same
  // positions. The OpenGL pixels were copied out before this render.
  scene.GetMainContext().AttachContext(new MovenaGL::S3DSoftwareBufferedRenderer);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  const size_t near = golden_png::MatchingPixels(gl, target.Pixels(), 8);
  // Multiplying both sides keeps the 98% test in whole numbers without rounding: of 1000 pixels,
  // 980 matches pass and 979 fail.
  EXPECT_GE(near * 100, gl.size() * 98) << near << " of " << gl.size();
}

}  // namespace
