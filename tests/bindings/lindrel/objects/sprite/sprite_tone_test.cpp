// Tone records (SetGeneralTone's curves, tone filter files from our writer), their application
// to pixels, and the alpha filter that blends a sprite through its mask and tone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "common/movenagl/image/mgl_image.h"
#include "bindings/lindrel/objects/sprite/bvs_tone_filter.h"
#include "bindings/lindrel/objects/sprite/legacy_alpha_filter.h"
#include "bindings/lindrel/objects/sprite/legacy_tone_application.h"
#include "bindings/lindrel/objects/sprite/legacy_tone_state.h"
#include "sprite/tone_file_writer.h"

namespace {

using BVSSpriteObjects::LegacyToneParameters;
using BVSSpriteObjects::LegacyToneState;
using BVSSpriteObjects::LegacyToneTables;

// Value and operation come in pairs, red first and green second. The pairs left at 0, 0 mean
// brightness 0, which is the identity, so only the red table can differ from its index.
LegacyToneParameters RedOnly(int32_t value, int32_t operation) { return {value, operation, 0, 0, 0, 0, 0, 0}; }

TEST(SpriteTone, GeneralToneCurvesAndRefusals) {
  struct Row {
    const char *name;
    int32_t value, operation;
    std::vector<std::pair<int, int>> entries;  // index, expected
  };
  // Operation 0 blends toward black or white, 1 draws a sloped line, and 2 adds an offset clamped
  // to 0 to 255. Brightness 128 gives 254 at index 255, which fits two halves rounded down one by
  // one: 127 + 127. Slope -3 starts at 126 and adds index x 3 >> 8: 85 gives 255 >> 8 = 0, so 126;
  // 86 gives 258 >> 8 = 1, so 127; 255 gives 765 >> 8 = 2, so 128. An unknown operation passes as
  // long as its value is 0.
  const Row rows[] = {
      {"brightness -256", -256, 0, {{0, 0}, {128, 0}, {255, 0}}},
      {"brightness 256", 256, 0, {{0, 255}, {128, 255}, {255, 255}}},
      {"brightness 128", 128, 0, {{0, 127}, {255, 254}}},
      {"slope -256", -256, 1, {{0, 0}, {77, 77}, {255, 255}}},
      {"slope 0", 0, 1, {{0, 127}, {200, 127}, {255, 127}}},
      {"slope 256", 256, 1, {{0, 255}, {55, 200}, {255, 0}}},
      {"slope 255", 255, 1, {{255, 0}}},
      // An odd negative slope halves toward minus infinity: base 127 - 2 + 1.
      {"slope -3", -3, 1, {{0, 126}, {85, 126}, {86, 127}, {255, 128}}},
      {"offset -10", -10, 2, {{0, 0}, {10, 0}, {11, 1}, {255, 245}}},
      {"offset -300", -300, 2, {{0, 0}, {255, 0}}},
      {"offset 300", 300, 2, {{0, 255}, {255, 255}}},
      {"brightness 0", 0, 0, {{0, 0}, {200, 200}, {255, 255}}},
      {"operation 7, value 0", 0, 7, {{0, 0}, {99, 99}}},
  };
  for (const Row &row : rows) {
    // A new filter for each row keeps one curve from building on another and lets the change count
    // be compared with exactly 1.
    BVSToneFilter filter;
    ASSERT_EQ(filter.SetGeneralTone(RedOnly(row.value, row.operation), 0), nullptr) << row.name;
    const LegacyToneState &state = *filter.GetToneState();
    for (const auto &[index, expected] : row.entries) {
      EXPECT_EQ(state.redTable[index], expected) << row.name << " entry " << index;
    }
    EXPECT_EQ(state.greenTable[200], 200) << row.name << ": other channels stay the identity";
    EXPECT_EQ(state.changeCount, 1u) << row.name;
  }

  BVSToneFilter filter;
  ASSERT_EQ(filter.SetGeneralTone(RedOnly(-256, 0), 1), nullptr);
  EXPECT_EQ(filter.GetToneState()->alphaTable[0], 0) << "KeepZero zeroes entry 0 of every table";
  BVSToneFilter lifted;
  // An offset of 10 on all four channels would make entry 0 a 10, so the 0 found there can only
  // come from flag 1; entry 1 shows that the rest of the curve still gets its 1 + 10 = 11.
  ASSERT_EQ(lifted.SetGeneralTone(LegacyToneParameters{10, 2, 10, 2, 10, 2, 10, 2}, 1), nullptr);
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(lifted.GetToneState()->Table(t)[0], 0) << "table " << t << ": entry 0 forced to 0";
    EXPECT_EQ(lifted.GetToneState()->Table(t)[1], 11) << "table " << t;
  }
  // This is a copy of the tables, not a reference, so the comparison after the refused calls is
  // against the values from before them.
  const LegacyToneTables before = *filter.GetToneState();
  // The known flags are 1, 2, 4 and 8, which makes 16 the first bit outside the range.
  EXPECT_STREQ(filter.SetGeneralTone(RedOnly(0, 0), 16), "Unknown legacy tone flags");
  // Operation 7 was accepted above with value 0; a value of 1 is enough to have it refused.
  EXPECT_STREQ(filter.SetGeneralTone(RedOnly(1, 7), 0), "Unknown legacy tone operation");
  EXPECT_EQ(std::memcmp(filter.GetToneState()->redTable, before.redTable, 256), 0) << "refusals change nothing";
  EXPECT_EQ(filter.GetToneState()->changeCount, 1u);
}

// The red tables of the two sources are constant, 0 in dark and 255 in light, so any entry shows
// the mixing rate directly. Their flags differ too, 1 against 0, which tells the sources apart
// when they change places.
TEST(SpriteTone, MorphingTakesTheFirstSourcesFlagsAndMixesTheTables) {
  BVSToneFilter dark, light, mixed;
  ASSERT_EQ(dark.SetGeneralTone(RedOnly(-256, 0), 1), nullptr);
  ASSERT_EQ(light.SetGeneralTone(RedOnly(256, 0), 0), nullptr);
  mixed.MorphingFilter(&dark, &light, 128);
  EXPECT_EQ(mixed.GetToneState()->flags, 1u);
  EXPECT_EQ(mixed.GetToneState()->redTable[10], 127);  // 0 + (128 x 255 >> 8)
  // With the rate taken as 256 the mix is 0 + (256 x 255 >> 8) = 255, the second source in full.
  mixed.MorphingFilter(&dark, &light, -1);
  EXPECT_EQ(mixed.GetToneState()->redTable[10], 255) << "a negative rate counts as 256";
  mixed.MorphingFilter(&light, &dark, 0);
  EXPECT_EQ(mixed.GetToneState()->redTable[10], 255) << "rate 0 copies the first source";
  EXPECT_EQ(mixed.GetToneState()->flags, 0u) << "and takes its flags";
}

using spritetest::ToneFile;

// Puts the bytes in a memory file and hands back the loader's own code: 0 for success, otherwise
// the refusal. The write leaves the position behind the last byte, so without the seek the loader
// would start at the end.
int32_t LoadInto(BVSToneFilter &filter, const std::vector<uint8_t> &bytes) {
  EMemoryFile file;
  file.SetBufferLength(bytes.size() + 1);
  file.Write(bytes.data(), bytes.size());
  file.Seek(0, BSLFileObject::kSeekBegin);
  return filter.LoadFilterFile(&file);
}

TEST(SpriteTone, ToneFilesAreReadAllOrNothing) {
  std::vector<uint8_t> reversed(256);
  for (int i = 0; i < 256; ++i) reversed[i] = static_cast<uint8_t>(255 - i);
  {
    BVSToneFilter filter;
    // Flag 8 is set beforehand so that the flags of 0 after the load prove a reset and not merely
    // a default.
    ASSERT_EQ(filter.SetGeneralTone(LegacyToneParameters{0, 0, 0, 0, 0, 0, 0, 0}, 8), nullptr);
    // A chunk with an unknown name is passed over by its length, and the red chunk behind it is
    // still found.
    ASSERT_EQ(LoadInto(filter, ToneFile().Chunk("skip", {1, 2, 3}).Chunk("red", reversed).bytes), 0);
    EXPECT_EQ(filter.GetToneState()->redTable[0], 255);
    EXPECT_EQ(filter.GetToneState()->blueTable[0], 0) << "only the red table changes";
    EXPECT_EQ(filter.GetToneState()->flags, 0u) << "no info chunk: flags 0";
  }
  struct Row {
    const char *name;
    std::vector<uint8_t> bytes;
    int32_t expected;
  };
  // The header takes 64 bytes, so 63 is the longest file that is still too short.
  std::vector<uint8_t> shortHeader = ToneFile().bytes;
  shortHeader.resize(63);
  // The third argument is the size the chunk claims: 257, one more than the 256 bytes that follow.
  std::vector<uint8_t> pastTheEnd = ToneFile().Chunk("green", reversed, 257).bytes;
  std::vector<uint8_t> shortChunkHeader = ToneFile().Chunk("red", reversed).bytes;
  // Five stray bytes follow a complete red chunk. The red table has been read by then, yet it must
  // not reach the filter, because the file as a whole is refused.
  shortChunkHeader.resize(shortChunkHeader.size() + 5, 0);
  // Code 3 stands for content that is not accepted (no full header, another signature, unknown
  // flags), code 1 for a size that does not fit. The info chunk holds the flags as four bytes,
  // lowest first, so {16, 0, 0, 0} is the flag value 16.
  const Row rows[] = {
      {"under 64 bytes", shortHeader, 3},
      {"not our signature", std::vector<uint8_t>(80, 'x'), 3},
      {"a 255-byte red", ToneFile().Chunk("red", std::vector<uint8_t>(255, 7)).bytes, 1},
      {"a chunk past the end", pastTheEnd, 1},
      {"a short chunk header", shortChunkHeader, 1},
      {"info 16", ToneFile().Chunk("info", {16, 0, 0, 0}).bytes, 3},
      {"an info of 3 bytes", ToneFile().Chunk("info", {1, 0, 0}).bytes, 1},
  };
  for (const Row &row : rows) {
    // A fresh filter has identity tables and a count of 0, so any partial load would show in one
    // of the two checks below.
    BVSToneFilter filter;
    EXPECT_EQ(LoadInto(filter, row.bytes), row.expected) << row.name;
    EXPECT_EQ(filter.GetToneState()->changeCount, 0u) << row.name << ": nothing changes";
    EXPECT_TRUE(filter.GetToneState()->TablesAreIdentity()) << row.name;
  }
}

// One-row images in the pixel byte order blue, green, red, alpha.
std::unique_ptr<MovenaGL::MGLImage> MakeImage(uint32_t format, uint32_t depth, const std::vector<uint8_t> &bytes,
                                              uint32_t width) {
  // The checks here are EXPECT because an ASSERT returns without a value, which a function
  // returning an image cannot do. A failed lock therefore leaves the pixels unwritten and is
  // reported as a failure.
  auto image = std::make_unique<MovenaGL::MGLImage>();
  MovenaGL::MGLImageBufferInfo info = {};
  info.format = format;
  info.depth = depth;
  info.width = width;
  info.height = 1;
  EXPECT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
  MovenaGL::MGLImageBufferInfo locked = {};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockReadWrite, nullptr));
  EXPECT_NE(pixels, nullptr);
  // One plain copy is enough because the image has a single row, so no line pitch comes between
  // the pixels; the bytes must not exceed that row.
  if (pixels != nullptr) std::memcpy(pixels, bytes.data(), bytes.size());
  image->UnlockBuffer(MovenaGL::lockReadWrite);
  return image;
}

// Reads the first count bytes from the start of the buffer, which is pixel data only while count
// stays within the first row. When the lock gives no pixels the result is an empty vector, so a
// comparison fails instead of reading through null.
std::vector<uint8_t> Bytes(MovenaGL::MGLImageObject *image, size_t count) {
  MovenaGL::MGLImageBufferInfo info = {};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, MovenaGL::lockReadWrite, nullptr));
  std::vector<uint8_t> out = pixels != nullptr ? std::vector<uint8_t>(pixels, pixels + count) : std::vector<uint8_t>{};
  image->UnlockBuffer(MovenaGL::lockReadWrite);
  return out;
}

constexpr uint32_t kRGBA = MovenaGL::formatRGB | MovenaGL::formatFlagAlpha;

// The tables stay at the identity for the first group, so the flags alone change the pixels. Grey
// is the plain average: pure red gives 255 / 3 = 85 in each colour. The luma-chroma trip is not
// exact, white returns as 252, 255, 253, which is why these expectations are literal bytes and not
// the input.
TEST(SpriteTone, ApplicationHonoursTheFlags) {
  struct Row {
    const char *name;
    uint32_t flags;
    std::vector<uint8_t> pixel, expected;
  };
  const Row rows[] = {
      {"multiply alpha", 2, {200, 100, 50, 127}, {100, 50, 25, 127}},
      {"grayscale", 8, {0, 0, 255, 255}, {85, 85, 85, 255}},
      {"luma-chroma white", 4, {255, 255, 255, 255}, {252, 255, 253, 255}},
      {"luma-chroma green", 4, {0, 255, 0, 255}, {0, 255, 0, 255}},
      // The grey stands for luma and both chroma bytes, and still goes back through the colours.
      {"grayscale with luma-chroma", 12, {0, 0, 255, 255}, {10, 133, 21, 255}},
  };
  for (const Row &row : rows) {
    LegacyToneState state;
    state.flags = row.flags;
    auto image = MakeImage(kRGBA, 32, row.pixel, 1);
    EXPECT_EQ(BVSSpriteObjects::ApplyLegacyTone(image.get(), state, 1), 0) << row.name;
    EXPECT_EQ(Bytes(image.get(), 4), row.expected) << row.name;
  }
  // Each byte goes through its own table; the alpha table only when both the image and the
  // caller say the image has alpha.
  LegacyToneState tables;
  // The four replaced entries have different indexes and results, so a channel sent through the
  // wrong table would show up as an unchanged byte.
  tables.blueTable[10] = 11;
  tables.greenTable[20] = 22;
  tables.redTable[30] = 33;
  tables.alphaTable[40] = 44;
  // Byte 40 becomes 44 only in the first row; each of the other rows withdraws one of the two
  // conditions and must leave it at 40.
  const struct {
    const char *name;
    uint32_t format;
    int32_t useAlpha;
    std::vector<uint8_t> expected;
  } mappings[] = {
      {"alpha mapped", kRGBA, 1, {11, 22, 33, 44}},
      {"the caller says no alpha", kRGBA, 0, {11, 22, 33, 40}},
      {"the image has no alpha", MovenaGL::formatRGB, 1, {11, 22, 33, 40}},
  };
  for (const auto &row : mappings) {
    auto image = MakeImage(row.format, 32, {10, 20, 30, 40}, 1);
    EXPECT_EQ(BVSSpriteObjects::ApplyLegacyTone(image.get(), tables, row.useAlpha), 0) << row.name;
    EXPECT_EQ(Bytes(image.get(), 4), row.expected) << row.name;
  }

  LegacyToneState multiply;
  multiply.flags = 2;
  // This is the pixel from the "multiply alpha" row, which came out halved there; with useAlpha 0
  // it must stay as it is.
  auto noAlpha = MakeImage(kRGBA, 32, {200, 100, 50, 127}, 1);
  EXPECT_EQ(BVSSpriteObjects::ApplyLegacyTone(noAlpha.get(), multiply, 0), 0);
  EXPECT_EQ(Bytes(noAlpha.get(), 4), (std::vector<uint8_t>{200, 100, 50, 127})) << "useAlpha 0: no product";

  LegacyToneState identity;
  // The same 24-bit image is used for three calls. It is accepted twice because there is nothing
  // to do, and only a tone that would change pixels makes its format matter.
  auto rgb24 = MakeImage(MovenaGL::formatRGB, 24, {1, 2, 3, 4, 5, 6}, 2);
  EXPECT_EQ(BVSSpriteObjects::ApplyLegacyTone(rgb24.get(), identity, 1), 0) << "identity: nothing to do";
  EXPECT_EQ(Bytes(rgb24.get(), 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  LegacyToneState keepZero;
  // KeepZero adds no work to an identity tone, since entry 0 of an identity table is 0 already.
  keepZero.flags = 1;
  EXPECT_EQ(BVSSpriteObjects::ApplyLegacyTone(rgb24.get(), keepZero, 1), 0) << "identity with KeepZero: nothing to do";
  LegacyToneState toned;
  // Red 3 occurs in the first pixel of the 24-bit image, so a tone applied despite the refusal
  // would leave a 9 in the bytes.
  toned.redTable[3] = 9;
  EXPECT_EQ(BVSSpriteObjects::ApplyLegacyTone(rgb24.get(), toned, 1), 3) << "a 24-bit image under a tone";
  EXPECT_EQ(Bytes(rgb24.get(), 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  auto bgr32 = MakeImage(MovenaGL::formatBGR, 32, {3, 2, 1, 0}, 1);
  EXPECT_EQ(BVSSpriteObjects::ApplyLegacyTone(bgr32.get(), toned, 1), 3) << "a 32-bit image of another type";
  EXPECT_EQ(Bytes(bgr32.get(), 4), (std::vector<uint8_t>{3, 2, 1, 0}));
}

TEST(SpriteAlphaFilter, TheMaskFadesAlongItsGreyLevels) {
  // Mask values 0, 127, 128, 129, 255 over five opaque white pixels.
  auto mask = MakeImage(MovenaGL::formatGray, 8, {0, 127, 128, 129, 255}, 5);
  auto source = MakeImage(kRGBA, 32, std::vector<uint8_t>(20, 255), 5);
  // The mask is released from its unique_ptr because the filter takes a raw pointer and the test
  // must not delete it as well; the source stays owned by the test. Degree 255 with transparency
  // 128 makes the fade so steep that a single grey level lies between cleared and kept.
  BVSSpriteObjects::LegacyAlphaFilter filter(nullptr, mask.release(), 255, 128, nullptr);
  ASSERT_TRUE(filter.IsActive());
  filter.ApplyFilter(nullptr, source.get());
  ASSERT_NE(filter.GetFilteredImage(), nullptr);
  const std::vector<uint8_t> out = Bytes(filter.GetFilteredImage(), 20);
  // Bytes is empty after a failed lock, so the size must be settled before the indexes up to 19
  // are used.
  ASSERT_EQ(out.size(), 20u);
  // 255 x 129 / 256 is 128 in whole numbers; the check below allows one step either way for
  // rounding.
  const uint8_t scaled = static_cast<uint8_t>(255 * 129 / 256);
  const uint8_t alpha[5] = {out[3], out[7], out[11], out[15], out[19]};
  EXPECT_EQ(alpha[0], 0);
  EXPECT_EQ(alpha[1], 0) << "mask 127 cleared";
  EXPECT_NEAR(alpha[2], scaled, 1) << "mask 128 scaled by 129/256";
  EXPECT_EQ(alpha[3], 255) << "mask 129 kept";
  EXPECT_EQ(alpha[4], 255);

  // A degree of 256 is one past the range in which a mask blends, so this filter has a mask and
  // still counts as inactive.
  auto inactiveMask = MakeImage(MovenaGL::formatGray, 8, {0}, 1);
  BVSSpriteObjects::LegacyAlphaFilter wide(nullptr, inactiveMask.release(), 256, 128, nullptr);
  EXPECT_FALSE(wide.IsActive()) << "degree 256 blends nothing";
  wide.ApplyFilter(nullptr, source.get());
  EXPECT_EQ(wide.GetFilteredImage(), nullptr) << "an inactive filter does no image work";
}

// The source is first widened to 32 bits in its own alpha model and only then converted to the
// work format: a grey sprite stays opaque (a grey level is no alpha), a sprite with its own
// alpha keeps it.
TEST(SpriteAlphaFilter, AGreySourceIsOpaqueUnderTheMask) {
  struct Row {
    const char *name;
    uint32_t format, depth;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> expected;  // blue, green, red, alpha of the first pixel
  };
  // The grey level 40 is spread over the three colours and gets alpha 255. The straight RGBA pixel
  // has alpha 40 and must keep its 10, 20, 30: a product with alpha would have made them smaller.
  const Row rows[] = {
      {"grey 8 bits", MovenaGL::formatGray, 8, {40, 200}, {40, 40, 40, 255}},
      {"RGB 24 bits", MovenaGL::formatRGB, 24, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255}},
      {"straight RGBA", kRGBA | MovenaGL::formatFlagNoProductOfAlpha, 32, {10, 20, 30, 40, 0, 0, 0, 0},
       {10, 20, 30, 40}},
  };
  for (const Row &row : rows) {
    auto mask = MakeImage(MovenaGL::formatGray, 8, {255, 255}, 2);
    auto source = MakeImage(row.format, row.depth, row.bytes, 2);
    // Degree 1, transparency 1: g = mask + 254, so every pixel under mask 255 is kept whole.
    BVSSpriteObjects::LegacyAlphaFilter filter(nullptr, mask.release(), 1, 1, nullptr);
    // With mask 255 the weight is 255 + 254 = 509, above the 256 that stands for a whole pixel, so
    // any difference in the result comes from the conversion and not from the mask.
    filter.ApplyFilter(nullptr, source.get());
    ASSERT_NE(filter.GetFilteredImage(), nullptr) << row.name;
    EXPECT_EQ(Bytes(filter.GetFilteredImage(), 4), row.expected) << row.name;
  }
}

// Which parts make the filter do image work: a mask only with a degree of 1 to 255 and a
// transparency, a tone only with a flag beyond 1 or a table that is no identity.
TEST(SpriteAlphaFilter, EachPartIsActiveOnlyWithWorkToDo) {
  struct Row {
    const char *name;
    bool mask;
    int32_t alphaDegree, blendDegree;
    int toneFlags;  // -1: no tone
    bool active;
  };
  // The mask rows try both ends, degrees 0 and 256, and a transparency of 0. The tone rows use
  // degree 256 without a mask, so only the flags can make them active.
  const Row rows[] = {
      {"a graded mask", true, 255, 128, -1, true},
      {"a mask without transparency", true, 255, 0, -1, false},
      {"a mask of degree 0", true, 0, 128, -1, false},
      {"a mask of degree 256", true, 256, 128, -1, false},
      {"an identity tone, flag 1", false, 256, 0, 1, false},
      {"an identity tone multiplying alpha", false, 256, 0, 2, true},
      {"an identity tone in luma-chroma", false, 256, 0, 4, true},
      {"an identity tone in grey", false, 256, 0, 8, true},
  };
  for (const Row &row : rows) {
    // The pointer stays null for toneFlags -1, which is how a filter without a tone is built;
    // otherwise the tables keep their identity and only the flags vary.
    std::shared_ptr<LegacyToneState> tone;
    if (row.toneFlags >= 0) {
      tone = std::make_shared<LegacyToneState>();
      tone->flags = static_cast<uint32_t>(row.toneFlags);
    }
    // Releasing an empty unique_ptr gives null, so the rows without a mask pass a null mask to the
    // filter.
    auto mask = row.mask ? MakeImage(MovenaGL::formatGray, 8, {0}, 1) : nullptr;
    BVSSpriteObjects::LegacyAlphaFilter filter(nullptr, mask.release(), row.alphaDegree, row.blendDegree, tone);
    EXPECT_EQ(filter.IsActive(), row.active) << row.name;
  }
}

// Counts the redraw requests a filter makes on its sprite and then passes them on, so the sprite
// behaves as usual while it is observed.
class CountingSprite : public MovenaGL::MGLSprite {
 public:
  void PostUpdate(const MovenaGL::MGLSpriteRect *rect) override {
    ++posts;
    MovenaGL::MGLSprite::PostUpdate(rect);
  }
  int posts = 0;
};

// OnTimer compares the tone's change count with the one it saw last. The filter holds the same
// state object as the tone, so a later SetGeneralTone reaches it without being attached again.
TEST(SpriteAlphaFilter, AToneChangeRedrawsOnce) {
  BVSToneFilter tone;
  CountingSprite sprite;
  BVSSpriteObjects::LegacyAlphaFilter filter(&sprite, nullptr, 256, 0, tone.GetToneState());
  EXPECT_FALSE(filter.IsActive()) << "an identity tone leaves the filter inactive";
  filter.OnTimer(&sprite, 16);  // takes the first count
  // The first timer call has no earlier count to compare with and may post a redraw, so counting
  // starts only after it.
  sprite.posts = 0;
  filter.OnTimer(&sprite, 16);
  EXPECT_EQ(sprite.posts, 0) << "no change, no redraw";
  ASSERT_EQ(tone.SetGeneralTone(RedOnly(-10, 2), 0), nullptr);
  // The filter is active at once, before any timer call, because the red table is no longer the
  // identity.
  EXPECT_TRUE(filter.IsActive());
  filter.OnTimer(&sprite, 16);
  // The second call sees the count the first one has just taken and must not post again.
  filter.OnTimer(&sprite, 16);
  EXPECT_EQ(sprite.posts, 1);
}

}  // namespace

// Through the sprite's methods: the tone and the mask reach one alpha filter on the native
// sprite, a Release keeps only the tone, and the result is drawn by the software paint path.
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"
#include "sprite/sprite_method_fixture.h"
#include "tests/support/golden_png.h"

namespace {

class SpriteToneMethods : public spritetest::SpriteMethodFixture {
 protected:
  // Builds the Rect record that FillRect takes, kept by the fixture for the length of the test.
  BVSStructure *Area(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return Keep(spritetest::MakeRecord(L"Rect", {{L"left", left}, {L"top", top}, {L"right", right}, {L"bottom", bottom}}));
  }
  // Gives null when the sprite has no draw state or no filter in it. The pointer is borrowed from
  // the draw state, and calls such as SetAlphaImage or Release put another filter there, so the
  // tests fetch it again after them.
  static BVSSpriteObjects::LegacyAlphaFilter *Filter(BVSSprite &sprite) {
    auto state = sprite.PeekDrawState();
    return state ? state->alphaFilter.Get() : nullptr;
  }
};

TEST_F(SpriteToneMethods, ToneAndMaskShareOneFilterAndAReleaseKeepsTheTone) {
  auto sprite = NewSprite();
  auto *tone = Keep(new BVSToneFilter());
  ASSERT_EQ(Call(*sprite, L"AttachToneFilter", {tone}).Integer(), 0);
  BVSSpriteObjects::LegacyAlphaFilter *filter = Filter(*sprite);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetToneState(), tone->GetToneState()) << "the tone is shared, not copied";
  // Degree 256 is the neutral value of a filter that has only a tone.
  EXPECT_EQ(filter->GetAlphaDegree(), 256);

  auto mask = NewSprite();
  ASSERT_EQ(Call(*mask, L"CreateSprite", {Int(2), Int(8), Int(4)}).Integer(), 0);
  // Setting a mask replaces the filter object, so the pointer fetched above must not be used after
  // this call.
  ASSERT_EQ(Call(*sprite, L"SetAlphaImage", {mask.get(), Int(200)}).Integer(), 0);
  filter = Filter(*sprite);
  ASSERT_NE(filter, nullptr);
  EXPECT_NE(filter->GetAlphaMask(), nullptr);
  EXPECT_EQ(filter->GetAlphaDegree(), 200);
  EXPECT_EQ(filter->GetToneState(), tone->GetToneState()) << "the new filter keeps the tone";
  // With a mask in place the degree goes to the filter, and the native transparency stays at 0.
  // Storing it in both places would fade the sprite twice.
  ASSERT_EQ(Call(*sprite, L"SetBlendDegree", {Int(96)}).Integer(), 0);
  EXPECT_EQ(filter->GetBlendDegree(), 96);
  EXPECT_EQ(Call(*sprite, L"GetBlendDegree").Integer(), 96) << "the masked filter owns the degree";
  EXPECT_EQ(sprite->GetNative()->GetParameter().nTransparency, 0);

  // Release removes the mask along with the sprite's content, and a new filter with the same
  // shared tone state takes the old one's place.
  ASSERT_EQ(Call(*sprite, L"Release").Integer(), 0);
  filter = Filter(*sprite);
  ASSERT_NE(filter, nullptr) << "a released sprite keeps its tone";
  EXPECT_EQ(filter->GetAlphaMask(), nullptr);
  EXPECT_EQ(filter->GetToneState(), tone->GetToneState());
  // The masked filter left the native sprite: only the tone's new one is on it.
  ASSERT_EQ(sprite->GetNative()->GetFilterCount(), 1u);
  // The native sprite lists its filters by their base type, hence the cast before the two
  // addresses are compared.
  EXPECT_EQ(sprite->GetNative()->GetFilterAt(0), static_cast<MovenaGL::MGLSpriteFilter *>(filter));

  ASSERT_EQ(Call(*sprite, L"AttachToneFilter").Integer(), 0);
  // Filter(*sprite) is still set here: detaching the tone empties the filter but does not remove
  // it.
  EXPECT_FALSE(Filter(*sprite)->GetToneState()) << "no argument detaches the tone";
}

// A degree past 256 installs the mask without making the sprite a buffer; a Resource without
// an image takes the mask away, keeping the filter only while a tone needs it.
TEST_F(SpriteToneMethods, AMaskPastTheDegreeRangeMakesNoBufferAndAnImagelessResourceDropsTheMask) {
  auto sprite = NewSprite();
  ASSERT_EQ(sprite->GetNative()->GetBuffer(), nullptr);
  auto mask = NewSprite();
  ASSERT_EQ(Call(*mask, L"CreateSprite", {Int(2), Int(8), Int(4)}).Integer(), 0);
  // 300 lies beyond the blending range of 1 to 255, yet the degree is stored as given and the
  // source sprite is still remembered in alphaSourceRef.
  ASSERT_EQ(Call(*sprite, L"SetAlphaImage", {mask.get(), Int(300)}).Integer(), 0);
  EXPECT_EQ(sprite->GetNative()->GetBuffer(), nullptr);
  BVSSpriteObjects::LegacyAlphaFilter *filter = Filter(*sprite);
  ASSERT_NE(filter, nullptr);
  EXPECT_NE(filter->GetAlphaMask(), nullptr);
  EXPECT_EQ(filter->GetAlphaDegree(), 300);
  EXPECT_EQ(sprite->alphaSourceRef.GetTarget(), mask.get());

  auto *tone = Keep(new BVSToneFilter());
  ASSERT_EQ(Call(*sprite, L"AttachToneFilter", {tone}).Integer(), 0);
  // A new sprite has no image until CreateSprite or AttachImage gives it one, which makes it the
  // argument that takes a mask away.
  auto imageless = NewSprite();
  ASSERT_EQ(imageless->GetImage(), nullptr);
  ASSERT_EQ(Call(*sprite, L"SetAlphaImage", {imageless.get(), Int(0)}).Integer(), 0);
  filter = Filter(*sprite);
  ASSERT_NE(filter, nullptr) << "the tone keeps a filter";
  EXPECT_EQ(filter->GetAlphaMask(), nullptr);
  EXPECT_EQ(filter->GetToneState(), tone->GetToneState());
  EXPECT_EQ(sprite->alphaSourceRef.GetTarget(), nullptr);

  ASSERT_EQ(Call(*sprite, L"AttachToneFilter").Integer(), 0);
  // Detaching the tone does not remove the filter by itself, as the test above shows; this call
  // finds neither part left and drops it.
  ASSERT_EQ(Call(*sprite, L"SetAlphaImage", {imageless.get(), Int(0)}).Integer(), 0);
  EXPECT_EQ(Filter(*sprite), nullptr) << "neither mask nor tone";
}

constexpr uint32_t kToneGoldenWidth = 64, kToneGoldenHeight = 32;

TEST_F(SpriteToneMethods, AMaskedTonedSpriteMatchesTheGoldenPicture) {
  // A 32 x 16 picture (red left half, blue right half) under a mask whose grey rises in four
  // steps, faded by 128 at degree 64, with a tone that lifts green.
  auto picture = NewSprite();
  ASSERT_EQ(Call(*picture, L"CreateSprite", {Int(1), Int(32), Int(16)}).Integer(), 0);
  // The colours are ARGB, so this one is red 0xE0, green 0x40, blue 0x20, and the next has red and
  // blue exchanged. The areas cover columns 0 to 15 and 16 to 31.
  ASSERT_EQ(Call(*picture, L"FillRect", {Area(0, 0, 15, 15), Int(static_cast<int32_t>(0xFFE04020u))}).Integer(), 0);
  ASSERT_EQ(Call(*picture, L"FillRect", {Area(16, 0, 31, 15), Int(static_cast<int32_t>(0xFF2040E0u))}).Integer(), 0);
  auto mask = NewSprite();
  ASSERT_EQ(Call(*mask, L"CreateSprite", {Int(2), Int(32), Int(16)}).Integer(), 0);
  {
    MovenaGL::MGLImageBufferInfo info = {};
    auto *grey = static_cast<uint8_t *>(mask->GetImage()->LockBuffer(&info, MovenaGL::lockReadWrite, nullptr));
    ASSERT_NE(grey, nullptr);
    // The loop below writes one byte per pixel, which is right only for an 8-bit mask.
    ASSERT_EQ(info.depth, 8u);
    for (uint32_t y = 0; y < info.height; ++y) {
      // Each step is 8 pixels wide: x / 8 runs from 0 to 3, giving 0x00, 0x40, 0x80 and 0xC0. Rows
      // are addressed by the line pitch because it may be larger than the width.
      for (uint32_t x = 0; x < info.width; ++x) grey[y * info.pitchLine + x] = static_cast<uint8_t>(0x40 * (x / 8));
    }
    mask->GetImage()->UnlockBuffer(MovenaGL::lockReadWrite);
  }
  auto *tone = Keep(new BVSToneFilter());
  // The second pair is green: operation 2 adds 64, so the green 0x40 of both halves becomes 0x80,
  // while red and blue pass unchanged.
  ASSERT_EQ(tone->SetGeneralTone(LegacyToneParameters{0, 0, 64, 2, 0, 0, 0, 0}, 0), nullptr);

  // A mask gives the sprite a buffer of its size: the picture is its child, rendered into it.
  auto toned = NewSprite();
  auto content = NewSprite();
  ASSERT_EQ(Call(*toned, L"AttachToneFilter", {tone}).Integer(), 0);
  ASSERT_EQ(Call(*toned, L"SetBlendDegree", {Int(128)}).Integer(), 0);
  ASSERT_EQ(Call(*toned, L"SetAlphaImage", {mask.get(), Int(64)}).Integer(), 0);
  ASSERT_EQ(Call(*toned, L"SetTransparency", {Int(0)}).Integer(), 0);
  ASSERT_EQ(Call(*content, L"AttachImage", {picture.get()}).Integer(), 0);
  ASSERT_EQ(Call(*content, L"SetVisible", {Int(1)}).Integer(), 0);
  ASSERT_EQ(Call(*toned, L"AddSprite", {Int(0), content.get()}).Integer(), 0);

  auto canvas = NewSprite();
  ASSERT_EQ(Call(*canvas, L"CreateSprite", {Int(1), Int(kToneGoldenWidth), Int(kToneGoldenHeight)}).Integer(), 0);
  ASSERT_EQ(Call(*canvas, L"SetBackColor", {Int(static_cast<int32_t>(0xFF303030u)), Int(1)}).Integer(), 0);
  ASSERT_EQ(Call(*canvas, L"AddSprite", {Int(0), toned.get()}).Integer(), 0);
  ASSERT_EQ(Call(*toned, L"SetVisible", {Int(1)}).Integer(), 0);
  // Position 16, 8 centres the 32 x 16 sprite in the 64 x 32 canvas, leaving plain background on
  // every side for the comparison.
  ASSERT_EQ(Call(*toned, L"MovePosition", {Int(16), Int(8)}).Integer(), 0);
  // The toned sprite is refreshed first, so that its buffer holds the child picture by the time
  // the canvas draws it.
  ASSERT_EQ(Call(*toned, L"Refresh").Integer(), 0);
  ASSERT_EQ(Call(*canvas, L"Refresh").Integer(), 0);

  std::vector<uint8_t> drawn;
  for (uint32_t y = 0; y < kToneGoldenHeight; ++y) {
    for (uint32_t x = 0; x < kToneGoldenWidth; ++x) {
      uint32_t argb = 0;
      MovenaGL::MGLImage::GetPixelARGB(canvas->GetImage(), &argb, static_cast<int32_t>(x), static_cast<int32_t>(y));
      // The shifts take red, green, blue and then alpha out of the ARGB value, the channel order
      // of the stored picture.
      for (const int shift : {16, 8, 0, 24}) drawn.push_back(static_cast<uint8_t>(argb >> shift));
    }
  }
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/script_sprite_masked_tone_64x32.png";
  // On request the picture is written anew and the test goes on to read it back, so a rewriting
  // run also checks the file it has just made.
  if (golden_png::RewriteRequested("RUXAL_WRITE_SPRITE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteRGBA(path, kToneGoldenWidth, kToneGoldenHeight, drawn));
  }
  const std::vector<uint8_t> golden = golden_png::ReadRGBA(path, kToneGoldenWidth, kToneGoldenHeight);
  // The sizes must agree before the loop, which uses one index for both vectors.
  ASSERT_EQ(golden.size(), drawn.size()) << path;
  int mismatches = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    // A difference of 1 is tolerated. The counter rises for each larger difference but only the
    // first five are printed, so the total is still right at the end.
    if (std::abs(int{drawn[i]} - int{golden[i]}) > 1 && ++mismatches <= 5) {
      // Four bytes make a pixel: index 2121 belongs to pixel 530, which is x 18, y 8, and channel
      // 1, green.
      ADD_FAILURE() << "pixel " << (i / 4) % kToneGoldenWidth << "," << (i / 4) / kToneGoldenWidth << " channel "
                    << i % 4 << ": " << int{drawn[i]} << " vs " << int{golden[i]};
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace

namespace {

// A save holds the flags and the four tables; a restore takes all of it or nothing.
TEST(SpriteTone, ASavedToneComesBackWholeAndABadSaveChangesNothing) {
  // Slope 256 turns red into 255 minus the index, so its first and last entries differ from an
  // identity table and its place in the save can be recognised.
  BVSToneFilter filter;
  ASSERT_EQ(filter.SetGeneralTone(RedOnly(256, 1), 2), nullptr);
  EMemoryFile saved;
  saved.SetBufferLength(2048);
  ASSERT_EQ(filter.Serialize(&saved, nullptr), nullptr);
  // The length is that of the data written, not of the 2048-byte buffer: 4 bytes of flags and four
  // tables of 256.
  ASSERT_EQ(saved.GetLength(), 4u + 1024u);
  const std::vector<uint8_t> bytes(saved.GetData(), saved.GetData() + saved.GetLength());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(bytes[4 + 255], 255) << "blue first";
  // After the flags, blue starts at byte 4, green at 260 and red at 516, so this is red entry 0.
  EXPECT_EQ(bytes[4 + 512], 255) << "then green, then red: the negative curve";
  EXPECT_EQ(bytes[4 + 512 + 255], 0);

  BVSToneFilter restored;
  saved.Seek(0, BSLFileObject::kSeekBegin);
  ASSERT_EQ(restored.Deserialize(&saved, nullptr), nullptr);
  EXPECT_EQ(restored.GetToneState()->flags, 2u);
  EXPECT_EQ(restored.GetToneState()->redTable[0], 255);
  // A restore counts as one change of the restored filter, which lets a filter sharing the state
  // notice it.
  EXPECT_EQ(restored.GetToneState()->changeCount, 1u);

  // A result pointer may carry a small code instead of the address of a text. IsResultCode tells
  // them apart; a text gives -1, which matches no row.
  const auto codeOf = [](const char *result) {
    return BVSContext::IsResultCode(result) ? static_cast<int>(reinterpret_cast<intptr_t>(result)) : -1;
  };
  struct Row {
    const char *name;
    std::vector<uint8_t> bytes;
    int code;
  };
  std::vector<uint8_t> badFlags = bytes;
  badFlags[0] = 16;
  // The first row is a complete save in which only the flags are wrong. The second stops at 1000
  // of 1028 bytes: blue, green and red are whole and only the last table is cut, so a restore that
  // copied tables as it read them would be caught.
  const Row rows[] = {
      {"flags 16", badFlags, 3},
      {"short tables", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1000), 1},
  };
  for (const Row &row : rows) {
    EMemoryFile file;
    file.SetBufferLength(2048);
    file.Write(row.bytes.data(), row.bytes.size());
    file.Seek(0, BSLFileObject::kSeekBegin);
    BVSToneFilter untouched;
    EXPECT_EQ(codeOf(untouched.Deserialize(&file, nullptr)), row.code) << row.name;
    EXPECT_EQ(untouched.GetToneState()->changeCount, 0u) << row.name;
    EXPECT_TRUE(untouched.GetToneState()->TablesAreIdentity()) << row.name;
  }
}

// The script's calls: names to indexes, the argument counts, and what each method hands back.
class ToneFilterMethods : public spritetest::SpriteMethodFixture {
 protected:
  // Goes the script's way: the name is resolved to an index first, and an unknown name returns its
  // error without the method being invoked.
  MethodResult CallTone(BVSToneFilter &filter, const wchar_t *name, std::initializer_list<BVSObject *> arguments) {
    int32_t index = -1;
    if (const char *failed = filter.ResolveMemberFunction(&context, &index, name)) {
      MethodResult refused;
      refused.error = failed;
      return refused;
    }
    return CallToneIndex(filter, index, arguments);
  }
  MethodResult CallToneIndex(BVSToneFilter &filter, int32_t index, std::initializer_list<BVSObject *> arguments) {
    // The previous result is given back before the new call, so the value in a MethodResult can be
    // used only until the next one.
    ReleasePushed();
    MethodResult result;
    ObjectList list;
    // The list begins with an empty entry, and the script's arguments follow from index 1.
    list.Add(nullptr);
    for (BVSObject *argument : arguments) list.Add(argument);
    const uint32_t depth = context.objectStack.GetCount();
    result.error = filter.InvokeMemberFunction(&context, index, list);
    list.Clear();
    // A method that fails may push nothing, so the stack is popped only if it has grown; otherwise
    // the value stays null.
    if (context.objectStack.GetCount() > depth) pushed_ = context.PopAboveFrame();
    result.value = pushed_;
    return result;
  }
  // Gives back the last result while the fixture's context still exists, as a base class is
  // destroyed after this body has run.
  ~ToneFilterMethods() override { ReleasePushed(); }

 private:
  void ReleasePushed() {
    if (pushed_ != nullptr) context.ReleaseTemporary(pushed_);
    pushed_ = nullptr;
  }
  BVSObject *pushed_ = nullptr;
};

TEST_F(ToneFilterMethods, CallsCheckTheirNamesCountsAndSources) {
  BVSToneFilter filter;
  int32_t index = -1;
  EXPECT_STREQ(filter.ResolveMemberFunction(&context, &index, L"Sharpen"), "Unknown ToneFilter method");
  // The failed lookup still writes the index: it is 3 and no longer the -1 it started with, so the
  // returned error must be checked before the index is used.
  EXPECT_EQ(index, 3);

  // Seven arguments are one too few: the method takes eight values, and a ninth for the flags is
  // optional.
  EXPECT_EQ(CallTone(filter, L"SetGeneralTone", {Int(0), Int(0), Int(0), Int(0), Int(0), Int(0), Int(0)}).Error(),
            "関数の引数の数が一致しません。");
  const MethodResult set =
      CallTone(filter, L"SetGeneralTone", {Int(-256), Int(0), Int(0), Int(0), Int(0), Int(0), Int(0), Int(0)});
  EXPECT_EQ(set.Error(), "");
  EXPECT_EQ(set.Integer(), 0);
  EXPECT_EQ(filter.GetToneState()->redTable[255], 0) << "eight arguments: flags 0";
  const MethodResult refused =
      CallTone(filter, L"SetGeneralTone", {Int(0), Int(0), Int(0), Int(0), Int(0), Int(0), Int(0), Int(0), Int(16)});
  EXPECT_EQ(refused.Error(), "") << "a refusal is the script's result, not an error";
  // The script sees the refusal as a number other than 0, and the count below stays at the 1 left
  // by the accepted call.
  EXPECT_NE(refused.Integer(), 0);
  EXPECT_NE(refused.Integer(), INT64_MIN);
  EXPECT_EQ(filter.GetToneState()->changeCount, 1u);

  // An index given directly skips the name lookup, so the invocation has to check the range
  // itself.
  EXPECT_EQ(CallToneIndex(filter, 5, {Int(0), Int(0), Int(0)}).Error(), "Invalid ToneFilter method index");
  EXPECT_EQ(CallTone(filter, L"LoadFilterFile", {Text(L"a"), Text(L"b")}).Error(), "関数の引数の数が一致しません。");

  auto *light = Keep(new BVSToneFilter());
  ASSERT_EQ(light->SetGeneralTone(RedOnly(256, 0), 4), nullptr);
  EXPECT_EQ(CallTone(filter, L"MorphingFilter", {Int(1), light, Int(0)}).Error(),
            "MorphingFilter requires two ToneFilter sources");
  // The filter is target and first source at once. Rate -1 counts as 256 and takes the red table
  // of light, but the flags stay at the filter's own 0 instead of the 4 of light.
  const MethodResult morphed = CallTone(filter, L"MorphingFilter", {&filter, light, Int(-1)});
  EXPECT_EQ(morphed.Error(), "");
  EXPECT_EQ(morphed.Integer(), 0);
  EXPECT_EQ(filter.GetToneState()->redTable[0], 255) << "a negative rate takes the second source";
  EXPECT_EQ(filter.GetToneState()->flags, 0u) << "the flags come from the first";
}

// An assignment copies another filter's flags and tables into this filter's own state (its own
// change count goes up by one) and refuses anything else; a duplicate has a state of its own.
TEST_F(ToneFilterMethods, AssignmentAndDuplicateCopyTheToneNotTheState) {
  BVSToneFilter filter;
  auto *source = new BVSToneFilter();  // a temporary: the assignment hands it back to the context
  // Two changes bring the source's count to 2, so that the 1 expected after the assignment cannot
  // be a copied count.
  ASSERT_EQ(source->SetGeneralTone(RedOnly(0, 1), 0), nullptr);
  ASSERT_EQ(source->SetGeneralTone(RedOnly(256, 1), 4), nullptr);
  ASSERT_EQ(source->GetToneState()->changeCount, 2u);
  EXPECT_EQ(filter.Assign(&context, source), nullptr);
  EXPECT_EQ(filter.GetToneState()->redTable[0], 255);
  EXPECT_EQ(filter.GetToneState()->redTable[255], 0);
  EXPECT_EQ(filter.GetToneState()->flags, 4u);
  EXPECT_EQ(filter.GetToneState()->changeCount, 1u) << "its own count plus one, not the source's";

  EXPECT_STREQ(filter.Assign(&context, Int(3)), "ToneFilter assignment requires ToneFilter");
  EXPECT_EQ(filter.GetToneState()->changeCount, 1u) << "a refused assignment changes nothing";

  // Duplicate returns a new object that the caller owns; the unique_ptr deletes it at the end of
  // the test.
  std::unique_ptr<BVSObject> duplicate(filter.Duplicate());
  auto *copy = dynamic_cast<BVSToneFilter *>(duplicate.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetToneState(), filter.GetToneState());
  EXPECT_EQ(copy->GetToneState()->flags, 4u);
  EXPECT_EQ(std::memcmp(copy->GetToneState()->redTable, filter.GetToneState()->redTable, 256), 0);
  // The original goes back to the identity, where entry 0 is 0; the duplicate must still show 255,
  // which a shared state would not.
  ASSERT_EQ(filter.SetGeneralTone(RedOnly(0, 0), 0), nullptr);
  EXPECT_EQ(copy->GetToneState()->redTable[0], 255) << "the duplicate keeps its tone when the original changes";
}

}  // namespace
