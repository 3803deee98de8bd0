// Layers with pictures: images that scenario commands load into layers, the cross-fade of a
// buffered layer, and a screen drawn through OpenGL on the GL rig and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "scenario/graphics/ngl_graphics_layer.h"
#include "scenario/graphics/ngl_graphics_processor.h"
#include "scenario_host_fixture.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using SellundraGL::NGLGraphicsLayer;
using SellundraGL::NGLGraphicsProcessor;

// A 24-bit bottom-up BMP of one colour, written by hand: the smallest file the image codecs read.
void WriteSolidBmp(const std::filesystem::path &path, uint32_t width, uint32_t height, uint32_t rgb) {
  // Rows of a BMP are padded to a multiple of 4 bytes: a width of 4 needs 12 bytes and stays 12, a
  // width of 5 needs 15 and takes 16.
  const uint32_t row = (width * 3 + 3) & ~3u;
  // A 4 x 4 picture takes 54 + 12 * 4 = 102 bytes. The buffer starts as zeros, so header fields
  // not set below stay 0, among them the compression, where 0 means plain pixels.
  const uint32_t size = 54 + row * height;
  std::vector<uint8_t> bytes(size, 0);
  // Writes the low byte first, as the format wants, whatever the byte order of the machine.
  auto put32 = [&bytes](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, size);
  // The pixels start after the 14-byte file header and the 40-byte info header.
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  // One plane, then 24 bits per pixel; both are 16-bit fields whose high byte stays 0.
  bytes[26] = 1;
  bytes[28] = 24;
  put32(34, row * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t *p = &bytes[54 + y * row + x * 3];
      // Pixels are stored blue, green, red: 0xFF0000 puts 0xFF into the third byte.
      p[0] = static_cast<uint8_t>(rgb);
      p[1] = static_cast<uint8_t>(rgb >> 8);
      p[2] = static_cast<uint8_t>(rgb >> 16);
    }
  }
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // when the function returns.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), size);
}

class GraphicsPictures : public scenario_test::ScenarioHost {
 protected:
  // Named after the seed and the process id, so that test processes running side by side do not
  // share or delete each other's pictures.
  std::filesystem::path folder_;

  void SetUp() override {
    ScenarioHost::SetUp();
    folder_ = std::filesystem::temp_directory_path() /
              ("ruxal_scenario_pictures_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               std::to_string(::getpid()));
    for (const char *root : {"storage", "local", "game"}) std::filesystem::create_directories(folder_ / root);
    // Pictures open through the file roots, from the storage root here.
    SSystem::SystemPaths paths;
    paths.storage_root = (folder_ / "storage").string();
    paths.local_root = (folder_ / "local").string();
    paths.game_root = (folder_ / "game").string();
    // A fatal failure here keeps the test body from running; TearDown runs all the same.
    ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths));
    SSystem::RegisterURLRoots();
    // Paired with ReleaseStandardDecoders in TearDown, as the URL roots are with their own
    // release.
    MovenaGL::MGLImage::RegisterStandardDecoders();
    WriteSolidBmp(folder_ / "storage" / "red.bmp", 4, 4, 0xFF0000);
    WriteSolidBmp(folder_ / "storage" / "blue.bmp", 4, 4, 0x0000FF);
  }
  void TearDown() override {
    // The host and its layers go first, while the decoders and file roots they loaded through are
    // still there.
    ScenarioHost::TearDown();
    MovenaGL::MGLImage::ReleaseStandardDecoders();
    SSystem::ReleaseURLRoots();
    // With an error code passed in, a failed removal does not throw out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Picture(const char *name) { return (folder_ / "storage" / name).string(); }
  NGLGraphicsProcessor *G() { return Find<NGLGraphicsProcessor>(*host); }
  NGLGraphicsLayer *Layer(const wchar_t *path) {
    // Null both when the path finds nothing and when it finds a sprite that is not a layer.
    return BSLCast<NGLGraphicsLayer>(NGLGraphicsLayer::FindLayerByPath(G()->GetCurrentScreen(), path));
  }
};

TEST_F(GraphicsPictures, BufferedLayerCrossFadesItsImages) {
  // Small style sizes keep the buffered layer at 16 x 16.
  Configure(*host, "<configuration><graphics><styles layer_width=\"16\" layer_height=\"16\"/></graphics></configuration>");
  Start("<screen_init layer_type=\"layer\"/><screen_select/><layer_create class=\"layer\" layer_type=\"buf_layer\" id=\"bg\"/>"
        "<layer_image layer=\"bg\" file=\"" + Picture("red.bmp") + "\" fade=\"100\"/><wait time=\"50\"/>"
        "<layer_image layer=\"bg\" file=\"" + Picture("blue.bmp") + "\" fade=\"100\"/>"
        "<layer_image layer=\"bg\" file=\"" + Picture("none.bmp") + "\" fade=\"100\"/>");
  // Runs the commands as far as the wait, so only the red image has been loaded at this point.
  Step(16);
  NGLGraphicsLayer *bg = Layer(L"bg");
  ASSERT_NE(bg, nullptr);
  EXPECT_TRUE(bg->IsBuffered());
  NGLGraphicsLayer *red = bg->GetImageHolder();
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->GetId().Compare(L"@sub"), 0);
  EXPECT_EQ(red->GetParameter().nTransparency, 256);  // fading in from invisible
  Step(50);
  // Half of the 100 ms fade has passed: 256 falls to about 128, with a little room for rounding.
  EXPECT_NEAR(red->GetParameter().nTransparency, 128, 2);
  Step(16);  // the wait ends, the next image starts fading in
  NGLGraphicsLayer *blue = bg->GetImageHolder();
  // Each image gets a holder of its own. The former one becomes the outgoing holder and changes
  // its id from "@sub", which frees that name for the new one.
  ASSERT_NE(blue, red);
  EXPECT_EQ(bg->GetOutgoingHolder(), red);
  EXPECT_EQ(red->GetId().Compare(L"$<fadeout>"), 0);
  EXPECT_EQ(red->GetParameter().nTransparency, 0);  // flushed to the end of its fade first
  EXPECT_EQ(bg->GetChildCount(), 2u);
  EXPECT_EQ(bg->GetImageHolder(), blue);  // a file that does not load changes nothing
  Step(50);
  // Blue is 50 ms into its 100 ms fade, and the outgoing holder stays underneath until that time
  // is over.
  EXPECT_EQ(bg->GetOutgoingHolder(), red);  // still fading out: it stays
  EXPECT_EQ(bg->GetChildCount(), 2u);
  // 170 ms in all since blue was loaded, past the end of the fade.
  Step(120);
  EXPECT_EQ(bg->GetOutgoingHolder(), nullptr);  // gone once its fade ended
  EXPECT_EQ(bg->GetChildCount(), 1u);
  EXPECT_EQ(blue->GetParameter().nTransparency, 0);
  // The picture that could not be loaded left no message either.
  EXPECT_TRUE(trace.text.empty());
}

// The image holder stands at the style's offset above the old one; an image loaded while the
// previous one still fades out takes the place of that outgoing holder at once.
TEST_F(GraphicsPictures, AThirdImageReplacesTheOutgoingHolderAtOnce) {
  Configure(*host, "<configuration><graphics><styles layer_width=\"16\" layer_height=\"16\" offset_x=\"3\" offset_y=\"2\"/>"
                   "</graphics></configuration>");
  // No wait stands between the three images, so all are loaded within one step, while the earlier
  // fades have hardly begun.
  Start("<screen_init layer_type=\"layer\"/><screen_select/><layer_create class=\"layer\" layer_type=\"buf_layer\" id=\"bg\"/>"
        "<layer_image layer=\"bg\" file=\"" + Picture("red.bmp") + "\" fade=\"100\"/>"
        "<layer_image layer=\"bg\" file=\"" + Picture("blue.bmp") + "\" fade=\"100\"/>"
        "<layer_image layer=\"bg\" file=\"" + Picture("red.bmp") + "\" fade=\"100\"/>");
  Step(16);
  NGLGraphicsLayer *bg = Layer(L"bg");
  ASSERT_NE(bg, nullptr);
  // Three images but two children: the first holder was dropped when the second became the
  // outgoing one.
  EXPECT_EQ(bg->GetChildCount(), 2u);
  NGLGraphicsLayer *holder = bg->GetImageHolder();
  NGLGraphicsLayer *outgoing = bg->GetOutgoingHolder();
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(outgoing, nullptr);
  // The style has no priority of its own, so the 1 comes from standing one above the old holder.
  EXPECT_EQ(holder->GetPriority(), 1);
  EXPECT_EQ(outgoing->GetPriority(), 0);
  EXPECT_DOUBLE_EQ(holder->GetParameter().vDst[0], 3.0);
  EXPECT_DOUBLE_EQ(holder->GetParameter().vDst[1], 2.0);
  EXPECT_EQ(bg->GetChildAt(0), outgoing);  // by priority: the one fading in draws above
  EXPECT_EQ(bg->GetChildAt(1), holder);
  EXPECT_TRUE(trace.text.empty());
}

TEST_F(GraphicsPictures, ScreenDrawnThroughOpenGL) {
  // Declared before the renderer, so it is destroyed after it and the GL context outlasts
  // everything drawn with it.
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext());
  Run("<screen_init layer_type=\"layer\"/><screen_select/>"
      "<layer_create class=\"image\" layer_type=\"layer\" id=\"pic\" file=\"" + Picture("red.bmp") + "\" x=\"10\" y=\"20\"/>"
      "<layer_create class=\"image\" layer_type=\"layer\" id=\"gone\" file=\"" + Picture("blue.bmp") + "\" x=\"2\" y=\"2\" visible=\"0\"/>");
  ASSERT_EQ(trace.text, u"");
  ASSERT_NE(Layer(L"pic"), nullptr);

  std::unique_ptr<MovenaGL::S3DRenderContextInterface> renderer(
      MovenaGL::mglCreateRenderContext(MovenaGL::renderModeStandard));
  ASSERT_NE(renderer, nullptr);
  MovenaGL::MGLImage target;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 32;
  info.height = 32;
  ASSERT_EQ(target.CreateBuffer(&info, 0, 1, 0), 0);
  ASSERT_EQ(renderer->AttachTargetImage(&target, nullptr, nullptr), 0);
  // Opaque black, so a pixel that nothing was drawn on reads as 0 once its alpha is masked off.
  renderer->FillClearTarget(0xFF000000u, 0);
  // Buffers are brought up to date before the tree is drawn from them.
  root.UpdateBufferImage(0);
  root.Draw(renderer.get(), nullptr, 0);
  // The drawing is finished and the image detached before any pixel of it is read.
  EXPECT_EQ(renderer->Finish(), 0);
  EXPECT_EQ(renderer->DetachTargetImage(), 0);
  auto at = [&target](int32_t x, int32_t y) {
    uint32_t argb = 0;
    MovenaGL::MGLImage::GetPixelARGB(&target, &argb, x, y);
    return argb & 0xFFFFFFu;
  };
  // The 4 x 4 picture at 10,20 covers x 10 to 13 and y 20 to 23; the checks at x 9 and 14 lie just
  // outside its edges.
  for (int32_t y = 20; y < 24; ++y) {
    for (int32_t x = 10; x < 14; ++x) EXPECT_EQ(at(x, y), 0xFF0000u) << x << "," << y;
  }
  EXPECT_EQ(at(9, 21), 0u);
  EXPECT_EQ(at(14, 21), 0u);
  // The blue layer would cover 2 to 5 in both directions if it were visible.
  EXPECT_EQ(at(3, 3), 0u);  // the invisible layer shows nothing
}

}  // namespace
