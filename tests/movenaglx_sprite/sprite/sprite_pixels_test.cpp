// Real pixels: a small tree (a rotated image, a half-transparent image, a buffered sprite
// with a child) drawn into a paint buffer, and collected into an image list that the paint
// buffer then draws, both compared with one golden PNG (read with libpng).
//
// RUXAL_WRITE_SPRITE_GOLDEN=1 rewrites the golden file from the paint-buffer rendering.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "sprite/sprite_test_support.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLSprite;

constexpr uint32_t kPixelsSide = 128;
constexpr uint32_t kPixelsBackground = 0xFF202020;

const std::string &PixelsGoldenPath() {
  static const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/sprite_scene_128.png";
  return path;
}

class SpritePixels : public sprite_test::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    red_.reset(sprite_test::MakeSolidImage(40, 30, 0xFFE03020));
    green_.reset(sprite_test::MakeSolidImage(40, 40, 0xFF20C040));
    white_.reset(sprite_test::MakeSolidImage(16, 16, 0xFFFFFFFF));
    ASSERT_TRUE(red_ && green_ && white_);
    auto *rotated = new MGLSprite();
    rotated->AttachImage(red_.get(), nullptr);
    rotated->SetCenterPosition(20, 15);
    rotated->SetPosition(40, 40);
    rotated->SetRotation(30);
    root_.AddOwnedChild(rotated);
    auto *faded = new MGLSprite();
    faded->AttachImage(green_.get(), nullptr);
    faded->SetPosition(80, 10);
    faded->SetTransparency(128);
    root_.AddOwnedChild(faded);
    auto *buffered = new MGLSprite();
    ASSERT_EQ(buffered->CreateBuffer(48, 48, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
    buffered->SetFillBackColor(0xFF3050C0, true);
    buffered->SetPosition(60, 70);
    auto *inner = new MGLSprite();
    inner->AttachImage(white_.get(), nullptr);
    inner->SetPosition(8, 8);
    buffered->AddOwnedChild(inner);
    root_.AddOwnedChild(buffered);
  }

  // A cleared 128 x 128 target.
  static std::unique_ptr<MGLImage> MakeTarget() {
    return std::unique_ptr<MGLImage>(sprite_test::MakeSolidImage(kPixelsSide, kPixelsSide, kPixelsBackground));
  }

  // The target's pixels as straight RGBA rows.
  static std::vector<uint8_t> ReadRGBA(MGLImage *image) {
    std::vector<uint8_t> rgba(kPixelsSide * kPixelsSide * 4);
    MovenaGL::MGLImageBufferInfo info{};
    auto *pixels = static_cast<const uint8_t *>(image->LockBuffer(&info, MovenaGL::lockRead, nullptr));
    if (pixels == nullptr) return {};
    for (uint32_t y = 0; y < kPixelsSide; ++y) {
      const uint8_t *row = pixels + static_cast<int64_t>(info.pitchLine) * y;
      for (uint32_t x = 0; x < kPixelsSide; ++x) {
        uint8_t *out = &rgba[(y * kPixelsSide + x) * 4];
        out[0] = row[4 * x + 2];
        out[1] = row[4 * x + 1];
        out[2] = row[4 * x + 0];
        out[3] = row[4 * x + 3];
      }
    }
    image->UnlockBuffer(MovenaGL::lockRead);
    return rgba;
  }

  static std::vector<uint8_t> ReadGolden() {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, PixelsGoldenPath().c_str())) return {};
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (png.width != kPixelsSide || png.height != kPixelsSide ||
        !png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
      png_image_free(&png);
      return {};
    }
    return rgba;
  }

  static void WriteGolden(const std::vector<uint8_t> &rgba) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = kPixelsSide;
    png.height = kPixelsSide;
    png.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&png, PixelsGoldenPath().c_str(), 0, rgba.data(), 0, nullptr));
  }

  static void ExpectWithin(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want, int tolerance,
                           const char *name) {
    ASSERT_EQ(got.size(), want.size()) << name;
    int worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      const int d = std::abs(int{got[i]} - int{want[i]});
      if (d > worst) {
        worst = d;
        worstAt = i;
      }
    }
    EXPECT_LE(worst, tolerance) << name << ": pixel " << (worstAt / 4) % kPixelsSide << ","
                                << (worstAt / 4) / kPixelsSide << " channel " << worstAt % 4;
  }

  std::unique_ptr<MGLImage> red_, green_, white_;
  MGLSprite root_;
};

TEST_F(SpritePixels, PaintBufferAndImageListMatchTheGolden) {
  root_.UpdateBufferImage(0);

  std::unique_ptr<MGLImage> drawn = MakeTarget();
  MovenaGL::MGLPaintBuffer painter;
  ASSERT_EQ(painter.AttachTargetImage(drawn.get(), nullptr, nullptr), 0);
  root_.Draw(&painter, nullptr, 0);
  painter.Finish();
  painter.DetachTargetImage();
  const std::vector<uint8_t> direct = ReadRGBA(drawn.get());

  MovenaGL::MGLDrawImageParamList list;
  root_.DrawToImageList(&list, nullptr, 0);
  EXPECT_EQ(list.GetCount(), 3u);  // the buffered sprite gives its image, not its child
  std::unique_ptr<MGLImage> listed = MakeTarget();
  MovenaGL::MGLPaintBuffer listPainter;
  ASSERT_EQ(listPainter.AttachTargetImage(listed.get(), nullptr, nullptr), 0);
  listPainter.DrawImageList(list.GetCount(), list.GetEntries(), list.GetImages(), list.GetSourceRects());
  listPainter.Finish();
  listPainter.DetachTargetImage();
  const std::vector<uint8_t> fromList = ReadRGBA(listed.get());

  const char *rewrite = std::getenv("RUXAL_WRITE_SPRITE_GOLDEN");
  if (rewrite != nullptr && rewrite[0] == '1') WriteGolden(direct);
  const std::vector<uint8_t> golden = ReadGolden();
  ASSERT_FALSE(golden.empty()) << PixelsGoldenPath();
  ExpectWithin(direct, golden, 1, "paint buffer");
  ExpectWithin(fromList, golden, 1, "image list");

  // The scene is what it says: the buffered sprite's child shows white inside its blue fill,
  // the half-transparent green is mixed with the background.
  auto at = [&](const std::vector<uint8_t> &rgba, int x, int y) { return &rgba[(y * kPixelsSide + x) * 4]; };
  EXPECT_GE(at(golden, 76, 86)[0], 250);
  EXPECT_LE(at(golden, 62, 72)[0], 0x40);
  EXPECT_GE(at(golden, 62, 72)[2], 0xB0);
  EXPECT_NEAR(at(golden, 100, 30)[1], (0xC0 + 0x20) / 2, 3);
  EXPECT_GE(at(golden, 40, 40)[0], 0xD0);
}

}  // namespace
