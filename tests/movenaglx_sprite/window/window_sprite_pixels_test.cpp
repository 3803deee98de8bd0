// Real pixels of a window: a 320 x 240 tree (the window's fill colour, a background picture, a
// character with soft alpha edges, a message window -- a Konatu 24 px Japanese line with border
// and shadow, a link and a glyph half-way through its fade, on a half-transparent panel -- and a
// badge on the direct layer) painted by the window
// sprite's own paint interfaces through the window-view framework, once into the paint-buffer
// render context and once through OpenGL (Mesa, surfaceless EGL) read back, each compared with
// its golden PNG. The two rasterisers round differently along the scaled character's edges, so
// each has its own golden; along the unscaled row through the character's soft rim they agree.
// On each path the message drawn from a character atlas matches the one drawn glyph by glyph.
//
// RUXAL_WRITE_SPRITE_GOLDEN=1 rewrites the golden files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/context/s3d_hybrid_render_context.h"
#include "common/movenagl/font/mgl_font.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"
#include "message/konatu_message.h"
#include "sprite/sprite_test_support.h"
#include "tools/gl_rig/gl_rig.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLSprite;
using MovenaGL::MGLWindowSprite;

constexpr uint32_t kTreeWidth = 320;
constexpr uint32_t kTreeHeight = 240;
constexpr uint32_t kTreeFill = 0xFF183050;

// Hands the framework one render context for the view and the same one for the overlay.
class TreeTargetProducer : public MovenaGL::MGLWindowViewProducer {
 public:
  void *context = nullptr;
  int32_t AttachGLCurrent(SSystem::SObject *) override { return 0; }
  int32_t DetachGLCurrent(SSystem::SObject *) override { return 0; }
  int32_t AttachWindow(SSystem::SObject *) override { return 0; }
  void DetachWindow(SSystem::SObject *) override {}
  bool CanAttachGLCurrent() override { return true; }
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return nullptr; }
  void *GetRenderContext(SSystem::SObject *, bool) override { return context; }
  void *GetOverlayRenderContext(SSystem::SObject *, bool) override { return context; }
};

// Straight-alpha ARGB pixels into a premultiplied image.
MGLImage *MakeTreeImage(uint32_t width, uint32_t height, uint32_t (*pixel)(uint32_t x, uint32_t y)) {
  std::unique_ptr<MGLImage> image(sprite_test::MakeSolidImage(width, height, 0));
  if (image == nullptr) return nullptr;
  MovenaGL::MGLImageBufferInfo info{};
  auto *bytes = static_cast<uint8_t *>(image->LockBuffer(&info, MovenaGL::lockWrite, nullptr));
  if (bytes == nullptr) return nullptr;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t *row = bytes + static_cast<int64_t>(info.pitchLine) * y;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t argb = pixel(x, y);
      const uint32_t a = argb >> 24;
      row[4 * x + 0] = static_cast<uint8_t>((argb & 0xFF) * a / 255);
      row[4 * x + 1] = static_cast<uint8_t>(((argb >> 8) & 0xFF) * a / 255);
      row[4 * x + 2] = static_cast<uint8_t>(((argb >> 16) & 0xFF) * a / 255);
      row[4 * x + 3] = static_cast<uint8_t>(a);
    }
  }
  image->UnlockBuffer(MovenaGL::lockWrite);
  return image.release();
}

// A sky that darkens downwards with a band of ground.
uint32_t TreeBackgroundPixel(uint32_t x, uint32_t y) {
  if (y > 150) return 0xFF000000 | (0x30 + (x * 0x40 / 280)) << 16 | 0x6000 | 0x20;
  const uint32_t blue = 0xF0 - y / 2;
  return 0xFF000000 | (0x60 + y / 3) << 16 | (0x90 + y / 4) << 8 | blue;
}

// A disc with a soft edge: opaque in the middle, alpha falling to 0 at the rim.
uint32_t TreeCharacterPixel(uint32_t x, uint32_t y) {
  const double dx = (x + 0.5 - 40.0) / 40.0;
  const double dy = (y + 0.5 - 50.0) / 50.0;
  const double r = std::sqrt(dx * dx + dy * dy);
  if (r >= 1.0) return 0;
  const double alpha = r < 0.6 ? 1.0 : (1.0 - r) / 0.4;
  const auto a = static_cast<uint32_t>(std::lround(alpha * 255));
  return a << 24 | 0xE0 << 16 | (0x80 + y) << 8 | 0x40;
}

class WindowSpritePixels : public sprite_test::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    background_.reset(MakeTreeImage(280, 200, TreeBackgroundPixel));
    character_.reset(MakeTreeImage(80, 100, TreeCharacterPixel));
    badge_.reset(sprite_test::MakeSolidImage(24, 16, 0xC0F0F0F0));
    panel_.reset(sprite_test::MakeSolidImage(300, 76, 0xA0101828));
    ASSERT_TRUE(background_ && character_ && badge_ && panel_);
    message_test::RegisterKonatu();
  }
  void TearDown() override { MovenaGL::MGLFont::ReleaseAllFonts(); }

  // The message window: the panel and, over it, the message with its clock where the last glyph
  // is half faded in; its glyphs packed into a character atlas or each in its own image.
  MGLSprite *MakeMessageWindow(bool atlas) {
    auto *panel = new MGLSprite();
    panel->AttachImage(panel_.get(), nullptr);
    panel->SetPosition(10, 156);
    auto *message = message_test::MakeKonatuMessage(279, 67, atlas);
    message->SetPosition(10, 4);
    if (atlas) {
      const auto *packed = message->GetAtlas();
      EXPECT_TRUE(packed != nullptr && (packed->cursorX > 0 || packed->shelfTop > 0)) << "the glyphs are packed";
    }
    panel->AddOwnedChild(message);
    return panel;
  }

  // The window sprite's tree painted by one frame of its view framework into the target.
  void PaintTree(MovenaGL::S3DRenderContextInterface *context, bool withMessage, bool atlas = false) {
    auto *producer = new TreeTargetProducer;
    producer->context = context;
    MGLWindowSprite window(producer);
    window.SetFillBackColor(kTreeFill, true);
    auto *background = new MGLSprite();
    background->AttachImage(background_.get(), nullptr);
    background->SetPosition(20, 20);
    window.AddOwnedChild(background);
    auto *character = new MGLSprite();
    character->AttachImage(character_.get(), nullptr);
    character->SetCenterPosition(40, 50);
    character->SetPosition(170, 130);
    character->SetZoom(1.25, 1.25);
    window.AddOwnedChild(character);
    if (withMessage) window.AddOwnedChild(MakeMessageWindow(atlas));
    auto *badge = new MGLSprite();
    badge->AttachImage(badge_.get(), nullptr);
    badge->SetPosition(288, 8);
    window.GetDirectRoot()->AddOwnedChild(badge);
    // What creating the window installs.
    window.SetPaintInterface(&window.GetTreePaintInterface());
    window.SetOverlayPaintInterface(static_cast<MovenaGL::MGLPaintInterface *>(&window));
    window.GetViewFramework().ProduceFrame(&window, true, nullptr);
    // A deferring context still reads the tree's images: finish while they live.
    EXPECT_EQ(context->Finish(), 0);
    window.GetDirectRoot()->RemoveAllChildren();
    window.RemoveAllChildren();
  }

  static std::vector<uint8_t> ReadTreeRGBA(MGLImage *image) {
    return sprite_test::ReadImageRGBA(image, kTreeWidth, kTreeHeight);
  }

  // The largest difference of one channel between two pictures of the same size, and where.
  static int WorstChannel(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, size_t *worstAt) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      const int d = std::abs(int{a[i]} - int{b[i]});
      if (d > worst) {
        worst = d;
        *worstAt = i;
      }
    }
    return worst;
  }

  static void ExpectTreeWithin(const std::vector<uint8_t> &got, const std::string &golden, const std::string &name) {
    const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/" + golden;
    if (golden_png::RewriteRequested("RUXAL_WRITE_SPRITE_GOLDEN")) {
      ASSERT_TRUE(golden_png::WriteRGBA(path, kTreeWidth, kTreeHeight, got));
    }
    const std::vector<uint8_t> want = golden_png::ReadRGBA(path, kTreeWidth, kTreeHeight);
    ASSERT_FALSE(want.empty()) << path;
    ASSERT_EQ(got.size(), want.size()) << name;
    size_t worstAt = 0;
    EXPECT_LE(WorstChannel(got, want, &worstAt), 2) << name << ": pixel " << (worstAt / 4) % kTreeWidth << "," << (worstAt / 4) / kTreeWidth
                        << " channel " << worstAt % 4;
  }

  // The picture is what it says, whatever the golden holds: the fill at the corner, the
  // background, the opaque middle of the character, a rim that is neither, and the badge.
  static void ExpectTheTree(const std::vector<uint8_t> &rgba, bool withMessage) {
    auto at = [&](uint32_t x, uint32_t y) { return &rgba[(size_t{y} * kTreeWidth + x) * 4]; };
    EXPECT_EQ(at(2, 230)[0], 0x18);
    EXPECT_EQ(at(2, 230)[2], 0x50);
    EXPECT_NEAR(at(40, 40)[2], 0xF0 - 10, 3) << "sky";
    EXPECT_NEAR(at(170, 130)[0], 0xE0, 3) << "character";
    const uint8_t *rim = at(170 + 44, 130);  // about 0.88 of the radius: partly transparent
    EXPECT_NE(rim[0], at(170 + 80, 130)[0]);
    EXPECT_LT(rim[0], 0xD0);
    EXPECT_GE(at(300, 14)[0], 0x80) << "the direct layer's badge over the fill";
    if (!withMessage) return;
    // Light glyph bodies on the message's first line, the blue link on its second.
    int light = 0, blue = 0;
    for (uint32_t y = 160; y < 192; ++y) {
      for (uint32_t x = 20; x < 250; ++x) light += at(x, y)[0] > 0xE0 && at(x, y)[1] > 0xE0;
    }
    for (uint32_t y = 188; y < 226; ++y) {
      for (uint32_t x = 20; x < 90; ++x) blue += at(x, y)[2] > 0xC0 && at(x, y)[0] < 0x60;
    }
    EXPECT_GT(light, 300) << "the message's first line";
    EXPECT_GT(blue, 60) << "the link";
  }

  // The tree through the paint-buffer render context.
  std::vector<uint8_t> PaintThroughPaintBuffer(bool atlas) {
    std::unique_ptr<MovenaGL::S3DRenderContextInterface> context(
        new MovenaGL::S3DHybridRenderContext(nullptr, false, new MovenaGL::MGLPaintBuffer()));
    std::unique_ptr<MGLImage> target(sprite_test::MakeSolidImage(kTreeWidth, kTreeHeight, 0));
    if (!target || context->AttachTargetImage(target.get(), nullptr, nullptr) != 0) return {};
    PaintTree(context.get(), true, atlas);
    context->DetachTargetImage();
    return ReadTreeRGBA(target.get());
  }

  // The tree through OpenGL, read back; the caller holds the GL rig.
  std::vector<uint8_t> PaintThroughOpenGL(bool atlas) {
    std::unique_ptr<MovenaGL::S3DRenderContextInterface> context(
        MovenaGL::mglCreateRenderContext(MovenaGL::renderModeStandard));
    EXPECT_NE(context, nullptr);
    if (context == nullptr) return {};
    EXPECT_TRUE(context->IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::S3DOpenGLBufferedRenderer)))
        << "drawing goes through OpenGL";
    // Cleared to nothing the tree draws: a frame GL did not draw fails the comparison.
    std::unique_ptr<MGLImage> target(sprite_test::MakeSolidImage(kTreeWidth, kTreeHeight, 0));
    if (!target || context->AttachTargetImage(target.get(), nullptr, nullptr) != 0) return {};
    PaintTree(context.get(), true, atlas);
    EXPECT_EQ(context->DetachTargetImage(), 0);
    return ReadTreeRGBA(target.get());
  }

  // The whole picture drawn from the atlas against the one drawn glyph by glyph.
  static void ExpectAtlasWithinOne(const std::vector<uint8_t> &atlas, const std::vector<uint8_t> &plain,
                                   const std::string &name) {
    ASSERT_EQ(atlas.size(), plain.size()) << name;
    size_t worstAt = 0;
    EXPECT_LE(WorstChannel(atlas, plain, &worstAt), 1) << name << " with and without an atlas: pixel " << (worstAt / 4) % kTreeWidth << ","
                        << (worstAt / 4) / kTreeWidth << " channel " << worstAt % 4;
  }

  std::unique_ptr<MGLImage> background_, character_, badge_, panel_;
};

TEST_F(WindowSpritePixels, PaintBufferContextMatchesItsGolden) {
  const std::vector<uint8_t> drawn = PaintThroughPaintBuffer(false);
  ASSERT_EQ(drawn.size(), size_t{kTreeWidth} * kTreeHeight * 4);
  ExpectTheTree(drawn, true);
  ExpectTreeWithin(drawn, "window_sprite_tree_320.png", "paint buffer");
  ExpectAtlasWithinOne(PaintThroughPaintBuffer(true), drawn, "paint buffer");
}

TEST_F(WindowSpritePixels, OpenGLContextMatchesItsGolden) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext());
  const std::vector<uint8_t> drawn = PaintThroughOpenGL(false);
  ASSERT_EQ(drawn.size(), size_t{kTreeWidth} * kTreeHeight * 4);
  ExpectTheTree(drawn, true);
  ExpectTreeWithin(drawn, "window_sprite_tree_gl_320.png", "OpenGL");
  ExpectAtlasWithinOne(PaintThroughOpenGL(true), drawn, "OpenGL");
  // The rim's premultiplied colours blend as the paint buffer blends them (multiplied by their
  // alpha twice, the rim came out up to 57 darker).
  const std::vector<uint8_t> painted =
      golden_png::ReadRGBA(std::string(RUXAL_FIXTURE_DIR) + "/images/window_sprite_tree_320.png", kTreeWidth,
                           kTreeHeight);
  ASSERT_FALSE(painted.empty());
  for (uint32_t x = 196; x < 222; ++x) {
    const size_t at = (size_t{130} * kTreeWidth + x) * 4;
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(drawn[at + c], painted[at + c], 4) << "rim x " << x << " channel " << c;
  }
}

}  // namespace
