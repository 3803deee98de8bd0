/*
 * Checks the image operations that work on whole pictures or single pixels, then saving and
 * loading through real files. The first tests build small images from fill rules and compare exact
 * pixel values, which pins rounding as well as result codes. The file tests share a fixture that
 * creates a temporary folder, points the system paths at it and registers the standard codecs.
 * They need those roots in place before the first save. Helper decoders and a write budget make
 * the rarer paths visible, such as a disc that fills up during a save.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/movenagl/imageio/mgl_olb_image_decoder.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "imageio/image_io_test_support.h"
#include "system/file/url_roots.h"
#include "tests/support/failed_saves.h"
#include "system/platform/system_paths.h"

namespace {

using image_io_test::Bytes;
using MovenaGL::MGLImage;
using MovenaGL::MGLImageBufferInfo;

// The image is 3 wide, so x runs from 0 to 2, and both -1 and 3 return 1. The value holds the
// pixel's bytes in little-endian order: 2, 1, 0xAB reads as 0xAB0102. GetPixelARGB adds alpha 0xFF
// because the image has none.
TEST(ImageOperations, GetPixelBoundsAndWidths) {
  MGLImage image;
  image_io_test::MakeImage(image, MovenaGL::formatRGB, 24, 3, 2, [](uint32_t x, uint32_t y, uint8_t *p) {
    p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0xAB;
  });
  uint32_t value = 0;
  EXPECT_EQ(MGLImage::GetPixel(&image, &value, -1, 0), 1);
  EXPECT_EQ(MGLImage::GetPixel(&image, &value, 3, 0), 1);
  ASSERT_EQ(MGLImage::GetPixel(&image, &value, 2, 1), 0);
  EXPECT_EQ(value, 0xAB0102u);
  uint32_t argb = 0;
  ASSERT_EQ(MGLImage::GetPixelARGB(&image, &argb, 2, 1), 0);
  EXPECT_EQ(argb, 0xFFAB0102u);
}

TEST(ImageOperations, PremultiplyAndHalfBlend) {
  MGLImage image;
  image_io_test::MakeImage(image, MovenaGL::formatRGB | MovenaGL::formatFlagAlpha, 32, 1, 1,
                           [](uint32_t, uint32_t, uint8_t *p) { std::memcpy(p, "\x20\x40\xFF\x80", 4); });
  // The bytes are blue, green, red, alpha. Each colour is scaled by alpha 0x80: blue 0x20 to 0x10,
  // green 0x40 to 0x20 and red 0xFF to 0x80. Dividing by 256 and cutting off the fraction would
  // give 0x7F for red, so the expected value pins the scaling.
  ASSERT_EQ(MGLImage::MultiplyImageRGBAlpha(&image), 0);
  uint32_t value = 0;
  MGLImage::GetPixel(&image, &value, 0, 0);
  EXPECT_EQ(value, 0x80802010u);

  MGLImage rgb24;
  image_io_test::MakeImage(rgb24, MovenaGL::formatRGB, 24, 1, 1, [](uint32_t, uint32_t, uint8_t *p) { p[0] = 9; });
  // A 24-bit image has no alpha to multiply by. The call returns 1 and the pixel keeps its 9.
  EXPECT_EQ(MGLImage::MultiplyImageRGBAlpha(&rgb24), 1);
  MGLImage::GetPixel(&rgb24, &value, 0, 0);
  EXPECT_EQ(value & 0xFF, 9u);

  MGLImage dst, src;
  image_io_test::MakeImage(dst, MovenaGL::formatRGB | MovenaGL::formatFlagAlpha, 32, 2, 1,
                           [](uint32_t, uint32_t, uint8_t *p) { std::memset(p, 0xFF, 4); });
  image_io_test::MakeImage(src, MovenaGL::formatRGB | MovenaGL::formatFlagAlpha, 32, 1, 1,
                           [](uint32_t, uint32_t, uint8_t *p) { std::memcpy(p, "\x01\x00\x00\x00", 4); });
  // The one-pixel source lands at x = 1, so the pixel at x = 0 must stay 0xFFFFFFFF.
  ASSERT_EQ(MGLImage::HalfBlendImage(&dst, &src, 1, 0, nullptr), 0);
  MGLImage::GetPixel(&dst, &value, 1, 0);
  // Blending 0xFF with 0x00 gives 0x7F, and with 0x01 gives 0x80. The alpha byte is treated like
  // the colours.
  EXPECT_EQ(value, 0x7F7F7F80u);
  MGLImage::GetPixel(&dst, &value, 0, 0);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  // A source with another pixel size is refused with 3.
  EXPECT_EQ(MGLImage::HalfBlendImage(&dst, &rgb24, 0, 0, nullptr), 3);
}

// Whole-image copies: every frame with its timing, a locked buffer with its hot spot, and a
// grey mask turned into a colour image.
TEST(ImageOperations, CopiesKeepFramesOriginAndMaskedColour) {
  using MovenaGL::formatARGB;
  MGLImage frames;
  const auto info = image_io_test::Info(formatARGB, 32, 2, 1);
  ASSERT_EQ(frames.CreateBuffer(&info, 0, 2, 200), 0);
  for (uint32_t frame = 0; frame < 2; ++frame) {
    ASSERT_EQ(frames.SelectFrame(frame, 0), 0);
    image_io_test::Fill(frames, [frame](uint32_t x, uint32_t, uint8_t *p) {
      // The value carries its frame and its x, so a mixed-up frame shows at once: frame 1 at x = 1
      // is 0xFF000201.
      const uint32_t v = 0xFF000000u | (frame + 1) << 8 | x;
      std::memcpy(p, &v, 4);
    });
  }
  MGLImage copy;
  ASSERT_EQ(MGLImage::DuplicateImage(&copy, &frames, 0), 0);
  EXPECT_EQ(copy.GetFrameCount(), 2u);
  EXPECT_EQ(copy.GetTotalTime(), 200u);
  // The source still has frame 1 selected from the loop above, while the copy starts at frame 0.
  EXPECT_EQ(copy.GetSelectedFrame(nullptr), 0);
  uint32_t value = 0;
  for (uint32_t frame = 0; frame < 2; ++frame) {
    ASSERT_EQ(copy.SelectFrame(frame, 0), 0);
    ASSERT_EQ(MGLImage::GetPixel(&copy, &value, 1, 0), 0);
    EXPECT_EQ(value, 0xFF000001u | (frame + 1) << 8) << "frame " << frame;
  }

  MGLImageBufferInfo locked{};
  // Locks frame 1, the one still selected, which is why the clone is expected to hold 0xFF000201
  // and not 0xFF000101.
  void *pixels = frames.LockBuffer(&locked, MovenaGL::lockRead, nullptr);
  ASSERT_NE(pixels, nullptr);
  // The record describes the locked pixels and owns no copy of them, so the unlock has to wait
  // until the clone is made. The hot spot is set in the record alone, which shows that the clone
  // takes it from there.
  MovenaGL::MGLImageMemory record = MovenaGL::mglMakeImageBuffer(locked, pixels);
  record.info.ptOriginX = 5;
  record.info.ptOriginY = -3;
  MGLImage clone;
  ASSERT_EQ(MGLImage::CreateCloneBuffer(&clone, &record, 0), 0);
  frames.UnlockBuffer(MovenaGL::lockRead);
  EXPECT_EQ(clone.GetFrameCount(), 1u);
  MGLImageBufferInfo cloned{};
  ASSERT_EQ(clone.GetImageInfo(&cloned), 0);
  EXPECT_EQ(cloned.ptOriginX, 5);
  EXPECT_EQ(cloned.ptOriginY, -3);
  ASSERT_EQ(MGLImage::GetPixel(&clone, &value, 1, 0), 0);
  EXPECT_EQ(value, 0xFF000201u);

  MGLImage grey, coloured;
  image_io_test::MakeImage(grey, MovenaGL::formatGray, 8, 3, 1, [](uint32_t x, uint32_t, uint8_t *p) {
    p[0] = x == 0 ? 0 : x == 1 ? 127 : 255;
  });
  ASSERT_EQ(MGLImage::CreateColorImageFromGrayscale(&coloured, &grey, 0xFF80FF40u), 0);
  ASSERT_EQ(coloured.GetImageInfo(&cloned), 0);
  EXPECT_EQ(cloned.width, 3u);
  EXPECT_EQ(cloned.format, formatARGB);
  // The grey value scales the four channels of the colour together. Grey 0 gives transparent
  // black, 255 gives the colour unchanged, and 127 gives about half: alpha 0xFF becomes 0x7F and
  // blue 0x40 becomes 0x20.
  const uint32_t expected[3] = {0x00000000u, 0x7F3F7F20u, 0xFF80FF40u};
  for (int32_t x = 0; x < 3; ++x) {
    ASSERT_EQ(MGLImage::GetPixel(&coloured, &value, x, 0), 0);
    EXPECT_EQ(value, expected[x]) << "x " << x;
  }
  EXPECT_EQ(MGLImage::CreateColorImageFromGrayscale(&coloured, nullptr, 0xFFFFFFFFu), 3);
}

TEST(ImageOperations, FilledShapes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Rows with result 3 are refused input: fewer than three points, a step that is not positive, a
  // coordinate that is no number, or a shape too large for a mask. The accepted sizes fit the far
  // edge rounded to the nearest whole number plus one: 10.25 gives 10 + 1 = 11, and 10.5 gives 11
  // + 1 = 12.
  struct ShapeRow {
    const char *name;
    std::vector<float> points;
    float step;
    int32_t result;
    uint32_t width, height;
  } rows[] = {
      {"two points", {0, 0, 5, 5}, 1, 3, 0, 0},
      {"triangle", {0.5f, 0.5f, 10.25f, 0.5f, 0.5f, 10.25f}, 1, 0, 11, 11},
      {"halves away from zero", {0.5f, 0.5f, 10.5f, 0.5f, 0.5f, 10.5f}, 1, 0, 12, 12},
      {"step 0", {0, 0, 4, 0, 0, 4}, 0, 3, 0, 0},
      {"negative step", {0, 0, 4, 0, 0, 4}, -1, 3, 0, 0},
      {"not a number", {0, 0, nan, 0, 0, 4}, 1, 3, 0, 0},
      {"too large", {0, 0, 1e6f, 0, 0, 1e6f}, 1, 3, 0, 0},
  };
  for (const ShapeRow &row : rows) {
    MGLImage mask;
    // Starts at -1, so the zeros expected below prove that the call wrote the origin.
    float origin[2] = {-1, -1};
    EXPECT_EQ(MGLImage::CreateFilledPolygonShape(&mask, origin, row.points.data(), uint32_t(row.points.size() / 2),
                                                 row.step),
              row.result)
        << row.name;
    // A refused shape has no mask to look at.
    if (row.result != 0) continue;
    EXPECT_EQ(origin[0], 0.0f) << row.name;
    EXPECT_EQ(origin[1], 0.0f) << row.name;
    MGLImageBufferInfo info{};
    // The bytes come without row padding, one per pixel, so y x width + x addresses a pixel. The
    // checks below look at (2, 2) and at the last pixel.
    const Bytes coverage = image_io_test::PixelBytes(mask, &info);
    EXPECT_EQ(info.width, row.width) << row.name;
    EXPECT_EQ(info.height, row.height) << row.name;
    EXPECT_EQ(info.format, MovenaGL::formatGray) << row.name;
    // Inside near the right angle, outside in the far corner.
    EXPECT_GT(coverage[2 * info.width + 2], 200) << row.name;
    EXPECT_EQ(coverage[coverage.size() - 1], 0) << row.name;
  }
}

class ImageFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process number in the name keeps test programs that run at the same time out of each
    // other's folder.
    root_ = std::filesystem::temp_directory_path() / ("image_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "storage");
    std::filesystem::create_directories(root_ / "local");
    std::filesystem::create_directories(root_ / "game");
    SSystem::SystemPaths paths;
    paths.storage_root = (root_ / "storage").string();
    paths.local_root = (root_ / "local").string();
    paths.game_root = (root_ / "game").string();
    // The paths are configured before the roots are registered. If this assertion fails, the test
    // body is skipped, but TearDown still runs and removes the folder.
    ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths));
    SSystem::RegisterURLRoots();
  }
  void TearDown() override {
    // The roots are released while their folders still exist.
    SSystem::ReleaseURLRoots();
    std::filesystem::remove_all(root_);
  }
  std::u32string Path(const std::string &name) const {
    // Each char becomes one char32_t, which is right as long as the path is plain ASCII.
    const std::string text = (root_ / "storage" / name).string();
    return std::u32string(text.begin(), text.end());
  }
  Bytes FileBytes(const std::string &name) const {
    std::ifstream in(root_ / "storage" / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::path root_;
  // As a member it registers the codecs before SetUp and releases them after TearDown.
  image_io_test::StandardCodecs codecs_;
};

TEST_F(ImageFilesTest, SaveChoosesByExtensionAndLoadReadsBack) {
  MGLImage image;
  image_io_test::MakeImage(image, MovenaGL::formatRGB, 32, 3, 2, [](uint32_t x, uint32_t y, uint8_t *p) {
    p[0] = uint8_t(x * 50), p[1] = uint8_t(y * 90), p[2] = 3, p[3] = 0xFF;
  });
  // With no MIME type the extension picks the encoder, and upper case must work too.
  ASSERT_EQ(MGLImage::SaveImage(&image, Path("picture.BMP").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(FileBytes("picture.BMP")[0], 'B');
  ASSERT_EQ(MGLImage::SaveImage(&image, Path("picture.olb").c_str(), nullptr, nullptr), 0);
  const Bytes olb = FileBytes("picture.olb");
  // Guards the five-byte range taken in the next check.
  ASSERT_GE(olb.size(), 5u);
  EXPECT_EQ(std::string(olb.begin(), olb.begin() + 5), "Ruxal");
  // An extension no encoder takes is written as OLB under the name given, and read back by its
  // content; a MIME type no encoder takes fails before the path is touched.
  ASSERT_EQ(MGLImage::SaveImage(&image, Path("picture.xyz").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(FileBytes("picture.xyz"), olb);
  EXPECT_EQ(MGLImage::SaveImage(&image, Path("picture.abc").c_str(), U"image/nonexistent", nullptr), 1);
  EXPECT_FALSE(std::filesystem::exists(root_ / "storage" / "picture.abc"));
  for (const char *name : {"picture.BMP", "picture.olb", "picture.xyz"}) {
    MGLImage back;
    ASSERT_EQ(MGLImage::LoadImage(&back, Path(name).c_str(), nullptr, 0), 0) << name;
    EXPECT_EQ(image_io_test::PixelBytes(back), image_io_test::PixelBytes(image)) << name;
  }
  MGLImage back;
  EXPECT_EQ(MGLImage::LoadImage(&back, Path("missing.bmp").c_str(), nullptr, 0), 1);
  // A MIME type that does not fit the content: the file is rewound and decoded by content.
  ASSERT_EQ(MGLImage::LoadImage(&back, Path("picture.olb").c_str(), U"image/bmp", 0), 0);
}

// A save that fails keeps the previous file byte for byte and leaves nothing beside it: each
// row first saves a good bitmap at its path, then the failing save.
TEST_F(ImageFilesTest, AFailedSaveKeepsThePreviousFile) {
  MGLImage good;
  image_io_test::MakeImage(good, MovenaGL::formatRGB, 32, 3, 2, [](uint32_t x, uint32_t y, uint8_t *p) {
    p[0] = uint8_t(x * 70), p[1] = uint8_t(y * 90), p[2] = 5, p[3] = 0xFF;
  });
  MGLImage bigger;
  image_io_test::MakeImage(bigger, MovenaGL::formatRGB, 32, 64, 64, [](uint32_t x, uint32_t, uint8_t *p) {
    p[0] = uint8_t(x), p[1] = 7, p[2] = 9, p[3] = 0xFF;
  });
  MGLImage empty;
  struct Row {
    const char *name;
    const char *file;
    MGLImage *image;
    const char32_t *mime;
    size_t writeBudget;  // bytes the disc takes before it is full; 0 for no limit
  };
  // The budgets of 40 and 100 bytes are far below the 16384 pixel bytes of the 64 x 64 image, so
  // those writes fail after some data has gone out.
  const Row rows[] = {
      {"no pixels", "a.bmp", &empty, U"image/bmp", 0},
      {"an unknown type", "b.bmp", &bigger, U"image/nonexistent", 0},
      {"a write cut half-way, an extension no encoder takes (written as OLB)", "c.png", &bigger, nullptr, 40},
      {"a write cut half-way", "d.bmp", &bigger, U"image/bmp", 100},
      {"a write cut half-way, by extension", "e.olb", &bigger, nullptr, 40},
  };
  for (const Row &row : rows) {
    // The good save runs outside the budget and names its type, so the file holds a bitmap even
    // under a .png or .olb name.
    ASSERT_EQ(MGLImage::SaveImage(&good, Path(row.file).c_str(), U"image/bmp", nullptr), 0) << row.name;
    const Bytes before = FileBytes(row.file);
    ASSERT_FALSE(before.empty()) << row.name;
    const int32_t result = ruxal_test::RunWithWriteBudget(row.writeBudget, [&] {
      return MGLImage::SaveImage(row.image, Path(row.file).c_str(), row.mime, nullptr);
    });
    EXPECT_NE(result, 0) << row.name;
    EXPECT_EQ(FileBytes(row.file), before) << row.name;
    // The folder listing would also show a temporary file left behind by the failed save.
    EXPECT_EQ(ruxal_test::FolderNames(root_ / "storage"), std::vector<std::string>{row.file}) << row.name;
    // Clears the folder, as the next row expects to find just its own file there.
    std::filesystem::remove(root_ / "storage" / row.file);
  }
}

// Remembers the extension it is offered.
class ExtensionSpyDecoder : public MovenaGL::MGLImageDecoderInterface {
 public:
  explicit ExtensionSpyDecoder(std::u32string *seen) : seen_(seen) {}
  bool IsLoadableFileExtension(const char32_t *extension) override {
    *seen_ = extension;
    return false;
  }
  // Refusing by name and by type, and failing in DecodeImage, lets the search go on past this
  // decoder, so it observes without changing the outcome.
  bool IsLoadableMIMEType(const char32_t *) override { return false; }
  int32_t DecodeImage(MovenaGL::MGLImageObject *, SSystem::SFileInterface *, uint32_t) override { return 1; }

 private:
  std::u32string *seen_;
};

TEST_F(ImageFilesTest, ExtensionIsTheTextAfterTheLastDot) {
  std::u32string seen;
  // The decoder writes to seen when it is offered an extension, so no load may follow once this
  // test has returned. The fixture releases the list later than that.
  MovenaGL::mglAppendImageDecoder(new ExtensionSpyDecoder(&seen));
  std::filesystem::create_directories(root_ / "storage" / "a.b");
  // The temporary stream closes at the end of the statement, so the text is on disc before the
  // load.
  std::ofstream(root_ / "storage" / "a.b" / "c") << "not an image";
  MGLImage image;
  EXPECT_EQ(MGLImage::LoadImage(&image, Path("a.b/c").c_str(), nullptr, 0), 1);
  // The last dot of the path is in the folder name a.b. The search does not stop at the slash, so
  // "b/c" is what decoders are offered.
  EXPECT_EQ(seen, U"b/c");
}

}  // namespace
