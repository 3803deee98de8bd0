// Real pixels: a small tree (a rotated image, a half-transparent image, a buffered sprite
// with a child) drawn into a paint buffer, and collected into an image list that the paint
// buffer then draws, both compared with one golden PNG (read with libpng).
//
// RUXAL_WRITE_SPRITE_GOLDEN=1 rewrites the golden file from the paint-buffer rendering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "sprite/sprite_scene.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::MGLImage;

const std::string &PixelsGoldenPath() {
  static const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/sprite_scene_128.png";
  return path;
}

using SpritePixels = sprite_test::SpriteSceneTest;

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

  if (golden_png::RewriteRequested("RUXAL_WRITE_SPRITE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteRGBA(PixelsGoldenPath(), kSceneSide, kSceneSide, direct));
  }
  const std::vector<uint8_t> golden = golden_png::ReadRGBA(PixelsGoldenPath(), kSceneSide, kSceneSide);
  ASSERT_FALSE(golden.empty()) << PixelsGoldenPath();
  ExpectWithin(direct, golden, 1, "paint buffer");
  ExpectWithin(fromList, golden, 1, "image list");
  ExpectTheScene(golden);
}

// A multisampled buffer renders through its intermediate target; the result must reach the
// buffer's own image, which is what the sprite is drawn from.
TEST_F(SpritePixels, MultisampledBufferCopiesItsIntermediateResultIntoItsImage) {
  MovenaGL::MGLSprite buffered;
  ASSERT_EQ(buffered.CreateBuffer(32, 32, MovenaGL::formatARGB, 32, 0x400, false, false, 1), 0);
  MovenaGL::MGLSprite::Buffer *buffer = buffered.GetBuffer();
  ASSERT_NE(buffer, nullptr);
  ASSERT_TRUE(buffer->intermediate);
  buffered.SetFillBackColor(0xFF3050C0, true);
  auto *inner = new MovenaGL::MGLSprite();
  inner->AttachImage(white_.get(), nullptr);
  inner->SetPosition(8, 8);
  buffered.AddOwnedChild(inner);
  buffered.UpdateBufferImage(0);
  const std::vector<uint8_t> rgba = sprite_test::ReadImageRGBA(&buffer->image, 32, 32);
  ASSERT_EQ(rgba.size(), 32u * 32u * 4u);
  auto at = [&](int x, int y) { return &rgba[(y * 32 + x) * 4]; };
  for (int c = 0; c < 4; ++c) EXPECT_GE(at(15, 15)[c], 250) << "the child, channel " << c;
  EXPECT_NEAR(at(2, 2)[0], 0x30, 2) << "the fill";
  EXPECT_NEAR(at(2, 2)[1], 0x50, 2) << "the fill";
  EXPECT_NEAR(at(2, 2)[2], 0xC0, 2) << "the fill";
  EXPECT_EQ(at(2, 2)[3], 0xFF) << "the fill";
}

}  // namespace
