// A MessageSprite in dynamic mode drawn through OpenGL on the GL rig and read back, frame after
// frame: its glyphs come from the character atlas whose texture the first frame uploads, and
// the later frames still show the same letters (under ASan: from pixels that are still alive).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "platform/sdl/fonts/opentype_font.h"
#include "bindings/lindrel/objects/message/bvs_message_sprite.h"
#include "sprite/sprite_method_fixture.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

constexpr uint32_t kDynamicWidth = 160, kDynamicHeight = 48;
constexpr uint32_t kDynamicBackground = 0xFF000000u;

class MessageDynamicGL : public spritetest::SpriteMethodFixture {
 protected:
  ~MessageDynamicGL() override { MovenaGL::MGLFont::ReleaseAllFonts(); }

  // Draws the tree under root through an OpenGL render context; the count of light pixels.
  int DrawLightPixels(MovenaGL::MGLSprite &root) {
    std::unique_ptr<MovenaGL::S3DRenderContextInterface> renderer(
        MovenaGL::mglCreateRenderContext(MovenaGL::renderModeStandard));
    EXPECT_NE(renderer, nullptr);
    auto target = std::make_unique<MovenaGL::MGLImage>();
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = kDynamicWidth;
    info.height = kDynamicHeight;
    if (renderer == nullptr || target->CreateBuffer(&info, 0, 1, 0) != 0) return -1;
    EXPECT_EQ(renderer->AttachTargetImage(target.get(), nullptr, nullptr), 0);
    renderer->FillClearTarget(kDynamicBackground, 0);
    root.UpdateBufferImage(0);
    root.Draw(renderer.get(), nullptr, 0);
    EXPECT_EQ(renderer->Finish(), 0);
    EXPECT_EQ(renderer->DetachTargetImage(), 0);
    int light = 0;
    for (uint32_t y = 0; y < kDynamicHeight; ++y) {
      for (uint32_t x = 0; x < kDynamicWidth; ++x) {
        uint32_t argb = 0;
        MovenaGL::MGLImage::GetPixelARGB(target.get(), &argb, static_cast<int32_t>(x), static_cast<int32_t>(y));
        light += (argb & 0xFF) > 0xC0 && ((argb >> 16) & 0xFF) > 0xC0;
      }
    }
    return light;
  }
};

TEST_F(MessageDynamicGL, DynamicModeMessageKeepsItsLettersFrameAfterFrame) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext());
  auto bytes = kestrin::platform::sdl::ReadFontFile(L"/usr/share/fonts/truetype/konatu/Konatu.ttf",
                                                    kestrin::platform::sdl::OpenHostFontFile);
  ASSERT_NE(bytes, nullptr) << "fonts-konatu is missing (build.sh installs it)";
  MovenaGL::MGLFont::RegisterFontFace(L"Konatu", new kestrin::platform::sdl::OpenTypeFont(bytes, L"Konatu", false));

  MovenaGL::MGLSprite root;
  auto message = std::make_unique<BVSMessageSprite>();
  ASSERT_EQ(Call(*message, L"CreateMessage", {Int(150), Int(40)}).Integer(), 0);
  Call(*message, L"SetFontFace", {Text(L"Konatu")});
  ASSERT_EQ(Call(*message, L"EnableDynamicMode", {Int(1)}).Integer(), 0);
  message->GetNative()->SetPosition(4, 4);
  root.AddChild(message->GetNative());

  const std::wstring first = L"\u3053\u3093\u306B\u3061\u306F";
  ASSERT_EQ(Call(*message, L"OutputMessage", {Text(first.c_str())}).Integer(), static_cast<int64_t>(first.size()));
  Call(*message, L"FlushMessage");
  const int shown = DrawLightPixels(root);
  EXPECT_GT(shown, 60) << "the first frame shows the letters";
  // The same page again, then more letters placed in the atlas after its first upload.
  EXPECT_EQ(DrawLightPixels(root), shown);
  const std::wstring more = L"\u4E16\u754C";
  ASSERT_EQ(Call(*message, L"OutputMessage", {Text(more.c_str())}).Integer(), static_cast<int64_t>(more.size()));
  Call(*message, L"FlushMessage");
  EXPECT_GT(DrawLightPixels(root), shown);
  root.DetachChild(message->GetNative());
}

}  // namespace
