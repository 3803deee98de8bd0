/*
 * Builds small bitmap fonts in memory with WriteFont and PutGlyph, opens them with
 * MGLBitmapFontLoader and checks size selection, glyph lookup, scaling and the refusal of
 * malformed files. A font size has to be chosen, through CreateFont on the loader or
 * CreateFontObject for a separate font, before GetMetrics can deliver a glyph. GetMetrics returns
 * 0 for success and 1 for failure.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vm/fonts/bitmap_font_loader.h"
#include "tests/vm/support/font_writer.h"

namespace {

using MovenaGL::MGLBitmapFontLoader;
using MovenaGL::MGLFontStyle;
using MovenaGL::MGLGlyphMetrics;
using vmtest::FontEntry;

// The loader owns its file: each one gets a fresh copy.
std::unique_ptr<MGLBitmapFontLoader> Open(const std::vector<FontEntry> &entries,
                                          const std::vector<uint8_t> &data, bool withData = true) {
  // Ownership passes to the loader with the Open call, even when Open fails, so no path here
  // deletes the file.
  auto *file = new SSystem::SSmartBuffer;
  vmtest::WriteFont(entries, data, *file, withData);
  auto loader = std::make_unique<MGLBitmapFontLoader>();
  if (loader->Open(file) != 0) return nullptr;
  return loader;
}

TEST(BitmapFontLoader, NearestSizeWinsAndTiesKeepTheFirst) {
  struct Row {
    // In the second row 15 is 5 away from 10 and 15 away from 30, so 10 is chosen; in the third
    // the size matches exactly.
    uint32_t first, second, asked, chosen;
  } rows[] = {{16, 24, 20, 24}, {10, 30, 15, 10}, {16, 24, 16, 16}};
  for (const Row &row : rows) {
    auto loader = Open({{row.first}, {row.second}}, {});
    ASSERT_NE(loader, nullptr);
    const int64_t index = loader->SelectEntry(row.asked);
    ASSERT_GE(index, 0);
    EXPECT_EQ(loader->GetEntry(index)->size, row.chosen) << row.asked;
  }
}

TEST(BitmapFontLoader, GlyphsReadTheirMetricsAndPixelsAcrossBlocks) {
  std::vector<uint8_t> data;
  vmtest::PutGlyph(data, 0, 7, 1, 2, 3, 2, 0xAA);
  // 0xFFEC is 20 bytes before the 64 KB boundary, so the header and the 16 pixel bytes together
  // reach into the next block.
  vmtest::PutGlyph(data, 0xFFEC, 9, 0, 0, 4, 4, 0x55);  // header at a block's end
  FontEntry entry{16};
  entry.defaults[0] = 100;
  // This default must not survive: the glyph's own height of 2 replaces it in word 9, while word 0
  // keeps its default of 100.
  entry.defaults[9] = 200;
  entry.glyphs = {{0x100041, 0}, {0x42, 0xFFEC}};  // bit 20 of the first code is not part of it
  auto loader = Open({entry}, data);
  ASSERT_NE(loader, nullptr);
  ASSERT_EQ(loader->CreateFont(MGLFontStyle{0, 16, 0}), 0);

  MGLGlyphMetrics metrics;
  uint8_t pixels[16] = {};
  ASSERT_EQ(loader->GetMetrics(pixels, sizeof pixels, metrics, 0x41), 0);
  EXPECT_EQ(metrics.words[0], 100);
  EXPECT_EQ(metrics.words[4], 7);
  EXPECT_EQ(metrics.words[6], 1);
  EXPECT_EQ(metrics.words[8], 3);
  EXPECT_EQ(metrics.words[9], 2);
  EXPECT_EQ(pixels[5], 0xAA);
  // A 3 x 2 glyph has 6 bytes, so index 5 is its last and index 6 must be left alone.
  EXPECT_EQ(pixels[6], 0);  // only width x height bytes

  ASSERT_EQ(loader->GetMetrics(pixels, sizeof pixels, metrics, 0x42), 0);
  EXPECT_EQ(metrics.words[4], 9);
  // 4 x 4 pixels fill the 16-byte buffer exactly.
  EXPECT_EQ(pixels[15], 0x55);
  EXPECT_EQ(loader->GetMetrics(pixels, sizeof pixels, metrics, 0x43), 1);
  // A character past 20 bits is no glyph, not the glyph of its low bits.
  EXPECT_EQ(loader->GetMetrics(pixels, sizeof pixels, metrics, 0x100041), 1);
  EXPECT_EQ(loader->GetMetrics(pixels, sizeof pixels, metrics, 0x200042), 1);
}

TEST(BitmapFontLoader, ReferenceFontsScaleToTheRequestedSize) {
  std::vector<uint8_t> data;
  vmtest::PutGlyph(data, 0, 0, 0, 0, 2, 2, 0xFF);
  FontEntry entry{10};
  entry.glyphs = {{'A', 0}};
  auto loader = Open({entry}, data);
  ASSERT_NE(loader, nullptr);
  // The loader is declared first and so outlives the font objects made from it.
  std::unique_ptr<MovenaGL::MGLFontObject> font(loader->CreateFontObject({0, 20, 0}));
  MGLGlyphMetrics metrics;
  std::vector<uint8_t> out(16, 7);
  // Size 20 from a 10-pixel entry doubles the 2 x 2 glyph to 4 x 4, which takes 16 bytes. The
  // buffer starts out filled with 7, so the 0xFF must come from the glyph.
  ASSERT_EQ(font->GetMetrics(out.data(), out.size(), metrics, 'A'), 0);
  EXPECT_EQ(metrics.words[8], 4);
  EXPECT_EQ(metrics.words[9], 4);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(font->GetMetrics(out.data(), 15, metrics, 'A'), 1);  // 16 bytes needed

  std::unique_ptr<MovenaGL::MGLFontObject> same(loader->CreateFontObject({0, 10, 0}));
  // A null buffer of length 0 is accepted and gives the metrics alone. At the entry's own size the
  // width stays 2.
  ASSERT_EQ(same->GetMetrics(nullptr, 0, metrics, 'A'), 0);
  EXPECT_EQ(metrics.words[8], 2);
}

TEST(BitmapFontLoader, MalformedFilesAreRefused) {
  EXPECT_EQ(Open({{16}}, {}, false), nullptr);  // no glyph data chunk
  FontEntry huge{16};
  huge.glyphs = {{'A', 0}};
  auto *file = new SSystem::SSmartBuffer;
  vmtest::WriteFont({huge}, {}, *file);
  // Claim 0x10000000 glyphs in the entry header (its last word, 64 + 16 + 56 bytes in).
  const uint32_t count = 0x10000000;
  file->Seek(64 + 16 + 56, SSystem::SeekBegin);
  file->Write(&count, 4);
  file->Seek(0, SSystem::SeekBegin);
  MGLBitmapFontLoader loader;
  EXPECT_EQ(loader.Open(file), 1);
  // The same with the entry chunk claiming far more bytes than the file holds.
  auto *longer = new SSystem::SSmartBuffer;
  vmtest::WriteFont({huge}, {}, *longer);
  // The chunk now claims 2^56 bytes, enough to cover the glyph count, so comparing the count with
  // the chunk length alone would let it through. The size of the file has to decide.
  const uint64_t chunkLength = 0x0100000000000000ull;
  longer->Seek(64 + 8, SSystem::SeekBegin);
  longer->Write(&chunkLength, 8);
  longer->Seek(64 + 16 + 56, SSystem::SeekBegin);
  longer->Write(&count, 4);
  longer->Seek(0, SSystem::SeekBegin);
  MGLBitmapFontLoader second;
  EXPECT_EQ(second.Open(longer), 1);
  MGLGlyphMetrics metrics;
  // A loader whose Open failed stays usable to this extent: it reports that it has no glyph.
  EXPECT_EQ(loader.GetMetrics(nullptr, 0, metrics, 'A'), 1);
}

}  // namespace
