// Real pixels: a message in Konatu 24 px (a Japanese line with border and shadow, a link and a
// glyph half-way through its fade) drawn through the paint buffer and through an image list,
// with and without a character atlas, against one golden PNG.
//
// RUXAL_WRITE_MESSAGE_GOLDEN=1 rewrites the golden file from the paint-buffer rendering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "message/konatu_message.h"
#include "message/message_test_support.h"
#include "sprite/sprite_test_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLSpriteMessage;

constexpr uint32_t kMessageSceneWidth = 320;
constexpr uint32_t kMessageSceneHeight = 96;
constexpr uint32_t kMessageSceneBackground = 0xFF283040;

const std::string &MessageGoldenPath() {
  static const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/message_konatu_320x96.png";
  return path;
}

std::vector<uint8_t> MessageSceneRGBA(MGLImage *image) {
  return sprite_test::ReadImageRGBA(image, kMessageSceneWidth, kMessageSceneHeight);
}

int MessageSceneWorst(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want, size_t *at) {
  int worst = got.size() == want.size() ? 0 : 256;
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    const int d = std::abs(int{got[i]} - int{want[i]});
    if (d > worst) {
      worst = d;
      *at = i;
    }
  }
  return worst;
}

class MessagePixelsTest : public message_test::MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    message_test::RegisterKonatu();
  }

  // The message on a root sprite; the clock stands where the last glyph is half faded in.
  std::unique_ptr<MovenaGL::MGLSprite> MakeScene(bool atlas) {
    auto root = std::make_unique<MovenaGL::MGLSprite>();
    auto *message = message_test::MakeKonatuMessage(299, 79, atlas);
    message->SetPosition(10, 8);
    root->AddOwnedChild(message);
    return root;
  }

  static std::unique_ptr<MGLImage> PaintScene(MovenaGL::MGLSprite *root) {
    std::unique_ptr<MGLImage> target(
        sprite_test::MakeSolidImage(kMessageSceneWidth, kMessageSceneHeight, kMessageSceneBackground));
    MovenaGL::MGLPaintBuffer painter;
    EXPECT_EQ(painter.AttachTargetImage(target.get(), nullptr, nullptr), 0);
    root->UpdateBufferImage(0);
    root->Draw(&painter, nullptr, 0);
    painter.Finish();
    painter.DetachTargetImage();
    return target;
  }

  static std::unique_ptr<MGLImage> PaintSceneList(MovenaGL::MGLSprite *root) {
    std::unique_ptr<MGLImage> target(
        sprite_test::MakeSolidImage(kMessageSceneWidth, kMessageSceneHeight, kMessageSceneBackground));
    MovenaGL::MGLDrawImageParamList list;
    root->DrawToImageList(&list, nullptr, 0);
    MovenaGL::MGLPaintBuffer painter;
    EXPECT_EQ(painter.AttachTargetImage(target.get(), nullptr, nullptr), 0);
    painter.DrawImageList(list.GetCount(), list.GetEntries(), list.GetImages(), list.GetSourceRects());
    painter.Finish();
    painter.DetachTargetImage();
    return target;
  }
};

TEST_F(MessagePixelsTest, KonatuMessageMatchesItsGolden) {
  auto plain = MakeScene(false);
  auto packed = MakeScene(true);
  auto *message = static_cast<MGLSpriteMessage *>(plain->GetChildAt(0));
  ASSERT_EQ(message->GetItemCount(), 11u);  // nine glyphs, the link, one glyph
  EXPECT_TRUE(message->IsMessagePending());

  const std::vector<uint8_t> direct = MessageSceneRGBA(PaintScene(plain.get()).get());
  const std::vector<uint8_t> listed = MessageSceneRGBA(PaintSceneList(plain.get()).get());
  const std::vector<uint8_t> atlas = MessageSceneRGBA(PaintScene(packed.get()).get());
  ASSERT_FALSE(direct.empty());
  if (golden_png::RewriteRequested("RUXAL_WRITE_MESSAGE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteRGBA(MessageGoldenPath(), kMessageSceneWidth, kMessageSceneHeight, direct));
  }
  const std::vector<uint8_t> golden =
      golden_png::ReadRGBA(MessageGoldenPath(), kMessageSceneWidth, kMessageSceneHeight);
  ASSERT_FALSE(golden.empty()) << MessageGoldenPath();
  size_t at = 0;
  EXPECT_LE(MessageSceneWorst(direct, golden, &at), 2) << "paint buffer, pixel " << at / 4;
  EXPECT_LE(MessageSceneWorst(listed, golden, &at), 2) << "image list, pixel " << at / 4;
  EXPECT_LE(MessageSceneWorst(atlas, direct, &at), 1) << "atlas, pixel " << at / 4;

  // The picture is what it says, independent of the golden: light glyph bodies on the first
  // line, the blue link with its underline on the second, nothing right of the text.
  auto pixel = [&](uint32_t x, uint32_t y) { return &direct[(y * kMessageSceneWidth + x) * 4]; };
  int light = 0, blue = 0;
  for (uint32_t y = 8; y < 40; ++y) {
    for (uint32_t x = 10; x < 240; ++x) light += pixel(x, y)[0] > 0xE0 && pixel(x, y)[1] > 0xE0;
  }
  for (uint32_t y = 36; y < 72; ++y) {
    for (uint32_t x = 10; x < 80; ++x) blue += pixel(x, y)[2] > 0xC0 && pixel(x, y)[0] < 0x60;
  }
  EXPECT_GT(light, 300);
  EXPECT_GT(blue, 60);
  for (uint32_t x = 300; x < kMessageSceneWidth; ++x) EXPECT_EQ(pixel(x, 20)[2], 0x40) << x;
}

}  // namespace
