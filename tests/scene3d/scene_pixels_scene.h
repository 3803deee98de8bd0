// The scene of the pixel tests: a lit cube model item standing on a floor item under an
// ambient and a directional light, seen by a camera, drawn into a 128 x 128 target by the
// renderer a test chooses (the software renderer, or OpenGL on the GL rig).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/items/s3d_model_item.h"
#include "scene_test_support.h"
#include "tools/gl_rig/gl_rig.h"
#include "tests/movenagl/render/software_test_support.h"

namespace scene_pixels {


using MovenaGL::S3DScene;
using software_test::SoftImage;

constexpr uint32_t kSize = 128;
constexpr uint32_t kBackground = 0xFF102030;

// Appends the quad (a, b, c, d), counter-clockwise seen from its normal's side, to a model.
inline void AddQuad(MovenaGL::S3DVertexBuffer &model, MovenaGL::S3DMaterial *material, const float a[3], const float b[3],
             const float c[3], const float d[3], const float n[3]) {
  const float positions[16] = {a[0], a[1], a[2], 0, b[0], b[1], b[2], 0, c[0], c[1], c[2], 0, d[0], d[1], d[2], 0};
  const float normals[16] = {n[0], n[1], n[2], 0, n[0], n[1], n[2], 0, n[0], n[1], n[2], 0, n[0], n[1], n[2], 0};
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  model.AddIndexedPrimitiveList(material, 0, 4, 6, 4, positions, normals, nullptr, nullptr, indices);
}

inline void MakeLitMaterial(MovenaGL::S3DMaterial &material, uint32_t colour) {
  MovenaGL::SurfaceAttribute attribute = MovenaGL::DefaultSurfaceAttribute();
  attribute.flagsShading = 2;
  attribute.colorBase = {0, colour};  // no vertex colours: the addend is the surface's colour
  attribute.colorShade = {0, 0};
  attribute.nAmbient = 128;
  attribute.nDiffusion = 256;
  attribute.nSpecular = 0;
  attribute.nTransparency = 0;
  attribute.nDeepness = 0;
  material.SetSurfaceAttribute(attribute);
}

class PixelScene : public scene_test::SceneTest {
 protected:
  // The renderer the scene draws with; the software one unless a test says otherwise.
  virtual MovenaGL::S3DRenderContextInterface *MakeRenderer() { return new MovenaGL::S3DSoftwareBufferedRenderer; }
  void SetUp() override {
    SceneTest::SetUp();
    scene.GetMainContext().AttachContext(MakeRenderer());
    scene.SetProjectionScreen({64, 64, 128, 1, 1, 10, 1000});
    scene.targetImage_ = &target.image;
    scene.zBuffer_ = &depth.image;
    scene.viewPort_ = {0, 0, static_cast<int32_t>(kSize), static_cast<int32_t>(kSize)};
    scene.clearWithBackground_ = true;
    scene.backgroundColor_ = kBackground;

    MakeLitMaterial(grey, 0x808080);
    MakeLitMaterial(red, 0xFF2020);
    // y grows downwards: the floor lies at y = 10, the cube stands on it.
    const float f[4][3] = {{-60, 10, -60}, {60, 10, -60}, {60, 10, 60}, {-60, 10, 60}};
    const float up[3] = {0, -1, 0};
    AddQuad(floorModel, &grey, f[0], f[1], f[2], f[3], up);
    const float s = 10;
    const float p[8][3] = {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s},
                           {-s, -s, s},  {s, -s, s},  {s, s, s},  {-s, s, s}};
    const float nz[3] = {0, 0, -1}, pz[3] = {0, 0, 1}, nx[3] = {-1, 0, 0}, px[3] = {1, 0, 0}, ny[3] = {0, -1, 0};
    AddQuad(cubeModel, &red, p[0], p[1], p[2], p[3], nz);
    AddQuad(cubeModel, &red, p[5], p[4], p[7], p[6], pz);
    AddQuad(cubeModel, &red, p[4], p[0], p[3], p[7], nx);
    AddQuad(cubeModel, &red, p[1], p[5], p[6], p[2], px);
    AddQuad(cubeModel, &red, p[4], p[5], p[1], p[0], ny);
    floorItem.SetModel(&floorModel);
    floorItem.SetRenderClass(8);
    cubeItem.SetModel(&cubeModel);
    cubeItem.SetRenderClass(11);

    ambient.entry_.typeLight = MovenaGL::lightTypeAmbient;
    // White: the surfaces' ambient level alone then sets their ambient light, which is what the
    // software renderer (it reads no ambient lights) and OpenGL both draw.
    ambient.entry_.rgbColor = 0xFFFFFF;
    ambient.entry_.fpBrightness = 1;
    sun.entry_.typeLight = MovenaGL::lightTypeVector;
    sun.entry_.rgbColor = 0xFFFFFF;
    sun.entry_.fpBrightness = 1;
    sun.entry_.vecDirection[0] = 0.3f;
    sun.entry_.vecDirection[1] = 1;
    sun.entry_.vecDirection[2] = 0.4f;

    const double eye[3] = {0, -50, -100}, at[3] = {0, 0, 0};
    camera.SetCameraPosition(eye);
    camera.SetCameraTarget(at);
    for (S3DScene::Item *item : {static_cast<S3DScene::Item *>(&floorItem), static_cast<S3DScene::Item *>(&cubeItem),
                                 static_cast<S3DScene::Item *>(&ambient), static_cast<S3DScene::Item *>(&sun)})
      scene.GetRootSpace().AddItem(item);
  }
  void TearDown() override {
    scene.GetRootSpace().UnlinkItems();
    SceneTest::TearDown();
  }
  static bool IsRed(uint32_t argb) {
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return r > 60 && r > 2 * g && r > 2 * b;
  }
  // The mean x of the cube's pixels in an image.
  static double RedCentroid(SoftImage &image) {
    double sum = 0;
    int count = 0;
    for (uint32_t y = 0; y < kSize; ++y)
      for (uint32_t x = 0; x < kSize; ++x)
        if (IsRed(image.At(x, y))) sum += x, ++count;
    EXPECT_GT(count, 50);
    return count != 0 ? sum / count : 0;
  }

  // First: the GL rig outlives the renderer the scene owns.
  std::unique_ptr<gltest::Rig> rig;
  SoftImage target{kSize, kSize};
  SoftImage depth{kSize, kSize, MovenaGL::formatZ};
  MovenaGL::S3DMaterial grey, red;
  MovenaGL::S3DVertexBuffer floorModel, cubeModel;
  S3DScene::ModelItem floorItem, cubeItem;
  S3DScene::Light ambient, sun;
  S3DScene::Camera camera;
  S3DScene scene;
};

}  // namespace scene_pixels
