// Real pixels of a tree a whole program builds: an image sprite, a RectangleSprite and a
// TextSprite under one root, one of them moved by setActionLinearTo, painted into an image at
// two clock times and read back.
#include <memory>

#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace CalmethBindingsTest {
namespace {

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 16;

class SpriteTreePixels : public ProgramTest {
 protected:
  MovenaGL::MGLSprite *Global(const wchar_t *name) {
    Calmeth::CMContext *ctx = machine_->GetMainContext();
    Calmeth::CMObject *value = machine_->GetMember(ctx, name);
    SSystem::SObject *engine = Calmeth::ResolveEngineObject(value != nullptr ? value->Dereference() : nullptr);
    ctx->ReleaseObject(value);
    return engine != nullptr ? BSLCast<MovenaGL::MGLSprite>(engine) : nullptr;
  }
  // The tree painted into a fresh (clear) image; the pixels as 0xAARRGGBB words.
  std::vector<uint32_t> Paint(MovenaGL::MGLSprite *root) {
    MovenaGL::MGLImage target;
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = kWidth;
    info.height = kHeight;
    EXPECT_EQ(target.CreateBuffer(&info, 0, 1, 0), 0);
    root->Lock(-1);
    root->UpdateBufferImage(0);
    MovenaGL::MGLPaintBuffer painter;
    EXPECT_EQ(painter.AttachTargetImage(&target, nullptr, nullptr), 0);
    root->Draw(&painter, nullptr, 0);
    painter.Finish();
    painter.DetachTargetImage();
    root->Unlock();
    std::vector<uint32_t> pixels(kWidth * kHeight, 0);
    MovenaGL::MGLImageBufferInfo locked{};
    const auto *bytes = static_cast<const uint8_t *>(target.LockBuffer(&locked, MovenaGL::lockRead, nullptr));
    if (bytes == nullptr) return pixels;
    for (uint32_t y = 0; y < kHeight; ++y) {
      const uint8_t *row = bytes + static_cast<int64_t>(locked.pitchLine) * y;
      for (uint32_t x = 0; x < kWidth; ++x) {
        const uint8_t *p = row + 4 * x;
        pixels[y * kWidth + x] = (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
      }
    }
    target.UnlockBuffer(MovenaGL::lockRead);
    return pixels;
  }
};

uint32_t At(const std::vector<uint32_t> &pixels, uint32_t x, uint32_t y) { return pixels[y * kWidth + x]; }

TEST_F(SpriteTreePixels, AnActionMovesAnImageSpriteBetweenTwoClockTimes) {
  ASSERT_EQ(Run("Sprite root = new Sprite(); Image img = new Image(); img.createImage(6, 6); "
                "img.fillImage(0xFFFF0000); Sprite pic = new Sprite(); pic.attachAnimation(img); pic.setPosition(2, 2); "
                "root.addChild(pic); RectangleSprite box = new RectangleSprite(); box.setRectangleSize(8, 6); "
                "box.setRectangleColor(0xFF00FF00); box.setPosition(50, 8); root.addChild(box); "
                "TextSprite label = new TextSprite(); label.setPosition(0, 12); label.setText(\"A\"); "
                "root.addChild(label); Vector2D to = new Vector2D(); to.x = 30; to.y = 2; "
                "SpriteAction move = pic.setActionLinearTo(1000, 0, to, null, 1.0, 1.0); return root.getChildCount();"),
            "3");
  // Run keeps the program's names until the next program.
  MovenaGL::MGLSprite *root = Global(L"root");
  ASSERT_NE(root, nullptr);
  const std::vector<uint32_t> start = Paint(root);
  EXPECT_EQ(At(start, 3, 3), 0xFFFF0000u);    // the image at (2, 2)
  EXPECT_EQ(At(start, 20, 3), 0x00000000u);
  EXPECT_EQ(At(start, 51, 9), 0xFF00FF00u);   // the rectangle at (50, 8)
  EXPECT_EQ(At(start, 49, 9), 0x00000000u);
  root->Lock(-1);
  root->OnTimer(500);
  root->Unlock();
  const std::vector<uint32_t> half = Paint(root);
  EXPECT_EQ(At(half, 3, 3), 0x00000000u);     // gone from the start
  EXPECT_EQ(At(half, 17, 3), 0xFFFF0000u);    // half-way: (16, 2) at constant speed
  EXPECT_EQ(At(half, 51, 9), 0xFF00FF00u);    // the rectangle stays
  root->Lock(-1);
  root->OnTimer(500);
  root->Unlock();
  const std::vector<uint32_t> end = Paint(root);
  EXPECT_EQ(At(end, 31, 3), 0xFFFF0000u);
  EXPECT_EQ(At(end, 17, 3), 0x00000000u);
  EXPECT_EQ(root->GetChildAt(0)->GetActionCount(), 0u);
}

}  // namespace
}  // namespace CalmethBindingsTest
