// Real pixels through OpenGL: the tree of the paint-buffer pixel test (a rotated image, a
// half-transparent image, a buffered sprite with a child) drawn into a render context made by
// mglCreateRenderContext on the GL rig's context, read back into the target image and compared
// with its own golden PNG. The GL rasteriser and the paint buffer sample and round differently
// along the rotated edges, so this golden is not the paint buffer's.
//
// RUXAL_WRITE_SPRITE_GOLDEN=1 rewrites the golden file from the first render mode's output.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "sprite/sprite_test_support.h"
#include "tests/movenagl/opengl/gl_rig.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLSprite;

constexpr uint32_t kSpriteGLSide = 128;
constexpr uint32_t kSpriteGLBackground = 0xFF202020;

const std::string &SpriteGLGoldenPath() {
  static const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/sprite_scene_gl_128.png";
  return path;
}

// The target's pixels as straight RGBA rows; empty when the image cannot be read.
std::vector<uint8_t> SpriteGLReadRGBA(MGLImage *image) {
  MovenaGL::MGLImageBufferInfo info{};
  auto *pixels = static_cast<const uint8_t *>(image->LockBuffer(&info, MovenaGL::lockRead, nullptr));
  if (pixels == nullptr) return {};
  std::vector<uint8_t> rgba(kSpriteGLSide * kSpriteGLSide * 4);
  for (uint32_t y = 0; y < kSpriteGLSide; ++y) {
    const uint8_t *row = pixels + static_cast<int64_t>(info.pitchLine) * y;
    for (uint32_t x = 0; x < kSpriteGLSide; ++x) {
      uint8_t *out = &rgba[(y * kSpriteGLSide + x) * 4];
      out[0] = row[4 * x + 2];
      out[1] = row[4 * x + 1];
      out[2] = row[4 * x + 0];
      out[3] = row[4 * x + 3];
    }
  }
  image->UnlockBuffer(MovenaGL::lockRead);
  return rgba;
}

std::vector<uint8_t> SpriteGLReadPNG(const std::string &path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
  if (png.width != kSpriteGLSide || png.height != kSpriteGLSide ||
      !png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return {};
  }
  return rgba;
}

// The largest channel difference and where it is.
struct SpriteGLWorst {
  int difference = 0;
  size_t at = 0;
};

SpriteGLWorst SpriteGLCompare(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want) {
  SpriteGLWorst worst;
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    const int d = std::abs(int{got[i]} - int{want[i]});
    if (d > worst.difference) worst = {d, i};
  }
  return worst;
}

class SpritePixelsGL : public sprite_test::SpriteTest {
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

  // Draws the tree through a render context of the mode into a cleared target and reads it back.
  std::vector<uint8_t> DrawThroughMode(int32_t mode) {
    std::unique_ptr<MovenaGL::S3DRenderContextInterface> context(MovenaGL::mglCreateRenderContext(mode));
    EXPECT_NE(context, nullptr) << "mode " << mode;
    if (context == nullptr) return {};
    // Drawing goes through OpenGL, not a paint buffer behind the context.
    EXPECT_TRUE(context->IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::S3DOpenGLBufferedRenderer))) << "mode " << mode;
    std::unique_ptr<MGLImage> target(sprite_test::MakeSolidImage(kSpriteGLSide, kSpriteGLSide, kSpriteGLBackground));
    if (target == nullptr) return {};
    EXPECT_EQ(context->AttachTargetImage(target.get(), nullptr, nullptr), 0) << "mode " << mode;
    context->FillClearTarget(kSpriteGLBackground, 0);
    root_.UpdateBufferImage(0);
    root_.Draw(context.get(), nullptr, 0);
    EXPECT_EQ(context->Finish(), 0) << "mode " << mode;
    EXPECT_EQ(context->DetachTargetImage(), 0) << "mode " << mode;
    return SpriteGLReadRGBA(target.get());
  }

  std::unique_ptr<MGLImage> red_, green_, white_;
  MGLSprite root_;
};

TEST_F(SpritePixelsGL, RenderContextOfTheFactoryMatchesItsGolden) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext());
  ASSERT_EQ(MovenaGL::MGLOpenGLContext::GetFirstContext(), rig.producer);

  // The plain OpenGL renderer and the standard context draw 2D the same way.
  const int32_t modes[] = {MovenaGL::renderModeStandard, MovenaGL::renderModeOpenGL};
  std::vector<std::vector<uint8_t>> drawn;
  for (int32_t mode : modes) {
    drawn.push_back(DrawThroughMode(mode));
    ASSERT_EQ(drawn.back().size(), size_t{kSpriteGLSide} * kSpriteGLSide * 4) << "mode " << mode;
  }

  const char *rewrite = std::getenv("RUXAL_WRITE_SPRITE_GOLDEN");
  if (rewrite != nullptr && rewrite[0] == '1') {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = kSpriteGLSide;
    png.height = kSpriteGLSide;
    png.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&png, SpriteGLGoldenPath().c_str(), 0, drawn[0].data(), 0, nullptr));
  }
  const std::vector<uint8_t> golden = SpriteGLReadPNG(SpriteGLGoldenPath());
  ASSERT_FALSE(golden.empty()) << SpriteGLGoldenPath();
  for (size_t i = 0; i < drawn.size(); ++i) {
    const SpriteGLWorst worst = SpriteGLCompare(drawn[i], golden);
    EXPECT_LE(worst.difference, 2) << "mode " << modes[i] << ": pixel " << (worst.at / 4) % kSpriteGLSide << ","
                                   << (worst.at / 4) / kSpriteGLSide << " channel " << worst.at % 4;
  }

  // The scene is what it says: white inside the buffered sprite's blue fill, the green mixed
  // half with the background, the rotated red over its centre and its rotated corner.
  auto at = [&](int x, int y) { return &golden[(y * kSpriteGLSide + x) * 4]; };
  EXPECT_GE(at(76, 86)[0], 250);
  EXPECT_LE(at(62, 72)[0], 0x40);
  EXPECT_GE(at(62, 72)[2], 0xB0);
  EXPECT_NEAR(at(100, 30)[1], (0xC0 + 0x20) / 2, 3);
  EXPECT_GE(at(40, 40)[0], 0xD0);
}

}  // namespace
