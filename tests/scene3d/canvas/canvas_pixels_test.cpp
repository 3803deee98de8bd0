// Real pixels: a buffered canvas renders its back colour and its image controller's image into
// its frame buffer through the software renderer, read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>

#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "scene3d/items/canvas/s3d_canvas_image_controller.h"
#include "tests/scene3d/canvas/canvas_test_support.h"

namespace {

using MovenaGL::S3DCanvasSerializer;
using MovenaGL::S3DSceneComposer;

// Gives a new heap renderer on each call and keeps no pointer to it. The integer argument is
// ignored, so every request gets the same kind of renderer.
MovenaGL::S3DRenderContextInterface *CanvasSoftwareContext(int32_t) { return new MovenaGL::S3DSoftwareBufferedRenderer; }

// A premultiplied 32-bit image of one colour, bytes B G R A.
MovenaGL::MGLImage *CanvasSolidImage(uint32_t width, uint32_t height, uint32_t argb) {
  auto *image = new MovenaGL::MGLImage;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  // The value is written as given, with no multiplying by alpha, so a translucent argb must arrive
  // already premultiplied. Opaque 0xFFFF0000 is the same either way.
  image->CreateBuffer(&info, 0, 1, 0);
  MovenaGL::MGLImageBufferInfo locked{};
  auto *bytes = static_cast<uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
  // A failed lock ends the loop at once and leaves the image unfilled. Rows are stepped by the
  // locked pitch, not by width, in 64-bit arithmetic: with a pitch of 16, pixel (3, 2) starts at
  // byte 2 * 16 + 4 * 3 = 44.
  for (uint32_t y = 0; bytes != nullptr && y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) std::memcpy(bytes + static_cast<int64_t>(locked.pitchLine) * y + 4 * x, &argb, 4);
  image->UnlockBuffer(MovenaGL::lockWrite);
  return image;
}

uint32_t CanvasPixelAt(MovenaGL::MGLImage &image, uint32_t x, uint32_t y) {
  MovenaGL::MGLImageBufferInfo info{};
  const auto *bytes = static_cast<const uint8_t *>(image.LockBuffer(&info, MovenaGL::lockRead, nullptr));
  // Returned when the lock fails. Its alpha 0xDE is far from both 0x80 and 0xFF, so no comparison
  // below can pass by accident.
  uint32_t pixel = 0xDEADBEEF;
  if (bytes != nullptr) std::memcpy(&pixel, bytes + static_cast<int64_t>(info.pitchLine) * y + 4 * x, 4);
  image.UnlockBuffer(MovenaGL::lockRead);
  return pixel;
}

// Compares the four channels separately, as signed differences, so rounding in one channel cannot
// carry into another. With tolerance 2, alpha 0x7E matches 0x80 but 0x7D does not.
bool CanvasNear(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

class CanvasPixels : public canvas_test::CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    MovenaGL::mglxSetSpriteRenderContextFactory(&CanvasSoftwareContext);
  }
  void TearDown() override {
    // The factory is set through a free function and outlives the fixture, so it is cleared for
    // the tests that follow.
    MovenaGL::mglxSetSpriteRenderContextFactory(nullptr);
    CanvasTest::TearDown();
  }
};

TEST_F(CanvasPixels, ABufferedCanvasShowsItsBackColourAndItsImageAtItsPlace) {
  composer->GetResourceAssets().SetResource(
      L"red", new S3DSceneComposer::ResourceContainer(
                  new SSystem::SSmartObject(static_cast<BSLObject *>(CanvasSolidImage(4, 4, 0xFFFF0000))), L"image", nullptr,
                  nullptr, nullptr));
  S3DCanvasSerializer *canvas = BuildCanvas(
      "<canvas id=\"c\"><canvas_width value=\"16\"/><canvas_height value=\"8\"/>"
      "<canvas_back_alpha value=\"0.5\"/><controllers><canvas_image id=\"i\"><image value=\"red\"/>"
      "<position value=\"10 2 0\"/><visible value=\"false\"/></canvas_image></controllers></canvas>");
  ASSERT_NE(canvas, nullptr);

  // The hidden image leaves the back colour only: black at half alpha.
  canvas->PrepareItemDraw(nullptr);
  ASSERT_NE(canvas->GetBuffer(), nullptr);
  MovenaGL::MGLImage &buffer = canvas->GetBuffer()->image;
  // Half of 255 is 127.5, hence alpha 0x80. The middle point lies where the image will appear
  // later, which proves that it is really hidden now.
  for (const auto &at : {std::pair{0u, 0u}, std::pair{11u, 3u}, std::pair{15u, 7u}})
    EXPECT_TRUE(CanvasNear(CanvasPixelAt(buffer, at.first, at.second), 0x80000000u, 2))
        << at.first << "," << at.second << " " << std::hex << CanvasPixelAt(buffer, at.first, at.second);

  // Shown, the image covers 10..13 x 2..5 and nothing else.
  canvas->GetControllerAt(0)->SetBooleanValue(MovenaGL::S3DCanvasBasicController::indexVisible, true);
  // Nothing but the changed visible value tells the canvas to render its buffer again.
  canvas->PrepareItemDraw(nullptr);
  MovenaGL::MGLImage &drawn = canvas->GetBuffer()->image;
  // Two opposite corners of the 4 x 4 image and one point inside it.
  for (const auto &at : {std::pair{10u, 2u}, std::pair{13u, 5u}, std::pair{11u, 3u}})
    EXPECT_TRUE(CanvasNear(CanvasPixelAt(drawn, at.first, at.second), 0xFFFF0000u, 2))
        << at.first << "," << at.second << " " << std::hex << CanvasPixelAt(drawn, at.first, at.second);
  // One pixel left of the image, one right, one below, then a far corner: an image shifted or
  // stretched by a pixel would show here.
  for (const auto &at : {std::pair{9u, 2u}, std::pair{14u, 5u}, std::pair{11u, 6u}, std::pair{0u, 0u}})
    EXPECT_TRUE(CanvasNear(CanvasPixelAt(drawn, at.first, at.second), 0x80000000u, 2))
        << at.first << "," << at.second << " " << std::hex << CanvasPixelAt(drawn, at.first, at.second);
}

}  // namespace
