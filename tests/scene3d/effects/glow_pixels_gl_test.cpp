// A glow item read from a scene file, drawn through OpenGL (Mesa's surfaceless EGL) over the
// pixel scene and read back: the blurred picture is added around the bright cube.
// RUXAL_WRITE_SCENE_GOLDEN=1 rewrites the golden picture after a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/effects/s3d_glow_effect_serializer.h"
#include "scene_pixels_scene.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::S3DGlowEffectSerializer;
using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using scene_pixels::kSize;

// Draws the pixel scene with and without a composed glow item and compares the pictures byte by
// byte: with a golden PNG, with the plain picture and with a software rendering. The glow item is
// parsed from scene text, built into a composition and hung under the scene's root space, where
// the next render picks it up. A plain picture must therefore be taken before the glow is added,
// or with the glow hidden. The composition is owned by the fixture and only linked into the scene,
// so it has to be detached before it is destroyed.
const std::string &GoldenPath() {
  static const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/scene3d/glow_gl_128.png";
  return path;
}

// Counts the pixels whose four bytes all lie within the tolerance. With a tolerance of 2,
// 0xFF102030 matches 0xFF122030 but not 0xFF132030. It stops at the shorter picture, so a count
// proves a full match only when compared with the full size.
size_t CountWithin(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int tolerance) {
  size_t near = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    bool ok = true;
    // The casts to int matter: as unsigned values 0x10 - 0x12 would wrap to a huge number instead
    // of giving -2.
    for (int c = 0; c < 32; c += 8) ok = ok && std::abs(int((a[i] >> c) & 0xFF) - int((b[i] >> c) & 0xFF)) <= tolerance;
    near += ok ? 1 : 0;
  }
  return near;
}

class GlowPixelsGL : public scene_pixels::PixelScene {
 protected:
  // The rig comes first because the renderer is built on its producer.
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
  // The root space holds a plain pointer to the composition, so the link is cut while both still
  // exist. The null check covers a test that stopped before it added a glow. The base class goes
  // last because the detaching needs its scene.
  void TearDown() override {
    if (composition != nullptr) scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    composer.reset();
    PixelScene::TearDown();
  }
  void AddGlow(const std::string &body) {
    composer.reset(manager.CreateComposer());
    info = std::make_unique<S3DSceneComposer::CompositionInfo>();
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *space = composer_test::FirstElement(
        document, "<space id=\"\"><children><glow_effector id=\"glow\">" + body + "</glow_effector></children></space>");
    ASSERT_NE(space, nullptr);
    // The element belongs to the local document, which ends with this function, while the info
    // lives on in the fixture; hence the copy.
    info->space.CopyFrom(*space);
    composition.reset(composer->CreateComposition(info.get(), nullptr, 0));
    ASSERT_NE(composition, nullptr);
    scene.GetRootSpace().AddChildSpace(composition.get());
  }

  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  std::unique_ptr<S3DSceneComposer::CompositionInfo> info;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

TEST_F(GlowPixelsGL, TheGlowAddsTheBlurredPictureAroundTheCubeAsItsGoldenShows) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  const std::vector<uint32_t> plain = target.Pixels();
  AddGlow("<glow_source value=\"composed\"/><glow_gauss value=\"4\"/><effect_alpha value=\"1\"/>");
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  const std::vector<uint32_t> glowing = target.Pixels();
  // The golden is written before it is read below, so a rewriting run compares the picture with
  // itself.
  if (golden_png::RewriteRequested("RUXAL_WRITE_SCENE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(GoldenPath(), kSize, kSize, glowing)) << GoldenPath();
  }
  // Added light only brightens; beside the cube the red bleeds into the background.
  size_t brighter = 0, darker = 0;
  // Only the red byte is compared. From 100, a pixel counts as brighter at 109 and as darker at
  // 97; values from 98 to 108 count as neither, which leaves room for rounding.
  for (size_t i = 0; i < plain.size(); ++i) {
    const int before = (plain[i] >> 16) & 0xFF, after = (glowing[i] >> 16) & 0xFF;
    brighter += after > before + 8 ? 1 : 0;
    darker += after + 2 < before ? 1 : 0;
  }
  EXPECT_GT(brighter, 500u);
  EXPECT_EQ(darker, 0u);
  const std::vector<uint32_t> golden = golden_png::ReadARGB(GoldenPath(), kSize, kSize);
  ASSERT_EQ(golden.size(), glowing.size()) << GoldenPath();
  EXPECT_EQ(CountWithin(glowing, golden, 2), golden.size());

  // Hidden, the item leaves the picture as it was.
  auto *glow = BSLCast<S3DGlowEffectSerializer>(composition->FindItemByPath(L"glow"));
  ASSERT_NE(glow, nullptr);
  glow->SetBooleanValue(S3DGlowEffectSerializer::indexVisible, false);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  EXPECT_EQ(CountWithin(target.Pixels(), plain, 1), plain.size());
}

TEST_F(GlowPixelsGL, WithTheGlowHiddenTheSoftwareRendererDrawsTheSamePicture) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  // Both materials lose their shading flags before either renderer draws, so the two pictures
  // start from the same material state.
  for (MovenaGL::S3DMaterial *material : {&grey, &red}) {
    MovenaGL::SurfaceAttribute attribute = material->GetSurfaceAttribute();
    attribute.flagsShading = 0;
    material->SetSurfaceAttribute(attribute);
  }
  S3DScene::Item *const items[] = {&floorItem, &cubeItem, &ambient, &sun};
  // The software picture first: once drawn through OpenGL the models live on the device.
  software_test::SoftImage soft(kSize, kSize), softDepth(kSize, kSize, MovenaGL::formatZ);
  {
    S3DScene other;
    other.GetMainContext().AttachContext(new MovenaGL::S3DSoftwareBufferedRenderer);
    other.SetProjectionScreen({64, 64, 128, 1, 1, 10, 1000});
    other.targetImage_ = &soft.image;
    other.zBuffer_ = &softDepth.image;
    other.viewPort_ = scene.viewPort_;
    other.clearWithBackground_ = true;
    other.backgroundColor_ = scene.backgroundColor_;
    // The items are fixture members that move between the scenes. They leave the first scene
    // before joining the other, and leave that one before it is destroyed at the end of the block.
    scene.GetRootSpace().UnlinkItems();
    for (S3DScene::Item *item : items) other.GetRootSpace().AddItem(item);
    ASSERT_EQ(other.Render(&camera, nullptr), 0);
    other.GetRootSpace().UnlinkItems();
  }
  for (S3DScene::Item *item : items) scene.GetRootSpace().AddItem(item);
  AddGlow("<visible value=\"false\"/><glow_source value=\"composed\"/>");
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  const std::vector<uint32_t> gl = target.Pixels();
  // The middle must be the red cube, otherwise two empty pictures could agree and pass.
  EXPECT_TRUE(IsRed(soft.At(64, 64))) << std::hex << soft.At(64, 64);
  const size_t near = CountWithin(gl, soft.Pixels(), 8);
  // Whole numbers stand in for a ratio of 98 percent: of the 16384 pixels of a 128 x 128 picture
  // at least 16057 must match.
  EXPECT_GE(near * 100, gl.size() * 98) << near << " of " << gl.size();
}

}  // namespace
