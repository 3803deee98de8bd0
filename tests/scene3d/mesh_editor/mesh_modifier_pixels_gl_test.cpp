// A mesh-editor item whose box runs through a mirror, an array and a Boolean cut, in front of
// the pixel scene's cube. Through OpenGL (Mesa's surfaceless EGL) within 2 of its golden; the
// same composition baked into a model and drawn as a model item within 2 of that picture; the
// software renderer within 8 in 98% of the pixels. RUXAL_WRITE_SCENE_GOLDEN=1 rewrites the
// golden after a deliberate change.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/mesh_editor/baker/s3d_composition_baker.h"
#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"
#include "scene3d/mesh_modifiers/array/s3d_array_mesh_controller.h"
#include "scene3d/mesh_modifiers/boolean/s3d_boolean_mesh_controller.h"
#include "scene3d/mesh_modifiers/mirror/s3d_mirror_mesh_controller.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene_pixels_scene.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"
#include "tests/scene3d/mesh_modifiers/solid_mesh_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::S3DMeshEditor;
using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using scene_pixels::kSize;
using Item = MovenaGL::S3DMeshEditorSerializer;
using solid_mesh_test::AddSolid;
using solid_mesh_test::Box;

constexpr const char *kModifiedItemScene =
    "<space id=\"\"><children>"
    "<mesh_editor id=\"m\"><material0 value=\"green\"/><mesh_edge_by_angle value=\"true\"/></mesh_editor>"
    "</children></space>";

bool IsGreen(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return g > 60 && g > 2 * r && g > 2 * b;
}

// The box with its own vertices on every triangle, so that each face is lit flat and both
// renderers shade it alike.
solid_mesh_test::Solid FlatBox(const std::array<float, 3> &low, const std::array<float, 3> &high) {
  const solid_mesh_test::Solid shared = Box(low, high);
  solid_mesh_test::Solid flat;
  for (uint32_t corner : shared.triangles) {
    flat.triangles.push_back(static_cast<uint32_t>(flat.points.size()));
    flat.points.push_back(shared.points[corner]);
  }
  return flat;
}

class MeshModifierPixelsGL : public scene_pixels::PixelScene {
 protected:
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
  void SetUp() override {
    PixelScene::SetUp();
    composer.reset(manager.CreateComposer());
    auto *green = new MovenaGL::S3DMaterial;
    scene_pixels::MakeLitMaterial(*green, 0x20E020);
    composer->GetResourceAssets().materialLibrary.AddMaterial(L"green", green);
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *space = composer_test::FirstElement(document, kModifiedItemScene);
    ASSERT_NE(space, nullptr);
    info.space.CopyFrom(*space);
    composition.reset(composer->CreateComposition(&info, nullptr, 0));
    ASSERT_NE(composition, nullptr);
    item = BSLCast<Item>(composition->FindItemByPath(L"m"));
    ASSERT_NE(item, nullptr);

    // One box right of the cube and nearer the eye; mirrored to the left, then copied upwards,
    // then a groove cut along the front of the lower pair.
    AddSolid(*item->GetMeshEditor(), FlatBox({14, -4, -36}, {26, 6, -24}));
    item->AddController(new MovenaGL::S3DMirrorMeshController);
    auto *array = new MovenaGL::S3DArrayMeshController;
    array->SetIntegerValue(MovenaGL::S3DArrayMeshController::indexCount, 1);
    array->SetVectorValue(MovenaGL::S3DArrayMeshController::indexPosition, {0, -14, 0});
    item->AddController(array);
    auto *cut = new MovenaGL::S3DBooleanMeshController;
    item->AddController(cut);
    cut->SetStringValue(MovenaGL::S3DBooleanMeshController::indexBooleanType, L"cut");
    AddSolid(cut->GetOperand(), Box({-40, -1, -40}, {40, 3, -29}));
    item->GetMeshEditor()->MarkEdited();
    scene.GetRootSpace().AddChildSpace(composition.get());
    attached = true;
  }
  void TearDown() override {
    if (attached) scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    composer.reset();
    PixelScene::TearDown();
  }
  static void MatchGolden(const std::vector<uint32_t> &pixels, const std::vector<uint32_t> &golden, int within) {
    ASSERT_EQ(golden.size(), pixels.size());
    EXPECT_EQ(golden_png::MatchingPixels(pixels, golden, within), golden.size());
  }

  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  S3DSceneComposer::CompositionInfo info;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
  Item *item = nullptr;
  bool attached = false;
  MovenaGL::S3DModelBuffer baked;
  S3DScene::ModelItem bakedItem;
};

TEST_F(MeshModifierPixelsGL, AMirroredArrayedAndCutBoxDrawsAsTheGoldenBakedOrNot) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
  EXPECT_EQ(scene.AttachRenderDevice(rig->producer), 0);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  const std::vector<uint32_t> gl = target.Pixels();
  // Green on both sides of the cube (the mirror) and in both rows (the array).
  int quarters[2][2] = {{0, 0}, {0, 0}};
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x)
      if (IsGreen(gl[y * kSize + x])) quarters[y < kSize / 2][x < kSize / 2] += 1;
  for (int row = 0; row < 2; ++row)
    for (int side = 0; side < 2; ++side) EXPECT_GT(quarters[row][side], 40) << row << " " << side;

  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/scene3d/mesh_modifier_gl_128.png";
  FILE *existing = std::fopen(path.c_str(), "rb");
  if (existing != nullptr) std::fclose(existing);
  if (existing == nullptr || golden_png::RewriteRequested("RUXAL_WRITE_SCENE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, kSize, kSize, gl));
  }
  const std::vector<uint32_t> golden = golden_png::ReadARGB(path, kSize, kSize);
  MatchGolden(gl, golden, 2);

  // Baked, the composition is one model drawn in its place.
  MovenaGL::CompositionBakeParams params{MovenaGL::BakeFlag::kWithoutBone, L"comp", {1, 0, 0, 0, 1, 0, 0, 0, 1},
                                         {0, 0, 0}};
  ASSERT_EQ(MovenaGL::BakeCompositionToModel(baked, *composition, *composition, params), 0);
  ASSERT_GT(baked.GetMeshRecordCount(), 0u);
  scene.GetRootSpace().DetachChildSpace(composition.get());
  attached = false;
  bakedItem.SetModel(&baked);
  scene.GetRootSpace().AddItem(&bakedItem);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  MatchGolden(target.Pixels(), golden, 2);
  scene.GetRootSpace().DetachItem(&bakedItem);
  scene.GetRootSpace().AddChildSpace(composition.get());
  attached = true;

  // The software renderer draws the composition too.
  scene.AttachRenderDevice(nullptr);
  scene.GetMainContext().AttachContext(new MovenaGL::S3DSoftwareBufferedRenderer);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  golden_png::WriteARGB("/tmp/bake101_soft.png", kSize, kSize, target.Pixels());
  const size_t near = golden_png::MatchingPixels(gl, target.Pixels(), 8);
  EXPECT_GE(near * 100, gl.size() * 98) << near << " of " << gl.size();
}

}  // namespace
