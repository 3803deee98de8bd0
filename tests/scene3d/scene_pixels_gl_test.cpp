// The pixel scene drawn by Render through OpenGL (Mesa's surfaceless EGL) and read back: lit and
// shadowed against its golden picture, and against the software renderer's picture, unlit and lit.
// RUXAL_WRITE_SCENE_GOLDEN=1 rewrites the golden picture after a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "scene3d/scene/effectors/s3d_emissive_glow_effector.h"
#include "scene_pixels_scene.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::S3DScene;
using scene_pixels::kSize;

const std::string &GoldenPath() {
  static const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/scene3d/scene_gl_128.png";
  return path;
}

// A floor point in the cube's shadow and one in the sun, in the view of the pixel scene.
constexpr uint32_t kShadowX = 78, kShadowY = 67, kLitX = 16, kLitY = 120;

class ScenePixelsGL : public scene_pixels::PixelScene {
 protected:
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
  // The lit programs a device builds at its start, which the rig leaves out.
  void UseLitPrograms() {
    EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
    EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
    EXPECT_EQ(scene.AttachRenderDevice(rig->producer), 0);
  }
  // Draws the scene on the software renderer, then on OpenGL, and compares the pictures.
  void CompareWithSoftware();
  void CastShadow() {
    sun.entry_.typeLight |= MovenaGL::lightShadowMapping;
    MovenaGL::S3DShadowMapParameter &shadow = sun.shadowParameter_;
    shadow.width = shadow.height = 256;
    shadow.pixelDensity = 0.5f;  // the map covers 128 units across
    shadow.persNear = -200;
    shadow.persFar = 400;
  }
  // The two renderers light differently; unlit surfaces show what the scene itself decides.
  void Unlit() {
    for (MovenaGL::S3DMaterial *material : {&grey, &red}) {
      MovenaGL::SurfaceAttribute attribute = material->GetSurfaceAttribute();
      attribute.flagsShading = 0;
      material->SetSurfaceAttribute(attribute);
    }
  }
};

// The grey of a floor pixel (its green channel).
int Grey(uint32_t argb) { return (argb >> 8) & 0xFF; }

TEST_F(ScenePixelsGL, RenderDrawsTheSceneThroughOpenGLAsItsGoldenShows) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  UseLitPrograms();
  CastShadow();
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  const std::vector<uint32_t> gl = target.Pixels();
  if (golden_png::RewriteRequested("RUXAL_WRITE_SCENE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(GoldenPath(), kSize, kSize, gl)) << GoldenPath();
  }
  EXPECT_TRUE(IsRed(target.At(64, 64))) << std::hex << target.At(64, 64);
  EXPECT_EQ(target.At(2, 2), scene_pixels::kBackground);
  // The lit faces of the cube differ: the top takes the sun nearly head-on, the front aslant.
  EXPECT_GT((target.At(64, 57) >> 16) & 0xFF, (target.At(64, 72) >> 16) & 0xFF) << std::hex << target.At(64, 57);
  const std::vector<uint32_t> golden = golden_png::ReadARGB(GoldenPath(), kSize, kSize);
  ASSERT_EQ(golden.size(), gl.size()) << GoldenPath();
  EXPECT_EQ(golden_png::MatchingPixels(gl, golden, 3), golden.size());
}

TEST_F(ScenePixelsGL, TheSoftwareRendererDrawsTheSamePicture) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  Unlit();
  CompareWithSoftware();
}

// Both renderers light the surfaces alike: the colour less its shade part is lit, in view space,
// on the side the eye sees, from the surface's own ambient level and the directional light.
TEST_F(ScenePixelsGL, TheSoftwareRendererLightsTheScenesAsOpenGLDoes) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  UseLitPrograms();
  CompareWithSoftware();
}

void ScenePixelsGL::CompareWithSoftware() {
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
    scene.GetRootSpace().UnlinkItems();
    for (S3DScene::Item *item : {static_cast<S3DScene::Item *>(&floorItem), static_cast<S3DScene::Item *>(&cubeItem),
                                 static_cast<S3DScene::Item *>(&ambient), static_cast<S3DScene::Item *>(&sun)})
      other.GetRootSpace().AddItem(item);
    ASSERT_EQ(other.Render(&camera, nullptr), 0);
    other.GetRootSpace().UnlinkItems();
  }
  for (S3DScene::Item *item : {static_cast<S3DScene::Item *>(&floorItem), static_cast<S3DScene::Item *>(&cubeItem),
                               static_cast<S3DScene::Item *>(&ambient), static_cast<S3DScene::Item *>(&sun)})
    scene.GetRootSpace().AddItem(item);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  const std::vector<uint32_t> gl = target.Pixels();
  EXPECT_TRUE(IsRed(soft.At(64, 64))) << std::hex << soft.At(64, 64);
  const size_t near = golden_png::MatchingPixels(gl, soft.Pixels(), 8);
  EXPECT_GE(near * 100, gl.size() * 98) << near << " of " << gl.size();
}

// How far past the square's right edge (x = 74) row 64 stays brighter than the background.
int SpreadRight(software_test::SoftImage &image) {
  int spread = 0;
  for (uint32_t x = 75; x < kSize; ++x) {
    const uint32_t p = image.At(x, 64);
    if (((p >> 8) & 0xFF) < 0x30) break;
    spread = static_cast<int>(x) - 74;
  }
  return spread;
}

TEST_F(ScenePixelsGL, AGlowSpreadsAnEmissiveSquare) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  ASSERT_EQ(scene.AttachRenderDevice(rig->producer), 0);
  // Only a white square facing the camera, 20 pixels wide, on black.
  scene.GetRootSpace().UnlinkItems();
  scene.backgroundColor_ = 0xFF000000;
  MovenaGL::S3DMaterial white;
  scene_pixels::MakeLitMaterial(white, 0xFFFFFF);
  MovenaGL::SurfaceAttribute attribute = white.GetSurfaceAttribute();
  attribute.flagsShading = 0;
  white.SetSurfaceAttribute(attribute);
  MovenaGL::S3DVertexBuffer squareModel;
  const float a[3] = {-10, -10, 0}, b[3] = {10, -10, 0}, c[3] = {10, 10, 0}, d[3] = {-10, 10, 0}, n[3] = {0, 0, -1};
  scene_pixels::AddQuad(squareModel, &white, a, b, c, d, n);
  S3DScene::ModelItem square;
  square.SetModel(&squareModel);
  scene.GetRootSpace().AddItem(&square);
  const double eye[3] = {0, 0, -128}, at[3] = {0, 0, 0};
  camera.SetCameraPosition(eye);
  camera.SetCameraTarget(at);

  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  const int plain = SpreadRight(target);
  EXPECT_LE(plain, 1) << "the square's edge is sharp without the glow";

  software_test::SoftImage work(kSize, kSize);
  scene.workColorImage_ = &work.image;
  scene.alternateImage_ = &work.image;
  S3DScene::EmissiveGlowEffector glow;
  glow.source_ = 0;
  glow.blurRadius_ = 8;
  glow.brightness_ = 2;
  glow.samplingScale_ = 1;
  glow.layerOrder_ = 20;
  scene.AddEffector(0, &glow);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  EXPECT_NE(glow.GetRenderer(), nullptr);
  std::string row;
  for (uint32_t x = 70; x < 90; ++x) row += std::to_string((target.At(x, 64) >> 8) & 0xFF) + " ";
  EXPECT_GE(SpreadRight(target), plain + 2) << row;
  scene.RemoveEffector(0, &glow);
  scene.GetRootSpace().UnlinkItems();
}

TEST_F(ScenePixelsGL, TheCubeShadowsTheFloorBehindIt) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  UseLitPrograms();
  const auto floorGap = [&] { return Grey(target.At(kLitX, kLitY)) - Grey(target.At(kShadowX, kShadowY)); };
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  EXPECT_LE(std::abs(floorGap()), 2) << "without the shadow map the floor is lit alike";
  // Away from the shadow: the far floor left of the cube, the cube's front and its top.
  const std::pair<uint32_t, uint32_t> sunlit[] = {{40, 56}, {100, 90}, {64, 66}, {60, 52}};
  std::vector<uint32_t> before;
  for (const auto &[x, y] : sunlit) before.push_back(target.At(x, y));
  CastShadow();
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  // The sun falls towards +x and +z: the point just right of the cube lies in its shadow.
  EXPECT_GE(floorGap(), 40) << std::hex << target.At(kLitX, kLitY) << " " << target.At(kShadowX, kShadowY);
  for (size_t i = 0; i < before.size(); ++i) {
    const auto [x, y] = sunlit[i];
    EXPECT_EQ(golden_png::MatchingPixels({target.At(x, y)}, {before[i]}, 2), 1u) << x << "," << y << std::hex << " " << target.At(x, y);
  }
}

TEST_F(ScenePixelsGL, AShadowCastingLightRendersItsLayerOnTheDevice) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  UseLitPrograms();
  MovenaGL::S3DRenderContextInterface::RenderingCapacity capacity{};
  scene.GetMainContext().GetRenderingCapacity(&capacity);
  EXPECT_GT(capacity.maxShadowMaps, 0u);
  CastShadow();
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  EXPECT_EQ(sun.renderedLayers_, 1u);
  EXPECT_EQ(sun.depthImage_.GetFrameCount(), 1u);
  EXPECT_EQ(scene.GetShadowLights(), std::vector<uint32_t>{1});
  EXPECT_TRUE(IsRed(target.At(64, 64))) << "the view is drawn after the map";
}

}  // namespace
