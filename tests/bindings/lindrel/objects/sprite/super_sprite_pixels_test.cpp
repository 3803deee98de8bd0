// Real pixels of the super sprite's effects through the software painter: a FilterWhite at
// degree 128, a raster wave of amplitude 4 and a ShadingLight at degree 96, each drawn by its
// native sprite into one 96 x 32 target, compared with a golden picture (each channel within 1).
//
// RUXAL_WRITE_SPRITE_GOLDEN=1 rewrites the golden file from the current output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_context.h"
#include "bindings/lindrel/objects/sprite/super/bvs_super_sprite.h"
#include "bindings/lindrel/objects/sprite/super/legacy_super_shading.h"
#include "sprite/sprite_method_fixture.h"
#include "tests/support/golden_png.h"

namespace {

// The target holds three sprites 24 pixels wide at x 4, 36 and 68, with 8 free columns between
// neighbours. A raster wave of amplitude 4 can therefore swing its lines over columns 32 to 63
// without reaching the sprites that end at 27 and start at 68.
constexpr uint32_t kWidth = 96, kHeight = 32;

// A buffer that can't be made is recorded as a failure but the image is still returned, because a
// fatal assertion can't be used in a function that returns a value. The pixels are not filled
// here, so callers write or clear them first.
std::unique_ptr<MovenaGL::MGLImage> NewImage(uint32_t width, uint32_t height) {
  auto image = std::make_unique<MovenaGL::MGLImage>();
  MovenaGL::MGLImageBufferInfo info = {};
  info.format = MovenaGL::formatRGB | MovenaGL::formatFlagAlpha | MovenaGL::formatFlagNoProductOfAlpha;
  info.depth = 32;
  info.width = width;
  info.height = height;
  EXPECT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
  return image;
}

// Byte rows of the image as RGBA.
std::vector<uint8_t> ReadRGBA(MovenaGL::MGLImageObject *image) {
  // A failed lock skips the loop and the unlock and gives an empty vector, which then differs in
  // size from the picture it is compared with.
  MovenaGL::MGLImageBufferInfo locked = {};
  auto *pixels = static_cast<const uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockRead, nullptr));
  std::vector<uint8_t> rgba;
  for (uint32_t y = 0; pixels != nullptr && y < locked.height; ++y) {
    for (uint32_t x = 0; x < locked.width; ++x) {
      // Rows are stepped by the locked pitch and not by width x 4, since a row may be longer than
      // its pixels.
      const uint8_t *p = pixels + int64_t{y} * locked.pitchLine + x * 4;
      // The bytes lie in memory as blue, green, red, alpha, so the first and third change places
      // to give the order of the golden file.
      rgba.insert(rgba.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  if (pixels != nullptr) image->UnlockBuffer(MovenaGL::lockRead);
  return rgba;
}

class SuperSpritePixels : public spritetest::SpriteMethodFixture {
 protected:
  // A super sprite at (x, 8) showing a 24 x 16 gradient, with the effect applied.
  std::unique_ptr<BVSSuperSprite> Place(int32_t x, std::initializer_list<std::pair<const wchar_t *, int32_t>> members,
                                        const wchar_t *type, int32_t degree) {
    auto sprite = std::make_unique<BVSSuperSprite>();
    auto source = NewImage(24, 16);
    MovenaGL::MGLImageBufferInfo locked = {};
    auto *pixels = static_cast<uint8_t *>(source->LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
    for (uint32_t py = 0; py < 16; ++py) {
      for (uint32_t px = 0; px < 24; ++px) {
        uint8_t *p = pixels + int64_t{py} * locked.pitchLine + px * 4;
        // Green switches direction every three columns, which gives sharp vertical edges for the
        // shading to blur. At px 4, py 2 the stripe is off, so the pixel is blue 215, green 216,
        // red 40. The largest products, 230 and 240, stay within a byte.
        const bool stripe = (px / 3) % 2 == 0;
        p[0] = static_cast<uint8_t>(255 - px * 10);  // blue
        p[1] = static_cast<uint8_t>(stripe ? py * 16 : 240 - py * 12);
        p[2] = static_cast<uint8_t>(px * 10);
        p[3] = 255;
      }
    }
    source->UnlockBuffer(MovenaGL::lockWrite);
    sprite->GetNative()->AttachImage(source.get(), nullptr);
    // The sprite was given the bare pointer. Moving the unique_ptr leaves the image at the same
    // address, and the fixture holds it longer than the sprites, which are locals of the test
    // body.
    images_.push_back(std::move(source));
    sprite->GetNative()->SetVisible(true);
    sprite->GetNative()->SetPosition(x, 8);
    BVSStructure *param = Keep(spritetest::MakeRecord(L"EffectParam", members));
    // The type is set apart from the other members because the member list carries integers only.
    param->SetMemberText(L"strType", type);
    EXPECT_EQ(Call(*sprite, L"SetEffectParameter", {param}).Integer(), 0);
    // The degree follows the effect because it is passed on to the effect then in place; the
    // shading test below reads it back from there.
    EXPECT_EQ(Call(*sprite, L"SetBlendDegree", {Int(degree)}).Integer(), 0);
    return sprite;
  }
  std::vector<std::unique_ptr<MovenaGL::MGLImage>> images_;
};

TEST_F(SuperSpritePixels, ColourRasterAndShadingMatchTheGoldenPicture) {
  auto white = Place(4, {}, L"FilterWhite", 128);
  auto raster = Place(36, {{L"nShakingWidth", 4}, {L"nMeshSize", 4}}, L"RasterScroll", 256);
  auto shading = Place(68, {}, L"ShadingLight", 96);
  // Stops here if an effect was not made, since the next check goes through shadingEffect.
  ASSERT_TRUE(white->colorEffect && raster->rasterEffect && shading->shadingEffect);
  EXPECT_EQ(shading->shadingEffect->GetDegree(), 96) << "SetBlendDegree drives the effect";

  auto target = NewImage(kWidth, kHeight);
  MovenaGL::MGLPaintContext paint;
  ASSERT_EQ(paint.AttachTargetImage(target.get(), nullptr, nullptr), 0);
  // Opaque black gives the pixels that no sprite covers a known value.
  paint.FillClearTarget(0xFF000000u, 0);
  for (BVSSuperSprite *sprite : {white.get(), raster.get(), shading.get()}) sprite->GetNative()->Draw(&paint, nullptr, -1);
  paint.Finish();
  paint.DetachTargetImage();
  EXPECT_FALSE(log.Has("failed")) << log.All();

  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/super_sprite_effects_96x32.png";
  const std::vector<uint8_t> drawn = ReadRGBA(target.get());
  // After a rewrite the test goes on and compares with the file just written, so the round trip
  // through the PNG is checked as well.
  if (golden_png::RewriteRequested("RUXAL_WRITE_SPRITE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteRGBA(path, kWidth, kHeight, drawn));
  }
  const std::vector<uint8_t> golden = golden_png::ReadRGBA(path, kWidth, kHeight);
  // Equal sizes are required before the loop, which uses one index for both vectors.
  ASSERT_EQ(golden.size(), drawn.size()) << path;
  int mismatches = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    // The count goes up for each channel that is off by more than 1, but just the first five are
    // reported one by one. Index 1234 is pixel 308, that is column 20 of row 3, channel 2, which
    // is blue.
    if (std::abs(int{drawn[i]} - int{golden[i]}) > 1 && ++mismatches <= 5) {
      ADD_FAILURE() << "pixel " << (i / 4) % kWidth << "," << (i / 4) / kWidth << " channel " << i % 4 << ": "
                    << int{drawn[i]} << " vs " << int{golden[i]};
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// A hidden sprite draws nothing through any effect, and logs nothing.
TEST_F(SuperSpritePixels, HiddenEffectSpritesLeaveTheTargetAlone) {
  auto white = Place(4, {}, L"FilterWhite", 128);
  auto raster = Place(36, {{L"nShakingWidth", 4}, {L"nMeshSize", 4}}, L"RasterScroll", 256);
  auto shading = Place(68, {}, L"ShadingLight", 96);
  auto target = NewImage(kWidth, kHeight);
  MovenaGL::MGLPaintContext paint;
  ASSERT_EQ(paint.AttachTargetImage(target.get(), nullptr, nullptr), 0);
  paint.FillClearTarget(0xFF000000u, 0);
  for (BVSSuperSprite *sprite : {white.get(), raster.get(), shading.get()}) {
    // Undoes the visibility that Place switched on, with the effects still attached.
    sprite->GetNative()->SetVisible(false);
    sprite->GetNative()->Draw(&paint, nullptr, -1);
  }
  paint.Finish();
  paint.DetachTargetImage();
  const std::vector<uint8_t> drawn = ReadRGBA(target.get());
  std::vector<uint8_t> black;
  for (uint32_t i = 0; i < kWidth * kHeight; ++i) black.insert(black.end(), {0, 0, 0, 255});
  // The comparison is exact, without the tolerance of 1 used for the golden picture: 96 x 32
  // pixels, 12288 bytes.
  EXPECT_EQ(drawn, black);
  EXPECT_EQ(log.All(), "");
}

}  // namespace
