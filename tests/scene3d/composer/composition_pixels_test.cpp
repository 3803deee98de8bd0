// The pixel scene read from a scene file as a composition (camera, lights and model items of
// the composer's model assets), applied to a scene and drawn, against the same scene built
// directly through the scene's own objects: by the software renderer and through OpenGL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/object/s_smart_object.h"
#include "tests/scene3d/scene_pixels_scene.h"

namespace {

using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using scene_pixels::kSize;

std::string FixtureText() {
  std::ifstream file(std::string(RUXAL_FIXTURE_DIR) + "/scene3d/composed_scene.xml", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The largest channel difference between two pictures.
int LargestDifference(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  int largest = a.size() == b.size() ? 0 : 256;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int c = 0; c < 32; c += 8) largest = std::max(largest, std::abs(int((a[i] >> c) & 0xFF) - int((b[i] >> c) & 0xFF)));
  }
  return largest;
}

class ComposedPixels : public scene_pixels::PixelScene {
 protected:
  void SetUp() override {
    PixelScene::SetUp();
    // The pixel scene's models, as model assets of the composer.
    const float f[4][3] = {{-60, 10, -60}, {60, 10, -60}, {60, 10, 60}, {-60, 10, 60}};
    const float up[3] = {0, -1, 0};
    scene_pixels::AddQuad(*floorAsset, &grey, f[0], f[1], f[2], f[3], up);
    const float s = 10;
    const float p[8][3] = {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s},
                           {-s, -s, s},  {s, -s, s},  {s, s, s},  {-s, s, s}};
    const float nz[3] = {0, 0, -1}, pz[3] = {0, 0, 1}, nx[3] = {-1, 0, 0}, px[3] = {1, 0, 0}, ny[3] = {0, -1, 0};
    scene_pixels::AddQuad(*cubeAsset, &red, p[0], p[1], p[2], p[3], nz);
    scene_pixels::AddQuad(*cubeAsset, &red, p[5], p[4], p[7], p[6], pz);
    scene_pixels::AddQuad(*cubeAsset, &red, p[4], p[0], p[3], p[7], nx);
    scene_pixels::AddQuad(*cubeAsset, &red, p[1], p[5], p[6], p[2], px);
    scene_pixels::AddQuad(*cubeAsset, &red, p[4], p[5], p[1], p[0], ny);
    composer.reset(manager.CreateComposer());
    std::string text = FixtureText();
    ASSERT_FALSE(text.empty());
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    ASSERT_EQ(composer->LoadStream(&file, nullptr), 0u);
    // After the load, which empties the composer's assets first.
    Store(L"floor", floorAsset);
    Store(L"cube", cubeAsset);
    S3DSceneComposer::CompositionInfo *info = composer->FindCompositionInfo(L"main", false);
    ASSERT_NE(info, nullptr);
    composition.reset(composer->CreateComposition(info, nullptr, 0));
    ASSERT_NE(composition, nullptr);
    composition->ApplyToScene(&scene, kSize, kSize);
  }
  void TearDown() override {
    scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    composer.reset();
    PixelScene::TearDown();
  }
  void Store(const wchar_t *id, MovenaGL::S3DModelBuffer *model) {
    BSLObject *object = static_cast<BSLObject *>(model->DynamicCast(&BSLObject::kClassRecord));
    composer->GetResourceAssets().SetResource(
        id, new S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(object), L"model", nullptr, nullptr,
                                                    nullptr));
  }
  // Draws the scene built directly, then the composition in its place.
  void DrawBoth(std::vector<uint32_t> &direct, std::vector<uint32_t> &composed) {
    ASSERT_EQ(scene.Render(&camera, nullptr), 0);
    direct = target.Pixels();
    scene.GetRootSpace().UnlinkItems();
    scene.GetRootSpace().AddChildSpace(composition.get());
    auto *eye = BSLCast<S3DScene::Camera>(composition->FindItemByPath(L"eye"));
    ASSERT_NE(eye, nullptr);
    ASSERT_EQ(scene.Render(eye, nullptr), 0);
    composed = target.Pixels();
  }

  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
  // Owned by the composer's assets.
  MovenaGL::S3DModelBuffer *floorAsset = new MovenaGL::S3DModelBuffer;
  MovenaGL::S3DModelBuffer *cubeAsset = new MovenaGL::S3DModelBuffer;
};

TEST_F(ComposedPixels, ACompositionFromASceneFileDrawsAsTheSceneBuiltDirectly) {
  std::vector<uint32_t> direct, composed;
  DrawBoth(direct, composed);
  EXPECT_GT(RedCentroid(target), 0);
  EXPECT_LE(LargestDifference(direct, composed), 1);
}

class ComposedPixelsGL : public ComposedPixels {
 protected:
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
};

TEST_F(ComposedPixelsGL, ACompositionFromASceneFileDrawsAsTheSceneBuiltDirectlyThroughOpenGL) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
  ASSERT_EQ(scene.AttachRenderDevice(rig->producer), 0);
  std::vector<uint32_t> direct, composed;
  DrawBoth(direct, composed);
  EXPECT_GT(RedCentroid(target), 0);
  EXPECT_LE(LargestDifference(direct, composed), 1);
}

}  // namespace
