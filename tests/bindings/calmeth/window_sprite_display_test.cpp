// A WindowSprite a whole program opens on the host video driver (Mesa's surfaceless EGL): its
// window and display come and go, updateWindow presents the tree the program built -- a
// TextSprite's "A" at (0, 12) over the window's fill colour -- and the host reads that frame
// back; a click on the window reaches the mouse listener of the sprite under it.
#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"
#include "loaded_program_fixture.h"
#include "platform/sdl/fonts/opentype_font.h"
#include "sdl3/drivers/pdsdl.h"
#include "tools/gl_rig/gl_rig.h"
#include "tests/support/window_click.h"

namespace CalmethBindingsTest {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

struct PresentedFrame {
  int frames = 0;
  std::vector<uint8_t> rgba;  // top row first
};

void CaptureFrame(void *user, SDL_Window *window) {
  auto *frame = static_cast<PresentedFrame *>(user);
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  if (width != kWidth || height != kHeight) return;
  frame->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  if (PDSDL_ReadPixels(window, width, height, frame->rgba.data())) ++frame->frames;
}

class WindowSpriteDisplay : public LoadedProgramTest {
 protected:
  // The window's OpenGL set-up makes its formats the process's defaults; no engine run ends
  // here to give them back, so later cases in the process would make ABGR images.
  gltest::KeptRenderDefaults keptDefaults_;

  void SetUp() override {
    PDSDL_SetCanvas(kWidth, kHeight, 60.0f);
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "pondrel");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    PDSDL_SetFrameHook(CaptureFrame, &frame_);
    auto bytes = kestrin::platform::sdl::ReadFontFile(L"/usr/share/fonts/truetype/konatu/Konatu.ttf",
                                                      kestrin::platform::sdl::OpenHostFontFile);
    ASSERT_NE(bytes, nullptr) << "fonts-konatu is missing (build.sh installs it)";
    MovenaGL::MGLFont::RegisterFontFace(L"Default", new kestrin::platform::sdl::OpenTypeFont(bytes, L"Default", false));
  }
  void TearDown() override {
    // The program's window closes with its machine, while SDL still runs.
    EndMachine();
    PDSDL_SetFrameHook(nullptr, nullptr);
    MovenaGL::MGLFont::ReleaseAllFonts();
    SDL_Quit();
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
  }

  // How far the frame's pixel is from an 0xRRGGBB colour (the worst channel).
  int Distance(int x, int y, uint32_t rgb) const {
    const uint8_t *p = &frame_.rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int{p[c]} - int((rgb >> (16 - 8 * c)) & 0xFF)));
    return worst;
  }

  PresentedFrame frame_;
};

constexpr uint32_t kFill = 0x203060;

TEST_F(WindowSpriteDisplay, TheProgramsTreeIsPresentedAndAClickReachesItsListener) {
  ASSERT_EQ(Run("class Counting extends SpriteMouseListener { int downs = 0; double x = 0; double y = 0; "
                "function onLButtonDown(s, px, py, f) { downs = downs + 1; x = px; y = py; return 1; } } "
                "WindowSprite w = new WindowSprite(); "
                "boolean window = w.createWindow(\"calmeth window\", 64, 48, 0); boolean closed = w.closeWindow(); "
                "boolean display = w.createDisplay(\"calmeth display\", WindowSprite.modeWindow, 64, 48); "
                "w.setFillBackColor(0xFF203060); "
                "TextSprite label = new TextSprite(); TextSprite.TextStyle ts = new TextSprite.TextStyle(); "
                "ts.context.rectWritable.w = 40; ts.context.rectWritable.h = 24; ts.font.nSize = 16; "
                "ts.font.strFace = \"Default\"; ts.decoration.rgbaBody = 0xFFFFFFFF; label.setTextStyle(ts); "
                "label.setPosition(0, 12); label.setText(\"A\"); w.addChild(label); "
                "RectangleSprite target = new RectangleSprite(); target.setRectangleSize(16, 16); "
                "target.setRectangleColor(0xFF00C000); target.setPosition(40, 24); w.addChild(target); "
                "Counting counting = new Counting(); target.attachMouseListener(counting); "
                "boolean updated = w.updateWindow(); boolean input = w.processUserInput(); "
                "return \"\" + window + closed + display + updated + input;"),
            "truetruetruetruetrue");
  ASSERT_GE(frame_.frames, 1) << "updateWindow presented no frame the host could read";
  // The fill colour where nothing is drawn, the rectangle where it stands.
  EXPECT_LE(Distance(30, 2, kFill), 2);
  EXPECT_LE(Distance(60, 44, kFill), 2);
  EXPECT_LE(Distance(47, 31, 0x00C000), 2);
  // The "A" lies below y = 12 within the first 16 columns: some of its pixels are white, none
  // of them above its top.
  int white = 0;
  for (int y = 12; y < 30; ++y) {
    for (int x = 0; x < 16; ++x) white += Distance(x, y, 0xFFFFFF) <= 40 ? 1 : 0;
  }
  EXPECT_GE(white, 8) << "no glyph where the TextSprite stands";
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_LE(Distance(x, y, kFill), 2) << x << "," << y;
  }

  MovenaGL::MGLWindowSprite *window = EngineOf<MovenaGL::MGLWindowSprite>(L"w");
  ASSERT_NE(window, nullptr);
  testsupport::ClickWindow(window, 20, 4);  // on the fill: no sprite takes it
  testsupport::ClickWindow(window, 44, 30);
  used_ = false;  // the next program goes on with this one's names
  EXPECT_EQ(Run("return \"\" + counting.downs + \" \" + counting.x + \",\" + counting.y;"), "1 4.,6.");
}

// A mouse listener lets go of the window in the click's dispatch: the event's step holds the
// window, which closes and ends only once the step is done with it (the sanitizer build sees no
// use after free); the button's release then finds no window.
TEST_F(WindowSpriteDisplay, AMouseListenerLettingGoOfTheWindowClosesItAfterTheClick) {
  ASSERT_EQ(Run("class LetGo extends SpriteMouseListener { int downs = 0; "
                "function onLButtonDown(s, px, py, f) { downs = downs + 1; w = null; return 1; } } "
                "WindowSprite w = new WindowSprite(); "
                "boolean display = w.createDisplay(\"calmeth display\", WindowSprite.modeWindow, 64, 48); "
                "RectangleSprite target = new RectangleSprite(); target.setRectangleSize(16, 16); "
                "target.setRectangleColor(0xFF00C000); target.setPosition(40, 24); w.addChild(target); "
                "LetGo letGo = new LetGo(); target.attachMouseListener(letGo); "
                "boolean updated = w.updateWindow(); boolean input = w.processUserInput(); "
                "return \"\" + display + updated + input;"),
            "truetruetrue");
  MovenaGL::MGLWindowSprite *window = EngineOf<MovenaGL::MGLWindowSprite>(L"w");
  ASSERT_NE(window, nullptr);
  testsupport::ClickWindow(window, 44, 30);
  used_ = false;
  EXPECT_EQ(Run("return \"\" + letGo.downs + (w == null);"), "1true");
}

}  // namespace
}  // namespace CalmethBindingsTest
