// A GLB file read whole, node walk included, and the model drawn by the software renderer.
// RUXAL_WRITE_GLTF_GOLDEN=1 rewrites the golden picture after a deliberate change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "scene_pixels_scene.h"
#include "tests/scene3d/model_files/gltf_test_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DScene;
using scene_pixels::kSize;

class GLTFSceneTest : public gltf_test::GLTFTest {};

TEST_F(GLTFSceneTest, MeshNodesPlaceTheirVerticesLikeTheirBones) {
  ASSERT_EQ(Import("textured_board.glb"), 0) << gltf_test::Printable(importer->errors);
  EXPECT_TRUE(importer->errors.empty()) << gltf_test::Printable(importer->errors);
  ASSERT_EQ(model.GetMeshCount(), 2u);
  // The dot's node sits at (0, 1, 0) below the board's, at glTF (0, 2, 0) in all.
  MovenaGL::S3DModelBoneSpace *dot = model.FindBone(L"Dot");
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->GetParentBone(), model.FindBone(L"Board"));
  EXPECT_DOUBLE_EQ(dot->SpaceInfo::position[1], -1.0);
  const S3DModelBuffer::MeshRecord *record = model.GetMeshRecord(1);
  ASSERT_EQ(record->vertexCount, 3u);
  const float *p = model.positionPool.data() + record->positionIndex * 4;
  EXPECT_EQ((std::vector<float>{p[0], p[1], p[2], p[8], p[9], p[10]}), (std::vector<float>{0, -2, 0, 0, -3, 0}));
  EXPECT_EQ(importer->meshOwnerTable, (std::vector<int64_t>{0, 1}));
  auto *board = model.groupTable.FindEntry(L"Board");
  ASSERT_NE(board, nullptr);
  EXPECT_DOUBLE_EQ(board->object.center[1], 0.0);
}

// The board straight in front of the camera, lit head-on.
class GLTFPixels : public scene_pixels::PixelScene {
 protected:
  void SetUp() override {
    PixelScene::SetUp();
    scene.GetRootSpace().UnlinkItems();
    bytes = gltf_test::GLBFixture("textured_board.glb");
    model_test::ByteFile file(bytes);
    gltf_test::OpenImporter importer;
    ASSERT_EQ(importer.ReadModel(&model, &file), 0) << gltf_test::Printable(importer.errors);
    item.SetModel(&model);
    item.SetRenderClass(11);
    sun.entry_.vecDirection[0] = 0;
    sun.entry_.vecDirection[1] = 0;
    sun.entry_.vecDirection[2] = 1;
    const double eye[3] = {0, 0, -100}, at[3] = {0, 0, 0};
    camera.SetCameraPosition(eye);
    camera.SetCameraTarget(at);
    for (S3DScene::Item *each : {static_cast<S3DScene::Item *>(&item), static_cast<S3DScene::Item *>(&ambient),
                                 static_cast<S3DScene::Item *>(&sun)})
      scene.GetRootSpace().AddItem(each);
  }
  std::vector<uint8_t> bytes;
  S3DModelBuffer model;
  S3DScene::ModelItem item;
};

// Each corner of the board shows its own texel (the renderers differ in how they round texture
// coordinates, not in where the texels land).
void ExpectUprightBoard(software_test::SoftImage &target) {
  const struct {
    uint32_t x, y, colour;
  } corners[] = {{40, 40, 0xFF0000}, {88, 40, 0x00FF00}, {40, 88, 0x0000FF}, {88, 88, 0xFFFFFF}};
  for (const auto &corner : corners) {
    const uint32_t got = target.At(corner.x, corner.y);
    for (int c = 0; c < 24; c += 8) {
      EXPECT_NEAR(int((got >> c) & 0xFF), int((corner.colour >> c) & 0xFF), 2)
          << corner.x << "," << corner.y << " " << std::hex << got;
    }
  }
  EXPECT_EQ(target.At(2, 2), scene_pixels::kBackground);
}

TEST_F(GLTFPixels, TheImportedBoardShowsItsTextureUprightAsItsGoldenShows) {
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  const std::vector<uint32_t> pixels = target.Pixels();
  const std::string golden = std::string(RUXAL_FIXTURE_DIR) + "/gltf/textured_board_128.png";
  if (golden_png::RewriteRequested("RUXAL_WRITE_GLTF_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(golden, kSize, kSize, pixels)) << golden;
  }
  // glTF's upper left texel (red) shows at the upper left, green upper right, blue and white
  // below: the axes turn the board upright and facing the camera, the texture coordinates are
  // in texels.
  ExpectUprightBoard(target);
  const std::vector<uint32_t> expected = golden_png::ReadARGB(golden, kSize, kSize);
  ASSERT_EQ(expected.size(), pixels.size()) << golden;
  EXPECT_EQ(golden_png::DifferingPixels(pixels, expected, 2), 0u);
}

class GLTFPixelsGL : public GLTFPixels {
 protected:
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
};

TEST_F(GLTFPixelsGL, TheImportedBoardShowsItsTextureUprightThroughOpenGL) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
  ASSERT_EQ(scene.AttachRenderDevice(rig->producer), 0);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  ExpectUprightBoard(target);
}

}  // namespace
