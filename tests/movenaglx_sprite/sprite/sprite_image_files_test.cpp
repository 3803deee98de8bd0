// Image files the way other programs write them (tools/make_image_fixtures.py, images/sprite/):
// each read by the registered decoders as a game's resource reads it, shown by a sprite at
// (0, 0) over a plain background, and compared with the independent tool's decoding of the
// same file. Through the software renderer, the paint buffer and OpenGL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "platform/sdl/image/mgl_sdl_image_codec.h"
#include "sprite/sprite_test_support.h"
#include "system/file/s_smart_buffer.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using MovenaGL::MGLImage;

constexpr uint32_t kWidth = 64, kHeight = 48;
constexpr uint8_t kBackground[3] = {0x30, 0x60, 0x90};

struct FileRow {
  const char *name;
  // The file's colours are premultiplied by its alpha, as a 32-bit TGA's are taken.
  bool premultiplied;
};

const FileRow kFiles[] = {
    {"bmp_8_palette.bmp", false},
    {"bmp_8_gray.bmp", false},
    {"tga_8_palette.tga", false},
    {"tga_8_palette_rle.tga", false},
    {"psd_gray.psd", false},
    {"bmp_32.bmp", false},
    {"bmp_32_fourth_zero.bmp", false},
    {"tga_32_premultiplied.tga", true},
    {"bmp_24.bmp", false},
    {"tga_24.tga", false},
    {"tga_24_rle.tga", false},
    {"tga_24_top_left.tga", false},
    {"psd_rgb.psd", false},
    {"png_palette.png", false},
};

std::vector<uint8_t> ReadFixture(const std::string &name) {
  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/images/sprite/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file through the decoder list, by its content alone; null when no decoder reads it.
std::unique_ptr<MGLImage> LoadFile(const std::string &name) {
  const std::vector<uint8_t> bytes = ReadFixture(name);
  if (bytes.empty()) return nullptr;
  SSystem::SSmartBuffer stream;
  stream.Write(bytes.data(), bytes.size());
  stream.Seek(0, SSystem::SeekBegin);
  auto image = std::make_unique<MGLImage>();
  if (image->ReadImage(&stream, nullptr, 0) != 0) return nullptr;
  return image;
}

// The reference decoding put over the background: straight RGBA rows.
std::vector<uint8_t> Expected(const FileRow &row) {
  std::vector<uint8_t> rgba = ReadFixture(std::string(row.name) + ".rgba");
  for (size_t i = 0; i + 4 <= rgba.size(); i += 4) {
    const int a = rgba[i + 3];
    for (int c = 0; c < 3; ++c) {
      const int colour = row.premultiplied ? rgba[i + c] : rgba[i + c] * a / 255;
      rgba[i + c] = static_cast<uint8_t>(std::min(255, colour + kBackground[c] * (255 - a) / 255));
    }
    rgba[i + 3] = 255;
  }
  return rgba;
}

class SpriteImageFiles : public sprite_test::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    MGLImage::RegisterStandardDecoders();
    kestrin::platform::sdl::InstallImageDecoder();
  }

  // Draws every file with draw (sprite, target) and compares the target with the reference.
  template <typename Draw>
  void ExpectEveryFile(const std::string &through, Draw draw) {
    for (const FileRow &row : kFiles) {
      const std::string name = through + ", " + row.name;
      const std::vector<uint8_t> expected = Expected(row);
      ASSERT_EQ(expected.size(), size_t{kWidth} * kHeight * 4) << name;
      std::unique_ptr<MGLImage> image = LoadFile(row.name);
      ASSERT_NE(image, nullptr) << name;
      MovenaGL::MGLSprite sprite;
      sprite.AttachImage(image.get(), nullptr);
      std::unique_ptr<MGLImage> target(sprite_test::MakeSolidImage(
          kWidth, kHeight, 0xFF000000u | (kBackground[0] << 16) | (kBackground[1] << 8) | kBackground[2]));
      ASSERT_NE(target, nullptr);
      draw(sprite, target.get());
      sprite.AttachImage(nullptr, nullptr);
      const std::vector<uint8_t> drawn = sprite_test::ReadImageRGBA(target.get(), kWidth, kHeight);
      ASSERT_EQ(drawn.size(), expected.size()) << name;
      int worst = 0;
      size_t worstAt = 0;
      for (size_t i = 0; i < drawn.size(); ++i) {
        const int d = std::abs(int{drawn[i]} - int{expected[i]});
        if (d > worst) worst = d, worstAt = i;
      }
      const size_t pixel = worstAt / 4;
      EXPECT_LE(worst, 2) << name << ": pixel " << pixel % kWidth << "," << pixel / kWidth << " channel "
                          << worstAt % 4 << " is " << int{drawn[worstAt]} << ", not " << int{expected[worstAt]};
    }
  }

  void ExpectEveryFileThroughMode(const std::string &through, int32_t mode) {
    ExpectEveryFile(through, [&](MovenaGL::MGLSprite &sprite, MGLImage *target) {
      std::unique_ptr<MovenaGL::S3DRenderContextInterface> context(MovenaGL::mglCreateRenderContext(mode));
      ASSERT_NE(context, nullptr) << through;
      ASSERT_EQ(context->AttachTargetImage(target, nullptr, nullptr), 0) << through;
      sprite.Draw(context.get(), nullptr, 0);
      EXPECT_EQ(context->Finish(), 0) << through;
      EXPECT_EQ(context->DetachTargetImage(), 0) << through;
    });
  }
};

TEST_F(SpriteImageFiles, SoftwareRendererShowsEachFileAsItsWriterDoes) {
  ExpectEveryFileThroughMode("software renderer", MovenaGL::renderModeSoftware);
}

TEST_F(SpriteImageFiles, PaintBufferShowsEachFileAsItsWriterDoes) {
  ExpectEveryFile("paint buffer", [](MovenaGL::MGLSprite &sprite, MGLImage *target) {
    MovenaGL::MGLPaintBuffer painter;
    ASSERT_EQ(painter.AttachTargetImage(target, nullptr, nullptr), 0);
    sprite.Draw(&painter, nullptr, 0);
    painter.Finish();
    painter.DetachTargetImage();
  });
}

TEST_F(SpriteImageFiles, OpenGLShowsEachFileAsItsWriterDoes) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext());
  ExpectEveryFileThroughMode("OpenGL", MovenaGL::renderModeOpenGL);
  ExpectEveryFileThroughMode("standard render context", MovenaGL::renderModeStandard);
}

// Without texture swizzles the uploads give opaque pictures their alpha.
TEST_F(SpriteImageFiles, OpenGLBeforeES3ShowsEachFileAsItsWriterDoes) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext());
  rig.producer->SetVersionForTesting(2, 0);
  ExpectEveryFileThroughMode("OpenGL ES 2", MovenaGL::renderModeOpenGL);
}

}  // namespace
