// The tree the pixel tests draw, through the paint buffer and through OpenGL: a rotated
// image, a half-transparent image, and a buffered sprite with a child, on a 128 x 128 target.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sprite/sprite_test_support.h"

namespace sprite_test {

class SpriteSceneTest : public SpriteTest {
 protected:
  static constexpr uint32_t kSceneSide = 128;
  static constexpr uint32_t kSceneBackground = 0xFF202020;

  void SetUp() override {
    SpriteTest::SetUp();
    red_.reset(MakeSolidImage(40, 30, 0xFFE03020));
    green_.reset(MakeSolidImage(40, 40, 0xFF20C040));
    white_.reset(MakeSolidImage(16, 16, 0xFFFFFFFF));
    ASSERT_TRUE(red_ && green_ && white_);
    auto *rotated = new MovenaGL::MGLSprite();
    rotated->AttachImage(red_.get(), nullptr);
    rotated->SetCenterPosition(20, 15);
    rotated->SetPosition(40, 40);
    rotated->SetRotation(30);
    root_.AddOwnedChild(rotated);
    auto *faded = new MovenaGL::MGLSprite();
    faded->AttachImage(green_.get(), nullptr);
    faded->SetPosition(80, 10);
    faded->SetTransparency(128);
    root_.AddOwnedChild(faded);
    auto *buffered = new MovenaGL::MGLSprite();
    ASSERT_EQ(buffered->CreateBuffer(48, 48, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
    buffered->SetFillBackColor(0xFF3050C0, true);
    buffered->SetPosition(60, 70);
    auto *inner = new MovenaGL::MGLSprite();
    inner->AttachImage(white_.get(), nullptr);
    inner->SetPosition(8, 8);
    buffered->AddOwnedChild(inner);
    root_.AddOwnedChild(buffered);
  }

  // A target cleared to the background.
  static std::unique_ptr<MovenaGL::MGLImage> MakeTarget() {
    return std::unique_ptr<MovenaGL::MGLImage>(MakeSolidImage(kSceneSide, kSceneSide, kSceneBackground));
  }

  // The target's pixels as straight RGBA rows; empty when the image cannot be read.
  static std::vector<uint8_t> ReadRGBA(MovenaGL::MGLImage *image) {
    return ReadImageRGBA(image, kSceneSide, kSceneSide);
  }

  // Every channel of got within tolerance of want; names the worst pixel otherwise.
  static void ExpectWithin(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want, int tolerance,
                           const std::string &name) {
    ASSERT_EQ(got.size(), want.size()) << name;
    int worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      const int d = std::abs(int{got[i]} - int{want[i]});
      if (d > worst) {
        worst = d;
        worstAt = i;
      }
    }
    EXPECT_LE(worst, tolerance) << name << ": pixel " << (worstAt / 4) % kSceneSide << ","
                                << (worstAt / 4) / kSceneSide << " channel " << worstAt % 4;
  }

  // The scene is what it says: white inside the buffered sprite's blue fill, the green mixed
  // half with the background, the rotated red over its centre.
  static void ExpectTheScene(const std::vector<uint8_t> &rgba) {
    auto at = [&](int x, int y) { return &rgba[(y * kSceneSide + x) * 4]; };
    EXPECT_GE(at(76, 86)[0], 250);
    EXPECT_LE(at(62, 72)[0], 0x40);
    EXPECT_GE(at(62, 72)[2], 0xB0);
    EXPECT_NEAR(at(100, 30)[1], (0xC0 + 0x20) / 2, 3);
    EXPECT_GE(at(40, 40)[0], 0xD0);
  }

  std::unique_ptr<MovenaGL::MGLImage> red_, green_, white_;
  MovenaGL::MGLSprite root_;
};

}  // namespace sprite_test
