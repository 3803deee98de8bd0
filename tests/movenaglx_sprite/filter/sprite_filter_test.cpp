// The filter base, the transparency drawer and the alpha-mask filter: parameter mapping,
// drawing transparencies, the mask transition on real pixels (and against its golden), and
// the save stream.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_blend_alpha.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_transparency_drawer.h"
#include "filter/filter_test_support.h"
#include "system/file/file_confinement.h"
#include "sprite/sprite_test_support.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLSpriteFilter;
using MovenaGL::MGLSpriteFilterBlendAlpha;
using MovenaGL::MGLSpriteFilterTransparencyDrawer;

using SpriteFilterBase = sprite_test::SpriteTest;

// The matrix is read in column order: P1 = m0 p + m2 q + m4 and P2 = m1 p + m3 q + m5. The fourth
// row shows it, where m1 = 2 and m5 = 1 turn p = 5 into P2 = 2 x 5 + 1 = 11 while q = 99 plays no
// part. Halves round away from zero, and a product such as 1e10 x 100 stops at the int32 limits
// instead of wrapping.
TEST_F(SpriteFilterBase, MatrixMapsTheSpriteParametersWithRoundingAndSaturation) {
  struct {
    const char *name;
    float matrix[6];
    int32_t p, q, p1, p2;
  } const rows[] = {
      {"identity", {1, 0, 0, 1, 0, 0}, 100, 30, 100, 30},
      {"half plus ten", {0.5f, 0, 0, 1, 10, 0}, 7, 3, 14, 3},  // lroundf(13.5) = 14
      {"half plus ten, negative", {0.5f, 0, 0, 1, 10, 0}, -25, 0, -3, 0},  // lroundf(-2.5) = -3
      {"second from first", {0, 2, 0, 0, 0, 1}, 5, 99, 0, 11},
      {"far above", {1e10f, -1e10f, 0, 0, 0, 0}, 100, 0, INT32_MAX, INT32_MIN},
  };
  // Each row gets its own filter, so no matrix or mapped value carries over from the row before.
  for (const auto &row : rows) {
    MGLSpriteFilter filter;
    filter.SetMatrix(row.matrix);
    filter.MapFilterParameters(row.p, row.q);
    EXPECT_EQ(filter.GetParameter1(), row.p1) << row.name;
    EXPECT_EQ(filter.GetParameter2(), row.p2) << row.name;
  }
}

// The work image is a buffer the filter keeps between calls, and only width and height decide
// whether it still fits. A caller that needs another pixel format at the same size gets the old
// format back.
TEST_F(SpriteFilterBase, WorkImageIsRemadeOnlyForAnotherSize) {
  MGLSpriteFilter filter;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 8;
  info.height = 4;
  MGLImage *work = filter.PrepareWorkImage(info);
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(widget_test::InfoOf(work).width, 8u);
  // The buffer address is kept as well as the object pointer, because the object could stay the
  // same while its pixels were allocated anew.
  void *first = work->GetImageMemory();
  info.format = MovenaGL::formatGray;
  info.depth = 8;
  EXPECT_EQ(filter.PrepareWorkImage(info), work);
  EXPECT_EQ(widget_test::InfoOf(work).depth, 32u);  // format and depth are not compared
  EXPECT_EQ(work->GetImageMemory(), first);
  info.width = 9;
  // The result is ignored on purpose of the next check: it reads the new width through the old
  // pointer, so the image object survives a resize and only its buffer is remade.
  filter.PrepareWorkImage(info);
  EXPECT_EQ(widget_test::InfoOf(work).width, 9u);
}

// The two transparencies combine as layers, not as a plain sum: 128 over 128 gives 256 - 128 x 128
// / 256 = 192, where adding would give 256 and hide the image. A parameter of 0 or less leaves the
// caller's value, and 256 skips the draw altogether.
TEST_F(SpriteFilterBase, TransparencyDrawerAddsTheFirstParameter) {
  std::unique_ptr<MGLImage> image(sprite_test::MakeSolidImage(4, 4, 0xFFFFFFFF));
  struct {
    const char *name;
    int32_t p1, caller;
    bool drawn;
    int32_t drawnTransparency;
  } const rows[] = {
      {"zero keeps the caller's", 0, 40, true, 40},
      {"128 over opaque", 128, 0, true, 128},
      {"128 over 128", 128, 128, true, 192},
      {"255 still draws", 255, 0, true, 255},
      {"256 draws nothing", 256, 0, false, 0},
      {"negative keeps the caller's", -5, 40, true, 40},
  };
  for (const auto &row : rows) {
    MGLSpriteFilterTransparencyDrawer drawer;
    // No matrix is set, so the row relies on the default mapping handing p1 through unchanged.
    drawer.MapFilterParameters(row.p1, 0);
    sprite_test::RecordingPaintContext context;
    MovenaGL::MGLPaintParam param{};
    param.nTransparency = row.caller;
    drawer.DrawImage(&context, param, image.get());
    // The count must hold before draws[0] is read, since a skipped draw leaves the list empty.
    ASSERT_EQ(context.draws.size(), row.drawn ? 1u : 0u) << row.name;
    if (row.drawn) { EXPECT_EQ(context.draws[0].param.nTransparency, row.drawnTransparency) << row.name; }
  }
  MGLSpriteFilterTransparencyDrawer drawer;
  sprite_test::RecordingPaintContext context;
  // A null image is accepted and records no draw.
  drawer.DrawImage(&context, MovenaGL::MGLPaintParam{}, nullptr);
  EXPECT_TRUE(context.draws.empty());
  EXPECT_TRUE(drawer.IsDrawingFilter());
}

// A sprite without drawer and without buffer shows its image through its last drawing filter;
// never mapped, the filter's P1 is 0, so the sprite's own transparency stands.
TEST_F(SpriteFilterBase, LastTransparencyDrawerDrawsTheUnbufferedSprite) {
  // The image is declared before the sprite that has it attached, so it is destroyed after the
  // sprite.
  std::unique_ptr<MGLImage> image(sprite_test::MakeSolidImage(4, 4, 0xFFFFFFFF));
  MovenaGL::MGLSprite sprite;
  sprite.AttachImage(image.get(), nullptr);
  MovenaGL::MGLSprite::Parameter param = sprite.GetParameter();
  param.nTransparency = 64;
  // A value other than 0 is given here so that the last check can tell whether drawing maps the
  // sprite's parameter into the filter: P1 would then be 200, but it stays 0.
  param.paramFilter = 200;
  sprite.SetParameter(param);
  auto *drawer = new MGLSpriteFilterTransparencyDrawer();
  sprite.AddFilterObject(drawer);
  sprite_test::RecordingPaintContext context;
  sprite.Draw(&context, nullptr, 0);
  ASSERT_EQ(context.draws.size(), 1u);
  // Only the sum is fixed, because the sprite may pass its transparency in the paint parameter or
  // set it on the context.
  EXPECT_EQ(context.draws[0].param.nTransparency + context.draws[0].contextTransparency, 64);
  EXPECT_EQ(drawer->GetParameter1(), 0);
}

// The picture and mask are made anew for each test, and the fixture owns both. The filters only
// get raw pointers to them, and as locals of the test body they are gone before the fixture is.
class AlphaMaskFilter : public sprite_test::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    // Colour changes across, the mask grows downwards: row y has mask value 17 y.
    image_.reset(widget_test::MakePatternImage(16, 16, [](uint32_t x, uint32_t y, uint8_t *p) {
      p[0] = static_cast<uint8_t>(x * 16);
      p[1] = static_cast<uint8_t>(255 - x * 16);
      p[2] = static_cast<uint8_t>(y * 16);
      // Full alpha keeps the pixel valid as premultiplied colour, since no channel can exceed 255.
      p[3] = 255;
    }));
    // The mask ignores x, so one weight holds for a whole row and a test can work it out from y
    // alone. The steps of 17 reach exactly 17 x 15 = 255 in the last row.
    mask_.reset(widget_test::MakeGreyImage(16, 16, [](uint32_t, uint32_t y) { return static_cast<uint8_t>(17 * y); }));
    // The image makers return null on failure; a fatal failure in SetUp keeps the test body from
    // running on null images.
    ASSERT_TRUE(image_ && mask_);
  }
  std::unique_ptr<MGLImage> image_, mask_;
};

// The weight of a pixel is v = A a + 256 - (A + 1) P1, with A the alpha coefficient and a the mask
// value. At 0 or below the pixel is cleared, from 255 up it is kept, and between them each channel
// c becomes c (v + 1) >> 8.
TEST_F(AlphaMaskFilter, TransitionFollowsTheMaskAndMatchesTheGolden) {
  const std::vector<uint32_t> before = widget_test::ReadPixels(image_.get());
  MGLSpriteFilterBlendAlpha filter;
  filter.AttachAlphaImage(mask_.get());
  // With P1 0 the constant 256 alone is past 255, so even the rows where the mask is 0 are kept.
  filter.MapFilterParameters(0, 0);
  filter.ApplyFilter(nullptr, image_.get());
  EXPECT_EQ(widget_test::ReadPixels(image_.get()), before) << "coefficient 256, P1 0 keeps every pixel";

  // The first pass left the image as it was, so the pixels in before are also the source of this
  // second pass, which works in place.
  filter.SetAlphaParameter(4);
  filter.MapFilterParameters(40, 0);  // v = 4 a + 256 - 5 x 40 = 68 a + 56 over rows
  filter.ApplyFilter(nullptr, image_.get());
  const std::vector<uint32_t> after = widget_test::ReadPixels(image_.get());
  // The rows give v = 56, 124, 192, 260 and upwards, so rows 0 to 2 are dimmed and row 3 onwards
  // stays. In row 0 the blue value 80 becomes 80 x 57 >> 8 = 17 and alpha 255 becomes 56.
  for (uint32_t y = 0; y < 16; ++y) {
    const int32_t v = 4 * 17 * static_cast<int32_t>(y) + 56;
    const uint32_t p = before[y * 16 + 5];
    uint32_t want = p;
    if (v <= 0) {
      want = 0;
    } else if (v < 255) {
      want = 0;
      // Alpha is scaled with the colours, which keeps the result premultiplied.
      for (int shift = 0; shift < 32; shift += 8) want |= ((((p >> shift) & 0xFF) * (v + 1)) >> 8) << shift;
    }
    EXPECT_EQ(after[y * 16 + 5], want) << "row " << y;
  }
  // The loop compares column 5 exactly; the golden covers the other columns, with a tolerance of 1
  // for each channel.
  widget_test::ExpectMatchesGolden(image_.get(), "alpha_mask_16.png");
}

TEST_F(AlphaMaskFilter, ACoefficientPast65535BlendsAs65535) {
  // Rows of mask value 17 y: with P1 255 the sharpest edge keeps only the full mask row, at
  // weight 1 (65535 x 255 + 256 - 65536 x 255); a coefficient counted whole would clear it.
  const std::vector<uint32_t> before = widget_test::ReadPixels(image_.get());
  MGLSpriteFilterBlendAlpha filter;
  filter.AttachAlphaImage(mask_.get());
  filter.SetAlphaParameter(1 << 30);
  filter.MapFilterParameters(255, 0);
  // The intercept uses the limited coefficient plus one, 65535 + 1, and its value -16711424 still
  // fits an int32.
  EXPECT_EQ(filter.AlphaIntercept(), 256 - 65536 * 255);
  filter.ApplyFilter(nullptr, image_.get());
  const std::vector<uint32_t> after = widget_test::ReadPixels(image_.get());
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      uint32_t want = 0;
      // The row above has mask value 238, giving 65535 x 238 - 16711424 = -1114094, so it is
      // cleared like the others. Row 15 has v = 1 and is scaled by v + 1 = 2, which leaves 1 for
      // channels of 128 or more and 0 for the rest.
      if (y == 15) {
        for (int shift = 0; shift < 32; shift += 8) want |= ((((before[y * 16 + x] >> shift) & 0xFF) * 2) >> 8) << shift;
      }
      ASSERT_EQ(after[y * 16 + x], want) << "pixel " << x << ", " << y;
    }
  }
  EXPECT_NE(after[15 * 16], 0u) << "the full mask row keeps its alpha";
}

// A load answers 1 when it fails, and a null path counts as a failure. A mask that was attached,
// not loaded, survives a failed load.
TEST_F(AlphaMaskFilter, WithoutMaskOrWithAFailedLoadNothingChanges) {
  const std::vector<uint32_t> before = widget_test::ReadPixels(image_.get());
  MGLSpriteFilterBlendAlpha filter;
  // With a mask, P1 255 would change most rows, so an unchanged picture shows that the pass is
  // skipped when there is none.
  filter.MapFilterParameters(255, 0);
  filter.ApplyFilter(nullptr, image_.get());
  EXPECT_EQ(widget_test::ReadPixels(image_.get()), before);

  filter.AttachAlphaImage(mask_.get());
  EXPECT_EQ(filter.LoadAlphaImage(L"/nonexistent/mask.png"), 1);
  EXPECT_EQ(filter.GetAlphaImage(), mask_.get()) << "a failed load keeps the mask in use";
  EXPECT_EQ(filter.LoadAlphaImage(nullptr), 1);
  EXPECT_EQ(filter.GetAlphaImage(), mask_.get());
}

// A folder the file opener admits, with the standard decoders, for masks loaded from files.
class MaskFiles {
 public:
  // The process id in the name keeps test processes that run side by side out of each other's
  // folder. The confinement roots and decoders are set through static calls, so they hold for the
  // whole process until the destructor takes them back.
  MaskFiles() : folder_(std::filesystem::temp_directory_path() / ("ruxal_alpha_mask_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
    SSystem::SetConfinementRoots({folder_.string()}, {});
    MGLImage::RegisterStandardDecoders();
  }
  ~MaskFiles() {
    MGLImage::ReleaseStandardDecoders();
    SSystem::ClearConfinementRoots();
    std::error_code ignored;
    // The error_code form is used so that a folder that cannot be removed does not throw out of
    // the destructor.
    std::filesystem::remove_all(folder_, ignored);
  }
  std::wstring Write(const char *name, const uint8_t *bytes, size_t size) const {
    const std::filesystem::path file = folder_ / name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes), static_cast<std::streamsize>(size));
    const std::string text = file.string();
    // Each byte becomes one wide character, which gives the right path as long as it is plain
    // ASCII.
    return std::wstring(text.begin(), text.end());
  }

 private:
  std::filesystem::path folder_;
};

// A mask the filter loaded itself is dropped as soon as another load fails, unlike an attached
// one. The path stays, so a path alone does not prove that a mask is in use.
TEST_F(AlphaMaskFilter, AFailedLoadDropsTheMaskLoadedBefore) {
  // The folder object has to live through every load, because its destructor withdraws the
  // decoders and the admitted folder.
  const MaskFiles files;
  // A 2 x 1 true-colour TGA.
  const uint8_t tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 0x40, 0x40, 0x40, 0xC0, 0xC0, 0xC0};
  const std::wstring path = files.Write("mask.tga", tga, sizeof tga);

  MGLSpriteFilterBlendAlpha filter;
  ASSERT_EQ(filter.LoadAlphaImage(path.c_str()), 0);
  ASSERT_NE(filter.GetAlphaImage(), nullptr);
  EXPECT_EQ(filter.GetAlphaImagePath().GetLength(), path.size());
  EXPECT_EQ(filter.LoadAlphaImage((path + L".missing").c_str()), 1);
  EXPECT_EQ(filter.GetAlphaImage(), nullptr) << "the old mask went with the failed load";
  EXPECT_EQ(filter.GetAlphaImagePath().GetLength(), path.size()) << "the path is left as it was";
}

// The saved state names a file only while the mask in use came from it.
TEST_F(AlphaMaskFilter, AttachingAMaskDropsTheLoadedOneAndItsPath) {
  const MaskFiles files;
  const uint8_t tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 0x40, 0x40, 0x40, 0xC0, 0xC0, 0xC0};
  const std::wstring path = files.Write("mask.tga", tga, sizeof tga);

  MGLSpriteFilterBlendAlpha filter;
  ASSERT_EQ(filter.LoadAlphaImage(path.c_str()), 0);
  ASSERT_EQ(filter.GetAlphaImagePath().GetLength(), path.size());
  // The path was checked to be set just before, so the length of 0 afterwards comes from this
  // call.
  filter.AttachAlphaImage(mask_.get());
  EXPECT_EQ(filter.GetAlphaImage(), mask_.get());
  EXPECT_EQ(filter.GetAlphaImagePath().GetLength(), 0u);
}

// After the first 24 bytes the stream holds P1, P2, the alpha parameter and the path length, four
// bytes each with the low byte first. That makes -7 the bytes F9 FF FF FF, and the attached mask
// leaves a path length of 0.
TEST_F(AlphaMaskFilter, SaveStreamKeepsFieldsAndAttachedMasksDoNotReload) {
  MGLSpriteFilterBlendAlpha filter;
  filter.AttachAlphaImage(mask_.get());
  filter.SetAlphaParameter(-7);
  filter.MapFilterParameters(12, 34);
  sprite_test::MemoryStream out;
  ASSERT_EQ(filter.SaveObject(&out.file), 0);
  const std::vector<uint8_t> bytes = out.Written();
  ASSERT_EQ(bytes.size(), 24u + 8u + 4u + 4u);
  const uint8_t tail[] = {12, 0, 0, 0, 34, 0, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.end()), std::vector<uint8_t>(tail, tail + 16));

  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, bytes);
  MGLSpriteFilterBlendAlpha loaded;
  // The load reports failure for want of a mask, yet the numeric fields before the path have been
  // taken over, as the next two checks show.
  EXPECT_EQ(loaded.LoadObject(&in), 1) << "an empty path restores no mask";
  EXPECT_EQ(loaded.GetAlphaParameter(), -7);
  EXPECT_EQ(loaded.GetParameter2(), 34);

  // A path longer than the stream is refused before anything is allocated.
  std::vector<uint8_t> lying = bytes;
  // Offset 36 is the path length. The three bytes make it 0x7F7F7F, or 8355711, in a stream of 40
  // bytes.
  lying[36] = lying[37] = lying[38] = 0x7F;
  sprite_test::LoadStream(&in, lying);
  EXPECT_EQ(loaded.LoadObject(&in), 1);

  // A stream that takes fewer bytes than the body is a failed save.
  sprite_test::MemoryStream small(30);
  EXPECT_EQ(filter.SaveObject(&small.file), 1);
  sprite_test::MemoryStream smallBase(20);
  MGLSpriteFilterTransparencyDrawer drawer;
  EXPECT_EQ(drawer.SaveObject(&smallBase.file), 1);
}

// The copy belongs to the caller, but the mask is shared, not copied: both filters refer to the
// fixture's image. Deleting that image clears the copy's reference instead of leaving it dangling.
TEST_F(AlphaMaskFilter, DuplicateSharesTheMaskInUse) {
  MGLSpriteFilterBlendAlpha filter;
  filter.AttachAlphaImage(mask_.get());
  filter.SetAlphaParameter(9);
  std::unique_ptr<MovenaGL::MGLObject> copy(filter.Duplicate());
  auto *dup = BSLCast<MGLSpriteFilterBlendAlpha>(copy.get());
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->GetAlphaImage(), mask_.get());
  EXPECT_EQ(dup->GetAlphaParameter(), 9);
  mask_.reset();
  EXPECT_EQ(dup->GetAlphaImage(), nullptr) << "the reference clears when the mask goes";
}

TEST_F(AlphaMaskFilter, ClassesAreCreatedByName) {
  for (const wchar_t *name : {L"MovenaGL::MGLSpriteFilter", L"MovenaGL::MGLSpriteFilterTransparencyDrawer",
                              L"MovenaGL::MGLSpriteFilterBlendAlpha", L"MovenaGL::MGLSpriteFilterTone"}) {
    MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(name);
    // The lookup result is called as a function two lines on, so a missing registration has to
    // stop the test here.
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<BSLObject> made(factory());
    EXPECT_NE(BSLCast<MGLSpriteFilter>(made.get()), nullptr);
  }
}

}  // namespace
