// The script SuperSprite: choosing an effect with EffectParam, the refusals that keep the old
// effect, the tiled scrolling view, the colour, raster and shading arithmetic, the native
// sprite's stepping and rectangle, and the saved effect record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_context.h"
#include "script/runtime/sprite/legacy_animation_flags.h"
#include "script/runtime/sprite/legacy_sprite_draw_state.h"
#include "script/runtime/sprite/super/bvs_super_sprite.h"
#include "script/runtime/sprite/super/legacy_super_raster.h"
#include "script/runtime/sprite/super/legacy_super_shading.h"
#include "script/runtime/sprite/super/super_color_effect.h"
#include "sprite/sprite_method_fixture.h"

namespace {

using BVSSpriteObjects::SuperEffectRecord;

// A 32-bit image with alpha whose pixels a function gives as 0xAARRGGBB.
std::unique_ptr<MovenaGL::MGLImage> MakeImage(uint32_t width, uint32_t height,
                                              const std::function<uint32_t(uint32_t, uint32_t)> &argb) {
  auto image = std::make_unique<MovenaGL::MGLImage>();
  MovenaGL::MGLImageBufferInfo info = {};
  info.format = MovenaGL::formatRGB | MovenaGL::formatFlagAlpha | MovenaGL::formatFlagNoProductOfAlpha;
  info.depth = 32;
  info.width = width;
  info.height = height;
  EXPECT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
  MovenaGL::MGLImageBufferInfo locked = {};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t value = argb(x, y);
      std::memcpy(pixels + int64_t{y} * locked.pitchLine + x * 4, &value, 4);
    }
  }
  image->UnlockBuffer(MovenaGL::lockWrite);
  return image;
}

uint32_t PixelAt(MovenaGL::MGLImageObject *image, int32_t x, int32_t y) {
  uint32_t argb = 0;
  MovenaGL::MGLImage::GetPixelARGB(image, &argb, x, y);
  return argb;
}

class SuperSpriteTest : public spritetest::SpriteMethodFixture {
 protected:
  ~SuperSpriteTest() override { BVSSpriteObjects::LegacyAnimationFlags.store(7); }

  std::unique_ptr<BVSSuperSprite> NewSuper() { return std::make_unique<BVSSuperSprite>(); }
  // Shows an image the test keeps.
  MovenaGL::MGLImage *Show(BVSSuperSprite &sprite, std::unique_ptr<MovenaGL::MGLImage> image) {
    images_.push_back(std::move(image));
    sprite.GetNative()->AttachImage(images_.back().get(), nullptr);
    return images_.back().get();
  }
  BVSStructure *Effect(const wchar_t *type, std::initializer_list<std::pair<const wchar_t *, int32_t>> members = {}) {
    BVSStructure *param = Keep(spritetest::MakeRecord(L"EffectParam", members));
    if (type != nullptr) param->SetMemberText(L"strType", type);
    return param;
  }
  MethodResult Apply(BVSSuperSprite &sprite, BVSStructure *param) { return Call(sprite, L"SetEffectParameter", {param}); }

  std::vector<std::unique_ptr<MovenaGL::MGLImage>> images_;
};

TEST_F(SuperSpriteTest, TheTileViewCoversTheViewFromItsOffset) {
  auto sprite = NewSuper();
  // A grey tile with one marker pixel at (50, 50).
  MovenaGL::MGLImage *tile =
      Show(*sprite, MakeImage(100, 100, [](uint32_t x, uint32_t y) { return x == 50 && y == 50 ? 0xFFFF0000u : 0xFF808080u; }));
  ASSERT_EQ(sprite->ApplyTileScroll(0, 0, 640, 480, 0), nullptr);
  EXPECT_TRUE(sprite->tileMode);
  sprite->tileOffsetX = -30;
  sprite->GetNative()->PrepareFrame();
  ASSERT_FALSE(sprite->tileDirty);
  MovenaGL::MGLImageObject *view = sprite->GetNative()->GetImage();
  ASSERT_EQ(view, sprite->tileTarget.get());
  std::vector<std::pair<int, int>> markers;
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 640; ++x) {
      const uint32_t argb = PixelAt(view, x, y);
      if (argb == 0xFFFF0000u) markers.emplace_back(x, y);
      if (argb != 0xFFFF0000u && argb != 0xFF808080u) ADD_FAILURE() << "uncovered pixel " << x << "," << y;
      if (HasFailure()) return;
    }
  }
  ASSERT_EQ(markers.size(), 35u) << "7 columns from x = -30, 5 rows";
  EXPECT_EQ(markers.front(), std::make_pair(20, 50));
  EXPECT_EQ(markers.back(), std::make_pair(620, 450));

  // Any other effect shows the image the sprite had before the tiled view.
  ASSERT_EQ(Apply(*sprite, Effect(L"Nothing")).Integer(), 0);
  EXPECT_FALSE(sprite->tileMode);
  EXPECT_EQ(sprite->GetNative()->GetImage(), sprite->tileImage.get());
  EXPECT_EQ(PixelAt(sprite->GetNative()->GetImage(), 50, 50), 0xFFFF0000u);
  (void)tile;
}

TEST_F(SuperSpriteTest, TheTileScrollStepsItsOffsetsEveryInterval) {
  auto sprite = NewSuper();
  Show(*sprite, MakeImage(100, 20, [](uint32_t, uint32_t) { return 0xFF000000u; }));
  ASSERT_EQ(sprite->ApplyTileScroll(10, 0, 200, 20, 50), nullptr);
  EXPECT_EQ(sprite->stepInterval, 50u);
  sprite->GetNative()->OnTimer(50);
  EXPECT_EQ(sprite->tileOffsetX, -90) << "the pattern moved 10 pixels right";
  EXPECT_TRUE(sprite->tileDirty);
  sprite->GetNative()->OnTimer(450);
  EXPECT_EQ(sprite->tileOffsetX, 0) << "nine further steps";
  BVSSpriteObjects::LegacyAnimationFlags.store(3);
  sprite->GetNative()->OnTimer(120);
  EXPECT_EQ(sprite->tileOffsetX, 0) << "without animation the offsets stay";
  EXPECT_EQ(sprite->stepElapsed, 20u) << "while the time is still consumed";

  // A second tile view takes the first source again, not the composed view.
  sprite->GetNative()->PrepareFrame();
  ASSERT_EQ(sprite->ApplyTileScroll(0, 0, 300, 20, 0), nullptr);
  MovenaGL::MGLImageBufferInfo info = {};
  ASSERT_EQ(sprite->tileImage->GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 100u);
}

TEST_F(SuperSpriteTest, TileViewSizesAreHeldToTheirLimits) {
  auto sprite = NewSuper();
  EXPECT_STREQ(sprite->ApplyTileScroll(0, 0, 64, 64, 0), "TileImage requires a restored attached image");
  Show(*sprite, MakeImage(8, 8, [](uint32_t, uint32_t) { return 0xFF000000u; }));
  const struct Row {
    int32_t width, height, interval;
    bool accepted;
  } rows[] = {{8192, 4096, 0, true}, {8192, 4097, 0, false}, {8193, 1, 0, false}, {0, 10, 0, false},
              {10, 10, -1, false}};
  for (const Row &row : rows) {
    const char *result = sprite->ApplyTileScroll(1, 1, row.width, row.height, row.interval);
    if (row.accepted) {
      EXPECT_EQ(result, nullptr) << row.width << "x" << row.height;
      EXPECT_EQ(sprite->tileViewHeight, row.height);
    } else {
      EXPECT_EQ(result, BVSContext::ResultCode(3)) << row.width << "x" << row.height << " interval " << row.interval;
      EXPECT_EQ(sprite->tileViewHeight, 4096) << "a refusal keeps the tile view";
    }
  }
}

}  // namespace
