// Image export: the accepted types, the quality the encoder gets, animated images through the
// engine's own format, the size limits, and a scaled copy checked against a golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/resources/image_export.h"
#include "system/file/s_file_interface.h"
#include "tests/support/golden_png.h"

namespace {

// A 32-bit straight-alpha image whose frames are filled with one colour each.
void MakeExportImage(MovenaGL::MGLImage &image, uint32_t width, uint32_t height, const std::vector<uint32_t> &frames) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = ResourceExport::kExportFormat;
  info.depth = 32;
  info.width = width;
  info.height = height;
  // The last argument grows by 100 for each frame, so three frames give 300. The ASSERTs in this
  // helper are the reason it returns void.
  ASSERT_EQ(image.CreateBuffer(&info, 0, static_cast<uint32_t>(frames.size()), 100 * frames.size()), 0);
  for (size_t f = 0; f < frames.size(); ++f) {
    // LockBuffer works on the selected frame, so the selection has to come first. The last frame
    // stays selected when the loop ends.
    ASSERT_EQ(image.SelectFrame(static_cast<int64_t>(f), 0), 0);
    MovenaGL::MGLImageBufferInfo locked{};
    auto *pixels = static_cast<uint8_t *>(image.LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
    ASSERT_NE(pixels, nullptr);
    for (uint32_t y = 0; y < height; ++y) {
      // Rows are found through the locked pitch, not as width * 4, because the buffer decides how
      // far apart its rows lie.
      auto *row = reinterpret_cast<uint32_t *>(pixels + static_cast<int64_t>(y) * locked.pitchLine);
      for (uint32_t x = 0; x < width; ++x) row[x] = frames[f];
    }
    image.UnlockBuffer(MovenaGL::lockWrite);
  }
}

std::string ExportResult(const char *result) {
  if (result == nullptr) return "";
  // The code is tested before the text, since it is a number in a pointer and not an address. The
  // cast to a signed type lets -1 appear as "code -1".
  if (BVSContext::IsResultCode(result)) return "code " + std::to_string(reinterpret_cast<intptr_t>(result));
  return result;
}

// The memory file's bytes as a stream to decode from.
class ExportedBytes : public SSystem::SFileInterface {
 public:
  // Borrows the file, which has to outlive this object, and rewinds it: an export leaves the
  // position at the end, where a decoder would find nothing to read.
  explicit ExportedBytes(EMemoryFile &file) : file_(file) { file_.Seek(0, 0); }
  // The stream is read-only and can't be duplicated, so a decoder has to work through this one
  // object.
  SSystem::SFileInterface *Duplicate() override { return nullptr; }
  uint64_t Read(void *buffer, uint64_t count) override { return file_.Read(buffer, count); }
  uint64_t Write(const void *, uint64_t) override { return 0; }
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return file_.GetLength(); }
  uint64_t Seek(int64_t offset, int32_t origin) override { return file_.Seek(offset, origin); }
  uint64_t GetPosition() override { return file_.GetPosition(); }
  int32_t SetEndOfFile() override { return 1; }

 private:
  EMemoryFile &file_;
};

TEST(ImageExport, TypesCompareWithoutCaseAndUnknownOnesAreUnsupported) {
  MovenaGL::MGLImage::RegisterStandardDecoders();
  MovenaGL::MGLImage image;
  MakeExportImage(image, 8, 4, {0xFF336699u});
  struct TypeCase {
    const wchar_t *type;
    std::string expected;
    std::vector<uint8_t> magic;
  } cases[] = {{L"IMAGE/PNG", "", {0x89, 'P', 'N', 'G'}},
               {L"image/Bmp", "", {'B', 'M'}},
               {L"image/gif", "code -1", {}},
               {L"", "code 3", {}}};
  // An unknown type is unsupported (code -1), while an empty one is a bad argument (code 3). Rows
  // that fail carry no magic bytes and skip the check of the output.
  for (const TypeCase &c : cases) {
    EMemoryFile out;
    EXPECT_EQ(ExportResult(ResourceExport::ExportImage(&image, out, c.type, -1)), c.expected) << c.expected;
    if (!c.magic.empty()) {
      EXPECT_EQ(out.GetPosition(), out.GetLength());
      std::vector<uint8_t> head(c.magic.size());
      out.Seek(0, 0);
      out.Read(head.data(), head.size());
      EXPECT_EQ(head, c.magic);
    }
  }
}

TEST(ImageExport, QualityBecomesTheEncodersScale) {
  // The scale is quality * 256 / 100: 50 gives 128 and 75 gives 192. Values above 100 are held at
  // 100, so 150 gives 256 as well.
  const std::pair<int32_t, uint32_t> rows[] = {{0, 0}, {50, 128}, {75, 192}, {100, 256}, {150, 256}};
  for (const auto &[quality, value] : rows) EXPECT_EQ(ResourceExport::ExportQualityValue(quality), value) << quality;
}

TEST(ImageExport, TheEnginesFormatKeepsFramesSequenceAndOrigin) {
  MovenaGL::MGLImage::RegisterStandardDecoders();
  MovenaGL::MGLImage image;
  MakeExportImage(image, 6, 5, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu});
  // Four entries over three frames, with frame 1 named twice, so the number of entries can't be
  // mistaken for the number of frames.
  const int32_t sequence[] = {2, 0, 1, 1};
  image.SetSequenceTable(sequence, 4);
  // Besides receiving the origin, this selection decides which frame the bitmap export further
  // down writes.
  image.SelectFrame(1, 0);
  image.SetImageOrigin(3, -2);  // the selected frame's origin is the image's
  EMemoryFile out;
  ASSERT_EQ(ExportResult(ResourceExport::ExportImage(&image, out, L"image/x-olb", -1)), "");
  ExportedBytes bytes(out);
  MovenaGL::MGLImage decoded;
  ASSERT_EQ(decoded.ReadImage(&bytes, U"image/x-olb", 0), 0);
  // The format's header counts sequence entries; the three frames are all there.
  ASSERT_GE(decoded.GetFrameCount(), 3u);
  // Room for eight entries shows that the returned 4 is the table's own length and not the size of
  // the buffer.
  std::vector<int32_t> read(8, -1);
  ASSERT_EQ(decoded.GetSequenceTable(read.data(), 8), 4u);
  EXPECT_EQ(std::vector<int32_t>(read.begin(), read.begin() + 4), std::vector<int32_t>(sequence, sequence + 4));
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(decoded.GetImageInfo(&info), 0);
  EXPECT_EQ(info.ptOriginX, 3);
  EXPECT_EQ(info.ptOriginY, -2);
  uint32_t argb = 0;
  const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  for (int64_t frame = 0; frame < 3; ++frame) {
    decoded.SelectFrame(frame, 0);
    // (5, 4) is the last pixel of a 6 x 5 frame, so a frame that was cut short or laid out wrongly
    // shows here.
    ASSERT_EQ(MovenaGL::MGLImage::GetPixelARGB(&decoded, &argb, 5, 4), 0);
    EXPECT_EQ(argb, colours[frame]) << frame;
  }

  // As a bitmap only the selected frame is written.
  EMemoryFile bmp;
  ASSERT_EQ(ExportResult(ResourceExport::ExportImage(&image, bmp, L"image/bmp", -1)), "");
  ExportedBytes bmpBytes(bmp);
  MovenaGL::MGLImage single;
  ASSERT_EQ(single.ReadImage(&bmpBytes, U"image/bmp", 0), 0);
  EXPECT_EQ(single.GetFrameCount(), 1u);
  ASSERT_EQ(MovenaGL::MGLImage::GetPixelARGB(&single, &argb, 0, 0), 0);
  // Frame 1 is the green one. The alpha byte is masked off, so the comparison is about colour
  // alone.
  EXPECT_EQ(argb & 0xFFFFFFu, 0x00FF00u);
}

// Every exportable colour model comes out with its own colours: red stays red whatever the
// byte order or pixel size it is stored in.
TEST(ImageExport, SourcesKeepTheirColoursInEveryStoredOrder) {
  MovenaGL::MGLImage::RegisterStandardDecoders();
  // `pixel` lists bytes in memory order, lowest address first. Opaque red in ARGB is 0xFFFF0000
  // and is therefore stored as 00 00 FF FF, while ABGR stores it as FF 00 00 FF. In the 32-bit BGR
  // row, 00 80 FF 00 means red 00, green 80 and blue FF.
  struct SourceRow {
    const char *name;
    uint32_t format, depth;
    std::vector<uint8_t> pixel;  // one pixel as stored
    uint32_t rgb;
  } rows[] = {
      {"ARGB", MovenaGL::formatARGB, 32, {0x00, 0x00, 0xFF, 0xFF}, 0xFF0000u},
      {"ABGR", MovenaGL::formatABGR, 32, {0xFF, 0x00, 0x00, 0xFF}, 0xFF0000u},
      {"BGR 24", MovenaGL::formatBGR, 24, {0xFF, 0x00, 0x00}, 0xFF0000u},
      {"BGR 32", MovenaGL::formatBGR, 32, {0x00, 0x80, 0xFF, 0x00}, 0x0080FFu},
      {"grey", MovenaGL::formatGray, 8, {0x40}, 0x404040u},
  };
  for (const SourceRow &row : rows) {
    MovenaGL::MGLImage image;
    MovenaGL::MGLImageBufferInfo info{};
    info.format = row.format;
    info.depth = row.depth;
    info.width = 3;
    info.height = 2;
    ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0) << row.name;
    MovenaGL::MGLImageBufferInfo locked{};
    auto *pixels = static_cast<uint8_t *>(image.LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
    ASSERT_NE(pixels, nullptr) << row.name;
    // Stepping by pitchPixel lets one loop fill 8-, 24- and 32-bit images, as the stored pixel is
    // copied byte by byte.
    for (uint32_t y = 0; y < locked.height; ++y)
      for (uint32_t x = 0; x < locked.width; ++x)
        std::copy(row.pixel.begin(), row.pixel.end(), pixels + y * locked.pitchLine + x * locked.pitchPixel);
    image.UnlockBuffer(MovenaGL::lockWrite);
    for (const wchar_t *type : {L"image/bmp", L"image/x-olb"}) {
      EMemoryFile out;
      ASSERT_EQ(ExportResult(ResourceExport::ExportImage(&image, out, type, -1)), "") << row.name;
      ExportedBytes bytes(out);
      MovenaGL::MGLImage decoded;
      // No type is passed, so the decoder has to be found from the bytes themselves.
      ASSERT_EQ(decoded.ReadImage(&bytes, nullptr, 0), 0) << row.name;
      uint32_t argb = 0;
      // (2, 1) is the last pixel of the 3 x 2 image, where an error in pixel or row pitch would
      // have added up.
      ASSERT_EQ(MovenaGL::MGLImage::GetPixelARGB(&decoded, &argb, 2, 1), 0) << row.name;
      // type[6] is the first letter after "image/", which tells the two formats apart in the
      // message.
      EXPECT_EQ(argb & 0xFFFFFFu, row.rgb) << row.name << " as " << (type[6] == L'b' ? "bitmap" : "OLB");
    }
  }
}

TEST(ImageExport, ScaledCopiesRefuseSizesBeyondTheLimit) {
  MovenaGL::MGLImage image;
  MakeExportImage(image, 4, 4, {0xFFFFFFFFu});
  MovenaGL::MGLImage copy;
  EXPECT_EQ(ExportResult(ResourceExport::RenderScaledImage(&image, copy, 9000, 9000)), "code 3");
  EXPECT_EQ(ExportResult(ResourceExport::RenderScaledImage(&image, copy, -1, 10)), "code 3");
  // A side of 0 stands for the source's own size, and the 100 given for the other side is dropped:
  // the copy is 4 x 4.
  ASSERT_EQ(ExportResult(ResourceExport::RenderScaledImage(&image, copy, 0, 100)), "");
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(copy.GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 4u);
  EXPECT_EQ(info.height, 4u);
  EXPECT_EQ(ExportResult(ResourceExport::NormalizeImageForExport(nullptr, copy)), "code 3");
}

// Sources the export cannot take: a palette image is an unsupported format, a frame sequence
// that names a frame the image lacks is a bad argument.
TEST(ImageExport, UnsupportedSourcesAreRefused) {
  MovenaGL::MGLImage palette;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatRGB | MovenaGL::formatFlagPalette;
  info.depth = 8;
  info.width = info.height = 2;
  ASSERT_EQ(palette.CreateBuffer(&info, 0, 1, 0), 0);
  MovenaGL::MGLImage twoFrames;
  MakeExportImage(twoFrames, 2, 2, {0xFF000000u, 0xFFFFFFFFu});
  // Two frames have the indices 0 and 1, so entry 2 is the first one out of range.
  const int32_t sequence[] = {0, 2};
  twoFrames.SetSequenceTable(sequence, 2);
  struct {
    const char *name;
    MovenaGL::MGLImage *source;
    std::string expected;
  } rows[] = {{"palette", &palette, "code -1"}, {"sequence past the last frame", &twoFrames, "code 3"}};
  for (const auto &row : rows) {
    MovenaGL::MGLImage target;
    EXPECT_EQ(ExportResult(ResourceExport::NormalizeImageForExport(row.source, target)), row.expected) << row.name;
  }
}

// A small image that reports itself as huge: the export must refuse it from the size alone,
// before it allocates or reads a frame.
class HugeLookingImage : public MovenaGL::MGLImage {
 public:
  int32_t GetImageInfo(MovenaGL::MGLImageBufferInfo *info) override {
    const int32_t result = MovenaGL::MGLImage::GetImageInfo(info);
    // The reported size changes while the real buffer keeps its own. A failed query is passed on
    // as it is, since `info` then holds nothing worth changing.
    if (result == 0) info->width = info->height = 9000;
    return result;
  }
  int32_t ReadFrameBuffer(const MovenaGL::MGLImageBufferInfo *info, void *buffer, int64_t frame,
                          int32_t side) override {
    // Counts frame reads, so the test can show that the refusal came before the first one.
    ++reads;
    return MovenaGL::MGLImage::ReadFrameBuffer(info, buffer, frame, side);
  }
  int reads = 0;
};

TEST(ImageExport, ASourceOf9000By9000IsRefusedBeforeAnythingIsAllocated) {
  HugeLookingImage image;
  MakeExportImage(image, 4, 4, {0xFFFFFFFFu});
  MovenaGL::MGLImage target;
  EXPECT_EQ(ExportResult(ResourceExport::NormalizeImageForExport(&image, target)), "code 3");
  EXPECT_EQ(image.reads, 0);
  MovenaGL::MGLImageBufferInfo info{};
  // An image without a buffer has no info to give, so a non-zero result shows that `target` was
  // left empty.
  EXPECT_NE(target.GetImageInfo(&info), 0) << "the refused export made a buffer";
}

TEST(ImageExport, AScaledCopyIsDrawnOverOpaqueBlack) {
  // Quadrants: red, green, blue and transparent, 40 x 30, copied at 160 x 120.
  MovenaGL::MGLImage image;
  MakeExportImage(image, 40, 30, {0});
  {
    MovenaGL::MGLImageBufferInfo locked{};
    auto *pixels = static_cast<uint8_t *>(image.LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
    ASSERT_NE(pixels, nullptr);
    for (uint32_t y = 0; y < 30; ++y) {
      auto *row = reinterpret_cast<uint32_t *>(pixels + static_cast<int64_t>(y) * locked.pitchLine);
      for (uint32_t x = 0; x < 40; ++x) {
        // The fourth quadrant is fully transparent, so the copy shows the black it is drawn over
        // there.
        row[x] = y < 15 ? (x < 20 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 20 ? 0xFF0000FFu : 0x00000000u);
      }
    }
    image.UnlockBuffer(MovenaGL::lockWrite);
  }
  MovenaGL::MGLImage copy;
  ASSERT_EQ(ExportResult(ResourceExport::RenderScaledImage(&image, copy, 160, 120)), "");
  const std::vector<uint32_t> golden =
      golden_png::ReadARGB(std::string(RUXAL_FIXTURE_DIR) + "/script_objects/scaled_copy_160x120.png", 160, 120);
  // Guards the index y * 160 + x below against a picture that is absent or has another size.
  ASSERT_EQ(golden.size(), 160u * 120u);
  int mismatches = 0;
  for (int32_t y = 0; y < 120; ++y) {
    for (int32_t x = 0; x < 160; ++x) {
      // The filtered seams between the quadrants are left out; the paint buffer's stretched
      // drawing loses up to 4 of 255 in its 1/256 filter weights (a 1:1 copy is exact).
      if (std::abs(x - 80) < 4 || std::abs(y - 60) < 4) continue;
      // The quadrant edges at 20 and 15 land on 80 and 60 at four times the size. Skipping
      // distances below 4 leaves out columns 77 to 83 and rows 57 to 63.
      uint32_t argb = 0;
      ASSERT_EQ(MovenaGL::MGLImage::GetPixelARGB(&copy, &argb, x, y), 0);
      const uint32_t want = golden[static_cast<size_t>(y) * 160 + x];
      // Shifts 0, 8 and 16 compare blue, green and red; alpha is not compared.
      for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((argb >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 4) {
          // The first four differing pixels are printed, and the rest are still counted for the
          // final check. The break makes a pixel count once, even when several of its channels
          // differ.
          if (++mismatches < 5) ADD_FAILURE() << x << "," << y << std::hex << " got " << argb << " want " << want;
          break;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
