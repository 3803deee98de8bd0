// Frames drawn through the window producer's render contexts on the GL rig and read back from
// the window: a mono frame against a golden picture, the saved off-screen picture standing in
// for the next frame, and side-by-side composition, plain and through the lens mesh.
// RUXAL_WRITE_RENDER_GOLDEN=1 rewrites the golden picture from the current output.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#undef STB_IMAGE_IMPLEMENTATION
#undef STB_IMAGE_WRITE_IMPLEMENTATION

#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "tools/gl_rig/gl_rig.h"
#include "renderer_test_images.h"

namespace {

using MovenaGL::MGLPaintContextInterface;

// The source size and the target size are both set to this, so painted coordinates equal window
// coordinates in the mono tests. The sample points below are worked out for 64: side by side, each
// half is 32 wide with its centre at x 16 or 48.
constexpr int kFrameSize = 64;
// 64 * 64 * 4 = 16384. An ASSERT that fails inside a RunGL lambda leaves only the lambda, so the
// tests compare the frame's size with this afterwards; an empty frame then ends the test before
// FramePixel indexes into it.
constexpr size_t kFrameBytes = static_cast<size_t>(kFrameSize) * kFrameSize * 4;

// The window's frame as RGBA rows from the top.
std::vector<uint8_t> ReadWindowFrame() {
  // Needs a current GL context, so the tests call this inside RunGL. Four bytes per pixel also
  // keep each row a multiple of 4, which matches GL's default pack alignment and leaves no padding
  // between rows.
  std::vector<uint8_t> rows(kFrameSize * kFrameSize * 4);
  // Framebuffer 0 is the window itself. Composing a frame may leave another framebuffer bound, and
  // glReadPixels would then read that one. The binding is not restored afterwards.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadPixels(0, 0, kFrameSize, kFrameSize, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  std::vector<uint8_t> flipped(rows.size());
  // GL hands back the bottom row first. Output row 0 is copied from row 63 and output row 63 from
  // row 0, so the tests can count y downwards as the paint calls do.
  for (int y = 0; y < kFrameSize; ++y) {
    std::copy_n(&rows[static_cast<size_t>(kFrameSize - 1 - y) * kFrameSize * 4], kFrameSize * 4,
                &flipped[static_cast<size_t>(y) * kFrameSize * 4]);
  }
  return flipped;
}

// Packs a pixel as 0xRRGGBB and drops alpha: bytes 20 40 60 FF give 0x204060. There is no range
// check, so x and y must stay within 0 to 63 and the frame must be full size.
uint32_t FramePixel(const std::vector<uint8_t> &frame, int x, int y) {
  const uint8_t *p = &frame[(static_cast<size_t>(y) * kFrameSize + x) * 4];
  return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

// Has to be called before the first frame, and again after a window is attached anew, as the
// composer test below does.
void SizeFrameViews(gltest::Rig &rig) {
  rig.producer->SetViewTargetSize(rig.window, kFrameSize, kFrameSize);
  rig.producer->SetViewSourceSize(rig.window, kFrameSize, kFrameSize);
}

// A static_cast from void * adjusts nothing, so the pointer must be the one the producer handed
// out. The tests keep that original pointer as well, because the release calls take it back.
MGLPaintContextInterface *AsFramePaint(void *context) { return static_cast<MGLPaintContextInterface *>(context); }

// The 3D side of a frame's context (eye selection), or null.
MovenaGL::S3DRenderContextInterface *AsFrameRenderContext(MGLPaintContextInterface *paint) {
  // The class is looked up at run time through DynamicCast. Callers check the result for null
  // before selecting a view.
  return static_cast<MovenaGL::S3DRenderContextInterface *>(
      paint->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::S3DRenderContextInterface)));
}

// Follows one mono frame through its whole order: paint the view, release it, paint the overlay,
// release that, present, then read back.
TEST(ProducerFramesGL, MonoFrameMatchesTheGoldenPicture) {
  gltest::Rig rig;
  SizeFrameViews(rig);
  gltest::RendererImage tile(8, 8, 0xFFFFFF00u);
  ASSERT_TRUE(tile.ok);
  // A blue diagonal on yellow makes the tile's position visible: a shift by one pixel across or
  // down changes what the two tile samples at the end of the test see.
  for (uint32_t i = 0; i < 8; ++i) tile.Set(i, i, 0xFF0000FFu);
  std::vector<uint8_t> frame;
  rig.RunGL([&] {
    void *view = rig.producer->GetRenderContext(rig.window, true);
    ASSERT_NE(view, nullptr);
    MGLPaintContextInterface *paint = AsFramePaint(view);
    paint->FillClearTarget(0xFF204060u, 0);
    paint->FillRectangle(4, 4, 20, 12, 0xFFE02010u, 0, 0.0);
    MovenaGL::MGLPaintParam param{};
    // The tile's top left corner lands at (30, 20), so window pixel (33, 21) is tile pixel (3, 1),
    // yellow, and (33, 23) is tile pixel (3, 3), on the blue diagonal.
    param.ptPaintX = 30;
    param.ptPaintY = 20;
    paint->DrawImage(&param, &tile.image, nullptr);
    rig.producer->ReleaseRenderContext(rig.window, view, true);
    void *overlay = rig.producer->GetOverlayRenderContext(rig.window, true);
    ASSERT_NE(overlay, nullptr);
    // Covers x 40 to 55 and y 44 to 59, clear of the rectangle and the tile, so the sample at (48,
    // 50) can only get its green from the overlay.
    AsFramePaint(overlay)->FillRectangle(40, 44, 16, 16, 0xFF10C040u, 0, 0.0);
    rig.producer->ReleaseOverlayRenderContext(rig.window, overlay, true);
    rig.producer->PresentView(rig.window, 0, true);
    frame = ReadWindowFrame();
  });
  ASSERT_EQ(frame.size(), kFrameBytes);
  const std::string golden = std::string(RUXAL_FIXTURE_DIR) + "/images/producer_mono_frame.png";
  // Only the variable's presence is tested, so any value rewrites the file. The fresh picture is
  // then loaded and compared with itself, which leaves the fixed colour samples at the end as the
  // real test of such a run.
  if (std::getenv("RUXAL_WRITE_RENDER_GOLDEN") != nullptr) {
    ASSERT_NE(stbi_write_png(golden.c_str(), kFrameSize, kFrameSize, 4, frame.data(), kFrameSize * 4), 0);
  }
  int width = 0, height = 0, channels = 0;
  // Asking for 4 channels gives RGBA whatever the PNG stores, so its bytes line up with the
  // frame's. The file's own channel count goes to channels and is not used.
  stbi_uc *expected = stbi_load(golden.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(expected, nullptr) << golden;
  // The loop below indexes the loaded picture by the frame's length, so both sizes must match
  // before it runs.
  ASSERT_EQ(width, kFrameSize);
  ASSERT_EQ(height, kFrameSize);
  int worst = 0;
  for (size_t i = 0; i < frame.size(); ++i) worst = std::max(worst, std::abs(int(frame[i]) - int(expected[i])));
  stbi_image_free(expected);
  // The largest difference of any single byte, alpha included, may be 2 of 255, which leaves room
  // for rounding differences between GL drivers.
  EXPECT_LE(worst, 2);
  // The picture's own content, independent of the golden file.
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 2, 2), 0x204060));
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 10, 10), 0xE02010));
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 33, 21), 0xFFFF00));
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 33, 23), 0x0000FF));
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 48, 50), 0x10C040));
}

TEST(ProducerFramesGL, OffScreenPictureStandsForTheNextFrameOnce) {
  gltest::Rig rig;
  SizeFrameViews(rig);
  // Drawn off screen, on this thread.
  void *offScreen = rig.producer->GetRenderContext(rig.window, false);
  ASSERT_NE(offScreen, nullptr);
  AsFramePaint(offScreen)->FillClearTarget(0xFF3060A0u, 0);
  AsFramePaint(offScreen)->FillRectangle(0, 0, 16, 16, 0xFFFFFFFFu, 0, 0.0);
  // The last argument repeats the one the context was obtained with: false for this off-screen
  // picture, true for the frames drawn inside RunGL.
  rig.producer->ReleaseRenderContext(rig.window, offScreen, false);
  rig.producer->PresentView(rig.window, 0, false);
  EXPECT_TRUE(rig.producer->IsRedrawingSavedFrame());
  // Each pointer starts at the opposite of what is expected, so neither check can pass on an
  // untouched value: first must become null, second must become non-null.
  void *first = reinterpret_cast<void *>(1), *second = nullptr;
  std::vector<uint8_t> frame;
  rig.RunGL([&] {
    // While a saved picture is waiting, this call shows it in the window and returns null instead
    // of a context. The frame is read before the second call, which returns a context for ordinary
    // drawing again.
    first = rig.producer->GetRenderContext(rig.window, true);
    frame = ReadWindowFrame();
    second = rig.producer->GetRenderContext(rig.window, true);
    if (second != nullptr) rig.producer->ReleaseRenderContext(rig.window, second, true);
  });
  EXPECT_EQ(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_FALSE(rig.producer->IsRedrawingSavedFrame());
  ASSERT_EQ(frame.size(), kFrameBytes);
  // (8, 8) lies in the white 16 x 16 corner and (40, 40) outside it, so both the clear and the
  // rectangle must have come through the saved picture, the right way up.
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 8, 8), 0xFFFFFF));
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 40, 40), 0x3060A0));
}

TEST(ProducerFramesGL, SideBySidePutsViewOneLeft) {
  gltest::Rig rig;
  SizeFrameViews(rig);
  ASSERT_EQ(rig.producer->SetStereoDisplayMode(rig.window, L"SideBySide", 0), 0);
  ASSERT_TRUE(rig.producer->IsStereoView());
  std::vector<uint8_t> frame;
  rig.RunGL([&] {
    void *view = rig.producer->GetRenderContext(rig.window, true);
    ASSERT_NE(view, nullptr);
    MGLPaintContextInterface *paint = AsFramePaint(view);
    MovenaGL::S3DRenderContextInterface *context = AsFrameRenderContext(paint);
    ASSERT_NE(context, nullptr);
    // The selected view receives the paint calls that follow, until another is selected. One
    // context therefore fills both eye images before it is released.
    context->SelectParallaxView(0);
    paint->FillClearTarget(0xFFFF0000u, 0);
    context->SelectParallaxView(1);
    paint->FillClearTarget(0xFF00FF00u, 0);
    rig.producer->ReleaseRenderContext(rig.window, view, true);
    rig.producer->PresentView(rig.window, 0, true);
    frame = ReadWindowFrame();
  });
  ASSERT_EQ(frame.size(), kFrameBytes);
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 16, 32), 0x00FF00));
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 48, 32), 0xFF0000));
  // Exchanged views swap the halves.
  ASSERT_EQ(rig.producer->SetStereoDisplayMode(rig.window, L"SideBySide", MovenaGL::stereoExchange), 0);
  // Nothing is painted here. The eye images from the first frame are composed again under the new
  // mode, so the swap comes from the composition alone.
  rig.RunGL([&] {
    rig.producer->PresentView(rig.window, 0, true);
    frame = ReadWindowFrame();
  });
  ASSERT_EQ(frame.size(), kFrameBytes);
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 16, 32), 0xFF0000));
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 48, 32), 0x00FF00));
}

// Side by side through the lens mesh, with a lens that halves every distance from each half's
// centre: a 64 x 64 eye image lands in the middle 16 x 32 of its half. Each eye shows a wide
// strip over its top (48 x 16 of 64 x 64), which stays wide and on top only when the mesh maps
// the eye image's x and y to the window's; around the shrunk image the frame stays black.
TEST(ProducerFramesGL, LensMeshShrinksEachEyeAboutItsHalfsCentre) {
  gltest::Rig rig;
  SizeFrameViews(rig);
  MovenaGL::StereoLensParameters &lens = rig.producer->GetLensParameters();
  // The lens is changed through a reference to the producer's own parameters. With only k[0] set,
  // the scale is the same at every distance from the centre, so the expected edges are straight
  // and easy to work out.
  lens.k[0] = 0.5f;
  lens.k[1] = lens.k[2] = lens.k[3] = 0.0f;
  lens.centreShift = 0.0f;
  ASSERT_EQ(rig.producer->SetStereoDisplayMode(rig.window, L"SideBySide", MovenaGL::stereoLensMesh), 0);
  ASSERT_EQ(rig.producer->GetStereoLayout().cellsAcross(), 4);
  std::vector<uint8_t> frame;
  rig.RunGL([&] {
    void *view = rig.producer->GetRenderContext(rig.window, true);
    ASSERT_NE(view, nullptr);
    MGLPaintContextInterface *paint = AsFramePaint(view);
    MovenaGL::S3DRenderContextInterface *context = AsFrameRenderContext(paint);
    ASSERT_NE(context, nullptr);
    context->SelectParallaxView(0);  // right half
    paint->FillClearTarget(0xFFFFFFFFu, 0);
    // Side by side squeezes 64 columns into 32 and the lens halves that to 16, so x shrinks by 4
    // and y by 2. The 48 x 16 strip becomes 12 x 8, starting at (8, 16) in the left half and (40,
    // 16) in the right.
    paint->FillRectangle(0, 0, 48, 16, 0xFFFF0000u, 0, 0.0);
    context->SelectParallaxView(1);  // left half
    paint->FillClearTarget(0xFF0000FFu, 0);
    paint->FillRectangle(0, 0, 48, 16, 0xFF00FF00u, 0, 0.0);
    rig.producer->ReleaseRenderContext(rig.window, view, true);
    rig.producer->PresentView(rig.window, 0, true);
    frame = ReadWindowFrame();
  });
  ASSERT_EQ(frame.size(), kFrameBytes);
  // Left eye image at x 8-24, y 16-48, its strip at x 8-20, y 16-24; the right one 32 further.
  const struct {
    // Window (17, 19) maps back to eye pixel ((17 - 8) * 4, (19 - 16) * 2) = (36, 6), inside the
    // strip, and (10, 30) to (8, 28), below it. With x and y exchanged the strip would be tall,
    // and these two samples would trade colours.
    const char *what;
    int x, y;
    uint32_t colour;
  } rows[] = {
      {"left strip", 17, 19, 0x00FF00},         {"left below the strip", 10, 30, 0x0000FF},
      {"left past the strip's end", 22, 20, 0x0000FF}, {"left of the left image", 4, 32, 0},
      {"right of the left image", 28, 32, 0},    {"above the left image", 16, 10, 0},
      {"below the left image", 16, 54, 0},       {"right strip", 49, 19, 0xFF0000},
      {"right below the strip", 42, 30, 0xFFFFFF}, {"right past the strip's end", 54, 20, 0xFFFFFF},
      {"left of the right image", 36, 32, 0},    {"right of the right image", 60, 32, 0},
  };
  for (const auto &row : rows) {
    EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, row.x, row.y), row.colour))
        << row.what << ": " << std::hex << FramePixel(frame, row.x, row.y);
  }
}

TEST(ProducerFramesGL, AnaglyphComposesTheEyesIntoChannels) {
  gltest::Rig rig;
  SizeFrameViews(rig);
  // The left eye supplies red and the right eye green and blue. White on the left over black on
  // the right therefore gives pure red.
  ASSERT_EQ(rig.producer->SetStereoDisplayMode(rig.window, L"AnaglyphView", 0), 0);
  std::vector<uint8_t> frame;
  rig.RunGL([&] {
    void *view = rig.producer->GetRenderContext(rig.window, true);
    ASSERT_NE(view, nullptr);
    MGLPaintContextInterface *paint = AsFramePaint(view);
    MovenaGL::S3DRenderContextInterface *context = AsFrameRenderContext(paint);
    ASSERT_NE(context, nullptr);
    // The left eye (view 1) white, the right eye (view 0) black.
    context->SelectParallaxView(0);
    paint->FillClearTarget(0xFF000000u, 0);
    context->SelectParallaxView(1);
    paint->FillClearTarget(0xFFFFFFFFu, 0);
    rig.producer->ReleaseRenderContext(rig.window, view, true);
    rig.producer->PresentView(rig.window, 0, true);
    frame = ReadWindowFrame();
  });
  ASSERT_EQ(frame.size(), kFrameBytes);
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 32, 32), 0xFF0000));
  // A second point near the bottom left corner shows that the composition fills the window, not
  // just its middle.
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 3, 60), 0xFF0000));
  // Exchanged eyes: the white one now gives green and blue.
  ASSERT_EQ(rig.producer->SetStereoDisplayMode(rig.window, L"AnaglyphView", MovenaGL::stereoExchange), 0);
  // Presents the kept eye images again without painting. Red now comes from the black eye, hence
  // 0x00FFFF.
  rig.RunGL([&] {
    rig.producer->PresentView(rig.window, 0, true);
    frame = ReadWindowFrame();
  });
  ASSERT_EQ(frame.size(), kFrameBytes);
  EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 32, 32), 0x00FFFF));
}

// The composer goes with the device's shaders when the window is detached, and alone when a
// script removes it by name; the next frame composes through one made again.
TEST(ProducerFramesGL, AnaglyphComposesAgainAfterTheDeviceLetGoOfItsComposer) {
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released ? "device released" : "removed by name");
    gltest::Rig rig;
    SizeFrameViews(rig);
    ASSERT_EQ(rig.producer->SetStereoDisplayMode(rig.window, L"AnaglyphView", 0), 0);
    // The first pass makes the composer, so the second has one to lose. The stereo mode is not set
    // again in between, so it must outlast both ways of losing the composer.
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "before" : "after");
      if (pass == 1 && released) {
        // Detaching runs on the window's render thread, while attaching and sizing run on the
        // test's own thread.
        rig.window->RunOnRenderThread([&] { rig.producer->DetachWindow(rig.window); });
        rig.producer->AttachWindow(rig.window);
        SizeFrameViews(rig);
      } else if (pass == 1) {
        // Also proves that the first pass registered a composer under this name, since removing it
        // must succeed.
        ASSERT_TRUE(rig.producer->RemoveCustomShaderNamed(L"ANAGLYPH"));
      }
      std::vector<uint8_t> frame;
      rig.RunGL([&] {
        // Whatever the window shows from before must not pass for the composition.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Blue is a colour that this composition of black and white eyes does not give, so a frame
        // left over from the first pass cannot be taken for a new red one.
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        void *view = rig.producer->GetRenderContext(rig.window, true);
        ASSERT_NE(view, nullptr);
        MGLPaintContextInterface *paint = AsFramePaint(view);
        MovenaGL::S3DRenderContextInterface *context = AsFrameRenderContext(paint);
        ASSERT_NE(context, nullptr);
        context->SelectParallaxView(0);
        paint->FillClearTarget(0xFF000000u, 0);
        context->SelectParallaxView(1);
        paint->FillClearTarget(0xFFFFFFFFu, 0);
        rig.producer->ReleaseRenderContext(rig.window, view, true);
        rig.producer->PresentView(rig.window, 0, true);
        frame = ReadWindowFrame();
      });
      ASSERT_EQ(frame.size(), kFrameBytes);
      EXPECT_TRUE(gltest::RendererColourNear(FramePixel(frame, 32, 32), 0xFF0000));
      EXPECT_NE(rig.producer->GetCustomShaderAs(L"ANAGLYPH"), nullptr);
    }
  }
}

TEST(ProducerFramesGL, InterleavedRowsAlternateTheEyes) {
  gltest::Rig rig;
  SizeFrameViews(rig);
  ASSERT_EQ(rig.producer->SetStereoDisplayMode(rig.window, L"InterleavedView", 0), 0);
  std::vector<uint8_t> frame;
  rig.RunGL([&] {
    void *view = rig.producer->GetRenderContext(rig.window, true);
    ASSERT_NE(view, nullptr);
    MGLPaintContextInterface *paint = AsFramePaint(view);
    MovenaGL::S3DRenderContextInterface *context = AsFrameRenderContext(paint);
    ASSERT_NE(context, nullptr);
    context->SelectParallaxView(0);
    paint->FillClearTarget(0xFFFF0000u, 0);
    context->SelectParallaxView(1);
    paint->FillClearTarget(0xFF0000FFu, 0);
    rig.producer->ReleaseRenderContext(rig.window, view, true);
    rig.producer->PresentView(rig.window, 0, true);
    frame = ReadWindowFrame();
  });
  ASSERT_EQ(frame.size(), kFrameBytes);
  // Rows alternate between the two eyes; neighbouring rows show different views.
  int red = 0, blue = 0;
  // Four rows in the middle, each compared with the one below, so row 34 is read too. Which eye
  // takes the even rows is left open.
  for (int y = 30; y < 34; ++y) {
    const uint32_t here = FramePixel(frame, 32, y), below = FramePixel(frame, 32, y + 1);
    EXPECT_NE(here, below) << y;
    red += gltest::RendererColourNear(here, 0xFF0000) ? 1 : 0;
    blue += gltest::RendererColourNear(here, 0x0000FF) ? 1 : 0;
  }
  // Differing neighbours alone would also pass for blended colours. The counts require two rows of
  // pure red and two of pure blue among rows 30 to 33.
  EXPECT_EQ(red, 2);
  EXPECT_EQ(blue, 2);
}

}  // namespace
