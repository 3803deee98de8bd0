// A Japanese line in Konatu at 24 pixels with a border and a shadow, merged, decorated and
// drawn through a paint buffer, against a golden picture. RUXAL_WRITE_FONT_GOLDEN=1 rewrites the
// golden file from the current output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#undef STB_IMAGE_STATIC
#undef STB_IMAGE_IMPLEMENTATION
#undef STB_IMAGE_WRITE_STATIC
#undef STB_IMAGE_WRITE_IMPLEMENTATION

#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "fonts/font_test_files.h"

namespace {

using LetterPixelsTest = fonttest::FontPlatformTest;

// The golden picture must have exactly this size; changing either number means writing it anew.
constexpr uint32_t kPixelsWidth = 400, kPixelsHeight = 48;

TEST_F(LetterPixelsTest, DecoratedJapaneseLineMatchesTheGoldenPicture) {
  ASSERT_TRUE(fonttest::RegisterHostFont(fonttest::kKonatuPath).success);
  MovenaGL::MGLFont font;
  ASSERT_EQ(font.CreateFont(MovenaGL::MGLFontStyle{0, 24, L"Konatu"}), 0);
  MovenaGL::MGLLetterer letterer;
  MovenaGL::MGLLetteringContext context;
  // With these sizes the rectangle is 6, 6, 393, 47, and the pen starts in its upper left corner.
  context.rectWritable = {6, 6, static_cast<int32_t>(kPixelsWidth) - 7, static_cast<int32_t>(kPixelsHeight) - 1};
  context.penX = 6;
  context.penY = 6;
  const wchar_t *text = L"吾輩は猫である。名前はまだ無い";
  // LayoutText answers how many characters it took. All 15 must be placed, or the picture would
  // hold a shorter line. Layout, image, decoration and drawing then follow in this order, each
  // working on the letterer's state from the step before.
  ASSERT_EQ(letterer.LayoutText(&font, &context, text), std::wcslen(text));
  ASSERT_EQ(letterer.CreateLettersImage(), 0);
  MovenaGL::MGLLetteringDecoration decoration;
  decoration.nFlags = MovenaGL::MGLLetteringDecoration::flagBorder | MovenaGL::MGLLetteringDecoration::flagShadow;
  // Colours are written as alpha, red, green, blue: the body is opaque white, the border opaque
  // blue, and the shadow black at about half strength.
  decoration.rgbaBody = 0xFFFFFFFFu;
  decoration.widthBorder = 2;
  decoration.rgbaBorder = 0xFF203080u;
  decoration.rgbaShadow = 0x80000000u;
  decoration.ptShadowX = 3;
  decoration.ptShadowY = 3;
  ASSERT_EQ(letterer.DecorateLetters(&decoration, 0, -1), 0);

  MovenaGL::MGLSmartImage target;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = kPixelsWidth;
  info.height = kPixelsHeight;
  ASSERT_EQ(target.CreateBuffer(&info, 0, 1, 0), 0);
  MovenaGL::MGLPaintBuffer paint;
  ASSERT_EQ(paint.AttachTargetImage(&target, nullptr, nullptr), 0);
  // The background is opaque and its red is 0xC0, so it can never be mistaken for white when
  // letter pixels are counted below.
  paint.FillClearTarget(0xFFC0D0E0u, 0);
  ASSERT_EQ(letterer.DrawToContext(&paint, -2, -2), 0);
  // Both passes land on the same place, so the half-transparent shadow is laid down twice and
  // comes out darker than after one. The golden picture contains both passes; dropping one changes
  // the result.
  ASSERT_EQ(letterer.DrawToContext(&paint, -2, -2), 0);  // the second pass reuses its images
  paint.Finish();
  paint.DetachTargetImage();

  MovenaGL::MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(target.LockBuffer(&locked, MovenaGL::lockRead, nullptr));
  ASSERT_NE(pixels, nullptr);
  std::vector<uint8_t> rgba(kPixelsWidth * kPixelsHeight * 4);
  for (uint32_t y = 0; y < kPixelsHeight; ++y) {
    for (uint32_t x = 0; x < kPixelsWidth; ++x) {
      // Rows are stepped by the pitch the lock reports, which may be larger than width times 4.
      const uint32_t argb = *reinterpret_cast<const uint32_t *>(pixels + y * locked.pitchLine + x * 4);
      uint8_t *out = &rgba[(y * kPixelsWidth + x) * 4];
      // Turns the packed colour into the byte order the PNG functions use: the background
      // 0xFFC0D0E0 becomes C0, D0, E0, FF.
      out[0] = static_cast<uint8_t>(argb >> 16);
      out[1] = static_cast<uint8_t>(argb >> 8);
      out[2] = static_cast<uint8_t>(argb);
      out[3] = static_cast<uint8_t>(argb >> 24);
    }
  }
  target.UnlockBuffer(MovenaGL::lockRead);

  const std::string golden = fonttest::TinyFontPath("konatu_line_24.png");
  // Only a value beginning with 1 writes the file. The test then goes on and reads it back, so the
  // comparison below runs in that case too.
  if (const char *write = std::getenv("RUXAL_WRITE_FONT_GOLDEN"); write != nullptr && write[0] == '1') {
    ASSERT_NE(stbi_write_png(golden.c_str(), kPixelsWidth, kPixelsHeight, 4, rgba.data(), kPixelsWidth * 4), 0);
  }
  int width = 0, height = 0, channels = 0;
  // The last argument asks for four channels whatever the file stores, so both buffers have the
  // same layout.
  stbi_uc *expected = stbi_load(golden.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(expected, nullptr) << golden;
  // The sizes are asserted before the comparison, because the loop below indexes the loaded
  // picture by the length of ours.
  ASSERT_EQ(width, static_cast<int>(kPixelsWidth));
  ASSERT_EQ(height, static_cast<int>(kPixelsHeight));
  int worst = 0, inked = 0;
  // Keeps the largest difference of any single channel. The bytes are widened to int first, so the
  // subtraction can go below zero.
  for (size_t i = 0; i < rgba.size(); ++i) worst = std::max(worst, std::abs(int{rgba[i]} - int{expected[i]}));
  for (size_t i = 0; i < rgba.size(); i += 4) inked += rgba[i] == 0xFF && rgba[i + 1] == 0xFF ? 1 : 0;
  stbi_image_free(expected);
  // One channel of one pixel that is off by 3 is enough to fail.
  EXPECT_LE(worst, 2);
  // A golden file just rewritten from a blank drawing would match itself; this count is what still
  // fails then.
  EXPECT_GT(inked, 500);  // the white letter bodies are there
}

}  // namespace
