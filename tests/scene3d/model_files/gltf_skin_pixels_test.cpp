// The skinned leg posed by its imported animation and drawn by the software renderer.
// RUXAL_WRITE_GLTF_GOLDEN=1 rewrites the golden picture after a deliberate change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_pixels_scene.h"
#include "tests/scene3d/model_files/gltf_import_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DScene;
using scene_pixels::kSize;

// The leg straight in front of the camera, lit head-on: 1.28 pixels a unit at the origin.
class GLTFSkinPixels : public scene_pixels::PixelScene {
 protected:
  void SetUp() override {
    PixelScene::SetUp();
    scene.GetRootSpace().UnlinkItems();
    bytes = gltf_import::Fixture("skinned_leg.glb");
    model_test::ByteFile file(bytes);
    gltf_import::KeepingImporter importer;
    ASSERT_EQ(importer.ReadModel(&model, &file), 0) << gltf_import::Printable(importer.errors);
    ASSERT_TRUE(importer.errors.empty()) << gltf_import::Printable(importer.errors);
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
  // The pixel of a glTF point on the leg's plane.
  static uint32_t X(double x) { return static_cast<uint32_t>(64 + x * 1.28); }
  static uint32_t Y(double y) { return static_cast<uint32_t>(64 - y * 1.28); }
  bool Covered(double x, double y) { return target.At(X(x), Y(y)) != scene_pixels::kBackground; }

  std::vector<uint8_t> bytes;
  S3DModelBuffer model;
  S3DScene::ModelItem item;
};

TEST_F(GLTFSkinPixels, TheKneeTurnsTheUpperHalfAtHalfASecondAsItsGoldenShows) {
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  // At rest the leg stands upright.
  EXPECT_TRUE(Covered(8, 15));
  EXPECT_FALSE(Covered(-14, 8));
  MovenaGL::S3DModelPose *kick = model.poseLibrary.GetPoseAs(L"Kick");
  ASSERT_NE(kick, nullptr);
  kick->ApplyPoseTo(&model, 1.0, 0.5);
  model.UpdateBoneMatrices();
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  // 45 degrees about the knee: the upper half leans to the left, the lower half stays.
  EXPECT_FALSE(Covered(8, 15));
  EXPECT_TRUE(Covered(-14, 8));
  EXPECT_TRUE(Covered(0, -10));
  EXPECT_TRUE(Covered(-7, 7));
  const std::vector<uint32_t> pixels = target.Pixels();
  const std::string golden = std::string(RUXAL_FIXTURE_DIR) + "/gltf/skinned_leg_kick_128.png";
  if (golden_png::RewriteRequested("RUXAL_WRITE_GLTF_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(golden, kSize, kSize, pixels)) << golden;
  }
  const std::vector<uint32_t> expected = golden_png::ReadARGB(golden, kSize, kSize);
  ASSERT_EQ(expected.size(), pixels.size()) << golden;
  EXPECT_EQ(golden_png::DifferingPixels(pixels, expected, 2), 0u);
}

}  // namespace
