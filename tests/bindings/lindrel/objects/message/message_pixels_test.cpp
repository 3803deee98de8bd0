// Real pixels through the script MessageSprite: a Konatu 24 px Japanese line, its border from
// SetFontBordering and its shadow from a skin style, a colour escape in the middle, flushed and
// painted on a dark background, against a golden PNG (each channel within 2).
//
// RUXAL_WRITE_SCRIPT_MESSAGE_GOLDEN=1 rewrites the golden file from the current output.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "platform/sdl/fonts/opentype_font.h"
#include "bindings/lindrel/objects/message/bvs_message_sprite.h"
#include "sprite/sprite_method_fixture.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/support/golden_png.h"

namespace {

// Paints one finished message page into an image and compares it with a stored picture.
// DialogueSkin supplies the style from XML, the test adds border, speed and text through script
// calls, and PaintRGBA draws the sprite tree and returns packed RGBA bytes. The font must be
// registered before text is laid out, and the page flushed before it is painted, because its
// letters otherwise appear over time. Colour counts in fixed regions follow the comparison, so a
// golden file rewritten from a wrong picture does not pass by itself.
constexpr uint32_t kWidth = 320, kHeight = 64;
constexpr uint32_t kBackground = 0xFF283040;

// The path is built on the first call and the reference stays good for the rest of the run.
const std::string &GoldenPath() {
  static const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/script_message_konatu_320x64.png";
  return path;
}

class DialogueSkin : public MovenaGL::MGLSkinManager {
 public:
  // The XML text and its file object last until the constructor ends, so the document is read here
  // and kept for FindStyle.
  DialogueSkin() {
    std::string xml =
        "<style><font face=\"Konatu\" size=\"24\"/><shadow color=\"0\" transparency=\"128\" x=\"2\" y=\"2\"/></style>";
    SSystem::SMemoryReferenceFile file(xml.data(), xml.size());
    document_.ReadDocument(&file, &document_, 1);
  }
  // Answers the single name "dialogue" and gives null for others. The element belongs to
  // document_, so it may be used as long as the skin lives.
  SSystem::SXMLDocument *FindStyle(const wchar_t *id) override {
    return std::wstring(id) == L"dialogue" ? document_.FindElement(SSystem::SXMLDocument::xmlTag, L"style") : nullptr;
  }

 private:
  SSystem::SXMLDocument document_;
};

// Gives an empty vector on any failure, which the caller's size check turns into a test failure.
// The fill lock is released before the painter attaches, and the painter finishes and detaches
// before the pixels are locked again for reading.
std::vector<uint8_t> PaintRGBA(MovenaGL::MGLSprite *root) {
  MovenaGL::MGLImage target;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = kWidth;
  info.height = kHeight;
  if (target.CreateBuffer(&info, 0, 1, 0) != 0) return {};
  MovenaGL::MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(target.LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
  if (pixels == nullptr) return {};
  for (uint32_t y = 0; y < kHeight; ++y) {
    // Rows are found by the pitch reported by the lock, which need not be width * 4. It is widened
    // to 64 bits before it is multiplied.
    auto *row = reinterpret_cast<uint32_t *>(pixels + static_cast<int64_t>(locked.pitchLine) * y);
    for (uint32_t x = 0; x < kWidth; ++x) row[x] = kBackground;
  }
  target.UnlockBuffer(MovenaGL::lockWrite);
  MovenaGL::MGLPaintBuffer painter;
  if (painter.AttachTargetImage(&target, nullptr, nullptr) != 0) return {};
  root->UpdateBufferImage(0);
  root->Draw(&painter, nullptr, 0);
  painter.Finish();
  painter.DetachTargetImage();
  // Locked anew, since the pointer and layout of the first lock ended with its unlock.
  pixels = static_cast<uint8_t *>(target.LockBuffer(&locked, MovenaGL::lockRead, nullptr));
  if (pixels == nullptr) return {};
  std::vector<uint8_t> rgba(kWidth * kHeight * 4);
  for (uint32_t y = 0; y < kHeight; ++y) {
    const uint8_t *row = pixels + static_cast<int64_t>(locked.pitchLine) * y;
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t *out = &rgba[(y * kWidth + x) * 4];
      // The image holds blue first and the golden format red first. The background is stored as 40
      // 30 28 FF and comes out as 28 30 40 FF.
      out[0] = row[4 * x + 2];
      out[1] = row[4 * x + 1];
      out[2] = row[4 * x + 0];
      out[3] = row[4 * x + 3];
    }
  }
  target.UnlockBuffer(MovenaGL::lockRead);
  return rgba;
}

class ScriptMessagePixels : public spritetest::SpriteMethodFixture {
 protected:
  ~ScriptMessagePixels() override { MovenaGL::MGLFont::ReleaseAllFonts(); }
};

TEST_F(ScriptMessagePixels, FlushedKonatuLineMatchesItsGolden) {
  auto bytes = kestrin::platform::sdl::ReadFontFile(L"/usr/share/fonts/truetype/konatu/Konatu.ttf",
                                                    kestrin::platform::sdl::OpenHostFontFile);
  ASSERT_NE(bytes, nullptr) << "fonts-konatu is missing (build.sh installs it)";
  MovenaGL::MGLFont::RegisterFontFace(L"Konatu", new kestrin::platform::sdl::OpenTypeFont(bytes, L"Konatu", false));

  MovenaGL::MGLSprite root;
  auto message = std::make_unique<BVSMessageSprite>();
  ASSERT_EQ(Call(*message, L"CreateMessage", {Int(300), Int(48)}).Integer(), 0);
  // The style is attached before the border calls, so that they work on top of the decoration it
  // brings.
  ASSERT_EQ(message->AttachStyleManager(std::make_shared<DialogueSkin>(), L"dialogue"), 0);
  Call(*message, L"SetFontBordering", {Int(1)});
  message->GetBridge()->OutputDecoration().rgbaBorder = 0xFF202020;
  // 50 ms a letter with a fade of 200 ms keeps the text pending, which is what the checks before
  // and after FlushMessage rely on.
  Call(*message, L"SetDefaultMsgSpeed", {Int(50), Int(200)});
  const std::wstring line = L"\u3053\u3093\u306B\u3061\u306F\u3001\\c;FFC040:\u4E16\u754C\u3002";
  ASSERT_EQ(Call(*message, L"OutputMessage", {Text(line.c_str())}).Integer(), static_cast<int64_t>(line.size()));
  EXPECT_EQ(Call(*message, L"IsMessagePending").Integer(), -1);
  Call(*message, L"FlushMessage");
  EXPECT_EQ(Call(*message, L"IsMessagePending").Integer(), 0);
  // The returned count includes the ten characters of the colour escape, 6 + 10 + 3 = 19, but just
  // the 9 letters and marks become items.
  ASSERT_EQ(message->GetBridge()->GetItemCount(), 9u);
  message->GetNative()->SetPosition(10, 8);
  root.AddChild(message->GetNative());

  const std::vector<uint8_t> got = PaintRGBA(&root);
  // The message is declared after root and is destroyed before it, so it is taken out of the tree
  // first.
  root.DetachChild(message->GetNative());
  ASSERT_EQ(got.size(), kWidth * kHeight * 4u);
  if (golden_png::RewriteRequested("RUXAL_WRITE_SCRIPT_MESSAGE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteRGBA(GoldenPath(), kWidth, kHeight, got));
  }
  // Read back after a rewrite too, so a rewriting run also checks the file it has just written.
  const std::vector<uint8_t> golden = golden_png::ReadRGBA(GoldenPath(), kWidth, kHeight);
  ASSERT_EQ(golden.size(), got.size()) << GoldenPath();
  int worst = 0;
  size_t at = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const int d = std::abs(int{got[i]} - int{golden[i]});
    if (d > worst) worst = d, at = i;
  }
  // The index counts pixels row by row: 6410 is 20 * 320 + 10, so x 10 on row 20.
  EXPECT_LE(worst, 2) << "pixel " << at / 4;

  // What the picture shows, apart from the golden: light bodies on the first six letters,
  // orange ones on the last three, the dark border and shadow around them, nothing right of the
  // line.
  auto pixel = [&](uint32_t x, uint32_t y) { return &got[(y * kWidth + x) * 4]; };
  // Letters are 24 wide from x = 10, so the first six end at 10 + 6 * 24 = 154 and the orange ones
  // at 226. White has blue above 0xE0 and FFC040 has 0x40. The dark limits let the border's 0x20
  // pass and keep out the background with 0x28 and 0x40.
  int light = 0, orange = 0, dark = 0;
  for (uint32_t y = 8; y < 40; ++y) {
    for (uint32_t x = 10; x < 154; ++x) light += pixel(x, y)[0] > 0xE0 && pixel(x, y)[2] > 0xE0;
    for (uint32_t x = 154; x < 240; ++x) orange += pixel(x, y)[0] > 0xE0 && pixel(x, y)[2] < 0x80;
    for (uint32_t x = 10; x < 240; ++x) dark += pixel(x, y)[0] < 0x24 && pixel(x, y)[2] < 0x30;
  }
  EXPECT_GT(light, 200);
  EXPECT_GT(orange, 100);
  EXPECT_GT(dark, 200);
  // Row 20 runs through the height of the letters, so a longer line or a stray shadow would change
  // the background's blue here.
  for (uint32_t x = 260; x < kWidth; ++x) EXPECT_EQ(pixel(x, 20)[2], 0x40) << x;
}

}  // namespace
