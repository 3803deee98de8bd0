// The pixel scene read from a scene file as a composition (camera, lights and model items of
// the composer's model assets, one a textured quad), applied to a scene and drawn, against the
// same scene built directly through the scene's own objects: by the software renderer and
// through OpenGL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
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

// Read as binary so that the bytes reach the loader unchanged. A file that cannot be opened gives
// an empty string, which SetUp checks before loading.
std::string FixtureText() {
  std::ifstream file(std::string(RUXAL_FIXTURE_DIR) + "/scene3d/composed_scene.xml", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

constexpr uint32_t kChecker = 8;
// Blocks of two by two texels alternate: (0, 0) gives 0 and is blue, (2, 0) gives 1 and is yellow,
// (2, 2) gives 2 and is blue again. The top byte is alpha, so both colours are opaque.
uint32_t CheckerTexel(uint32_t x, uint32_t y) { return ((x / 2 + y / 2) & 1) != 0 ? 0xFFFFFF00u : 0xFF0000FFu; }

// A quad facing the camera, left of the cube, textured with the whole checker.
void AddSign(MovenaGL::S3DVertexBuffer &model, MovenaGL::S3DMaterial *material) {
  // Positions and normals take four floats for each corner, the fourth being 0.
  const float positions[16] = {-50, -30, 0, 0, -30, -30, 0, 0, -30, -10, 0, 0, -50, -10, 0, 0};
  const float normals[16] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
  // Texture coordinates are counted in texels, so 8 and not 1 reaches the far edge of the picture.
  const float k = kChecker;
  const float uv[8] = {0, 0, k, 0, k, k, 0, k};
  // Two triangles share the edge from 0 to 2 and are wound the same way, so both face the same
  // side.
  const uint32_t indices[6] = {0, 2, 1, 0, 3, 2};
  model.AddIndexedPrimitiveList(material, 0, 4, 6, 4, positions, normals, uv, nullptr, indices);
}

// The largest channel difference between two pictures.
int LargestDifference(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  // Pictures of different sizes start at 256, more than two bytes can differ by, so they fail any
  // tolerance below that.
  int largest = a.size() == b.size() ? 0 : 256;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // Takes the four bytes of a pixel in turn, alpha included. The casts to int let the difference
    // go negative before abs.
    for (int c = 0; c < 32; c += 8) largest = std::max(largest, std::abs(int((a[i] >> c) & 0xFF) - int((b[i] >> c) & 0xFF)));
  }
  return largest;
}

// The base fixture supplies the scene, camera and target with the floor and cube built directly.
// This class adds the sign to that scene and prepares the composition that later takes its place.
class ComposedPixels : public scene_pixels::PixelScene {
 protected:
  void SetUp() override {
    PixelScene::SetUp();
    // The pixel scene's models, as model assets of the composer.
    const float f[4][3] = {{-60, 10, -60}, {60, 10, -60}, {60, 10, 60}, {-60, 10, 60}};
    // Up is -y, so y grows downwards and the floor at y = 10 lies below the origin.
    const float up[3] = {0, -1, 0};
    scene_pixels::AddQuad(*floorAsset, &grey, f[0], f[1], f[2], f[3], up);
    // The cube spans -10 to 10 and so stands on the floor at y = 10. Only five faces are made; the
    // one resting on the floor is left out.
    const float s = 10;
    const float p[8][3] = {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s},
                           {-s, -s, s},  {s, -s, s},  {s, s, s},  {-s, s, s}};
    const float nz[3] = {0, 0, -1}, pz[3] = {0, 0, 1}, nx[3] = {-1, 0, 0}, px[3] = {1, 0, 0}, ny[3] = {0, -1, 0};
    scene_pixels::AddQuad(*cubeAsset, &red, p[0], p[1], p[2], p[3], nz);
    scene_pixels::AddQuad(*cubeAsset, &red, p[5], p[4], p[7], p[6], pz);
    scene_pixels::AddQuad(*cubeAsset, &red, p[4], p[0], p[3], p[7], nx);
    scene_pixels::AddQuad(*cubeAsset, &red, p[1], p[5], p[6], p[2], px);
    scene_pixels::AddQuad(*cubeAsset, &red, p[4], p[5], p[1], p[0], ny);
    for (uint32_t y = 0; y < kChecker; ++y)
      for (uint32_t x = 0; x < kChecker; ++x) checker.Set(x, y, CheckerTexel(x, y));
    software_test::MakeFlatMaterial(&signMaterial, MovenaGL::shadingTextureMapping);
    signMaterial.SetTexture(&checker.image, 0, 0, nullptr, 1.0f, 0.0f);
    // One function fills both the direct model and the asset, with the same material, so a
    // difference in the pictures does not come from the sign's geometry.
    AddSign(signDirect, &signMaterial);
    AddSign(*signAsset, &signMaterial);
    signItem.SetModel(&signDirect);
    signItem.SetRenderClass(11);
    scene.GetRootSpace().AddItem(&signItem);
    composer.reset(manager.CreateComposer());
    std::string text = FixtureText();
    ASSERT_FALSE(text.empty());
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    // LoadStream gives 0 on success. A fatal failure in SetUp makes the test framework skip the
    // test body.
    ASSERT_EQ(composer->LoadStream(&file, nullptr), 0u);
    // After the load, which empties the composer's assets first.
    Store(L"floor", floorAsset);
    Store(L"cube", cubeAsset);
    Store(L"sign", signAsset);
    S3DSceneComposer::CompositionInfo *info = composer->FindCompositionInfo(L"main", false);
    ASSERT_NE(info, nullptr);
    composition.reset(composer->CreateComposition(info, nullptr, 0));
    ASSERT_NE(composition, nullptr);
    composition->ApplyToScene(&scene, kSize, kSize);
  }
  void TearDown() override {
    // The root space belongs to the base fixture, so the composition is taken out of it before
    // being deleted. The composer goes next, and both are gone before the base tears down the
    // scene.
    scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    composer.reset();
    PixelScene::TearDown();
  }
  void Store(const wchar_t *id, MovenaGL::S3DModelBuffer *model) {
    // The smart object is built on a BSLObject, so the model is asked for that part of itself
    // through its class record.
    BSLObject *object = static_cast<BSLObject *>(model->DynamicCast(&BSLObject::kClassRecord));
    composer->GetResourceAssets().SetResource(
        id, new S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(object), L"model", nullptr, nullptr,
                                                    nullptr));
  }
  // Draws the scene built directly, then the composition in its place.
  void DrawBoth(std::vector<uint32_t> &direct, std::vector<uint32_t> &composed) {
    ASSERT_EQ(scene.Render(&camera, nullptr), 0);
    // Copied now, because the second drawing goes to the same target.
    direct = target.Pixels();
    // Otherwise the items built directly would be drawn again and could hide something missing
    // from the composition.
    scene.GetRootSpace().UnlinkItems();
    scene.GetRootSpace().AddChildSpace(composition.get());
    auto *eye = BSLCast<S3DScene::Camera>(composition->FindItemByPath(L"eye"));
    // Stops when the path finds nothing or finds something other than a camera. ASSERT leaves only
    // DrawBoth, so composed stays empty and LargestDifference gives 256.
    ASSERT_NE(eye, nullptr);
    ASSERT_EQ(scene.Render(eye, nullptr), 0);
    composed = target.Pixels();
  }

  // Declared before the composer and the composition, so it is destroyed after them.
  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
  // Owned by the composer's assets.
  MovenaGL::S3DModelBuffer *floorAsset = new MovenaGL::S3DModelBuffer;
  MovenaGL::S3DModelBuffer *cubeAsset = new MovenaGL::S3DModelBuffer;
  MovenaGL::S3DModelBuffer *signAsset = new MovenaGL::S3DModelBuffer;
  scene_pixels::SoftImage checker{kChecker, kChecker};
  MovenaGL::S3DMaterial signMaterial;
  MovenaGL::S3DVertexBuffer signDirect;
  S3DScene::ModelItem signItem;
};

// Pixels of the sign's area that show each of the checker's two colours.
void CountSignColours(scene_pixels::SoftImage &image, int &yellow, int &blue) {
  yellow = blue = 0;
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x) {
      const uint32_t c = image.At(x, y);
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      // The limits leave room for shading and filtering. A blend near (128, 128, 128) counts as
      // neither colour, and no pixel can count as both.
      if (r > 200 && g > 200 && b < 60) ++yellow;
      if (b > 200 && r < 60 && g < 60) ++blue;
    }
}

TEST_F(ComposedPixels, ACompositionFromASceneFileDrawsAsTheSceneBuiltDirectly) {
  std::vector<uint32_t> direct, composed;
  DrawBoth(direct, composed);
  // target now holds the composed picture. This check and the colour counts keep two blank
  // pictures from passing as equal.
  EXPECT_GT(RedCentroid(target), 0);
  int yellow = 0, blue = 0;
  CountSignColours(target, yellow, blue);
  EXPECT_GT(yellow, 10);
  EXPECT_GT(blue, 10);
  // Allows a rounding difference of one step in a channel.
  EXPECT_LE(LargestDifference(direct, composed), 1);
}

class ComposedPixelsGL : public ComposedPixels {
 protected:
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    // The rig has to be made first, as the renderer is built on its producer.
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
};

TEST_F(ComposedPixelsGL, ACompositionFromASceneFileDrawsAsTheSceneBuiltDirectlyThroughOpenGL) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  // The shaders are compiled and the device is attached before either drawing, so both pictures
  // come from the same setup.
  EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
  ASSERT_EQ(scene.AttachRenderDevice(rig->producer), 0);
  std::vector<uint32_t> direct, composed;
  DrawBoth(direct, composed);
  EXPECT_GT(RedCentroid(target), 0);
  int yellow = 0, blue = 0;
  CountSignColours(target, yellow, blue);
  EXPECT_GT(yellow, 10);
  EXPECT_GT(blue, 10);
  EXPECT_LE(LargestDifference(direct, composed), 1);
}

}  // namespace
