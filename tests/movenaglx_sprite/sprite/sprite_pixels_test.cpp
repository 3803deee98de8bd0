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

}  // namespace
