// A dynamic-mode sprite drawn through OpenGL on the GL rig (surfaceless EGL) and read back: its
// child's image lands on whole pixels at the translation taken down, with no blended edge.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "sprite/sprite_method_fixture.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

constexpr uint32_t kDynamicSide = 32;
// Opaque black, so once alpha is masked off an untouched pixel compares equal to 0.
constexpr uint32_t kDynamicBackground = 0xFF000000u;

// A 32-bit target of one colour.
std::unique_ptr<MovenaGL::MGLImage> DynamicTarget() {
  auto image = std::make_unique<MovenaGL::MGLImage>();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = kDynamicSide;
  info.height = kDynamicSide;
  // A nonzero result is a failure; the half-made image is freed on return and the caller gets
  // null.
  if (image->CreateBuffer(&info, 0, 1, 0) != 0) return nullptr;
  return image;
}

class SpriteDynamicGL : public spritetest::SpriteMethodFixture {
 protected:
  // Draws the tree under root through an OpenGL render context and reads the pixels back.
  std::vector<uint32_t> DrawThroughGL(MovenaGL::MGLSprite &root) {
    std::unique_ptr<MovenaGL::S3DRenderContextInterface> renderer(
        MovenaGL::mglCreateRenderContext(MovenaGL::renderModeStandard));
    // A gtest ASSERT cannot be used in a function that returns a value, so a missing renderer is
    // recorded here and the early return yields an empty vector, which the caller's size check
    // then catches.
    EXPECT_NE(renderer, nullptr);
    std::unique_ptr<MovenaGL::MGLImage> target = DynamicTarget();
    if (renderer == nullptr || target == nullptr) return {};
    EXPECT_EQ(renderer->AttachTargetImage(target.get(), nullptr, nullptr), 0);
    renderer->FillClearTarget(kDynamicBackground, 0);
    root.UpdateBufferImage(0);
    root.Draw(renderer.get(), nullptr, 0);
    // The pixels are read only after the drawing is finished and the target detached. Detaching
    // also has to happen before returning, because target is declared after renderer and is
    // destroyed first.
    EXPECT_EQ(renderer->Finish(), 0);
    EXPECT_EQ(renderer->DetachTargetImage(), 0);
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < kDynamicSide; ++y) {
      for (uint32_t x = 0; x < kDynamicSide; ++x) {
        uint32_t argb = 0;
        MovenaGL::MGLImage::GetPixelARGB(target.get(), &argb, static_cast<int32_t>(x), static_cast<int32_t>(y));
        pixels.push_back(argb);
      }
    }
    return pixels;
  }
};

TEST_F(SpriteDynamicGL, DynamicModeSpriteLandsOnWholePixels) {
  // The rig supplies the GL context that the render context draws with, so it is created first and
  // stays alive for the whole test.
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext());
  MovenaGL::MGLSprite root;
  auto mover = NewSprite();
  auto stamp = NewSprite();
  auto picture = NewSprite();
  ASSERT_EQ(Call(*picture, L"CreateSprite", {Int(1), Int(6), Int(4)}).Integer(), 0);
  BVSStructure *all = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 0}, {L"top", 0}, {L"right", 5}, {L"bottom", 3}}));
  ASSERT_EQ(Call(*picture, L"FillRect", {all, Int(static_cast<int32_t>(0xFFFF0000u))}).Integer(), 0);
  // The picture reaches the screen through a chain: stamp shows its image, mover holds stamp as a
  // child, and root holds mover.
  ASSERT_EQ(Call(*stamp, L"AttachImage", {picture.get(), Int(0)}).Integer(), 0);
  ASSERT_EQ(Call(*mover, L"AddSprite", {Int(0), stamp.get()}).Integer(), 0);
  root.AddChild(mover->GetNative());
  // Both fractions are deliberate inputs for the check below: taken down, 10.7 becomes 10, while
  // rounding to nearest would give 11. The 6 x 4 picture should then cover columns 10 to 15 and
  // rows 20 to 23.
  mover->GetNative()->SetPosition(10.7, 20.4);

  ASSERT_EQ(Call(*mover, L"EnableDynamicMode", {Int(1)}).Integer(), 0);
  const std::vector<uint32_t> pixels = DrawThroughGL(root);
  ASSERT_EQ(pixels.size(), size_t{kDynamicSide} * kDynamicSide);
  // Matches the row-by-row order of the read back: 10,20 is entry 20 * 32 + 10 = 650.
  auto at = [&pixels](uint32_t x, uint32_t y) { return pixels[y * kDynamicSide + x]; };
  for (uint32_t y = 20; y < 24; ++y) {
    for (uint32_t x = 10; x < 16; ++x) EXPECT_EQ(at(x, y) & 0xFFFFFF, 0xFF0000u) << x << "," << y;
  }
  // One point just beyond each side: left, right, top and bottom. A blended edge would leave some
  // red in at least one of them.
  for (const auto &outside : {std::pair<uint32_t, uint32_t>{9, 21}, {16, 21}, {12, 19}, {12, 24}}) {
    EXPECT_EQ(at(outside.first, outside.second) & 0xFFFFFF, 0u) << outside.first << "," << outside.second;
  }
  // mover is declared after root and so is released before it; detaching here takes its native
  // sprite out of the tree while both still exist.
  root.DetachChild(mover->GetNative());
}

}  // namespace
