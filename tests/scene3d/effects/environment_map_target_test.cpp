// The environment-map target: the request it hands the scene each frame, its images, when it
// asks for the cube to be drawn again, and what it leaves in the scene when it goes.
#include <gtest/gtest.h>

#include "scene3d/items/effects/s3d_cube_environment_map_serializer.h"
#include "tests/scene3d/effects/effects_test_support.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::S3DCubeEnvironmentMapSerializer;

// Drives the environment-map target through the scene's prepare pass and reads the cube request
// the scene holds afterwards. A test builds the item from scene text, prepares the root space and
// compares the scene's cube fields with the target's own images. The update flag is the state
// shared between frames: here it is cleared by hand in place of the real face drawing. A test that
// asks whether a later frame requests the cube again must clear it first, or it would see the
// earlier request.
class EnvironmentMapTarget : public effects_test::ComposedEffects {
 protected:
  void Prepare() { scene.PrepareSpace(&scene.GetRootSpace(), true); }
  // As the scene does once it drew the faces.
  void Rendered() { scene.cubeUpdateRequested_ = false; }
  // On an error from GetImageInfo the info is zeroed again, so the caller reads 0 x 0 and format 0
  // instead of half-filled values.
  static void Size(MGLImage &image, uint32_t &w, uint32_t &h, uint32_t &format) {
    MovenaGL::MGLImageBufferInfo info{};
    if (image.GetImageInfo(&info) != 0) info = {};
    w = info.width;
    h = info.height;
    format = info.format;
  }
};

TEST_F(EnvironmentMapTarget, AFreshTargetAsksForItsCubeFromItsPositionEveryFrame) {
  Build("<envmap_target id=\"env\"><position value=\"1 2 3\"/><visible value=\"false\"/></envmap_target>");
  auto *target = Find<S3DCubeEnvironmentMapSerializer>(L"env");
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetRenderClass(), 9);
  Prepare();
  EXPECT_TRUE(scene.cubeEnabled_) << "hidden, it still renders the map";
  EXPECT_EQ(scene.cubeImage_, &target->GetCubeImage());
  EXPECT_EQ(scene.cubeDepthImage_, &target->GetDepthImage());
  // 0x3FC0 is bits 6 to 13, the classes drawn into the cube when the scene text names none.
  EXPECT_EQ(scene.cubePhaseMask_, 0x3FC0);
  EXPECT_EQ(scene.cubeDrawFlags_, 0x4000000);
  EXPECT_TRUE(scene.cubeOnRequestOnly_);
  EXPECT_TRUE(scene.cubeUpdateRequested_);
  EXPECT_EQ(scene.cubeCentre_[0], 1);
  EXPECT_EQ(scene.cubeCentre_[2], 3);
  uint32_t w, h, format;
  Size(target->GetCubeImage(), w, h, format);
  EXPECT_EQ(w, 256u);
  EXPECT_EQ(h, 256u);
  EXPECT_EQ(target->GetCubeImage().GetBufferFlags() & 0x180, 0x180u);
  Size(target->GetDepthImage(), w, h, format);
  EXPECT_EQ(w, 256u);
  EXPECT_EQ(format, 0x12005u);
  // Masking with 0x180 and expecting 0x100 also asserts that bit 0x80 is clear, where the cube
  // image has both bits set.
  EXPECT_EQ(target->GetDepthImage().GetBufferFlags() & 0x180, 0x100u);
  Rendered();
  Prepare();
  EXPECT_TRUE(scene.cubeUpdateRequested_) << "\"update_envmap\" asks again";
}

TEST_F(EnvironmentMapTarget, TheClassBooleansChangeTheMaskButNotItsFixedClasses) {
  Build(
      "<envmap_target id=\"env\"><envmap_field value=\"false\"/><envmap_effect_item value=\"true\"/>"
      "<envmap_layered_item value=\"true\"/></envmap_target>");
  Prepare();
  // The result is 0x17EC0: 0x100 goes out of the default mask, and two bits above its range come
  // in.
  EXPECT_EQ(scene.cubePhaseMask_, (0x3FC0 & ~0x100) | 0x4000 | 0x10000);
  auto *target = Find<S3DCubeEnvironmentMapSerializer>(L"env");
  ASSERT_NE(target, nullptr);
  // The range is inclusive, eight booleans. They take 0x17E00 out of the mask, so 0xC0 is what no
  // boolean here can clear.
  for (int64_t i = 21; i <= 28; ++i) target->SetBooleanValue(i, false);
  Prepare();
  EXPECT_EQ(scene.cubePhaseMask_, 0xC0) << "\"backscape\" and \"scape\" stay";
  const std::string text = Written(*target);
  EXPECT_NE(text.find("<envmap_field value=\"false\""), std::string::npos) << text;
  EXPECT_EQ(text.find("<visible"), std::string::npos) << text;
}

TEST_F(EnvironmentMapTarget, WithoutUpdatesTheCubeIsDrawnAgainOnlyWhenItsImagesAreNew) {
  Build("<envmap_target id=\"env\"><update_envmap value=\"false\"/></envmap_target>");
  auto *target = Find<S3DCubeEnvironmentMapSerializer>(L"env");
  ASSERT_NE(target, nullptr);
  Prepare();
  EXPECT_TRUE(scene.cubeUpdateRequested_) << "the scene held no cube of this target";
  Rendered();
  Prepare();
  EXPECT_FALSE(scene.cubeUpdateRequested_);
  // A new width takes effect at the next Prepare, which makes the images again and so asks for a
  // drawing although updates are off.
  target->SetIntegerValue(S3DCubeEnvironmentMapSerializer::indexCubemapWidth, 64);
  Prepare();
  EXPECT_TRUE(scene.cubeUpdateRequested_) << "images made again hold nothing yet";
  uint32_t w, h, format;
  Size(target->GetCubeImage(), w, h, format);
  EXPECT_EQ(w, 64u);
  EXPECT_EQ(h, 64u);
  Rendered();
  target->SetIntegerValue(S3DCubeEnvironmentMapSerializer::indexCubemapWidth, -5);
  Prepare();
  Size(target->GetCubeImage(), w, h, format);
  EXPECT_EQ(w, 0u) << "a negative side makes no image";
  EXPECT_EQ(scene.cubeImage_, &target->GetCubeImage()) << "the scene is still handed the empty images";
}

// A scene file's side is cut to the largest the target makes, and a cube of that side would
// pass the image memory budget on the device: it is not made (a face-less cube, as for a side
// of 0), and an ordinary side asked for afterwards is.
TEST_F(EnvironmentMapTarget, ACubeTooLargeForTheDeviceIsNotMadeAndAnOrdinaryOneIsAfterwards) {
  // Cut to 8192, a face of four bytes a pixel takes 8192 x 8192 x 4 = 256 MiB, and six take 1536
  // MiB.
  Build("<envmap_target id=\"env\"><cubemap_width value=\"1000000\"/></envmap_target>");
  auto *target = Find<S3DCubeEnvironmentMapSerializer>(L"env");
  ASSERT_NE(target, nullptr);
  Prepare();
  uint32_t w, h, format;
  Size(target->GetCubeImage(), w, h, format);
  EXPECT_EQ(w, 0u) << "six faces of 8192 take 1.5 GiB";
  EXPECT_EQ(target->GetCubeImage().GetFrameCount(), 0u);
  EXPECT_EQ(scene.cubeImage_, &target->GetCubeImage());
  // The refusal does not stick: the next Prepare with a side that fits makes all six faces.
  target->SetIntegerValue(S3DCubeEnvironmentMapSerializer::indexCubemapWidth, 128);
  Prepare();
  Size(target->GetCubeImage(), w, h, format);
  EXPECT_EQ(w, 128u);
  EXPECT_EQ(target->GetCubeImage().GetFrameCount(), 6u);
}

TEST_F(EnvironmentMapTarget, TwoTargetsTakeTheRequestInTurnAndKeepItDirty) {
  Build(
      "<envmap_target id=\"a\"><update_envmap value=\"false\"/></envmap_target>"
      "<envmap_target id=\"b\"><update_envmap value=\"false\"/></envmap_target>");
  auto *b = Find<S3DCubeEnvironmentMapSerializer>(L"b");
  ASSERT_NE(b, nullptr);
  // Both targets are prepared in each frame, so each finds the other's cube in the scene and asks
  // again. The first frame would ask in any case; the later ones show that the alternation keeps
  // the request alive.
  for (int frame = 0; frame < 3; ++frame) {
    Prepare();
    EXPECT_TRUE(scene.cubeUpdateRequested_) << "frame " << frame;
    EXPECT_EQ(scene.cubeImage_, &b->GetCubeImage()) << "the last one processed holds it";
    Rendered();
  }
}

TEST_F(EnvironmentMapTarget, LeavingTheSceneWithdrawsTheRequest) {
  {
    S3DCubeEnvironmentMapSerializer target;
    target.PrepareInScene(&scene);
    // With the flag cleared here, the true value expected below can only come from the detaching.
    Rendered();
    target.DetachFromScene(&scene);
    EXPECT_FALSE(scene.cubeEnabled_);
    EXPECT_EQ(scene.cubeImage_, nullptr);
    EXPECT_TRUE(scene.cubeUpdateRequested_);
    // Handing the request over once more gives the destructor something to withdraw when the block
    // ends.
    target.PrepareInScene(&scene);
  }
  EXPECT_EQ(scene.cubeImage_, nullptr) << "a destroyed target leaves no image to the scene";
  EXPECT_FALSE(scene.cubeEnabled_);
}

}  // namespace
