// A mesh-editor item of a composition beside the pixel scene's cube: a 4 x 4 grid drawn at two
// instances, the second tinted, and a patch skinned to a turned bone. Through OpenGL (Mesa's
// surfaceless EGL) within 2 of its golden, and within 8 of the software renderer's picture in
// 98% of the pixels. RUXAL_WRITE_SCENE_GOLDEN=1 rewrites the golden after a deliberate change.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/instancing/s3d_instance_record.h"
#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene_pixels_scene.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::S3DMeshEditor;
using MovenaGL::S3DSceneComposer;
using scene_pixels::kSize;
using Item = MovenaGL::S3DMeshEditorSerializer;
using MovenaGL::Color3D;
using Patch = S3DMeshEditor::Patch;

// The bone stands above the cube, turned an eighth about z.
constexpr const char *kMeshItemPixelScene =
    "<space id=\"\"><children>"
    "<mesh_editor id=\"m\"><material0 value=\"green\"/><enable_bone value=\"true\"/></mesh_editor>"
    "<bone_space id=\"b\"><position value=\"0 -26 30\"/>"
    "<rotation value=\"0.70710678 -0.70710678 0 0.70710678 0.70710678 0 0 0 1\"/></bone_space>"
    "</children></space>";

bool IsGreen(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return g > 60 && g > 2 * r && g > 2 * b;
}

// A grid of n x n vertices spanning [-s, s] in x and y at z = 0, facing the eye (-z).
Patch *AddSquare(S3DMeshEditor &mesh, uint64_t n, float s) {
  auto *patch = new Patch();
  patch->seamList = &mesh.seams;
  patch->columns = patch->lines = n;
  EXPECT_TRUE(patch->InsertVertices(0, n * n));
  EXPECT_TRUE(patch->InsertFaces(0, n * n));
  for (uint32_t v = 0; v < n * n; ++v) {
    const float x = -s + 2 * s * static_cast<float>(v % n) / static_cast<float>(n - 1);
    const float y = -s + 2 * s * static_cast<float>(v / n) / static_cast<float>(n - 1);
    patch->positions[v] = Patch::Vector3{x, y, 0};
    patch->normals[v] = Patch::Vector3{0, 0, -1};
  }
  EXPECT_GE(mesh.InsertPatchAt(mesh.GetPatchCount(), patch), 0);
  return patch;
}

class MeshEditorItemPixelsGL : public scene_pixels::PixelScene {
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
    const SSystem::SXMLDocument *space = composer_test::FirstElement(document, kMeshItemPixelScene);
    ASSERT_NE(space, nullptr);
    info.space.CopyFrom(*space);
    composition.reset(composer->CreateComposition(&info, nullptr, 0));
    ASSERT_NE(composition, nullptr);
    item = BSLCast<Item>(composition->FindItemByPath(L"m"));
    ASSERT_NE(item, nullptr);
    S3DMeshEditor &mesh = *item->GetMeshEditor();
    AddSquare(mesh, 4, 8);
    // A small square bound to the bone where the bone would stand untouched at the origin.
    Patch *skinned = AddSquare(mesh, 2, 4);
    ASSERT_TRUE(mesh.InsertWeightMap(0, U"b"));
    mesh.weightMapInfos.items[0]->flags = S3DMeshEditor::kBoneWeightMap;
    for (uint32_t v = 0; v < 4; ++v) skinned->weightMaps[v] = 1;
    mesh.MarkEdited();

    // Left and right of the red cube, nearer the eye; the right one smaller and tinted red
    // by its addend (which the software renderer leaves out: it stays small).
    const float at[2] = {-30, 30}, scale[2] = {1, 0.6f};
    const Color3D tint[2] = {{0xFFFFFFFF, 0}, {0xFFFFFFFF, 0x00C00000}};
    std::vector<uint8_t> block(20 + 72 * 2);
    const MovenaGL::S3DInstanceBlockHeader header{256, 0, 4 + 72 * 2, 0, 2};
    std::memcpy(block.data(), &header, sizeof header);
    for (int i = 0; i < 2; ++i) {
      MovenaGL::S3DInstanceRecord record{MovenaGL::S3DInstanceIdentity(), tint[i]};
      record.matrix.m[0] = record.matrix.m[5] = record.matrix.m[10] = scale[i];
      record.matrix.m[3] = at[i], record.matrix.m[11] = -30;
      std::memcpy(block.data() + 20 + 72 * i, &record, sizeof record);
    }
    ASSERT_EQ(item->SetValue(Item::indexInstancing, block.data(), static_cast<uint32_t>(block.size())), block.size());
    scene.GetRootSpace().AddChildSpace(composition.get());
  }
  void TearDown() override {
    scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    composer.reset();
    PixelScene::TearDown();
  }

  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  S3DSceneComposer::CompositionInfo info;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
  Item *item = nullptr;
};

TEST_F(MeshEditorItemPixelsGL, TwoInstancesAndASkinnedPatchDrawAsTheGoldenShowsAndTheSoftwareRendererAgrees) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
  EXPECT_EQ(scene.AttachRenderDevice(rig->producer), 0);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  const std::vector<uint32_t> gl = target.Pixels();
  int left = 0, right = 0;
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x)
      if (IsGreen(gl[y * kSize + x])) (x < kSize / 2 ? left : right) += 1;
  EXPECT_GT(left, 40) << "the plain instance";
  EXPECT_LT(right, left) << "the tinted one is not plain green";

  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/scene3d/mesh_editor_item_gl_128.png";
  FILE *existing = std::fopen(path.c_str(), "rb");
  if (existing != nullptr) std::fclose(existing);
  if (existing == nullptr || golden_png::RewriteRequested("RUXAL_WRITE_SCENE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, kSize, kSize, gl));
  }
  const std::vector<uint32_t> golden = golden_png::ReadARGB(path, kSize, kSize);
  ASSERT_EQ(golden.size(), gl.size()) << path;
  EXPECT_EQ(golden_png::MatchingPixels(gl, golden, 2), golden.size());

  scene.AttachRenderDevice(nullptr);
  scene.GetMainContext().AttachContext(new MovenaGL::S3DSoftwareBufferedRenderer);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  const size_t near = golden_png::MatchingPixels(gl, target.Pixels(), 8);
  EXPECT_GE(near * 100, gl.size() * 98) << near << " of " << gl.size();
}

}  // namespace
