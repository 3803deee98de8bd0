// Message pictures in Konatu, each against a golden of its own, through the paint buffer and
// through OpenGL: ruby over kanji, a line that wraps, vertical writing with ruby, and a
// rotated, zoomed message. Each golden is also seen to refuse the same picture one pixel off,
// so a shifted layout cannot pass.
//
// RUXAL_WRITE_MESSAGE_GOLDEN=1 rewrites the golden files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "message/konatu_message.h"
#include "message/message_test_support.h"
#include "sprite/sprite_test_support.h"
#include "tools/gl_rig/gl_rig.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLSpriteMessage;

// Side of the square picture in pixels. The golden file names end in the same number, so a new
// side needs a new suffix and new files.
constexpr uint32_t kGoldenSide = 160;
// Opaque ARGB. No colour channel is above 0x40, far below the 0xC0 that BrightPixels asks for, so
// the background never counts as text.
constexpr uint32_t kGoldenBackground = 0xFF203040;

// One row of the scene table. The name goes into the golden's file name, so renaming a scene means
// renaming its two files.
struct GoldenScene {
  const char *name;
  const wchar_t *markup;
  bool vertical;
  int32_t right, bottom;  // the writable rectangle from (0, 0)
  // A rotation of 0 with a zoom of 1 keeps the message upright at its plain position; any other
  // pair takes the centred placement in MakeGoldenScene.
  double rotation, zoom;
};

const GoldenScene kGoldenScenes[] = {
    {"ruby", L"<ruby reading=\"\u304B\u3093\u3058\">\u6F22\u5B57</ruby>\u3092\u8AAD\u3080", false, 139, 139, 0, 1},
    {"wrapped", L"Words wrap at the edge of the box.", false, 119, 139, 0, 1},
    {"vertical", L"<ruby reading=\"\u305F\u3066\">\u7E26</ruby>\u66F8\u304D\u306E\u6587\u5B57\u3002", true, 139, 139, 0, 1},
    {"rotated", L"\u56DE\u8EE2\u3068\u62E1\u5927", false, 139, 139, 20, 1.25},
};

// The renderer is part of the name, so "sw" and "gl" have separate files, for example
// message_ruby_sw_160.png and message_ruby_gl_160.png.
std::string GoldenPath(const GoldenScene &scene, const char *renderer) {
  return std::string(RUXAL_FIXTURE_DIR) + "/images/message_" + scene.name + "_" + renderer + "_160.png";
}

// The message on a root sprite, every glyph shown; `shift` moves it right by whole pixels.
std::unique_ptr<MovenaGL::MGLSprite> MakeGoldenScene(const GoldenScene &scene, int shift) {
  // Held by a raw pointer until AddOwnedChild hands it to the root.
  auto *message = new MGLSpriteMessage();
  MovenaGL::MGLSpriteTextStyle::TextStyle style;
  style.font = {0, 20, L"Konatu"};
  style.context.rectWritable = {0, 0, scene.right, scene.bottom};
  style.context.flagVertical = scene.vertical ? 1 : 0;
  style.context.pitchLine = 30;
  message->SetTextStyle(style);
  message->AddMessageXML(scene.markup);
  // Ends the timed display, so the picture does not depend on any clock.
  message->FlushMessage();
  message->SetPosition(10 + shift, 10);
  if (scene.rotation != 0 || scene.zoom != 1) {
    // Turned and zoomed about the middle of its first line, placed mid-picture.
    message->SetCenterPosition(50, 12);
    // Replaces the position set above: with a centre set, the position places the point (50, 12)
    // of the message, not its corner.
    message->SetPosition(75 + shift, 70);
    message->SetRotation(scene.rotation);
    message->SetZoom(scene.zoom, scene.zoom);
  }
  auto root = std::make_unique<MovenaGL::MGLSprite>();
  root->AddOwnedChild(message);
  return root;
}

// The target is declared before the painter and so outlives it. Painting is finished and the image
// detached before its pixels are read back.
std::vector<uint8_t> PaintWithBuffer(MovenaGL::MGLSprite *root) {
  std::unique_ptr<MGLImage> target(sprite_test::MakeSolidImage(kGoldenSide, kGoldenSide, kGoldenBackground));
  MovenaGL::MGLPaintBuffer painter;
  EXPECT_EQ(painter.AttachTargetImage(target.get(), nullptr, nullptr), 0);
  root->UpdateBufferImage(0);
  root->Draw(&painter, nullptr, 0);
  painter.Finish();
  painter.DetachTargetImage();
  return sprite_test::ReadImageRGBA(target.get(), kGoldenSide, kGoldenSide);
}

std::vector<uint8_t> PaintWithGL(MovenaGL::MGLSprite *root) {
  std::unique_ptr<MovenaGL::S3DRenderContextInterface> context(
      MovenaGL::mglCreateRenderContext(MovenaGL::renderModeStandard));
  EXPECT_NE(context, nullptr);
  // ASSERT cannot be used in a function that returns a value. The empty vector makes the size
  // check in CheckAgainstGolden fail instead of going on through a null context.
  if (context == nullptr) return {};
  std::unique_ptr<MGLImage> target(sprite_test::MakeSolidImage(kGoldenSide, kGoldenSide, kGoldenBackground));
  EXPECT_EQ(context->AttachTargetImage(target.get(), nullptr, nullptr), 0);
  context->FillClearTarget(kGoldenBackground, 0);
  root->UpdateBufferImage(0);
  root->Draw(context.get(), nullptr, 0);
  EXPECT_EQ(context->Finish(), 0);
  EXPECT_EQ(context->DetachTargetImage(), 0);
  return sprite_test::ReadImageRGBA(target.get(), kGoldenSide, kGoldenSide);
}

int WorstDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  // Bytes differ by 255 at most, so 256 marks pictures of unequal size and can never pass as a
  // match.
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
  return worst;
}

// Bright glyph pixels: the picture must hold text at all.
int BrightPixels(const std::vector<uint8_t> &rgba) {
  int n = 0;
  // Steps over whole RGBA pixels and adds 1 where red, green and blue are all above 0xC0. Alpha is
  // not looked at.
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) n += rgba[i] > 0xC0 && rgba[i + 1] > 0xC0 && rgba[i + 2] > 0xC0;
  return n;
}

// Konatu is registered after the base set-up, and before any scene names it as its font.
class MessageGoldensTest : public message_test::MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    message_test::RegisterKonatu();
  }

  // Paints the scene, optionally rewrites its golden, then compares. The file is read back even
  // after a rewrite, so a rewriting run still goes through every check below.
  void CheckAgainstGolden(const GoldenScene &scene, const char *renderer,
                          std::vector<uint8_t> (*paint)(MovenaGL::MGLSprite *)) {
    SCOPED_TRACE(std::string(scene.name) + " " + renderer);
    // The temporary scene lives until the end of this full expression, so the raw pointer is valid
    // for the whole paint call.
    const std::vector<uint8_t> drawn = paint(MakeGoldenScene(scene, 0).get());
    ASSERT_EQ(drawn.size(), size_t{kGoldenSide} * kGoldenSide * 4);
    const std::string path = GoldenPath(scene, renderer);
    if (golden_png::RewriteRequested("RUXAL_WRITE_MESSAGE_GOLDEN")) {
      ASSERT_TRUE(golden_png::WriteRGBA(path, kGoldenSide, kGoldenSide, drawn));
    }
    const std::vector<uint8_t> golden = golden_png::ReadRGBA(path, kGoldenSide, kGoldenSide);
    ASSERT_FALSE(golden.empty()) << path;
    EXPECT_GT(BrightPixels(drawn), 150);
    // Allows a rounding difference of 2 in 255 per channel.
    EXPECT_LE(WorstDifference(drawn, golden), 2);
    // Builds the scene afresh one pixel to the right. Some channel must then be off by more than
    // 64, which proves that this golden has edges sharp enough to notice the shift.
    const std::vector<uint8_t> shifted = paint(MakeGoldenScene(scene, 1).get());
    EXPECT_GT(WorstDifference(shifted, golden), 64) << "one pixel off must not pass";
  }
};

TEST_F(MessageGoldensTest, PaintBufferPicturesMatchTheirGoldens) {
  // A failed ASSERT in CheckAgainstGolden ends that scene alone; the loop goes on, and the scoped
  // trace names the scene that failed.
  for (const GoldenScene &scene : kGoldenScenes) CheckAgainstGolden(scene, "sw", PaintWithBuffer);
}

TEST_F(MessageGoldensTest, OpenGLPicturesMatchTheirGoldens) {
  // Has to stay in scope for the whole loop, since the painting contexts are created while its
  // window holds the OpenGL context.
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext());
  for (const GoldenScene &scene : kGoldenScenes) CheckAgainstGolden(scene, "gl", PaintWithGL);
}

}  // namespace
