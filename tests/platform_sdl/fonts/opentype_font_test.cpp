/*
 * Tests a scalable font class at three levels: registering a file in the shared face table,
 * reading its bytes, and sizing it and measuring or drawing glyphs. Registration goes through
 * RegisterHostFont and is checked by looking names up in the table, while the sizing and glyph
 * tests build fonts directly from bytes, so no registration is involved. A font needs a successful
 * CreateFont before GetMetrics can answer 0; without a buffer GetMetrics measures, with one it
 * also draws. Glyph fallback faces are shared by the process, so the tests count on the fixture's
 * clean-up to start without them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "common/movenagl/font/mgl_font_face_table.h"
#include "fonts/font_test_files.h"
#include "platform/sdl/fonts/opentype_font.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/system/log_capture.h"

namespace {

using kestrin::platform::sdl::OpenTypeFont;
using MovenaGL::MGLFontStyle;
using MovenaGL::MGLGlyphMetrics;

using OpenTypeRegistrationTest = fonttest::FontPlatformTest;
using OpenTypeSizingTest = fonttest::FontPlatformTest;
using OpenTypeGlyphTest = fonttest::FontPlatformTest;

// Without a table there is no face either, so both cases answer null and a check for "not
// registered" holds even if no table exists.
MovenaGL::MGLFontObject *OpenTypeRegisteredFace(const wchar_t *name) {
  MovenaGL::MGLFontFaceTable *table = MovenaGL::MGLFontFaceTable::Get();
  return table != nullptr ? table->FindFace(name) : nullptr;
}

// The name Face is used for the object and the style alike, because CreateFont refuses a style
// that names another face. Failures are EXPECTs, since a fatal gtest assertion cannot be used in a
// function that returns a value. The flags are those of MGLFontStyle: below, 0x1 is italic, 0x2
// bold and 0x20000 supersampling.
std::unique_ptr<OpenTypeFont> SizedHostFont(const std::string &path, uint32_t size, uint32_t flags = 0,
                                            bool ownCyrillic = false) {
  auto bytes = kestrin::platform::sdl::ReadFontFile(fonttest::WidePath(path),
                                                    kestrin::platform::sdl::OpenHostFontFile);
  EXPECT_NE(bytes, nullptr) << path;
  auto font = std::make_unique<OpenTypeFont>(bytes, L"Face", ownCyrillic);
  EXPECT_EQ(font->CreateFont(MGLFontStyle{flags, size, L"Face"}), 0);
  return font;
}

// A one-glyph BDF bitmap font.
void WriteBdfFont(const std::filesystem::path &path) {
  // The only glyph is A (code 65), an 8 x 8 hollow square made of bits, with no outline. The file
  // is a proper font of its kind, so it passes the format check and is turned down by the later
  // one for scalable glyphs.
  std::ofstream out(path);
  out << "STARTFONT 2.1\nFONT -test-bitmap-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
         "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 3\nFAMILY_NAME \"Bitmap\"\n"
         "FONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
         "SWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\nFF\n81\n81\n81\n81\n81\n81\nFF\nENDCHAR\nENDFONT\n";
}

TEST_F(OpenTypeRegistrationTest, RefusalsInCheckOrder) {
  struct Row {
    const char *name;
    std::filesystem::path path;
    const char *error;
  };
  WriteBdfFont(folder_ / "bitmap.bdf");
  // Sized files contain only zero bytes. At 64 MiB plus one byte the size check answers; at
  // exactly 67108864 bytes the file gets past it and fails as a font instead, so the two messages
  // show on which side of the limit a file fell.
  const Row rows[] = {
      {"empty file", Sized("empty.ttf", 0), "font cannot be read or exceeds 64 MiB"},
      {"64 MiB + 1", Sized("huge.ttf", (64u << 20) + 1), "font cannot be read or exceeds 64 MiB"},
      {"exactly 64 MiB is read", Sized("limit.ttf", 64u << 20), "invalid OpenType/TrueType font"},
      {"missing file", folder_ / "missing.ttf", "font cannot be read or exceeds 64 MiB"},
      {"bitmap font", folder_ / "bitmap.bdf", "font lacks scalable Unicode glyphs or a family name"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // All rows ask for the same name, so the single lookup after the loop shows that none of the
    // refusals left a face behind.
    const auto result = fonttest::RegisterHostFont(row.path, L"Game");
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, row.error);
  }
  EXPECT_EQ(OpenTypeRegisteredFace(L"Game"), nullptr);
  // The file itself is good and registers elsewhere without trouble; here it is refused because it
  // reports the family Konatu.
  const auto wrongFamily = fonttest::RegisterHostFont(fonttest::kKonatuPath, L"", false, L"Noto Serif CJK TC");
  EXPECT_EQ(wrongFamily.error, "font family does not match the required compatibility family");
}

// A font cut short keeps its table directory and opens, and would then draw nothing: it is
// refused at once, and the log says why, once, as a warning.
TEST_F(OpenTypeRegistrationTest, AFontCutShortIsRefusedWithItsReasonLogged) {
  // The loss is at the end of the file, the last tenth, so the directory at its start stays whole.
  const std::filesystem::path cut = Truncated("cut.ttf", fonttest::kDejaVuPath, 0.9);
  ruxal_test::LogCapture log;
  const auto result = fonttest::RegisterHostFont(cut, L"Game");
  EXPECT_FALSE(result.success);
  EXPECT_EQ(OpenTypeRegisteredFace(L"Game"), nullptr);
  int warnings = 0;
  for (const ruxal_test::LogLine &line : log.Lines()) {
    // Priority and text must both fit, and the text includes the file name, so a warning about
    // another font is not counted.
    if (line.priority == SDL_LOG_PRIORITY_WARN && line.text.find("cut.ttf: invalid OpenType/TrueType font") != std::string::npos) {
      ++warnings;
    }
  }
  EXPECT_EQ(warnings, 1);
}

TEST_F(OpenTypeRegistrationTest, NamesAndFamiliesAreRegisteredOnce) {
  const auto first = fonttest::RegisterHostFont(fonttest::kKonatuPath, L"Game");
  ASSERT_TRUE(first.success) << first.error;
  EXPECT_EQ(first.family, L"Konatu");
  EXPECT_EQ(first.name, L"Game");
  // The pointer is kept to prove later that the same object stays in place, which a lookup by name
  // alone could not show.
  MovenaGL::MGLFontObject *game = OpenTypeRegisteredFace(L"Game");
  ASSERT_NE(game, nullptr);
  EXPECT_NE(OpenTypeRegisteredFace(L"Konatu"), nullptr);  // the family too

  // The same file again keeps the first face; another file under the name is refused.
  EXPECT_TRUE(fonttest::RegisterHostFont(fonttest::kKonatuPath, L"Game").success);
  EXPECT_EQ(OpenTypeRegisteredFace(L"Game"), game);
  const auto other = fonttest::RegisterHostFont(fonttest::kKonatuTohabaPath, L"Game");
  EXPECT_FALSE(other.success);
  EXPECT_EQ(other.error, "configured font name is already used by a different face");
  // A face built without bytes is enough to occupy the name. Registering a real file under it must
  // then fail, because the holder is a different face.
  MovenaGL::MGLFont::RegisterFontFace(L"MsgFont", new OpenTypeFont(nullptr, L"MsgFont", false));
  EXPECT_FALSE(fonttest::RegisterHostFont(fonttest::kKonatuPath, L"MsgFont").success);

  // The family is taken by another face: only the name is added, and that is success.
  auto *taken = new OpenTypeFont(nullptr, L"Tiny Roboto Test", false);
  // Here it is the family name the file reports that is occupied, not the requested name. The two
  // cases differ: a taken name is an error, a taken family is tolerated and its holder stays.
  MovenaGL::MGLFont::RegisterFontFace(L"Tiny Roboto Test", taken);
  const auto named = fonttest::RegisterHostFont(fonttest::TinyFontPath("tiny-roboto.ttf"), L"X");
  EXPECT_TRUE(named.success);
  EXPECT_NE(OpenTypeRegisteredFace(L"X"), nullptr);
  EXPECT_EQ(OpenTypeRegisteredFace(L"Tiny Roboto Test"), taken);
  // A font that prefers its own Cyrillic (the custom font) is registered under its name alone.
  EXPECT_TRUE(fonttest::RegisterHostFont(fonttest::TinyFontPath("tiny-bold.ttf"), L"Own", true).success);
  EXPECT_EQ(OpenTypeRegisteredFace(L"Tiny Bold Test"), nullptr);
}

// A file of 64 bytes whose reads answer as the test says: more than asked, or nothing.
class FontReadDouble : public SSystem::SMemoryReferenceFile {
 public:
  // The base class is constructed before bytes_, so only the address and the size of 64 are passed
  // on here; the zeros are filled in afterwards.
  FontReadDouble() : SSystem::SMemoryReferenceFile(bytes_, sizeof bytes_) {}
  uint64_t Read(void *buffer, uint64_t count) override {
    // A reader that trusted this count would believe in one byte more than it has room for. The
    // buffer is not touched in modes 1 and 2.
    if (mode == 1) return count + 1;
    if (mode == 2) return 0;
    return SSystem::SMemoryReferenceFile::Read(buffer, count);
  }
  // Static, because ReadFontFile creates the file object through a plain function pointer and the
  // test never holds the instance.
  static int mode;

 private:
  uint8_t bytes_[64] = {};
};
int FontReadDouble::mode = 0;

// Has the shape of OpenHostFontFile, so it can be passed in its place; the path is ignored.
SSystem::SFileInterface *OpenFontReadDouble(const wchar_t *) { return new FontReadDouble; }

TEST(OpenTypeFileReading, AReadThatAnswersMoreThanAskedOrNothingGivesNoBytes) {
  // Mode 0 is the control: it shows that the double can be read at all, and that reading does not
  // check whether the 64 bytes are a font. The other two then fail because of the answer alone.
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    FontReadDouble::mode = mode;
    const auto bytes = kestrin::platform::sdl::ReadFontFile(L"font.ttf", &OpenFontReadDouble);
    if (mode == 0) {
      ASSERT_NE(bytes, nullptr);
      EXPECT_EQ(bytes->size(), 64u);
    } else {
      EXPECT_EQ(bytes, nullptr);
    }
  }
  // This test has no fixture to clean up after it, so the shared mode is put back by hand.
  FontReadDouble::mode = 0;
}

TEST_F(OpenTypeSizingTest, StylesAndTextScale) {
  auto bytes = kestrin::platform::sdl::ReadFontFile(fonttest::WidePath(fonttest::kKonatuPath),
                                                    kestrin::platform::sdl::OpenHostFontFile);
  ASSERT_NE(bytes, nullptr);
  OpenTypeFont font(bytes, L"Face", false);
  struct Row {
    const char *name;
    float scale;
    MGLFontStyle style;
    int32_t answer;
    uint32_t pixels;
  };
  // The answers separate two kinds of refusal: 3 for a size or name that cannot be served, -1 for
  // a flag that is not known. The pixel sizes are the style's size after scaling and limits: 20 x
  // 1.5 = 30, 10 x 0.5 = 5 raised to 6, 4096 x 2 held at 4096. Supersampling doubles 12 to 24,
  // unless 0x10000 is set as well.
  const Row rows[] = {
      {"size 0", 1.0f, {0, 0, L"Face"}, 3, 0},
      {"size 4097", 1.0f, {0, 4097, L"Face"}, 3, 0},
      {"unknown flag", 1.0f, {0x4, 16, L"Face"}, -1, 0},
      {"another face name", 1.0f, {0, 16, L"Other"}, 3, 0},
      {"no face name", 1.0f, {0, 16, nullptr}, 3, 0},
      {"scale 1.5", 1.5f, {0, 20, L"Face"}, 0, 30},
      {"scale 0.5 raised to 6", 0.5f, {0, 10, L"Face"}, 0, 6},
      {"scale never passes 4096", 2.0f, {0, 4096, L"Face"}, 0, 4096},
      {"supersampled", 1.0f, {0x20000, 12, L"Face"}, 0, 24},
      {"monochrome wins", 1.0f, {0x30000, 12, L"Face"}, 0, 12},
  };
  MGLGlyphMetrics metrics;
  // One font object goes through all rows, and the refused ones come first. That order lets a
  // refusal be checked by the font still having no size; a refused row placed after a good one
  // would meet a font already sized.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The scale is set before CreateFont, which is where it enters the pixel size.
    kestrin::platform::sdl::SetTextScale(row.scale);
    EXPECT_EQ(font.CreateFont(row.style), row.answer);
    if (row.answer == 0) {
      EXPECT_EQ(font.GetRequestedPixelSize(), row.pixels);
    } else {
      EXPECT_EQ(font.GetMetrics(nullptr, 0, metrics, 'A'), 1);  // left unsized
    }
  }
  // The scale is a process-wide setting, and other tests count on sizes that are not scaled.
  kestrin::platform::sdl::SetTextScale(1.0f);
  // The caller owns the object that CreateFontObject returns. A style naming another face gives
  // null instead of an object.
  std::unique_ptr<MovenaGL::MGLFontObject> duplicate(font.CreateFontObject(MGLFontStyle{0, 24, L"Face"}));
  ASSERT_NE(duplicate, nullptr);
  EXPECT_EQ(font.CreateFontObject(MGLFontStyle{0, 24, L"Other"}), nullptr);
}

TEST_F(OpenTypeGlyphTest, AnswersCacheAndRecordsLeftUntouched) {
  auto font = SizedHostFont(fonttest::kKonatuPath, 24);
  MGLGlyphMetrics metrics;
  // The values 77 here and -5 further down are marks: if a refused call wrote to the record, they
  // would be gone.
  metrics.words[0] = 77;
  // 0xD800 is a surrogate and 0x110000 lies one past the last Unicode code point, so neither is a
  // character. The answer 3 is distinct from the 1 given for a valid character that has no glyph.
  EXPECT_EQ(font->GetMetrics(nullptr, 0, metrics, 0xD800), 3);
  EXPECT_EQ(font->GetMetrics(nullptr, 0, metrics, 0x110000), 3);
  EXPECT_EQ(metrics.words[0], 77);

  ASSERT_EQ(font->GetMetrics(nullptr, 0, metrics, U'あ'), 0);
  const int32_t width = metrics.words[MGLGlyphMetrics::kWidth], height = metrics.words[MGLGlyphMetrics::kHeight];
  ASSERT_GT(width * height, 0);
  EXPECT_EQ(metrics.words[5], metrics.words[1] + metrics.words[2]);  // cell = ascent + descent
  // One byte per pixel, with the rows packed at the glyph's width and no padding.
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
  MGLGlyphMetrics untouched;
  untouched.words[8] = -5;
  // A buffer one byte too short is refused as a whole: neither a partial drawing nor a filled
  // record is accepted.
  EXPECT_EQ(font->GetMetrics(pixels.data(), pixels.size() - 1, untouched, U'あ'), 3);
  EXPECT_EQ(untouched.words[8], -5);
  EXPECT_EQ(font->GetMetrics(pixels.data(), pixels.size(), untouched, U'あ'), 0);
  EXPECT_EQ(untouched.words[8], width);
  // Bytes are coverage from 0 to 255; a stroke at this size should have at least one nearly full
  // pixel.
  EXPECT_GT(*std::max_element(pixels.begin(), pixels.end()), 200);

  // A space is a success with an empty bitmap, not a missing glyph. Its advance still moves the
  // pen.
  ASSERT_EQ(font->GetMetrics(nullptr, 0, metrics, ' '), 0);
  EXPECT_EQ(metrics.words[MGLGlyphMetrics::kWidth], 0);
  EXPECT_EQ(metrics.words[MGLGlyphMetrics::kHeight], 0);
  EXPECT_GT(metrics.words[MGLGlyphMetrics::kAdvanceX], 0);
}

// Which tiny face drew U+0414: the Roboto one draws a flat bar, the CJK ones a tall one.
bool DrawnFlat(const MGLGlyphMetrics &metrics) {
  // Flat means less than a third as tall as wide: 12 x 3 gives 9 < 12 and is flat, 12 x 4 gives 12
  // < 12 and is not.
  return metrics.words[MGLGlyphMetrics::kHeight] * 3 < metrics.words[MGLGlyphMetrics::kWidth];
}

TEST_F(OpenTypeGlyphTest, CyrillicPrefersALatinFallbackExceptInTheCustomFont) {
  using kestrin::platform::sdl::AddGlyphFallbackFont;
  // The two CJK faces are added ahead of the Roboto one, so taking the first face in the list that
  // has the glyph would give a tall bar. A flat one shows that the preference outranks the order.
  ASSERT_TRUE(AddGlyphFallbackFont(fonttest::WidePath(fonttest::TinyFontPath("tiny-cjk.ttf"))));
  // A CJK face is passed over even when its family also names a Latin sans serif.
  ASSERT_TRUE(AddGlyphFallbackFont(fonttest::WidePath(fonttest::TinyFontPath("tiny-noto-cjk.ttf"))));
  ASSERT_TRUE(AddGlyphFallbackFont(fonttest::WidePath(fonttest::TinyFontPath("tiny-roboto.ttf"))));
  MGLGlyphMetrics metrics;
  auto game = SizedHostFont(fonttest::kKonatuPath, 24);
  ASSERT_EQ(game->GetMetrics(nullptr, 0, metrics, 0x414), 0);
  EXPECT_TRUE(DrawnFlat(metrics));
  // Same file, same size and same fallback list; only the ownCyrillic argument differs, so it
  // alone accounts for the other result.
  auto custom = SizedHostFont(fonttest::kKonatuPath, 24, 0, true);
  ASSERT_EQ(custom->GetMetrics(nullptr, 0, metrics, 0x414), 0);
  EXPECT_FALSE(DrawnFlat(metrics));
  // A glyph only a fallback face has comes from the fallback list.
  EXPECT_EQ(game->GetMetrics(nullptr, 0, metrics, 0x0E01), 0);
}

// A fallback face draws at the font's own em size: Thai ko kai, 500 units tall, from the
// Roboto face under a 20-pixel CJK font is 10 pixels tall.
TEST_F(OpenTypeGlyphTest, AFallbackFaceDrawsAtTheFontsOwnSize) {
  ASSERT_TRUE(kestrin::platform::sdl::AddGlyphFallbackFont(
      fonttest::WidePath(fonttest::TinyFontPath("tiny-roboto.ttf"))));
  // The CJK face lacks this character, so the measurements below are those of the fallback face.
  auto font = SizedHostFont(fonttest::TinyFontPath("tiny-cjk.ttf"), 20);
  MGLGlyphMetrics metrics;
  ASSERT_EQ(font->GetMetrics(nullptr, 0, metrics, 0x0E01), 0);
  // The em is 1000 units, so 500 units at 20 pixels are 500 x 20 / 1000 = 10.
  EXPECT_EQ(metrics.words[MGLGlyphMetrics::kHeight], 10);
  EXPECT_EQ(metrics.words[MGLGlyphMetrics::kAdvanceX], 12);  // 600 units
  // Sized again, the font sizes its fallback face again.
  ASSERT_EQ(font->CreateFont(MGLFontStyle{0, 40, L"Face"}), 0);
  ASSERT_EQ(font->GetMetrics(nullptr, 0, metrics, 0x0E01), 0);
  // Twice the size gives twice the height. A fallback face still kept at 20 pixels would answer 10
  // here.
  EXPECT_EQ(metrics.words[MGLGlyphMetrics::kHeight], 20);
}

TEST_F(OpenTypeGlyphTest, MissingGlyphsAreLookedUpAgain) {
  auto font = SizedHostFont(fonttest::kKonatuPath, 24);
  MGLGlyphMetrics metrics;
  // 1 means that neither the font nor a fallback has the glyph.
  EXPECT_EQ(font->GetMetrics(nullptr, 0, metrics, 0x0E01), 1);
  EXPECT_EQ(font->GetMetrics(nullptr, 0, metrics, 0x0E01), 1);
  // The fallback is added after the font was sized and has already missed the glyph twice. The
  // next call must find it without a new CreateFont, so a miss must not be remembered as final.
  ASSERT_TRUE(kestrin::platform::sdl::AddGlyphFallbackFont(
      fonttest::WidePath(fonttest::TinyFontPath("tiny-roboto.ttf"))));
  EXPECT_EQ(font->GetMetrics(nullptr, 0, metrics, 0x0E01), 0);
}

// At 9 pixels the tiny face's ascent and descent round up to 8 and 2 while its line is 9
// pixels: the leading is 0, not -1, and the cell is ascent plus descent.
TEST_F(OpenTypeGlyphTest, LeadingIsNeverNegative) {
  auto font = SizedHostFont(fonttest::TinyFontPath("tiny-roboto.ttf"), 9);
  MGLGlyphMetrics metrics;
  ASSERT_EQ(font->GetMetrics(nullptr, 0, metrics, 'A'), 0);
  // In the record, word 1 is the ascent, 2 the descent, 3 the leading and 5 the cell height, here
  // 8 + 2 = 10.
  EXPECT_EQ(metrics.words[1], 8);
  EXPECT_EQ(metrics.words[2], 2);
  EXPECT_EQ(metrics.words[3], 0);
  EXPECT_EQ(metrics.words[5], 10);
}

// A glyph supersampled at 9 pixels is the glyph drawn at 18 pixels boxed down 2 x 2: its cell
// halved with the edges rounded outwards, each pixel the rounded mean of four.
TEST_F(OpenTypeGlyphTest, SupersamplingBoxesTheDoubleSizeGlyphDown) {
  // Integer division rounds towards zero, which is wrong for edges left of or above the origin, so
  // negative values are handled apart. For -3 floorHalf gives -2 and ceilHalf -1; for 3 they give
  // 1 and 2.
  const auto floorHalf = [](int32_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); };
  const auto ceilHalf = [](int32_t v) { return v >= 0 ? (v + 1) / 2 : -((-v) / 2); };
  for (const uint32_t code : {uint32_t{'A'}, uint32_t{'L'}}) {
    SCOPED_TRACE(code);
    // Both fonts rasterise at 18 pixels; the second asks for 9 with supersampling. The first
    // therefore supplies the very pixels from which the expected result is computed.
    auto twice = SizedHostFont(fonttest::TinyFontPath("tiny-roboto.ttf"), 18);
    auto boxed = SizedHostFont(fonttest::TinyFontPath("tiny-roboto.ttf"), 9, 0x20000);
    MGLGlyphMetrics big, small;
    ASSERT_EQ(twice->GetMetrics(nullptr, 0, big, code), 0);
    std::vector<uint8_t> source(static_cast<size_t>(big.words[8] * big.words[9]));
    ASSERT_EQ(twice->GetMetrics(source.data(), source.size(), big, code), 0);
    ASSERT_EQ(boxed->GetMetrics(nullptr, 0, small, code), 0);
    std::vector<uint8_t> out(static_cast<size_t>(small.words[8] * small.words[9]));
    ASSERT_EQ(boxed->GetMetrics(out.data(), out.size(), small, code), 0);

    // Words 6 and 7 are the bitmap's offset from the origin, 8 and 9 its width and height.
    const int32_t left = big.words[6], top = big.words[7], width = big.words[8], rows = big.words[9];
    const int32_t x0 = floorHalf(left), y0 = floorHalf(top);
    EXPECT_EQ(small.words[6], x0);
    EXPECT_EQ(small.words[7], y0);
    // The right edge is rounded, not the width. With left -1 and width 4 the edges -1 and 3 become
    // -1 and 2, so 3 columns are needed, where halving the width would give 2. A wrong size stops
    // the test before the loops index the buffers with it.
    ASSERT_EQ(small.words[8], ceilHalf(left + width) - x0);
    ASSERT_EQ(small.words[9], ceilHalf(top + rows) - y0);
    // Pixels outside the bitmap count as empty, because a box at an odd edge reaches one column or
    // row beyond it.
    const auto at = [&](int32_t x, int32_t y) -> uint32_t {
      return x < 0 || y < 0 || x >= width || y >= rows ? 0 : source[static_cast<size_t>(y * width + x)];
    };
    for (int32_t y = 0; y < small.words[9]; ++y) {
      for (int32_t x = 0; x < small.words[8]; ++x) {
        // Takes a small pixel back to the upper left of its box in the large bitmap. With left -1
        // and x0 -1, column 0 starts at 2 x -1 + 1 = -1: the box covers one empty column and the
        // first real one.
        const int32_t sx = 2 * (x0 + x) - left, sy = 2 * (y0 + y) - top;
        const uint32_t sum = at(sx, sy) + at(sx + 1, sy) + at(sx, sy + 1) + at(sx + 1, sy + 1);
        // Adding 2 before dividing rounds to the nearest: a single full pixel among four gives
        // (255 + 2) / 4 = 64, not 63.
        EXPECT_EQ(out[static_cast<size_t>(y * small.words[8] + x)], (sum + 2) / 4) << x << "," << y;
      }
    }
    EXPECT_EQ(small.words[4], big.words[4] / 2);  // the advance halved
  }
}

// A glyph without a bitmap (a space) reports its origin at the requested size, as a drawn one
// does: the double-size origin halved, not the double-size origin itself.
TEST_F(OpenTypeGlyphTest, SupersamplingHalvesTheOriginOfAnEmptyGlyph) {
  const auto floorHalf = [](int32_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); };
  auto twice = SizedHostFont(fonttest::TinyFontPath("tiny-roboto.ttf"), 18);
  auto boxed = SizedHostFont(fonttest::TinyFontPath("tiny-roboto.ttf"), 9, 0x20000);
  MGLGlyphMetrics big, small;
  ASSERT_EQ(twice->GetMetrics(nullptr, 0, big, ' '), 0);
  ASSERT_EQ(boxed->GetMetrics(nullptr, 0, small, ' '), 0);
  // The glyph must have no bitmap, or this would test the same path as a drawn letter.
  ASSERT_EQ(big.words[MGLGlyphMetrics::kWidth], 0);
  // The origin must not be 0 at the double size: half of 0 is 0, and the checks below could not
  // tell a halved origin from one passed through.
  ASSERT_NE(big.words[MGLGlyphMetrics::kOriginY], 0) << "the space lies below the ascent";
  EXPECT_EQ(small.words[MGLGlyphMetrics::kOriginX], floorHalf(big.words[MGLGlyphMetrics::kOriginX]));
  EXPECT_EQ(small.words[MGLGlyphMetrics::kOriginY], floorHalf(big.words[MGLGlyphMetrics::kOriginY]));
  EXPECT_EQ(small.words[MGLGlyphMetrics::kWidth], 0);
  EXPECT_EQ(small.words[MGLGlyphMetrics::kHeight], 0);
}

TEST_F(OpenTypeGlyphTest, SupersamplingAndSyntheticBold) {
  // "L" starts 40 units (0.8 pixel at 2 x 10 pixels) left of the pen: bitmap left -1.
  auto twice = SizedHostFont(fonttest::TinyFontPath("tiny-roboto.ttf"), 10, 0x20000);
  MGLGlyphMetrics metrics;
  ASSERT_EQ(twice->GetMetrics(nullptr, 0, metrics, 'L'), 0);
  // The double-size bitmap starts at -1, and half of that rounded outwards is still -1. Plain
  // integer division would give 0 and shift the letter to the right.
  EXPECT_EQ(metrics.words[MGLGlyphMetrics::kOriginX], -1);
  auto once = SizedHostFont(fonttest::TinyFontPath("tiny-roboto.ttf"), 10);
  MGLGlyphMetrics plain;
  ASSERT_EQ(once->GetMetrics(nullptr, 0, plain, 'A'), 0);
  ASSERT_EQ(twice->GetMetrics(nullptr, 0, metrics, 'A'), 0);
  // The advance must be the one for 10 pixels, not for the 20 it is rasterised at, so switching
  // supersampling on does not change the spacing of this letter.
  EXPECT_EQ(metrics.words[MGLGlyphMetrics::kAdvanceX], plain.words[MGLGlyphMetrics::kAdvanceX]);
  // Widths may differ by one pixel, since the supersampled edges are rounded outwards from half
  // pixels.
  EXPECT_NEAR(metrics.words[MGLGlyphMetrics::kWidth], plain.words[MGLGlyphMetrics::kWidth], 1);

  // Bold (0x2) and italic (0x1) are made up only for a face that lacks them.
  struct Row {
    const char *file;
    uint32_t flags;
    bool widens;
  };
  // The Roboto face lacks both styles, so thickening or slanting makes its A wider. The bold face
  // already is what 0x2 asks for and must not be thickened again.
  for (const Row row : {Row{"tiny-roboto.ttf", 0x2, true}, Row{"tiny-bold.ttf", 0x2, false},
                        Row{"tiny-roboto.ttf", 0x1, true}}) {
    SCOPED_TRACE(std::string(row.file) + " " + std::to_string(row.flags));
    auto regular = SizedHostFont(fonttest::TinyFontPath(row.file), 48);
    auto bold = SizedHostFont(fonttest::TinyFontPath(row.file), 48, row.flags);
    MGLGlyphMetrics a, b;
    ASSERT_EQ(regular->GetMetrics(nullptr, 0, a, 'A'), 0);
    ASSERT_EQ(bold->GetMetrics(nullptr, 0, b, 'A'), 0);
    // Compares two bools, so a row marked false fails if the glyph does get wider.
    EXPECT_EQ(b.words[MGLGlyphMetrics::kWidth] > a.words[MGLGlyphMetrics::kWidth], row.widens);
  }
}

}  // namespace
