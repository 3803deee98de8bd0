// The script SuperSprite: choosing an effect with EffectParam, the refusals that keep the old
// effect, the tiled scrolling view, the colour, raster and shading arithmetic, the native
// sprite's stepping and rectangle, and the saved effect record.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_context.h"
#include "bindings/lindrel/objects/sprite/legacy_animation_flags.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "bindings/lindrel/objects/sprite/super/bvs_super_sprite.h"
#include "bindings/lindrel/objects/sprite/super/legacy_super_raster.h"
#include "bindings/lindrel/objects/sprite/super/legacy_super_shading.h"
#include "bindings/lindrel/objects/sprite/super/super_color_effect.h"
#include "sprite/sprite_method_fixture.h"
#include "sprite/sprite_program_support.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/support/golden_png.h"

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
      // The word is copied as it stands, so on a little-endian machine 0xAARRGGBB lies in memory
      // as blue, green, red, alpha. Nothing multiplies the colours by alpha on the way.
      std::memcpy(pixels + int64_t{y} * locked.pitchLine + x * 4, &value, 4);
    }
  }
  image->UnlockBuffer(MovenaGL::lockWrite);
  return image;
}

uint32_t PixelAt(MovenaGL::MGLImageObject *image, int32_t x, int32_t y) {
  // The result of the read is not checked; if it writes nothing, the pixel counts as 0,
  // transparent black.
  uint32_t argb = 0;
  MovenaGL::MGLImage::GetPixelARGB(image, &argb, x, y);
  return argb;
}

// The stored 32-bit word of a pixel (straight alpha stays straight).
uint32_t RawPixel(MovenaGL::MGLImageObject *image, uint32_t x, uint32_t y) {
  MovenaGL::MGLImageBufferInfo locked = {};
  auto *pixels = static_cast<const uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockRead, nullptr));
  // A value that no expected pixel in these tests has, so a failed lock shows up as a mismatch.
  if (pixels == nullptr) return 0xDEADBEEFu;
  uint32_t value = 0;
  std::memcpy(&value, pixels + int64_t{y} * locked.pitchLine + x * 4, 4);
  image->UnlockBuffer(MovenaGL::lockRead);
  return value;
}

class SuperSpriteTest : public spritetest::SpriteMethodFixture {
 protected:
  // The animation flags are shared by the whole process and some tests switch bit 4 off. Restoring
  // 7 in the destructor also covers a test that leaves early through a failed ASSERT.
  ~SuperSpriteTest() override { BVSSpriteObjects::LegacyAnimationFlags.store(7); }

  std::unique_ptr<BVSSuperSprite> NewSuper() { return std::make_unique<BVSSuperSprite>(); }
  // Shows an image the test keeps.
  MovenaGL::MGLImage *Show(BVSSuperSprite &sprite, std::unique_ptr<MovenaGL::MGLImage> image) {
    // The image goes into the vector before its bare pointer is attached. When the vector grows it
    // moves the unique_ptrs and not the images, so pointers given out earlier stay valid.
    images_.push_back(std::move(image));
    sprite.GetNative()->AttachImage(images_.back().get(), nullptr);
    return images_.back().get();
  }
  BVSStructure *Effect(const wchar_t *type, std::initializer_list<std::pair<const wchar_t *, int32_t>> members = {}) {
    BVSStructure *param = Keep(spritetest::MakeRecord(L"EffectParam", members));
    // A null type leaves strType unset, which lets a test tell a missing type from the name
    // Nothing.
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
  // The arguments are the step across, the step down, the view's width and height, and the
  // interval in milliseconds. Interval 0 is accepted and is used here for a view that stands
  // still.
  ASSERT_EQ(sprite->ApplyTileScroll(0, 0, 640, 480, 0), nullptr);
  EXPECT_TRUE(sprite->tileMode);
  // The offset is changed before the first frame is prepared, because PrepareFrame is what
  // composes the view and clears tileDirty.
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
      // Leaves at the first bad pixel, as a wrong view could otherwise report up to 307200
      // failures.
      if (HasFailure()) return;
    }
  }
  // With the offset at -30 the tiles start at -30, 70 and so on to 570, so the markers stand at x
  // 20, 120 up to 620. Downwards they stand at y 50 to 450, which makes 7 x 5 = 35.
  ASSERT_EQ(markers.size(), 35u) << "7 columns from x = -30, 5 rows";
  // The scan runs row by row, so the first marker found is the top left one and the last is the
  // bottom right one.
  EXPECT_EQ(markers.front(), std::make_pair(20, 50));
  EXPECT_EQ(markers.back(), std::make_pair(620, 450));

  // Any other effect shows the image the sprite had before the tiled view.
  ASSERT_EQ(Apply(*sprite, Effect(L"Nothing")).Integer(), 0);
  EXPECT_FALSE(sprite->tileMode);
  EXPECT_EQ(sprite->GetNative()->GetImage(), sprite->tileImage.get());
  EXPECT_EQ(PixelAt(sprite->GetNative()->GetImage(), 50, 50), 0xFFFF0000u);
  (void)tile;
}

// A second tile view tiles the image the sprite had, not the view the first one composed.
TEST_F(SuperSpriteTest, ASecondTileViewTilesTheFirstSourceAgain) {
  auto sprite = NewSuper();
  Show(*sprite, MakeImage(4, 4, [](uint32_t x, uint32_t y) { return x == 1 && y == 1 ? 0xFFFF0000u : 0xFF808080u; }));
  ASSERT_EQ(sprite->ApplyTileScroll(0, 0, 16, 16, 0), nullptr);
  sprite->GetNative()->PrepareFrame();
  ASSERT_EQ(sprite->ApplyTileScroll(0, 0, 8, 8, 0), nullptr);
  sprite->GetNative()->PrepareFrame();
  MovenaGL::MGLImageObject *view = sprite->GetNative()->GetImage();
  ASSERT_NE(view, nullptr);
  // The marker at (1, 1) repeats every 4 pixels, so it is expected at 1 and 5 in both directions.
  int markers = 0;
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) markers += PixelAt(view, x, y) == 0xFFFF0000u ? 1 : 0;
  }
  EXPECT_EQ(markers, 4) << "the 4 x 4 source twice across and twice down";
  ASSERT_EQ(Apply(*sprite, Effect(L"Nothing")).Integer(), 0);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(sprite->GetNative()->GetImage()->GetImageInfo(&info), 0);
  // Width 4 tells the restored source from the composed views, which are 16 and 8 wide.
  EXPECT_EQ(info.width, 4u);
}

TEST_F(SuperSpriteTest, TheTileScrollStepsItsOffsetsEveryInterval) {
  auto sprite = NewSuper();
  Show(*sprite, MakeImage(100, 20, [](uint32_t, uint32_t) { return 0xFF000000u; }));
  ASSERT_EQ(sprite->ApplyTileScroll(10, 0, 200, 20, 50), nullptr);
  EXPECT_EQ(sprite->stepInterval, 50u);
  // One step takes the offset from 0 to 10. A positive offset would leave a gap at the left edge,
  // so one tile width is taken off: 10 - 100 = -90.
  sprite->GetNative()->OnTimer(50);
  EXPECT_EQ(sprite->tileOffsetX, -90) << "the pattern moved 10 pixels right";
  EXPECT_TRUE(sprite->tileDirty);
  // 450 ms are nine intervals at once: -90 + 9 x 10 = 0, which needs no wrap.
  sprite->GetNative()->OnTimer(450);
  EXPECT_EQ(sprite->tileOffsetX, 0) << "nine further steps";
  // Flags 3 are 7 without bit 4, the bit that lets effects animate.
  BVSSpriteObjects::LegacyAnimationFlags.store(3);
  // 120 ms are two intervals and 20 ms over. Animated, the offset would have wrapped to -80.
  sprite->GetNative()->OnTimer(120);
  EXPECT_EQ(sprite->tileOffsetX, 0) << "without animation the offsets stay";
  EXPECT_EQ(sprite->stepElapsed, 20u) << "while the time is still consumed";

  // A second tile view takes the first source again, not the composed view.
  sprite->GetNative()->PrepareFrame();
  ASSERT_EQ(sprite->ApplyTileScroll(0, 0, 300, 20, 0), nullptr);
  MovenaGL::MGLImageBufferInfo info = {};
  ASSERT_EQ(sprite->tileImage->GetImageInfo(&info), 0);
  // tileImage is 100 wide, the width of the first source; the composed view on the sprite was 200
  // wide.
  EXPECT_EQ(info.width, 100u);
}

TEST_F(SuperSpriteTest, TileViewSizesAreHeldToTheirLimits) {
  auto sprite = NewSuper();
  EXPECT_STREQ(sprite->ApplyTileScroll(0, 0, 64, 64, 0), "TileImage requires a restored attached image");
  Show(*sprite, MakeImage(8, 8, [](uint32_t, uint32_t) { return 0xFF000000u; }));
  // The accepted row has to come first, since the refused rows check that its height of 4096 is
  // still in place. One line more at full width is refused, and so is a width of 8193 even at
  // height 1. An interval of 0 is valid while a negative one is not.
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
      // A result code is a small number carried in the pointer itself, so it is compared as a
      // pointer. The text error above is compared by its characters.
      EXPECT_EQ(result, BVSContext::ResultCode(3)) << row.width << "x" << row.height << " interval " << row.interval;
      EXPECT_EQ(sprite->tileViewHeight, 4096) << "a refusal keeps the tile view";
    }
  }
}

TEST_F(SuperSpriteTest, EffectParamSelectsTheKindAndRefusalsKeepTheOldEffect) {
  auto sprite = NewSuper();
  ASSERT_EQ(Apply(*sprite, Effect(L"filterwhite")).Integer(), 0);
  EXPECT_EQ(sprite->effectRecord.kind, 2u) << "the name is compared ignoring case";
  ASSERT_TRUE(sprite->colorEffect);
  // The draw state and the sprite hold the same effect object, so a degree set through one is seen
  // by the other.
  EXPECT_EQ(sprite->PeekDrawState()->blendEffect.get(), sprite->colorEffect.get());

  // A mesh size of 0 would leave the wave without a length to divide by. The refusal comes before
  // the running effect is replaced, which the next two checks confirm.
  const MethodResult raster = Apply(*sprite, Effect(L"RasterScroll", {{L"nMeshSize", 0}, {L"nShakingWidth", 4}}));
  EXPECT_EQ(raster.Error(), "code 3");
  EXPECT_TRUE(sprite->colorEffect) << "the refused raster leaves the colour effect running";
  EXPECT_FALSE(sprite->rasterEffect);

  log.Clear();
  // A known name without an implementation is not an error: the call returns 0, a warning is
  // logged, and the old effect is removed and the kind becomes 0.
  ASSERT_EQ(Apply(*sprite, Effect(L"Smash")).Integer(), 0);
  EXPECT_TRUE(log.Has("SuperSprite effect unavailable: Smash; the sprite shows without it", SDL_LOG_PRIORITY_WARN))
      << log.All();
  EXPECT_EQ(sprite->effectRecord.kind, 0u);
  EXPECT_FALSE(sprite->colorEffect);
  EXPECT_FALSE(sprite->PeekDrawState()->blendEffect);
  // Cleared so that the quiet check below does not find the warning about Smash.
  log.Clear();
  ASSERT_EQ(Apply(*sprite, Effect(L"Nothing")).Integer(), 0);
  ASSERT_EQ(Apply(*sprite, Effect(nullptr)).Integer(), 0);
  EXPECT_FALSE(log.Has("unavailable")) << "Nothing and an empty type are quiet";
  // The parameter set neither value, so 1 and 1000 are the defaults the record gets.
  EXPECT_EQ(sprite->effectRecord.alphaRange, 1);
  EXPECT_EQ(sprite->effectRecord.milliSecPerDegree, 1000);

  BVSStructure *infinite = Effect(L"FilterDark");
  // 1e300 fits a double but not a 32-bit float, whose largest value is about 3.4e38, so it would
  // become infinity in the record.
  infinite->SetMemberReal(L"rSmashPower", 1e300);
  EXPECT_EQ(Apply(*sprite, infinite).Error(), "code 3") << "a real beyond f32 is not finite";
  EXPECT_EQ(Call(*sprite, L"SetEffectParameter", {Keep(spritetest::MakeRecord(L"Point", {}))}).Error(),
            "SetEffectParameter requires EffectParam");
  // One argument too many gives code 3, while none at all gives the argument count message.
  EXPECT_EQ(Call(*sprite, L"SetEffectParameter", {Effect(L"FilterDark"), Int(5)}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"SetEffectParameter").Error(), BVSMessage::kArgumentCount);
  EXPECT_EQ(Call(*sprite, L"SetMeshWarpEffect", {Int(1)}).Integer(), 0);
  EXPECT_EQ(CallIndex(*sprite, 6146).Error(), "Invalid SuperSprite method index");
  EXPECT_EQ(Call(*sprite, L"GetTransparency").Error(), "") << "Sprite methods still answer";
  EXPECT_EQ(sprite->IsTypeOf(L"SuperSprite"), sprite.get());
  EXPECT_EQ(sprite->IsTypeOf(L"Sprite"), sprite.get());
}

TEST_F(SuperSpriteTest, ANewEffectContinuesFromTheOldDegree) {
  auto sprite = NewSuper();
  ASSERT_EQ(Apply(*sprite, Effect(L"FilterWhite")).Integer(), 0);
  // Set on the effect and not through the script method, so the next effect can take 200 only from
  // the effect it replaces.
  sprite->colorEffect->SetDegree(200);
  ASSERT_EQ(Apply(*sprite, Effect(L"FilterDark")).Integer(), 0);
  EXPECT_EQ(sprite->colorEffect->GetDegree(), 200);
  EXPECT_EQ(sprite->colorEffect->GetKind(), 5u);
  ASSERT_EQ(Apply(*sprite, Effect(L"Nothing")).Integer(), 0);
  // With no effect left to hold the degree it goes back to the draw state, where a later effect
  // can pick it up.
  EXPECT_EQ(sprite->PeekDrawState()->blendDegree, 200) << "the draw state keeps the leaving effect's degree";
}

TEST_F(SuperSpriteTest, ColourFiltersToneColourChannelsOnly) {
  // The three pixels have different alphas, 0x80, 0x40 and 0xFF, and every expected word below
  // keeps them.
  auto source = MakeImage(3, 1, [](uint32_t x, uint32_t) { return x == 0 ? 0x80102030u : x == 1 ? 0x40C0C0C0u : 0xFF000000u; });
  // Kind 2 moves colours to white and kind 4 to black, both complete at 256. Kind 5 subtracts the
  // degree: at 128, 0xC0 becomes 0x40 and 0x10 stops at 0. Kind 3 adds it: at 16, 0x10 becomes
  // 0x20 and 0xC0 becomes 0xD0.
  const struct Row {
    uint32_t kind;
    int32_t degree;
    uint32_t expected[3];
  } rows[] = {
      {2, 0, {0x80102030u, 0x40C0C0C0u, 0xFF000000u}},
      {2, 256, {0x80FFFFFFu, 0x40FFFFFFu, 0xFFFFFFFFu}},
      {2, 300, {0x80FFFFFFu, 0x40FFFFFFu, 0xFFFFFFFFu}},
      {4, 256, {0x80000000u, 0x40000000u, 0xFF000000u}},
      {5, 128, {0x80000000u, 0x40404040u, 0xFF000000u}},
      {3, 16, {0x80203040u, 0x40D0D0D0u, 0xFF101010u}},
  };
  for (const Row &row : rows) {
    BVSSuperSprite::ColorEffect effect(nullptr, row.kind, row.degree);
    // The degree is reported as it was given, 300 included; the limit of 256 shows in the filtered
    // pixels alone.
    EXPECT_EQ(effect.GetDegree(), row.degree);
    ASSERT_EQ(effect.Filter(source.get()), 0) << "kind " << row.kind;
    for (int32_t x = 0; x < 3; ++x) {
      EXPECT_EQ(RawPixel(&effect.GetOutputImage(), x, 0), row.expected[x]) << "kind " << row.kind << " degree "
                                                                          << row.degree << " pixel " << x;
    }
  }
}

// The effects take grey and the RGB orders at 8 to 32 bits, with or without alpha; palettes,
// clipping and other colour models are refused with -1.
TEST_F(SuperSpriteTest, ColourEffectsRefuseSourcesOutsideTheirFormats) {
  const struct Row {
    uint32_t format, depth;
    int32_t expected;
  } rows[] = {
      {MovenaGL::formatGray, 8, 0},
      {MovenaGL::formatBGR, 24, 0},
      {MovenaGL::formatRGB | MovenaGL::formatFlagAlpha | MovenaGL::formatFlagNoProductOfAlpha, 32, 0},
      {MovenaGL::formatRGB | MovenaGL::formatFlagPalette, 8, -1},
      {MovenaGL::formatRGB | MovenaGL::formatFlagClipping, 32, -1},
      {MovenaGL::formatYUV, 32, -1},
  };
  for (const Row &row : rows) {
    MovenaGL::MGLImage source;
    MovenaGL::MGLImageBufferInfo info = {};
    info.format = row.format;
    info.depth = row.depth;
    info.width = 1;
    info.height = 1;
    // Creating the buffer has to succeed for the refused formats too, so that the -1 below comes
    // from Filter and not from a source without pixels.
    ASSERT_EQ(source.CreateBuffer(&info, 0, 1, 0), 0) << std::hex << row.format;
    BVSSuperSprite::ColorEffect effect(nullptr, 2, 128);
    EXPECT_EQ(effect.Filter(&source), row.expected) << std::hex << row.format << " depth " << std::dec << row.depth;
  }
}

TEST_F(SuperSpriteTest, RasterOffsetsFollowTheWaveAndRoundHalvesToEven) {
  const struct Row {
    int32_t amplitude, halfWave, degree, frequency;
    uint32_t line;
    int32_t expected;
  } rows[] = {
      {5, 2, 128, 0, 1, 2},     // 2.5
      {7, 2, 128, 0, 1, 4},     // 3.5
      {5, 2, 128, 0, 3, -2},    // -2.5
      {10, 2, 256, 0, 1, 10},   // the full amplitude from 256 on
      {10, 2, 600, 0, 1, 10},
      {10, 4, 0, 0, 2, 0},      // degree 0: every line at 0
      {10, 2, 256, 1, 0, 0},    // sin(pi) after one phase turn
  };
  for (const Row &row : rows) {
    SuperEffectRecord record;
    record.shakingWidth = row.amplitude;
    record.meshSize = row.halfWave;
    record.frequency = row.frequency;
    BVSSpriteObjects::LegacySuperRaster raster(nullptr, record, row.degree);
    // No row expects 99, so a call that returns true without writing the offset is noticed.
    int32_t offset = 99;
    ASSERT_TRUE(raster.LineOffset(row.line, &offset));
    EXPECT_EQ(offset, row.expected) << "amplitude " << row.amplitude << " degree " << row.degree << " line " << row.line;
  }
}

TEST_F(SuperSpriteTest, RasterSteppingCarriesTimeAndCyclesPast768) {
  SuperEffectRecord record;
  record.interval = 100;
  record.degreeStep = 8;
  record.meshSize = 4;
  BVSSpriteObjects::LegacySuperRaster raster(nullptr, record, 0);
  // 250 ms at an interval of 100 are two steps of 8 with 50 ms carried over.
  raster.Tick(250, true);
  EXPECT_EQ(raster.GetDegree(), 16);
  EXPECT_EQ(raster.GetElapsed(), 50);
  raster.SetDegree(760);
  // SetDegree keeps the carried 50 ms, so 50 more complete an interval and the degree goes from
  // 760 to 768.
  raster.Tick(50, true);
  EXPECT_EQ(raster.GetDegree(), 512) << "768 continues as 512";
  // 31 steps of 8 are 248, and 512 + 248 = 760 stays just below the wrap.
  raster.Tick(3100, true);
  EXPECT_EQ(raster.GetDegree(), 512 + (31 * 8) % 256);
  EXPECT_GE(raster.GetDegree(), 512);
  EXPECT_LE(raster.GetDegree(), 767);
  raster.Tick(99, false);
  EXPECT_EQ(raster.GetDegree(), 760) << "no full interval yet";
  // The 99 ms from the call before still count, so this single millisecond completes the interval.
  // The drop to 0 is therefore tied to the interval and not to the moment animation is switched
  // off.
  raster.Tick(1, false);
  EXPECT_EQ(raster.GetDegree(), 0) << "without animation the degree drops at the next full interval";
}

TEST_F(SuperSpriteTest, TheNativeSpriteStepsColourDegreesAndWidensTheRasterRectangle) {
  auto sprite = NewSuper();
  ASSERT_EQ(Apply(*sprite, Effect(L"FilterWhite", {{L"nInterval", 100}, {L"nDegreeStep", 16}})).Integer(), 0);
  // A new effect takes over the degree the sprite had, so the count starts from a value set here.
  sprite->colorEffect->SetDegree(0);
  for (int i = 0; i < 16; ++i) sprite->GetNative()->OnTimer(100);
  EXPECT_EQ(sprite->colorEffect->GetDegree(), 256);
  // 40 steps of 16 lead past 768 once: 256 + 640 = 896, which continues as 512 + 128 = 640.
  for (int i = 0; i < 40; ++i) sprite->GetNative()->OnTimer(100);
  EXPECT_GE(sprite->colorEffect->GetDegree(), 512);
  EXPECT_LE(sprite->colorEffect->GetDegree(), 767);
  // Past 767 the degree continues in 512..767 by its remainder: 700 + 3 x 16 = 748, + 2 x 16 = 780
  // becomes 512 + 780 % 256.
  sprite->colorEffect->SetDegree(700);
  sprite->GetNative()->OnTimer(300);
  EXPECT_EQ(sprite->colorEffect->GetDegree(), 748);
  sprite->GetNative()->OnTimer(200);
  EXPECT_EQ(sprite->colorEffect->GetDegree(), 512 + 780 % 256);
  // Without effect animation the degree drops to 0 at the next full interval.
  const int32_t before = sprite->colorEffect->GetDegree();
  // Clears bit 4 and returns the new flags: 7 becomes 3. The call further down sets the bit again
  // and gets 7.
  ASSERT_EQ(Call(*sprite, L"ModifyAnimationFlags", {Int(0), Int(4)}).Integer(), 3);
  // The timer calls so far added up to whole intervals, so no time is carried over and 99 ms fall
  // one short.
  sprite->GetNative()->OnTimer(99);
  EXPECT_EQ(sprite->colorEffect->GetDegree(), before);
  sprite->GetNative()->OnTimer(1);
  EXPECT_EQ(sprite->colorEffect->GetDegree(), 0);
  ASSERT_EQ(Call(*sprite, L"ModifyAnimationFlags", {Int(4), Int(4)}).Integer(), 7);

  Show(*sprite, MakeImage(100, 50, [](uint32_t, uint32_t) { return 0xFF000000u; }));
  // This is a copy of the sprite's parameters, so the changes take effect with SetParameter and
  // the fields not named here keep their values.
  MovenaGL::MGLSprite::Parameter param = sprite->GetNative()->GetParameter();
  param.vDst[0] = 12.5;
  param.vDst[1] = 10;
  param.vCenter[0] = 2.5;
  sprite->GetNative()->SetParameter(param);
  ASSERT_EQ(Apply(*sprite, Effect(L"RasterScroll", {{L"nShakingWidth", 20}, {L"nMeshSize", 8}})).Integer(), 0);
  MovenaGL::MGLSpriteRect rect = {};
  ASSERT_TRUE(sprite->GetNative()->GetRectangle(&rect));
  EXPECT_EQ(rect.left, -10);
  EXPECT_EQ(rect.top, 10);
  EXPECT_EQ(rect.right, 129);
  EXPECT_EQ(rect.bottom, 59);
}

TEST_F(SuperSpriteTest, ShadingMixesLevelsAndBuildsThemOnlyAsFarAsNeeded) {
  // The weight starts again every 64 degrees and belongs to the higher of two neighbouring levels.
  // Degree 96 is 32 into its band, and 32 x 256 / 63 gives 130. The last degree of a band reaches
  // the full 256, and the next band begins at 0.
  EXPECT_EQ(BVSSpriteObjects::ShadingMixWeight(96), 130) << "degree 96";
  EXPECT_EQ(BVSSpriteObjects::ShadingMixWeight(63), 256);
  EXPECT_EQ(BVSSpriteObjects::ShadingMixWeight(64), 0);

  // A vertical edge, so every pass changes something.
  std::vector<uint8_t> pixels(16 * 4 * 4);
  // i / 4 is the pixel and % 16 its column, so the left 8 columns are 0 and the right 8 are 255,
  // alpha included.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i / 4) % 16 < 8 ? 0 : 255;
  BVSSpriteObjects::ShadingSourceCache cache;
  ASSERT_TRUE(cache.Store(pixels.data(), 16, 4, 64));
  std::vector<uint8_t> out;
  ASSERT_TRUE(cache.Compose(10, 0, out));
  EXPECT_EQ(out, pixels) << "degree 0 is the source";
  ASSERT_TRUE(cache.Compose(10, 64, out));
  // Degree 64 gives level 2 a weight of 0, yet both levels of the pair are built.
  EXPECT_EQ(cache.passCount, 32u) << "levels 1 and 2";
  EXPECT_EQ(out, cache.levels[1]) << "degree 64 is level 1 exactly";
  ASSERT_TRUE(cache.Compose(10, 96, out));
  for (size_t i = 0; i < out.size(); ++i) {
    // The weights are 256 - 130 = 126 and 130, and each product is cut down before the sum. With
    // 255 in both levels that is 125 + 129 = 254, where a single shift of the whole sum would give
    // 255.
    const int expected = ((cache.levels[1][i] * 126) >> 8) + ((cache.levels[2][i] * 130) >> 8);
    ASSERT_EQ(out[i], expected) << "byte " << i;
  }
  ASSERT_TRUE(cache.Compose(11, 256, out));
  // Degree 256 lands on level 4, and with the source as level 0 that makes five.
  EXPECT_EQ(cache.levelCount, 5u);
  for (size_t i = 0; i < out.size(); ++i) {
    // Every fourth byte is alpha, which comes from the blurred level and is not lifted.
    ASSERT_EQ(out[i], i % 4 == 3 ? cache.levels[4][i] : 255) << "ShadingLight 256 lifts colours to 255, byte " << i;
  }
  // A higher version would mean that the levels have to be built again. Storing equal pixels must
  // not change it, or a still image would be smoothed anew for every frame.
  const uint64_t version = cache.sourceVersion;
  ASSERT_TRUE(cache.Store(pixels.data(), 16, 4, 64));
  EXPECT_EQ(cache.sourceVersion, version) << "the same source keeps its levels";
  // A row of 16 pixels takes 64 bytes, so with a pitch of 63 the rows would overlap.
  EXPECT_FALSE(cache.Store(pixels.data(), 16, 4, 63)) << "a pitch shorter than a row";

  std::vector<uint8_t> scratch, line = {10, 20, 30, 40, 50, 60, 70, 80};
  std::vector<uint8_t> copy(line.size());
  ASSERT_TRUE(BVSSpriteObjects::SmoothRgbaImage(copy.data(), line.data(), 2, 1, scratch));
  EXPECT_EQ(copy, line) << "a source one pixel high is copied";
}

// One smoothing pass byte by byte: edge pixels of a row and the edge rows stay, the rest is a
// [1 2 1] / 4 blur with truncating shifts that round up by one on an even width only. In place
// the result is the same.
TEST(ShadingSmoothing, OnePassMatchesTheBlurOfEvenAndOddWidths) {
  struct Case {
    uint32_t width, height;
    std::vector<uint8_t> source, expected;
  };
  // A pass blurs along the rows and then down the columns, so edge rows change sideways, edge
  // columns change downwards and the four corners stay. In the even case the third red of the top
  // row is (37 + 2 x 109 + 214) / 4 = 117.25, rounded up to 118. In the odd case the second red is
  // (124 + 2 x 175 + 60) / 4 = 133.5, cut to 133.
  const Case cases[] = {
      {4, 3,
       {165, 77,  202, 24,  37, 48,  187, 29,  109, 19, 44,  222, 214, 35,  123, 46,
        217, 30,  63,  114, 31, 203, 25,  113, 23,  68, 148, 214, 73,  60,  157, 92,
        52,  96,  190, 49,  32, 30,  105, 254, 218, 160, 238, 232, 185, 153, 127, 92},
       {165, 77,  202, 24,  87, 48,  155, 76,  118, 31,  100, 130, 214, 35,  123, 46,
        163, 59,  130, 76,  81, 95,  112, 138, 90,  90,  130, 163, 137, 77,  141, 81,
        52,  96,  190, 49,  84, 79,  160, 198, 164, 126, 177, 203, 185, 153, 127, 92}},
      {3, 3,
       {124, 41,  153, 253, 175, 229, 147, 37,  60,  214, 84, 175, 77,  250, 215, 20,  39,  160,
        174, 179, 254, 233, 35,  47,  138, 242, 33,  31,  158, 228, 145, 197, 177, 11, 236, 181},
       {124, 41,  153, 253, 133, 178, 132, 125, 60,  214, 84, 175, 104, 195, 154, 81,  123, 188,
        142, 122, 186, 172, 97,  112, 138, 242, 33,  31,  157, 177, 139, 151, 177, 11, 236, 181}},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> scratch, out(c.source.size());
    ASSERT_TRUE(BVSSpriteObjects::SmoothRgbaImage(out.data(), c.source.data(), c.width, c.height, scratch));
    EXPECT_EQ(out, c.expected) << c.width << " x " << c.height;
    // The cases are const, so the pass in place works on a copy. With source and target the same
    // buffer, a blurred pixel must not feed the sum of its neighbour.
    std::vector<uint8_t> same = c.source;
    ASSERT_TRUE(BVSSpriteObjects::SmoothRgbaImage(same.data(), same.data(), c.width, c.height, scratch));
    EXPECT_EQ(same, c.expected) << c.width << " x " << c.height << " in place";
  }
}

// Super sprites in the double's globals, so the saved references resolve.
class SavedSuperSpriteTest : public ::testing::Test {
 protected:
  SavedSuperSpriteTest() { BVSSpriteObjects::ApplySpriteCompatibility(false, false); }
  // The sprites are released in the destructor body, while the context and the runtime still
  // exist; members are destroyed after it.
  ~SavedSuperSpriteTest() override { context.globals.elements.DeleteAll(); }

  BVSSuperSprite *Global(uint32_t index) {
    auto *sprite = new BVSSuperSprite();
    // The elements take over the new sprite, and the returned pointer is only for use within the
    // test. The children are linked after each addition.
    context.globals.elements.SetAt(index, sprite);
    context.globals.LinkChildren();
    return sprite;
  }
  static std::string Failure(const char *result) {
    if (result == nullptr) return "";
    // The code has to be recognised before the pointer is read as text, because a code such as 3
    // is not an address. A null result means success and gives an empty string.
    if (BVSContext::IsResultCode(result)) return "code " + std::to_string(reinterpret_cast<intptr_t>(result));
    return result;
  }
  static std::vector<uint8_t> Bytes(EMemoryFile &file) {
    std::vector<uint8_t> bytes(file.GetLength());
    // Writing leaves the position at the end, so reading has to go back to the start first.
    file.Seek(0, 0);
    if (!bytes.empty()) file.Read(bytes.data(), bytes.size());
    return bytes;
  }
  std::string Save(BVSSprite &sprite, std::vector<uint8_t> *bytes, bool baseOnly = false) {
    EMemoryFile file;
    file.SetBufferLength(1024);
    // The qualified call bypasses the override and writes the Sprite part alone. Its length is the
    // offset at which the effect record starts in a full save.
    const std::string failed = Failure(baseOnly ? sprite.BVSSprite::Serialize(&file, &context)
                                                : sprite.Serialize(&file, &context));
    *bytes = Bytes(file);
    return failed;
  }
  std::string Load(BVSSprite &sprite, const std::vector<uint8_t> &bytes) {
    EMemoryFile file;
    // One byte more than the data keeps the buffer length above zero for empty input as well.
    file.SetBufferLength(bytes.size() + 1);
    file.Write(bytes.data(), bytes.size());
    file.Seek(0, 0);
    return Failure(sprite.Deserialize(&file, &context));
  }
  // The saved bytes with the effect record replaced by its first length bytes (and that length).
  static std::vector<uint8_t> WithRecordLength(const std::vector<uint8_t> &bytes, size_t base, uint32_t length) {
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(base));
    // The length is written low byte first.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(length >> (8 * i)));
    const auto record = bytes.begin() + static_cast<std::ptrdiff_t>(base + 4);
    out.insert(out.end(), record, record + std::min<uint32_t>(length, 132));
    for (uint32_t i = 132; i < length; ++i) out.push_back(0);
    out.insert(out.end(), record + 132, bytes.end());
    return out;
  }

  // The saved-sprite fuzz target's seeds, rewritten with the goldens ('S' selects SuperSprites).
  static void WriteSeed(const char *name, const std::vector<uint8_t> &bytes) {
    if (!golden_png::RewriteRequested("RUXAL_WRITE_SPRITE_GOLDEN")) return;
    std::ofstream out(std::string(RUXAL_FIXTURE_DIR) + "/../fuzz/corpus/saved_sprite/" + name, std::ios::binary);
    // The selector comes before the saved bytes and is not part of what the sprite wrote.
    out.put('S');
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Declared before the context, so it is constructed first and destroyed last.
  compilertest::ProgramRuntime runtime;
  ContextDouble context;
};

TEST_F(SavedSuperSpriteTest, TheEffectRecordIsSavedAndMadeAgainAtTheCommit) {
  BVSSuperSprite *sprite = Global(0);
  SuperEffectRecord record;
  record.kind = BVSSpriteObjects::kSuperEffectFilterWhite;
  record.interval = 40;
  record.alphaRange = 1;
  record.milliSecPerDegree = 1000;
  // The three arrays are the last words of the record and get different nonzero values, so words
  // lost or exchanged there can be seen.
  for (float &value : record.gravity) value = 3.0f;
  for (float &value : record.revSpeed) value = 1.5f;
  for (float &value : record.revRandom) value = -2.0f;
  {
    // The lock is held for the direct ApplyEffect call and let go at the end of the block, before
    // anything is saved.
    BVSSpriteObjects::SpriteSystemLockHold hold;
    ASSERT_EQ(sprite->ApplyEffect(record, nullptr, &context), nullptr);
  }
  // The record has been applied already, so 200 can reach the file only if saving asks the running
  // effect for its degree.
  sprite->colorEffect->SetDegree(200);
  std::vector<uint8_t> base, bytes;
  ASSERT_EQ(Save(*sprite, &base, true), "");
  ASSERT_EQ(Save(*sprite, &bytes), "");
  // 136 bytes are the length field of 4 and the record of 132.
  ASSERT_GE(bytes.size(), base.size() + 136);
  uint8_t expected[132];
  sprite->effectRecord.ToBytes(expected);
  // 132 fits the lowest byte of the length, which is stored first.
  ASSERT_EQ(bytes[base.size()], 132);
  EXPECT_EQ(std::memcmp(bytes.data() + base.size() + 4, expected, 132), 0);

  WriteSeed("super_filter_white", bytes);
  WriteSeed("super_short_record", WithRecordLength(bytes, base.size(), 100));

  BVSSuperSprite *copy = Global(1);
  ASSERT_EQ(Load(*copy, bytes), "");
  // Loading has two phases. Deserialize keeps the record and marks it pending, and
  // ResolveLoadedReferences makes the effect from it.
  EXPECT_TRUE(copy->effectRestorePending);
  EXPECT_FALSE(copy->colorEffect) << "reading only keeps the record";
  std::vector<uint8_t> early;
  // Between the phases there is no effect whose state could be written, so saving is refused.
  EXPECT_EQ(Save(*copy, &early), "SuperSprite cannot save before effect restoration is committed");
  ASSERT_EQ(Failure(copy->ResolveLoadedReferences(&context)), "");
  ASSERT_TRUE(copy->colorEffect);
  EXPECT_EQ(copy->colorEffect->GetDegree(), 200) << "the restored degree";
  EXPECT_EQ(copy->stepInterval, 40u);
  EXPECT_FLOAT_EQ(copy->effectRecord.revRandom[2], -2.0f);
  std::vector<uint8_t> again;
  EXPECT_EQ(Save(*copy, &again), "") << "after the commit the save succeeds";

  // A 100-byte record leaves words 25 to 32 zero.
  BVSSuperSprite *shorter = Global(2);
  // At 4 bytes a word, 100 bytes hold words 0 to 24 and the full 132 hold words 0 to 32.
  // gravity[0] is word 24, so the rest of gravity, revSpeed and revRandom are the eight words left
  // at zero.
  ASSERT_EQ(Load(*shorter, WithRecordLength(bytes, base.size(), 100)), "");
  EXPECT_EQ(shorter->effectRecord.kind, 2u);
  EXPECT_FLOAT_EQ(shorter->effectRecord.gravity[0], 3.0f) << "word 24 is the last one read";
  const float *words = &shorter->effectRecord.gravity[1];
  for (int word = 25; word <= 32; ++word) EXPECT_EQ(words[word - 25], 0.0f) << "word " << word;

  BVSSuperSprite *refused = Global(3);
  EXPECT_EQ(Load(*refused, WithRecordLength(bytes, base.size(), 136)), "code 3") << "longer than a record";
  std::vector<uint8_t> seven = bytes;
  // The kind is the first word after the length. It was 2, so changing its low byte alone makes it
  // 7.
  seven[base.size() + 4] = 7;
  EXPECT_EQ(Load(*refused, seven), "Saved SuperSprite effect is not implemented");
  // 50 bytes after the base are the length field and 46 bytes of the record, while the length
  // still promises 132. The read runs out of data and fails with code 1.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(base.size() + 50));
  EXPECT_EQ(Load(*refused, cut), "code 1");
}

TEST(SuperSpriteProgram, AProgramChoosesAnEffectThroughThePrelude) {
  // The script declares its own EffectParam with just the members it needs. nMeshSize is never
  // set, so the same param that works for filterwhite is refused for RasterScroll, as in the test
  // with a mesh size of 0.
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(LR"(
Class EffectParam
Public
	String strType
	Integer nInterval
	Integer nDegreeStep
	Integer nShakingWidth
	Integer nMeshSize
EndClass
Function Integer main( String argument )
	SuperSprite super
	Show( "buffer ", super.CreateSprite( 1, 16, 8 ) )
	EffectParam param
	param.strType := "filterwhite"
	Show( "white ", super.SetEffectParameter( param ) )
	Show( "degree ", super.SetBlendDegree( 128 ) )
	Show( "read ", super.GetBlendDegree( ) )
	Show( "mesh ", super.SetMeshWarpEffect( 3, 4 ) )
	param.strType := "RasterScroll"
	Show( "raster ", super.SetEffectParameter( param ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Compiled()) << run.Describe();
  // The trace ends with the mesh line, because the failing call stops the program before Show can
  // print the raster result.
  EXPECT_EQ(run.trace, (std::vector<std::string>{"buffer 0", "white 0", "degree 0", "read 128", "mesh 0"})) << run.Describe();
  // The search is for the function name at the front of the failure, so the wording of the error
  // after it is left open.
  EXPECT_NE(run.failure.find("main:"), std::string::npos) << "a raster without lines per wave stops the program: "
                                                          << run.Describe();
}

}  // namespace
