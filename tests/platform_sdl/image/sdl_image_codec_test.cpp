/*
 * Encodes, decodes and refuses PNG and JPEG pictures in memory, and checks the results against
 * libpng, libjpeg-turbo and stored fixtures. Most tests draw a synthetic picture, encode it into a
 * memory file, rewind that file and decode it, then compare tightly packed B, G, R, A bytes.
 * Failures are read from the return code and from the SDL error text. The image memory budget and
 * the list of registered decoders are global, so the tests that change them put them back at the
 * end. The last test sends layers through a PSD file and compares the merged picture with a golden
 * PNG.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL_error.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/psd/mgl_image_composition.h"
#include "common/movenagl/psd/psd_file_reader.h"
#include "platform/sdl/image/mgl_sdl_image_codec.h"
#include "system/file/s_smart_buffer.h"

namespace {

using SdlBytes = std::vector<uint8_t>;
using MovenaGL::MGLImage;
using MovenaGL::MGLImageBufferInfo;
namespace sdl = kestrin::platform::sdl;

// The format the photo pictures are created in and the one a decoded PNG reports. The encoder
// accepts it, while a 24-bit formatRGB picture is refused.
constexpr uint32_t kSdlStraightRGBA = 0x0C000001;

// A file held in memory that serves both directions: filled from bytes it is ready to be decoded,
// and created empty it receives an encoder's output.
struct SdlMemoryFile {
  explicit SdlMemoryFile(const SdlBytes &bytes = {}) {
    buffer.Write(bytes.data(), bytes.size());
    // Writing leaves the position at the end, so without the rewind a decoder would find nothing
    // to read.
    buffer.Seek(0, SSystem::SeekBegin);
  }
  // Returns the whole file wherever the position stood, and leaves the position at the end. To
  // decode the result, the tests build a new file from it.
  SdlBytes Contents() {
    SdlBytes out(buffer.GetLength());
    buffer.Seek(0, SSystem::SeekBegin);
    buffer.Read(out.data(), out.size());
    return out;
  }
  SSystem::SSmartBuffer buffer;
};

// A fixture that cannot be opened gives an empty vector, so it shows up later as a failed decode
// or a size mismatch.
SdlBytes SdlFixture(const std::string &name) {
  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/images/" + name, std::ios::binary);
  return SdlBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture with smooth regions and some texture, as photographs have.
void SdlPhotoLike(MGLImage &image, uint32_t width, uint32_t height) {
  MGLImageBufferInfo info{};
  info.format = kSdlStraightRGBA;
  info.depth = 32;
  info.width = width;
  info.height = height;
  // A fatal assertion in a helper leaves only the helper; the calling test is marked as failed but
  // runs on.
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image.LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
  ASSERT_NE(pixels, nullptr);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t *p = pixels + int64_t{y} * locked.pitchLine + x * 4;
      // The three formulas stay within a byte, so no cast wraps: red runs from 28 to 228, green
      // stays below 221 and blue lies between 125 and 200.
      p[2] = uint8_t(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.03));
      p[1] = uint8_t(90 + 120.0 * y / height + ((x * 7 + y * 3) % 11));
      p[0] = uint8_t(200 - 150.0 * std::fabs(double(x + y) / (width + height) - 0.5));
      // Alpha climbs from 0 in the first column to 255 in the last, which gives transparent pixels
      // that still have colour. The width must be at least 2, as a width of 1 would divide by
      // zero.
      p[3] = uint8_t(x * 255 / (width - 1));
    }
  image.UnlockBuffer(MovenaGL::lockWrite);
}

// Copies the picture row by row without any padding the pitch may hold, so pictures with different
// pitches can be compared as plain vectors. A failed lock gives an empty vector and skips the
// unlock.
SdlBytes SdlPixels(MGLImage &image) {
  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<const uint8_t *>(image.LockBuffer(&locked, MovenaGL::lockRead, nullptr));
  SdlBytes out;
  for (uint32_t y = 0; pixels != nullptr && y < locked.height; ++y)
    out.insert(out.end(), pixels + int64_t{y} * locked.pitchLine, pixels + int64_t{y} * locked.pitchLine + locked.width * 4);
  if (pixels != nullptr) image.UnlockBuffer(MovenaGL::lockRead);
  return out;
}

// Builds the signature and one IHDR chunk, 33 bytes in all, with no picture data behind them. A
// decoder therefore has to judge the dimensions from the header alone.
SdlBytes SdlPngHeader(uint32_t width, uint32_t height) {
  SdlBytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // PNG stores numbers with the high byte first, so 32769 becomes 00 00 80 01.
  for (uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
  // Bit depth 8 and colour type 6 (RGBA), then zeros for compression, filter, interlace and the
  // four CRC bytes.
  b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  return b;
}

TEST(SdlImageDecoder, RefusalsAndTheirTexts) {
  // Each row pairs an input with the exact error text. The first PNG has a long side but few
  // pixels, the second has shorter sides but 67,125,249 pixels, and both get the same text. In the
  // Huffman rows the counts 255 and 2 add up to 257 codes, one more than the 256 values a byte can
  // name.
  struct SdlRefusalRow {
    const char *name;
    SdlBytes bytes;
    const char *text;
  } rows[] = {
      {"32769 wide", SdlPngHeader(32769, 1), "invalid or excessive PNG dimensions"},
      {"8193 x 8193", SdlPngHeader(8193, 8193), "invalid or excessive PNG dimensions"},
      {"two bytes", {0xFF, 0xD8}, "image stream is neither PNG nor JPEG"},
      {"empty", {}, "empty image input"},
      {"JPEG start only", {0xFF, 0xD8, 0xFF, 0xE0}, "invalid or excessive JPEG dimensions"},
      // A table of 257 codes, before the frame header, where even reading the header builds it.
      {"a Huffman table of 257 codes",
       {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00, 255, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xD9},
       "JPEG decode failed: bad huffman table"},
      // A segment that declares 3 bytes: the decoder still reads the table's 16 counts after it.
      {"Huffman counts past a short segment",
       {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x03, 0x00, 255, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xD9},
       "JPEG decode failed: bad huffman table"},
  };
  for (const SdlRefusalRow &row : rows) {
    SdlMemoryFile file(row.bytes);
    MGLImage image;
    MovenaGL::MGLSDLImageDecoder decoder;
    // The error text is read straight after the call, before another SDL call could replace it. A
    // refused picture must also be left without frames.
    EXPECT_EQ(decoder.DecodeImage(&image, &file.buffer, 0), 1) << row.name;
    EXPECT_STREQ(SDL_GetError(), row.text) << row.name;
    EXPECT_EQ(image.GetFrameCount(), 0u) << row.name;
  }
}

// A decoder's working pictures count against the image memory budget: a picture whose work
// would pass it is refused before anything is decoded, one that fits peaks at its working
// pictures and keeps only the image's pixels after; released, the total is back at its start.
TEST(SdlImageDecoder, WorkingPicturesCountAgainstTheImageBudget) {
  MGLImage photo;
  SdlPhotoLike(photo, 64, 32);
  // 8,192 bytes, the unit for all the sums below: PNG work takes three of them, 24,576 bytes, and
  // JPEG work two, 16,384.
  const uint64_t picture = 64 * 32 * 4;
  const struct Row {
    const char32_t *mime;
    uint64_t working;  // pictures at once while decoding
    const char *refusal;
  } rows[] = {
      {U"image/png", 3, "PNG decode failed: the picture passes the image memory budget"},
      {U"image/jpeg", 2, "JPEG decode failed: the picture passes the image memory budget"},
  };
  for (const Row &row : rows) {
    SdlMemoryFile out;
    MovenaGL::MGLSDLImageEncoder encoder;
    ASSERT_EQ(encoder.EncodeImage(&out.buffer, &photo, row.mime, nullptr), 0);
    const SdlBytes bytes = out.Contents();
    // Taken while the photo is alive, so the limits and the expected totals are all counted from
    // this value and not from zero.
    const int64_t start = MovenaGL::mglGetImageMemoryStatistics().bytes;
    MovenaGL::MGLSDLImageDecoder decoder;
    {
      // One byte less than the work needs, which places the refusal exactly at the limit; the same
      // picture must pass below with that byte added.
      MovenaGL::mglSetImageMemoryBudget(uint64_t(start) + row.working * picture - 1);
      SdlMemoryFile in(bytes);
      MGLImage refused;
      EXPECT_EQ(decoder.DecodeImage(&refused, &in.buffer, 0), 1);
      EXPECT_STREQ(SDL_GetError(), row.refusal);
      // Checked while the refused image still exists, so neither it nor the decoder may be holding
      // pixels.
      EXPECT_EQ(MovenaGL::mglGetImageMemoryStatistics().bytes, start);
    }
    MovenaGL::mglSetImageMemoryBudget(uint64_t(start) + row.working * picture);
    {
      // Without the reset the peak could still be that of earlier work and would say nothing about
      // this decode.
      MovenaGL::mglResetImageMemoryPeak();
      SdlMemoryFile in(bytes);
      MGLImage decoded;
      ASSERT_EQ(decoder.DecodeImage(&decoded, &in.buffer, 0), 0) << SDL_GetError();
      EXPECT_EQ(MovenaGL::mglGetImageMemoryStatistics().peak, start + int64_t(row.working * picture));
      EXPECT_EQ(MovenaGL::mglGetImageMemoryStatistics().bytes, start + int64_t(picture));
    }
    // The budget outlives the test, so the default has to return before the next row encodes and
    // before other tests run. The decoded image went with its block, which is why the total must
    // equal the start again.
    MovenaGL::mglSetImageMemoryBudget(MovenaGL::kDefaultImageMemoryBudget);
    EXPECT_EQ(MovenaGL::mglGetImageMemoryStatistics().bytes, start);
  }
}

TEST(SdlImageCodec, NamesAndQuality) {
  MovenaGL::MGLSDLImageDecoder decoder;
  MovenaGL::MGLSDLImageEncoder encoder;
  // MIME types and extensions match in any letter case, but image/jpg is no MIME type here even
  // though jpg is a known extension.
  EXPECT_TRUE(decoder.IsLoadableMIMEType(U"IMAGE/PNG"));
  EXPECT_TRUE(encoder.IsSavableMIMEType(U"Image/Jpeg"));
  EXPECT_FALSE(decoder.IsLoadableMIMEType(U"image/jpg"));
  EXPECT_FALSE(encoder.IsSavableMIMEType(nullptr));
  EXPECT_TRUE(decoder.IsLoadableFileExtension(U"JPEG"));
  SSystem::SString mime;
  // On success the second argument receives the MIME type that belongs to the extension.
  ASSERT_TRUE(encoder.IsSavableFileExtension(U"jpg", mime));
  EXPECT_EQ(std::u16string(mime.GetText(), mime.GetLength()), u"image/jpeg");
  EXPECT_FALSE(encoder.IsSavableFileExtension(U"gif", mime));
  // The first number says whether the quality counts, the second is the quality from 0 to 255. So
  // 128 gives 128 * 100 / 255 = 50, a flagged 0 really means 0, and an unflagged 0 falls back to
  // 75 just as null options do.
  const MovenaGL::MGLImageEncodeOptions half{1, 128}, zero{1, 0}, best{1, 255}, unflagged{0, 0};
  EXPECT_EQ(sdl::JPEGQualityOf(&half), 50);
  EXPECT_EQ(sdl::JPEGQualityOf(nullptr), 75);
  EXPECT_EQ(sdl::JPEGQualityOf(&unflagged), 75);
  EXPECT_EQ(sdl::JPEGQualityOf(&zero), 0);
  EXPECT_EQ(sdl::JPEGQualityOf(&best), 100);
}

TEST(SdlImageEncoder, RefusesOtherFormatsWithoutWriting) {
  MGLImage rgb24;
  MGLImageBufferInfo info{};
  info.format = MovenaGL::formatRGB;
  info.depth = 24;
  info.width = info.height = 4;
  ASSERT_EQ(rgb24.CreateBuffer(&info, 0, 1, 0), 0);
  SdlMemoryFile out;
  MovenaGL::MGLSDLImageEncoder encoder;
  EXPECT_EQ(encoder.EncodeImage(&out.buffer, &rgb24, U"image/png", nullptr), -1);
  // This picture has a format the encoder takes, so only the MIME type can cause the second
  // refusal.
  MGLImage photo;
  SdlPhotoLike(photo, 8, 8);
  EXPECT_EQ(encoder.EncodeImage(&out.buffer, &photo, U"image/jpg", nullptr), -1);
  // Both attempts share one file, so a single check shows that neither wrote a byte.
  EXPECT_EQ(out.buffer.GetLength(), 0u);
}

TEST(SdlImageCodec, PngRoundTripMatchesLibpng) {
  MGLImage photo;
  SdlPhotoLike(photo, 37, 23);
  SdlMemoryFile out;
  MovenaGL::MGLSDLImageEncoder encoder;
  ASSERT_EQ(encoder.EncodeImage(&out.buffer, &photo, U"image/png", nullptr), 0);
  const SdlBytes png = out.Contents();

  SdlMemoryFile in(png);
  MGLImage back;
  MovenaGL::MGLSDLImageDecoder decoder;
  ASSERT_EQ(decoder.DecodeImage(&back, &in.buffer, 0), 0);
  MGLImageBufferInfo info{};
  back.GetImageInfo(&info);
  EXPECT_EQ(info.format, kSdlStraightRGBA);
  // Equality is exact even in the first column, where alpha is 0. Multiplying colour by alpha on
  // the way would lose those colours.
  EXPECT_EQ(SdlPixels(back), SdlPixels(photo));

  // A second reading by libpng itself, because an encoder and decoder that shared the same mistake
  // would still agree with each other.
  png_image oracle{};
  oracle.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&oracle, png.data(), png.size()));
  // Has to follow the begin call, which fills in the file's own format, and come before
  // PNG_IMAGE_SIZE, which works from the chosen one. BGRA is the byte order SdlPixels returns.
  oracle.format = PNG_FORMAT_BGRA;
  SdlBytes pixels(PNG_IMAGE_SIZE(oracle));
  ASSERT_TRUE(png_image_finish_read(&oracle, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(oracle.width, 37u);
  EXPECT_EQ(pixels, SdlPixels(photo));
}

// How a file tells its length: truly, as 0, or with all bits set (the HTTP file's answer for a
// body of no stated size).
enum class SdlLengthTold { known, zero, allBits };

// A file that hands out at most 256 bytes a read, as network and pipe files do, with its
// length known or not: a short read is not the end of the picture.
class SdlPiecemealFile : public SSystem::SSmartBuffer {
 public:
  SdlPiecemealFile(const SdlBytes &bytes, SdlLengthTold told) : told_(told) {
    Write(bytes.data(), bytes.size());
    Seek(0, SSystem::SeekBegin);
  }
  uint64_t Read(void *buffer, uint64_t count) override {
    // The cap makes a reader ask again: a request for 1,000 bytes brings 256, and the next one
    // carries on from there.
    return SSystem::SSmartBuffer::Read(buffer, std::min<uint64_t>(count, 256));
  }
  uint64_t GetLength() override {
    // Only the answer changes; the stored bytes stay complete. A decoder that sized its input by
    // this answer would read nothing for zero and ask for far too much for allBits.
    switch (told_) {
      case SdlLengthTold::known: return SSystem::SSmartBuffer::GetLength();
      case SdlLengthTold::zero: return 0;
      case SdlLengthTold::allBits: return UINT64_MAX;
    }
    return 0;
  }

 private:
  SdlLengthTold told_;
};

TEST(SdlImageDecoder, ReadsAStreamThatArrivesInPieces) {
  MGLImage photo;
  SdlPhotoLike(photo, 64, 64);
  MovenaGL::MGLSDLImageEncoder encoder;
  MovenaGL::MGLSDLImageDecoder decoder;
  for (const char32_t *mime : {U"image/png", U"image/jpeg"}) {
    SdlMemoryFile out;
    ASSERT_EQ(encoder.EncodeImage(&out.buffer, &photo, mime, nullptr), 0);
    const SdlBytes bytes = out.Contents();
    // More than three full reads of 256 bytes, so every decode below needs at least four.
    ASSERT_GT(bytes.size(), 768u);
    SdlMemoryFile whole(bytes);
    // The reference is the same file decoded in one piece, not the photo, because JPEG does not
    // give the source pixels back.
    MGLImage expected;
    ASSERT_EQ(decoder.DecodeImage(&expected, &whole.buffer, 0), 0);
    for (SdlLengthTold told : {SdlLengthTold::known, SdlLengthTold::zero, SdlLengthTold::allBits}) {
      SdlPiecemealFile in(bytes, told);
      MGLImage back;
      EXPECT_EQ(decoder.DecodeImage(&back, &in, 0), 0) << SDL_GetError() << " length told " << int(told);
      EXPECT_EQ(SdlPixels(back), SdlPixels(expected)) << "length told " << int(told);
    }
  }
}

// The sampling factors of the first component in the baseline frame header.
int SdlLumaSampling(const SdlBytes &jpeg) {
  // Starts behind the two-byte start marker and looks for FF C0. From there the length takes two
  // bytes, the precision one, height and width two each, the component count one and the first
  // component's id one, which puts its sampling byte at offset 11. The high four bits are the
  // horizontal factor and the low four the vertical, so 0x22 means 2 by 2. The bound keeps that
  // last read inside the file, and -1 means no such header was found.
  for (size_t i = 2; i + 11 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return jpeg[i + 11];
  return -1;
}

TEST(SdlImageEncoder, JpegQualityAndSubsamplingSeenByLibjpegTurbo) {
  MGLImage photo;
  SdlPhotoLike(photo, 96, 64);
  const SdlBytes source = SdlPixels(photo);
  // The engine scale is turned into a percentage first: 230 * 100 / 255 gives 90 and 233 gives 91.
  // Chroma is halved both ways up to 90 and kept whole at 91, so these rows sit on either side of
  // the switch.
  struct SdlJpegRow {
    uint32_t quality;  // engine scale; 0 = none given (75)
    int sampling;
    double minimumPsnr;
  } rows[] = {{0, 0x22, 30.0}, {230, 0x22, 30.0}, {233, 0x11, 30.0}};  // JPEG 90 and 91
  for (const SdlJpegRow &row : rows) {
    SdlMemoryFile out;
    MovenaGL::MGLSDLImageEncoder encoder;
    const MovenaGL::MGLImageEncodeOptions options{1, row.quality};
    ASSERT_EQ(encoder.EncodeImage(&out.buffer, &photo, U"image/jpeg", row.quality == 0 ? nullptr : &options), 0);
    const SdlBytes jpeg = out.Contents();
    EXPECT_EQ(SdlLumaSampling(jpeg), row.sampling) << row.quality;

    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    ASSERT_EQ(tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colorspace), 0);
    ASSERT_EQ(width, 96);
    SdlBytes decoded(size_t(width) * height * 4);
    // Asks for BGRA so that the bytes line up with the source; a pitch of 0 means tightly packed
    // rows.
    ASSERT_EQ(tjDecompress2(handle, jpeg.data(), jpeg.size(), decoded.data(), width, 0, height, TJPF_BGRA, 0), 0);
    tjDestroy(handle);
    double noise = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
      // JPEG carries no alpha, so that channel would only measure the photo's own gradient.
      if (i % 4 == 3) continue;
      const double d = double(decoded[i]) - source[i];
      noise += d * d;
    }
    // The mean is taken over three channels, 96 * 64 * 3 = 18,432 samples. A limit of 30 dB allows
    // a mean squared error of about 65.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (noise / (decoded.size() / 4 * 3)));
    EXPECT_GE(psnr, row.minimumPsnr) << row.quality;
  }
}

TEST(SdlImageDecoder, JpegFixtureNearPillow) {
  SdlMemoryFile file(SdlFixture("jpeg_photo.jpg"));
  const SdlBytes expected = SdlFixture("jpeg_photo.jpg.rgba");
  MGLImage image;
  MovenaGL::MGLSDLImageDecoder decoder;
  ASSERT_EQ(decoder.DecodeImage(&image, &file.buffer, 0), 0);
  const SdlBytes got = SdlPixels(image);
  ASSERT_EQ(got.size(), expected.size());
  double noise = 0;
  for (size_t i = 0; i < got.size(); i += 4)
    for (int c = 0; c < 3; ++c) {
      // The fixture holds R, G, B, A and the decoded picture B, G, R, A, so for c = 0 the red at i
      // + 2 is set against the fixture's red at i.
      const double d = double(got[i + 2 - c]) - expected[i + c];
      noise += d * d;
    }
  // 40 dB allows a mean squared error of about 6.5, a tenth of what the encoder test accepts.
  EXPECT_GE(10 * std::log10(255.0 * 255.0 / (noise / (got.size() / 4 * 3))), 40.0);
}

TEST(SdlImageDecoder, MimeThatDoesNotFitFallsBackToContent) {
  MovenaGL::MGLImage::RegisterStandardDecoders();
  sdl::InstallImageDecoder();
  sdl::InstallImageDecoder();  // once only
  MGLImage photo;
  SdlPhotoLike(photo, 5, 4);
  SdlMemoryFile out;
  MovenaGL::MGLSDLImageEncoder encoder;
  ASSERT_EQ(encoder.EncodeImage(&out.buffer, &photo, U"image/png", nullptr), 0);
  SdlMemoryFile in(out.Contents());
  MGLImage back;
  // The declared type is wrong for these PNG bytes, and the read must still succeed with the exact
  // pixels.
  EXPECT_EQ(MovenaGL::mglReadImage(&back, &in.buffer, U"image/bmp", 0), 0);
  EXPECT_EQ(SdlPixels(back), SdlPixels(photo));
  // The registered decoders are shared by the whole process, so the test releases them when it is
  // done.
  MovenaGL::MGLImage::ReleaseStandardDecoders();
}

}  // namespace

namespace {

using Composition = MovenaGL::MGLImageComposition;

// Makes a 6 by 5 layer of one colour that fades out to the right. It is allocated with new, and
// the test passes it on to AppendLayer without deleting it.
Composition::Layer *SdlFlatLayer(uint32_t blend, int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  auto *layer = new Composition::Layer();
  MGLImageBufferInfo info{};
  info.format = MovenaGL::formatRGB | MovenaGL::formatFlagAlpha;
  info.depth = 32;
  info.width = 6;
  info.height = 5;
  // A fatal assertion needs a function that returns void, so this helper can only use EXPECT.
  EXPECT_EQ(layer->CreateBuffer(&info, 0, 1, 0), 0);
  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(layer->LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
  for (uint32_t row = 0; row < locked.height; ++row)
    for (uint32_t column = 0; column < locked.width; ++column) {
      uint8_t *p = pixels + int64_t{row} * locked.pitchLine + column * 4;
      // Runs 255, 225, 195, 165, 135, 105 over the six columns. Colour and alpha are scaled alike,
      // which gives premultiplied pixels when a is 255. The value is unsigned, so a layer wider
      // than nine columns would wrap around.
      const uint32_t fade = 255 - column * 30;
      p[0] = uint8_t(b * fade / 255), p[1] = uint8_t(g * fade / 255), p[2] = uint8_t(r * fade / 255);
      p[3] = uint8_t(a * fade / 255);
    }
  layer->UnlockBuffer(MovenaGL::lockWrite);
  layer->blendMode = blend;
  layer->x = x;
  layer->y = y;
  return layer;
}

// Layers drawn bottom-up into the merged image: 'mul ' multiplies, 'scrn' draws normally.
TEST(SdlImageCodec, CompositionFlatteningMatchesItsGoldenPicture) {
  Composition composition;
  // The layers overlap in steps, and the one placed at 6, 4 ends exactly at the canvas corner, 12
  // by 9.
  composition.SetCanvas(12, 9, 4);
  composition.AppendLayer(SdlFlatLayer(Composition::blendScreen, 6, 4, 40, 200, 90, 255), nullptr);
  composition.AppendLayer(SdlFlatLayer(Composition::blendMultiply, 3, 2, 128, 255, 64, 255), nullptr);
  composition.AppendLayer(SdlFlatLayer(Composition::blendNormal, 0, 0, 200, 150, 100, 255), nullptr);
  SdlMemoryFile psd;
  // The picture is written to a PSD and its merged image read back, so the comparison covers the
  // writer, the reader and the blending together.
  ASSERT_EQ(composition.WritePSDFile(&psd.buffer), 0);
  SdlMemoryFile back(psd.Contents());
  PSD::FileReader reader;
  ASSERT_EQ(reader.Open(&back.buffer, false), 0);
  MGLImage merged;
  ASSERT_EQ(reader.ReadMergedImage(&merged, nullptr), 0);
  const SdlBytes flat = SdlPixels(merged);  // B, G, R, A

  const std::string golden = std::string(RUXAL_FIXTURE_DIR) + "/images/composition_flat.png";
  // Setting this variable to anything rewrites the golden picture from the current result, and the
  // comparison below then reads that new file.
  if (std::getenv("RUXAL_WRITE_GOLDEN") != nullptr) {
    MGLImage copy;
    MGLImageBufferInfo info{};
    info.format = kSdlStraightRGBA;
    info.depth = 32;
    info.width = 12;
    info.height = 9;
    ASSERT_EQ(copy.CreateBuffer(&info, 0, 1, 0), 0);
    MGLImageBufferInfo locked{};
    auto *p = static_cast<uint8_t *>(copy.LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
    // Rows of 12 pixels are 48 bytes in the packed vector, while the target advances by its own
    // pitch. The bytes are copied unconverted, so the PNG stores them as they are.
    for (uint32_t y = 0; y < 9; ++y) std::memcpy(p + y * locked.pitchLine, flat.data() + y * 48, 48);
    copy.UnlockBuffer(MovenaGL::lockWrite);
    SdlMemoryFile out;
    MovenaGL::MGLSDLImageEncoder encoder;
    ASSERT_EQ(encoder.EncodeImage(&out.buffer, &copy, U"image/png", nullptr), 0);
    const SdlBytes bytes = out.Contents();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is read below.
    std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  }
  SdlMemoryFile file(SdlFixture("composition_flat.png"));
  MGLImage expected;
  MovenaGL::MGLSDLImageDecoder decoder;
  ASSERT_EQ(decoder.DecodeImage(&expected, &file.buffer, 0), 0);
  const SdlBytes want = SdlPixels(expected);
  ASSERT_EQ(want.size(), flat.size());
  // One step of difference per channel is allowed, which leaves room for rounding.
  for (size_t i = 0; i < want.size(); ++i) ASSERT_LE(std::abs(int(want[i]) - int(flat[i])), 1) << i;
  // The multiplied square darkens what lies under it; the screen layer covers it normally.
  const auto at = [&](int x, int y, int c) { return int(flat[size_t(y * 12 + x) * 4 + c]); };
  // Alone, the normal layer has a red of 52 here and the multiply layer 56; adding them would give
  // 108 and fail.
  EXPECT_LT(at(4, 3, 2), 100);
  // This point is column 1 of the screen layer, where the fade is 225, so green is 200 * 225 / 255
  // = 176. The normal layer does not reach this far, and the exact value shows that nothing from
  // below adds to it.
  EXPECT_EQ(at(7, 5, 1), 200 * (255 - 30) / 255);
}

}  // namespace
