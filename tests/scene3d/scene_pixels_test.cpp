// The pixel scene drawn end to end by the software renderer and read back, in the automatic
// view and as a stereo pair.
#include <gtest/gtest.h>

#include "scene_pixels_scene.h"

namespace {

using scene_pixels::kBackground;
using scene_pixels::kSize;
using SoftImage = software_test::SoftImage;

class ScenePixels : public scene_pixels::PixelScene {};

TEST_F(ScenePixels, RenderDrawsTheCubeOnTheLitFloor) {
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  EXPECT_TRUE(IsRed(target.At(64, 64))) << std::hex << target.At(64, 64);
  EXPECT_EQ(target.At(2, 2), kBackground) << "above the horizon the background shows";
  const uint32_t floor = target.At(64, 120);
  const int r = (floor >> 16) & 0xFF, g = (floor >> 8) & 0xFF, b = floor & 0xFF;
  EXPECT_GT(g, 40) << std::hex << floor;
  EXPECT_LE(std::abs(r - g) + std::abs(g - b), 6) << "the floor is grey";
  // The cube's top faces the light and its front does not: the top is brighter.
  double topSum = 0, frontSum = 0;
  int top = 0, front = 0;
  for (uint32_t y = 0; y < kSize; ++y) {
    const uint32_t p = target.At(64, y);
    if (!IsRed(p)) continue;
    (y < 50 ? topSum : frontSum) += (p >> 16) & 0xFF;
    (y < 50 ? top : front) += 1;
  }
  ASSERT_GT(top, 0);
  ASSERT_GT(front, 0);
  EXPECT_GT(topSum / top, frontSum / front);
}

TEST_F(ScenePixels, StereoEyesShiftTheCubeInOppositeDirections) {
  SoftImage left(kSize, kSize);
  scene.secondTargetImage_ = &left.image;
  scene.SetParallax(10, 1, 0);
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  scene.DrawSecondaryViews(nullptr, -1);
  const double mono = RedCentroid(target);
  scene.DrawSecondaryViews(nullptr, 0);
  const double right = RedCentroid(target);
  scene.DrawSecondaryViews(nullptr, 1);
  const double leftEye = RedCentroid(left);
  scene.EndDraw();
  EXPECT_LT((right - mono) * (leftEye - mono), 0) << mono << " " << right << " " << leftEye;
  EXPECT_GT(std::abs(right - leftEye), 2);
}

}  // namespace
