// The tone filter: morphing of the tables by the first parameter, the grey, YUV and
// premultiply passes, the table generator, tone files written by our chunk writer, the save
// stream, and real pixels against a golden picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_tone.h"
#include "filter/filter_test_support.h"
#include "media/s_chunk_file.h"
#include "sprite/sprite_test_support.h"
#include "tests/media/media_test_support.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLSpriteFilterTone;

using ToneFilter = sprite_test::SpriteTest;

// One pixel image of the given BGRA bytes.
MGLImage *ToneOnePixel(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  // The lambda may capture the arguments by reference because it runs only while MakePatternImage
  // does. The caller owns the returned image.
  return widget_test::MakePatternImage(1, 1, [&](uint32_t, uint32_t, uint8_t *p) {
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
  });
}

// A tone file with the named chunks (8-character ids, space padded by the writer).
media_test::Bytes ToneFileBytes(const std::vector<std::pair<const char *, media_test::Bytes>> &chunks) {
  // The file is declared outside the inner block, so the writer is closed and destroyed before the
  // bytes are taken. The checks are EXPECT because a fatal ASSERT cannot be used in a function
  // that returns a value.
  media_test::MemoryFile file;
  {
    SSystem::SChunkFile writer;
    SSystem::SChunkFile::FileHeader header;
    SSystem::SChunkFile::MakeFileHeader(header, 0, "tone");
    EXPECT_EQ(writer.Open(&file, false, 1, &header), 0);
    for (const auto &chunk : chunks) {
      // Each chunk is opened, filled and closed before the next one, so the chunks lie side by
      // side in the given order. Each has a 16-byte header, with the id in the first 8 bytes and
      // the length in the other 8, and the first chunk starts after the 64-byte file header.
      EXPECT_EQ(writer.DescendChunk(chunk.first), 0);
      writer.Write(chunk.second.data(), chunk.second.size());
      EXPECT_EQ(writer.AscendChunk(), 0);
    }
    EXPECT_EQ(writer.Close(), 0);
  }
  return file.Data();
}

// P1 is limited to 0..256 and used as the weight w of the table: the result is (table x w + input
// x (256 - w)) >> 8. Full strength is therefore 256, not 255. With morphing off P1 is ignored and
// the tables apply as they are.
TEST_F(ToneFilter, FirstParameterMorphsTheTables) {
  uint8_t full[256];
  // A table that sends every input to 255 makes the weight easy to read from the result.
  std::memset(full, 255, sizeof(full));
  struct {
    const char *name;
    int32_t p1;
    bool morphing;
    uint8_t black;  // what the blue byte 0 becomes
    uint8_t mid;    // what the blue byte 100 becomes
  } const rows[] = {
      {"P1 0 leaves the image", 0, true, 0, 100},
      {"P1 255 is one short of full", 255, true, 254, 254},  // (255 x 255 + 0) >> 8, (255 x 255 + 100) >> 8
      {"P1 256 uses the tables exactly", 256, true, 255, 255},
      {"P1 above 256 as well", 300, true, 255, 255},
      {"P1 -10 behaves as 0", -10, true, 0, 100},
      {"P1 128 halfway", 128, true, 127, 177},  // (255 x 128) >> 8, (255 x 128 + 100 x 128) >> 8
      {"morphing off applies the tables", 0, false, 255, 255},
  };
  for (const auto &row : rows) {
    MGLSpriteFilterTone filter;
    // The third table is the one for blue, and a null table stands for identity.
    filter.SetToneFilter(nullptr, nullptr, full, nullptr, 0);
    filter.EnableMorphing(row.morphing);
    filter.MapFilterParameters(row.p1, 0);
    // The filter works in place, so each input value needs an image of its own.
    std::unique_ptr<MGLImage> black(ToneOnePixel(0, 0, 0, 255)), mid(ToneOnePixel(100, 0, 0, 255));
    filter.ApplyFilter(nullptr, black.get());
    filter.ApplyFilter(nullptr, mid.get());
    EXPECT_EQ(widget_test::ReadPixels(black.get())[0] & 0xFF, row.black) << row.name;
    EXPECT_EQ(widget_test::ReadPixels(mid.get())[0] & 0xFF, row.mid) << row.name;
  }
}

// In the flags 8 selects the grey pass, 4 the YUV pass and 2 the premultiply pass. The passes
// before the lookup exclude each other, with grey taking precedence, while premultiplying comes
// after the lookup and uses the alpha from before it. The third row can tell: the inverted alpha
// 127 would give 132 x 127 >> 8 = 65 where 66 is expected.
TEST_F(ToneFilter, GreyWinsOverYUVAndPremultiplyFollowsTheLookup) {
  uint8_t invert[256];
  for (int i = 0; i < 256; ++i) invert[i] = static_cast<uint8_t>(255 - i);
  struct {
    const char *name;
    uint32_t flags;
    uint32_t want;  // 0xAARRGGBB
  } const rows[] = {
      // grey: (200 x 75 + 100 x 149 + 50 x 32) >> 8 = 123, inverted 132; alpha 128 inverted 127
      {"grey and YUV: grey, then the tables", 8 | 4, 0x7F848484},
      {"plain lookup", 0, 0x7F379BCD},
      // 132 x 128 >> 8 = 66 after the grey lookup, alpha 127
      {"grey then premultiply", 8 | 2, 0x7F424242},
  };
  for (const auto &row : rows) {
    MGLSpriteFilterTone filter;
    filter.SetToneFilter(invert, invert, invert, invert, row.flags);
    // With morphing on, a P1 of 0 would leave the inverting tables without effect.
    filter.EnableMorphing(false);
    std::unique_ptr<MGLImage> pixel(ToneOnePixel(50, 100, 200, 128));
    filter.ApplyFilter(nullptr, pixel.get());
    EXPECT_EQ(widget_test::ReadPixels(pixel.get())[0], row.want) << row.name;
  }
}

// With identity tables the pixel only goes to YUV and back. The integer steps both ways lose a
// little, hence the tolerance of 3 for each channel.
TEST_F(ToneFilter, YUVPassRoundTripsWithIdentityTables) {
  MGLSpriteFilterTone filter;
  filter.SetToneFilter(nullptr, nullptr, nullptr, nullptr, 4);
  filter.EnableMorphing(false);
  std::unique_ptr<MGLImage> pixel(ToneOnePixel(60, 120, 180, 255));
  filter.ApplyFilter(nullptr, pixel.get());
  const uint32_t got = widget_test::ReadPixels(pixel.get())[0];
  EXPECT_NEAR(static_cast<int>((got >> 16) & 0xFF), 180, 3);
  EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), 120, 3);
  EXPECT_NEAR(static_cast<int>(got & 0xFF), 60, 3);
}

// Flag 1 clears entry 0 of the tables that MakeToneTables generates, so black stays black and zero
// alpha stays zero. SetToneFilter stores the same flag but keeps the caller's entry 0.
TEST_F(ToneFilter, MakeToneTablesZeroesEntryZeroOnlyThere) {
  MGLSpriteFilterTone made;
  made.MakeToneTables(100, 100, 100, 100, MovenaGL::toneAdditional, 1);
  uint8_t expected[256];
  // The bare generator knows nothing of the flag, so it supplies the untouched curve to compare
  // with.
  MovenaGL::mglMakeToneFilter(expected, 100, MovenaGL::toneAdditional);
  ASSERT_NE(expected[0], 0) << "the curve itself must lift 0 for the case to mean anything";
  for (auto channel : {MGLSpriteFilterTone::channelBlue, MGLSpriteFilterTone::channelGreen,
                       MGLSpriteFilterTone::channelRed, MGLSpriteFilterTone::channelAlpha}) {
    EXPECT_EQ(made.GetTable(channel)[0], 0) << channel;
    EXPECT_EQ(made.GetTable(channel)[1], expected[1]) << channel;
  }
  EXPECT_EQ(made.GetToneFlags(), 1u);
  MGLSpriteFilterTone set;
  set.SetToneFilter(expected, expected, expected, expected, 1);
  EXPECT_EQ(set.GetTable(MGLSpriteFilterTone::channelAlpha)[0], expected[0]);
}

// A file replaces the whole state: channels without a chunk return to identity, and without an
// info chunk the flags become 0. A chunk shorter than 256 bytes sets only its first entries, so
// ten green bytes change entry 5 to 7 and leave entry 200 at 200.
TEST_F(ToneFilter, ToneFileGivesItsChunksAndIdentityElsewhere) {
  media_test::Bytes red(256), shortGreen(10, 7), info = {6, 0, 0, 0};
  for (int i = 0; i < 256; ++i) red[i] = static_cast<uint8_t>(i / 2);
  struct {
    const char *name;
    std::vector<std::pair<const char *, media_test::Bytes>> chunks;
    uint32_t flags;
    uint8_t green5;
  } const rows[] = {
      {"only red", {{"red", red}}, 0, 5},
      {"short green, info, unknown", {{"misc", red}, {"green", shortGreen}, {"info", info}}, 6, 7},
  };
  for (const auto &row : rows) {
    MGLSpriteFilterTone filter;
    // The filter starts with other tables and flags 9, so anything the file fails to reset shows
    // up.
    filter.MakeToneTables(50, 50, 50, 50, MovenaGL::toneAdditional, 9);
    media_test::MemoryFile file(ToneFileBytes(row.chunks));
    ASSERT_EQ(filter.ReadToneFile(&file), 0) << row.name;
    EXPECT_EQ(filter.GetToneFlags(), row.flags) << row.name;
    // The comparison goes through std::string because two char pointers would be compared by
    // address. In the second row the red data sits in a chunk named misc, which must be skipped,
    // so red stays identity.
    const bool hasRed = row.chunks[0].first == std::string("red");
    EXPECT_EQ(filter.GetTable(MGLSpriteFilterTone::channelRed)[200], hasRed ? 100 : 200) << row.name;
    EXPECT_EQ(filter.GetTable(MGLSpriteFilterTone::channelGreen)[5], row.green5) << row.name;
    EXPECT_EQ(filter.GetTable(MGLSpriteFilterTone::channelGreen)[200], 200) << row.name;
    EXPECT_EQ(filter.GetTable(MGLSpriteFilterTone::channelBlue)[3], 3) << row.name;
    EXPECT_EQ(filter.GetTable(MGLSpriteFilterTone::channelAlpha)[250], 250) << row.name;
  }
}

// A file whose header does not match, or an empty one, is refused with 1 before the tables or
// flags are touched. Damage further in may be found only while reading, so there the rule is just
// to stay inside the data.
TEST_F(ToneFilter, MalformedToneFilesChangeNothingOrStopCleanly) {
  media_test::Bytes good = ToneFileBytes({{"red", media_test::Bytes(256, 9)}});
  media_test::Bytes foreign = good;
  foreign[0] = 'X';
  // This keeps the file header, the chunk header and 100 of the 256 table bytes.
  media_test::Bytes truncated(good.begin(), good.begin() + 64 + 16 + 100);
  media_test::Bytes lying = good;
  // Bytes 8 to 15 of the chunk header hold its length; these two lines change its lowest and
  // highest byte.
  lying[64 + 8] = 0xFF;  // the chunk claims far more than the file holds
  lying[64 + 15] = 0x7F;

  MGLSpriteFilterTone filter;
  filter.MakeToneTables(50, 50, 50, 50, MovenaGL::toneAdditional, 9);
  const uint8_t before = filter.GetTable(MGLSpriteFilterTone::channelRed)[0];
  media_test::MemoryFile foreignFile(foreign), emptyFile;
  EXPECT_EQ(filter.ReadToneFile(&foreignFile), 1);
  EXPECT_EQ(filter.ReadToneFile(&emptyFile), 1);
  EXPECT_EQ(filter.GetTable(MGLSpriteFilterTone::channelRed)[0], before);
  EXPECT_EQ(filter.GetToneFlags(), 9u);
  EXPECT_EQ(filter.LoadToneFile(L"/nonexistent/tone.bin"), 1);

  for (const media_test::Bytes *bytes : {&truncated, &lying}) {
    MGLSpriteFilterTone other;
    media_test::MemoryFile file(*bytes);
    // The result is not compared, since either answer is acceptable. Both files hold only a red
    // chunk, so green must still be identity.
    other.ReadToneFile(&file);  // whatever it reads, it reads inside the bytes (ASan)
    EXPECT_EQ(other.GetTable(MGLSpriteFilterTone::channelGreen)[17], 17);
  }
}

// The stream holds 32 bytes of the base filter, then morphing and flags at four bytes each, then
// four tables of 256 bytes, 1064 in all. Red is the third table, so its entry 10 lies at 40 + 512
// + 10 = 562.
TEST_F(ToneFilter, SaveStreamRoundTripsAndShortTablesFail) {
  MGLSpriteFilterTone filter;
  filter.MakeToneTables(30, 60, 90, 0, MovenaGL::toneAdditional, 2);
  filter.EnableMorphing(false);
  filter.MapFilterParameters(77, 0);
  sprite_test::MemoryStream out;
  ASSERT_EQ(filter.SaveObject(&out.file), 0);
  const std::vector<uint8_t> bytes = out.Written();
  ASSERT_EQ(bytes.size(), 32u + 8u + 1024u);
  EXPECT_EQ(bytes[32], 0);  // morphing off
  EXPECT_EQ(bytes[36], 2);  // flags
  EXPECT_EQ(bytes[40 + 2 * 256 + 10], filter.GetTable(MGLSpriteFilterTone::channelRed)[10]);

  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, bytes);
  MGLSpriteFilterTone loaded;
  ASSERT_EQ(loaded.LoadObject(&in), 0);
  EXPECT_FALSE(loaded.IsMorphingEnabled());
  EXPECT_EQ(loaded.GetToneFlags(), 2u);
  EXPECT_EQ(loaded.GetParameter1(), 77);
  EXPECT_EQ(std::memcmp(loaded.GetTable(MGLSpriteFilterTone::channelBlue), filter.GetTable(MGLSpriteFilterTone::channelBlue), 256), 0);

  // One missing byte refuses the load, and the tables keep the identity they start with, even
  // those whose bytes were all there.
  sprite_test::LoadStream(&in, std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
  MGLSpriteFilterTone cut;
  EXPECT_EQ(cut.LoadObject(&in), 1);
  EXPECT_EQ(cut.GetTable(MGLSpriteFilterTone::channelRed)[10], 10) << "a short body leaves the tables";

  // A hundred bytes take the first 40 and only 60 of the table bytes, so the save has to report 1.
  sprite_test::MemoryStream small(100);
  EXPECT_EQ(filter.SaveObject(&small.file), 1);
}

TEST_F(ToneFilter, SepiaOnAGradientMatchesTheGolden) {
  std::unique_ptr<MGLImage> image(widget_test::MakePatternImage(32, 16, [](uint32_t x, uint32_t y, uint8_t *p) {
    // Alpha is written first because the colour lines below read it. Scaling each colour by alpha
    // / 255 keeps it at or below alpha, as premultiplied pixels require; alpha runs from 255 in
    // the top row down to 135 in the last.
    p[3] = static_cast<uint8_t>(255 - y * 8);
    p[0] = static_cast<uint8_t>(x * 8 * p[3] / 255);
    p[1] = static_cast<uint8_t>((255 - x * 8) * p[3] / 255);
    p[2] = static_cast<uint8_t>(y * 16 * p[3] / 255);
  }));
  MGLSpriteFilterTone filter;
  filter.MakeToneTables(40, 0, -40, 0, MovenaGL::toneAdditional, 8 | 2);
  // The weight 192 of 256 mixes three quarters of the generated tables with one quarter identity,
  // so the golden covers morphing together with the grey and premultiply passes.
  filter.MapFilterParameters(192, 0);
  filter.ApplyFilter(nullptr, image.get());
  widget_test::ExpectMatchesGolden(image.get(), "tone_sepia_32x16.png");
}

}  // namespace
