/*
 * Lays out short texts with a fake font, decorates the letters and compares image sizes, origins
 * and single pixels with values worked out by hand from a fully covered 10 x 16 glyph. Most cases
 * go through LayOutOneLetter, then DecorateLetters, and then fetch the letter again, because
 * decorating changes it in place. The rest merge letters into one image, list their boxes, or ask
 * for a single character or a decorated copy. The gradation colours are computed with whole
 * numbers rounded down, so they are compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "font/fake_font_face.h"

namespace {

using MovenaGL::MGLLetterer;
using MovenaGL::MGLLetteringDecoration;

// Reads four bytes per pixel with no bounds check: the image must be 32 bits deep and x, y must
// lie inside it. pitchLine counts bytes, so it is added before the cast.
uint32_t StyledPixel(const MovenaGL::MGLImageMemory *image, int x, int y) {
  return *reinterpret_cast<const uint32_t *>(image->pixels + y * image->info.pitchLine + x * 4);
}

// One letter "A": a fully covered 10 x 16 box.
void LayOutOneLetter(MGLLetterer &letterer, const wchar_t *text = L"A") {
  // The font and the context end with this call, while the callers go on using the letterer, so
  // nothing done after the layout may depend on them.
  fonttest::FakeFontFace font;
  MovenaGL::MGLLetteringContext context;
  context.rectWritable = {0, 0, 999, 999};
  letterer.LayoutText(&font, &context, text);
}

TEST(LettererStyling, BordersAndShadowsGrowTheLetter) {
  struct Row {
    const char *name;
    MGLLetteringDecoration decoration;
    uint32_t width, height;
    int glyphX, glyphY;
    std::vector<std::pair<std::pair<int, int>, uint32_t>> pixels;
  };
  // Both borders grow the box on every side: 10 + 2 * (2 + 1) = 16 wide and 16 + 6 = 22 high. In
  // row 3, column 0 is the second border and column 1 the first, and the body starts at column 3.
  // The corner stays transparent, since the border does not fill out a square.
  MGLLetteringDecoration borders;
  borders.nFlags = MGLLetteringDecoration::flagBorder | MGLLetteringDecoration::flagBorder2;
  borders.rgbaBody = 0xFF00FF00u;
  borders.widthBorder = 2;
  borders.rgbaBorder = 0xFFFF0000u;
  borders.widthBorder2 = 1;
  borders.rgbaBorder2 = 0xFF0000FFu;
  // The second border is drawn only together with the first.
  MGLLetteringDecoration secondAlone = borders;
  secondAlone.nFlags = MGLLetteringDecoration::flagBorder2;
  MGLLetteringDecoration shadow;
  shadow.nFlags = MGLLetteringDecoration::flagShadow;
  shadow.rgbaShadow = 0xFF000000u;
  // A negative offset moves the glyph instead of the shadow: the shadow covers columns 0 to 9 and
  // rows 0 to 15, the glyph columns 2 to 11 and rows 2 to 17. Pixel (11, 0) is in neither, so it
  // stays 0.
  shadow.ptShadowX = -2;
  shadow.ptShadowY = -2;
  MGLLetteringDecoration forward = shadow;
  forward.ptShadowX = 3;
  forward.ptShadowY = 2;
  // With a border the shadow is cast by the bordered letter, not by the glyph alone.
  MGLLetteringDecoration framed = shadow;
  // The border makes the letter 12 x 18, and shifting that by 3 gives 12 + 3 = 15 columns. A
  // shadow of the bare glyph would end one column earlier, at column 13, and leave (14, 5) empty.
  framed.nFlags = MGLLetteringDecoration::flagShadow | MGLLetteringDecoration::flagBorder;
  framed.widthBorder = 1;
  framed.rgbaBorder = 0xFFFF0000u;
  framed.ptShadowX = 3;
  framed.ptShadowY = 0;
  const Row rows[] = {
      {"borders 2 + 1", borders, 16, 22, 3, 3,
       {{{3, 3}, 0xFF00FF00u}, {{1, 3}, 0xFFFF0000u}, {{0, 3}, 0xFF0000FFu}, {{0, 0}, 0u}}},
      {"second border alone", secondAlone, 10, 16, 0, 0, {{{0, 0}, 0xFF00FF00u}, {{9, 15}, 0xFF00FF00u}}},
      {"shadow up and left", shadow, 12, 18, 2, 2,
       {{{2, 2}, 0xFFFFFFFFu}, {{0, 0}, 0xFF000000u}, {{11, 17}, 0xFFFFFFFFu}, {{11, 0}, 0u}}},
      {"shadow down and right", forward, 13, 18, 0, 0,
       {{{0, 0}, 0xFFFFFFFFu}, {{12, 17}, 0xFF000000u}, {{12, 0}, 0u}}},
      {"a shadow behind a border", framed, 15, 18, 1, 1,
       {{{1, 1}, 0xFFFFFFFFu}, {{11, 5}, 0xFFFF0000u}, {{14, 5}, 0xFF000000u}, {{14, 0}, 0u}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh letterer for each row keeps one row's decoration from being the starting point of
    // the next.
    MGLLetterer letterer;
    LayOutOneLetter(letterer);
    EXPECT_EQ(letterer.DecorateLetters(&row.decoration, 0, -1), 0);
    const MovenaGL::MGLImageMemory *image = letterer.GetLetter(0)->image;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->info.width, row.width);
    EXPECT_EQ(image->info.height, row.height);
    for (const auto &[at, colour] : row.pixels) {
      EXPECT_EQ(StyledPixel(image, at.first, at.second), colour) << at.first << "," << at.second;
    }
  }
}

TEST(LettererStyling, PlainWhiteKeepsTheExpandedGlyphAndTintsMultiply) {
  MGLLetterer letterer;
  LayOutOneLetter(letterer);
  MGLLetteringDecoration white;
  letterer.DecorateLetters(&white, 0, -1);
  const MovenaGL::MGLImageMemory *image = letterer.GetLetter(0)->image;
  // StyledPixel is only meaningful at this depth, so the test stops here if the glyph was not
  // expanded.
  ASSERT_EQ(image->info.depth, 32u);
  EXPECT_EQ(StyledPixel(image, 5, 5), 0xFFFFFFFFu);
  MGLLetteringDecoration tint;
  // The pixel under the tint is opaque white, the neutral value of a multiply, so the result must
  // be the tint itself, its alpha of 0x80 included.
  tint.rgbaBody = 0x80804020u;
  letterer.DecorateLetters(&tint, 0, -1);
  EXPECT_EQ(StyledPixel(letterer.GetLetter(0)->image, 5, 5), 0x80804020u);
}

TEST(LettererStyling, TwoStopGradationNeverReachesTheLastStopOverTheImage) {
  MGLLetterer letterer;
  LayOutOneLetter(letterer);
  const uint32_t stops[2] = {0xFF000000u, 0xFFFFFFFFu};
  MGLLetteringDecoration gradation;
  gradation.nFlags = MGLLetteringDecoration::flagGradation | MGLLetteringDecoration::flagShadow;
  // The shadow is fully transparent, so the colours read below come from the gradation alone.
  gradation.rgbaShadow = 0;
  // The decoration refers to the array without owning it, so the stops must live until
  // DecorateLetters has run.
  gradation.gradationColors = stops;
  gradation.gradationCount = 2;
  letterer.DecorateLetters(&gradation, 0, -1);
  const MovenaGL::MGLImageMemory *image = letterer.GetLetter(0)->image;
  EXPECT_EQ(StyledPixel(image, 0, 0), 0xFF000000u);
  // The last of 16 rows mixes in 240/256 of the second stop, channel by channel.
  const uint32_t f = 256 * 15 / 16;
  // Each product is rounded down before the sum: 255 * 16 >> 8 is 15 and 255 * 240 >> 8 is 239,
  // which makes 254 and not 255. The colour channels get nothing from the black stop and stay at
  // 239.
  const uint32_t alpha = (255 * (256 - f) >> 8) + (255 * f >> 8);  // 254
  const uint32_t channel = 255 * f >> 8;                            // 239
  EXPECT_EQ(StyledPixel(image, 0, 15), alpha << 24 | channel << 16 | channel << 8 | channel);
}

// With a span the stops repeat every span pixels counted from the pen's line, not from the
// image's top; a single stop colours the whole letter.
TEST(LettererStyling, GradationSpansRepeatFromThePenLine) {
  const uint32_t stops[3] = {0xFF000000u, 0xFFFFFFFFu, 0xFF0000FFu};
  struct Row {
    const char *name;
    uint32_t count, span;
  } rows[] = {{"three stops over 8 pixels", 3, 8}, {"one stop", 1, 8}};
  for (const Row &row : rows) {
    MGLLetterer letterer;
    LayOutOneLetter(letterer);
    const int32_t originY = letterer.GetLetter(0)->originY;
    MGLLetteringDecoration gradation;
    gradation.nFlags = MGLLetteringDecoration::flagGradation;
    gradation.gradationColors = stops;
    gradation.gradationCount = row.count;
    gradation.gradationSpan = row.span;
    letterer.DecorateLetters(&gradation, 0, -1);
    const MovenaGL::MGLImageMemory *image = letterer.GetLetter(0)->image;
    ASSERT_EQ(image->info.height, 16u) << row.name;
    for (uint32_t r = 0; r < 16; ++r) {
      uint32_t want = stops[0];
      // One stop leaves no interval to mix over, and count - 1 would be a zero divisor in the
      // modulo below.
      if (row.count > 1) {
        // t counts stop intervals in 1/256 steps. With three stops, a span of 8 and an originY of
        // 2, row 0 gives 2 * 2 * 256 / 8 = 128, halfway from the first stop to the second. Row 2
        // gives 256, exactly the second stop, and row 6 gives 512, where the modulo starts again
        // at the first.
        const uint32_t t = (static_cast<uint32_t>(originY) + r) * (row.count - 1) * 256 / row.span;
        const uint32_t i = (t >> 8) % (row.count - 1), f = t & 255;
        want = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const uint32_t a = (stops[i] >> shift) & 255, b = (stops[i + 1] >> shift) & 255;
          want |= std::min<uint32_t>((a * (256 - f) >> 8) + (b * f >> 8), 255) << shift;
        }
      }
      EXPECT_EQ(StyledPixel(image, 4, static_cast<int>(r)), want) << row.name << " row " << r;
    }
  }
}

TEST(LettererStyling, MergingAndBoxes) {
  {
    MGLLetterer spaces;
    // Plain and ideographic spaces leave no letter behind, so merging reports 1 and the list stays
    // empty.
    LayOutOneLetter(spaces, L"  \u3000");
    EXPECT_EQ(spaces.CreateLettersImage(), 1);
    EXPECT_EQ(spaces.GetLetterCount(), 0u);
  }
  MGLLetterer letterer;
  LayOutOneLetter(letterer, L"A  \nB");
  std::vector<MovenaGL::MGLLetterBox> boxes;
  letterer.GetLetterBoxes(&boxes, 1.0f, 0.0f);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].code, uint32_t{'A'});
  EXPECT_EQ(boxes[0].separator, 0);
  EXPECT_EQ(boxes[0].x, 1.0f);
  EXPECT_EQ(boxes[1].code, uint32_t{'B'});
  // The line break outranks the two spaces before it, which alone would give 1.
  EXPECT_EQ(boxes[1].separator, 2);
  EXPECT_EQ(boxes[1].y, 20.0f);
  {
    // A line break marks the next box even when spaces follow it; spaces alone mark 1.
    MGLLetterer broken;
    LayOutOneLetter(broken, L"A\n B C");
    std::vector<MovenaGL::MGLLetterBox> marked;
    broken.GetLetterBoxes(&marked, 0.0f, 0.0f);
    ASSERT_EQ(marked.size(), 3u);
    EXPECT_EQ(marked[1].code, uint32_t{'B'});
    EXPECT_EQ(marked[1].separator, 2);
    EXPECT_EQ(marked[2].separator, 1);
  }

  ASSERT_EQ(letterer.CreateLettersImage(), 0);
  ASSERT_EQ(letterer.GetLetterCount(), 1u);
  const MovenaGL::MGLLetter *merged = letterer.GetLetter(0);
  EXPECT_EQ(merged->image->info.width, 10u);
  EXPECT_EQ(merged->image->info.height, 36u);  // rows 2..17 and 22..37
  EXPECT_EQ(merged->originY, 2);
  // Two lines of 20. The image is only 36 high because it runs from the top of A at row 2 to the
  // bottom of B at row 37.
  EXPECT_EQ(merged->advanceY, 40);
}

// A single decorated character lands in an image object with its origin and advance; a
// decorated copy of a laid-out letter leaves the letter itself as it was.
TEST(LettererStyling, SingleCharactersAndDecoratedCopies) {
  fonttest::FakeFontFace font;
  MGLLetteringDecoration tint;
  tint.rgbaBody = 0x80804020u;
  MGLLetteringDecoration shadow;
  shadow.nFlags = MGLLetteringDecoration::flagShadow;
  shadow.rgbaShadow = 0xFF000000u;
  shadow.ptShadowX = 3;
  shadow.ptShadowY = 2;
  struct Row {
    const char *name;
    const MGLLetteringDecoration *decoration;
    uint32_t code, width, height;
    uint32_t pixel;  // at (5, 5)
  } rows[] = {{"tinted A", &tint, 'A', 10, 16, 0x80804020u}, {"shadowed A", &shadow, 'A', 13, 18, 0xFFFFFFFFu}};
  for (const Row &row : rows) {
    MGLLetterer letterer;
    MovenaGL::MGLImage image;
    // Starting from -1 makes an output that was never written fail the checks below. The shadow
    // widens the image to the right and downwards, so origin and advance are the same for both
    // rows.
    int32_t origin[2] = {-1, -1}, advance = -1;
    ASSERT_EQ(letterer.CreateLetterImage(&image, origin, &advance, &font, row.decoration, row.code), 0) << row.name;
    EXPECT_EQ(origin[0], 0) << row.name;
    EXPECT_EQ(origin[1], 2) << row.name;
    EXPECT_EQ(advance, 10) << row.name;
    MovenaGL::MGLImageBufferInfo info{};
    ASSERT_EQ(image.GetImageInfo(&info), 0) << row.name;
    EXPECT_EQ(info.width, row.width) << row.name;
    EXPECT_EQ(info.height, row.height) << row.name;
    uint32_t argb = 0;
    ASSERT_EQ(MovenaGL::MGLImage::GetPixelARGB(&image, &argb, 5, 5), 0) << row.name;
    EXPECT_EQ(argb, row.pixel) << row.name;
  }
  MGLLetterer blank;
  MovenaGL::MGLImage none;
  // Origin and advance may be null, and a space counts as success although it produces no image.
  EXPECT_EQ(blank.CreateLetterImage(&none, nullptr, nullptr, &font, &tint, ' '), 0);
  MovenaGL::MGLImageBufferInfo info{};
  EXPECT_NE(none.GetImageInfo(&info), 0) << "a space makes no image";

  MGLLetterer letterer;
  LayOutOneLetter(letterer);
  const MovenaGL::MGLImageMemory *own = letterer.GetLetter(0)->image;
  const uint32_t ownFormat = own->info.format;
  MovenaGL::MGLLetter copy{};
  ASSERT_EQ(letterer.GetDecoratedLetter(&copy, &tint, 0), 0);
  ASSERT_NE(copy.image, nullptr);
  EXPECT_NE(copy.image, own);
  EXPECT_EQ(StyledPixel(copy.image, 5, 5), 0x80804020u);
  EXPECT_EQ(letterer.GetLetter(0)->image, own);
  EXPECT_EQ(own->info.format, ownFormat) << "the letterer's letter stays undecorated";
  // The copy's image belongs to the caller, who has to release it.
  MovenaGL::MGLImageMemory::Release(copy.image);
  EXPECT_EQ(letterer.GetDecoratedLetter(&copy, &tint, 1), 1) << "past the last letter";
}

TEST(LettererStyling, OversizedDecorationIsRefusedAndTheLetterKept) {
  MGLLetterer letterer;
  LayOutOneLetter(letterer);
  MGLLetteringDecoration huge;
  huge.nFlags = MGLLetteringDecoration::flagBorder;
  // The size must not be worked out in 32 bits: 10 + 2 * 0xFFFFFFFF wraps round to 8, which would
  // pass for a small image.
  huge.widthBorder = 0xFFFFFFFFu;
  letterer.DecorateLetters(&huge, 0, -1);
  EXPECT_EQ(letterer.GetLetter(0)->image->info.width, 10u);
  MGLLetteringDecoration far;
  far.nFlags = MGLLetteringDecoration::flagShadow;
  // This offset has no positive counterpart in 32 bits, so negating it to find the growth would
  // overflow.
  far.ptShadowX = INT32_MIN;
  far.ptShadowY = INT32_MAX;
  letterer.DecorateLetters(&far, 0, -1);
  EXPECT_EQ(letterer.GetLetter(0)->image->info.width, 10u);
}

}  // namespace
