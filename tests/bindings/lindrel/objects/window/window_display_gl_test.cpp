// A script Window with an open display on the host video driver (Mesa's surfaceless EGL): its
// "Refresh" reads the window's GL picture back, a refused size leaves the display as it was,
// and a click on the window passes the input filter on its way to the sprites' mouse handling.
// Every case needs a GL window: without one the creation fails and so does the test.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "host/engine_text_hooks.h"
#include "sdl3/drivers/pdsdl.h"
#include "bindings/lindrel/objects/input/bvs_input_filter.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "bindings/lindrel/objects/session_hooks.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "bindings/lindrel/objects/window/bvs_window.h"
#include "bindings/lindrel/objects/window/window_bridge.h"
#include "system/thread/system_locks.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/log_capture.h"
#include "tests/lindrel/runtime/support/member_call.h"
#include "tools/gl_rig/gl_rig.h"
#include "tests/support/window_click.h"

namespace {

constexpr uint32_t kClearColour = 0xFF336699;  // the window sprite's background

// The window sprite's own sprite tree standing for what the game added to the Window: it
// records the button presses that reach it.
class ClickedSprite : public MovenaGL::MGLSprite {
 public:
  bool IsHitSprite(double, double) override { return true; }
  bool OnButtonDown(double x, double y, uint64_t) override {
    presses.push_back({static_cast<int>(x), static_cast<int>(y)});
    return true;
  }
  std::vector<std::pair<int, int>> presses;
};

class WindowDisplayGL : public ::testing::Test {
 protected:
  // The display's OpenGL set-up makes its formats the process's defaults; no engine run ends
  // here to give them back, so later cases in the process would make ABGR images.
  gltest::KeptRenderDefaults keptDefaults;

  void SetUp() override {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    context.runState.store(BVSContextServices::kRunning);
    PDSDL_SetCanvas(64, 48, 60.0f);
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "pondrel");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    // The host's read-back of a window's GL picture, as the engine installs it.
    BVSScriptObjects::SessionHooks hooks;
    hooks.copy_window_pixels_scaled = PDRuxalTez::CopyWindowPixelsScaled;
    BVSScriptObjects::InstallSessionHooks(hooks);
    window = std::make_unique<BVSWindow>();
    window->GetBridge()->SetFillBackColor(kClearColour, true);
  }
  void TearDown() override {
    window.reset();
    BVSScriptObjects::InstallSessionHooks({});
    SDL_Quit();
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
  }

  // "CreateDisplay" (caption, mode 0, width, height): its status.
  int64_t CreateDisplay(int32_t width, int32_t height) {
    return CallInteger(window.get(), context, L"CreateDisplay",
                       {new BVSString(L"gl"), new BVSInteger(0), new BVSInteger(width), new BVSInteger(height)});
  }
  // The worst channel distance of the snapshot's pixels from the colour.
  int SnapshotDistance(uint32_t argb) {
    MovenaGL::MGLSprite::Buffer *snapshot = window->GetSnapshot();
    if (snapshot == nullptr) return 256;
    MovenaGL::MGLImageBufferInfo info{};
    if (snapshot->image.GetImageInfo(&info) != 0 || info.width == 0 || info.height == 0) return 256;
    int worst = 0;
    for (uint32_t y = 0; y < info.height; y += 7) {
      for (uint32_t x = 0; x < info.width; x += 5) {
        uint32_t pixel = 0;
        if (MovenaGL::MGLImage::GetPixelARGB(&snapshot->image, &pixel, static_cast<int32_t>(x),
                                             static_cast<int32_t>(y)) != 0) {
          return 256;
        }
        for (int shift = 0; shift < 24; shift += 8) {
          worst = std::max(worst, std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                                           static_cast<int>((argb >> shift) & 0xFF)));
        }
      }
    }
    return worst;
  }
  void Click(int x, int y) { testsupport::ClickWindow(window->GetBridge(), static_cast<float>(x), static_cast<float>(y)); }

  ContextDouble context;
  std::unique_ptr<BVSWindow> window;
};

TEST_F(WindowDisplayGL, RefreshReadsTheClearedColourBackAndARefusedSizeKeepsTheDisplay) {
  SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  LogCapture log;
  ASSERT_EQ(CreateDisplay(64, 48), 0) << "no GL window on this machine";
  EXPECT_EQ(BVSWindow::GetMainWindow(), window.get());
  ASSERT_EQ(CallInteger(window.get(), context, L"Refresh", {}), 0);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(window->GetSnapshot()->image.GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 64u);
  EXPECT_EQ(info.height, 48u);
  EXPECT_LE(SnapshotDistance(kClearColour), 1);
  // The picture came from the window's GL frame, not from drawing the sprites again.
  EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                          [](const std::string &line) { return line.find("Legacy Window snapshot:") != std::string::npos; }),
            0);

  EXPECT_STREQ(CallMember(window.get(), context, L"CreateDisplay",
                          {new BVSString(L"big"), new BVSInteger(0), new BVSInteger(16385), new BVSInteger(48)}),
               "Invalid Window display dimensions");
  EXPECT_FALSE(window->IsClosed());
  EXPECT_TRUE(window->GetBridge()->IsOpen());
  EXPECT_EQ(BVSWindow::GetMainWindow(), window.get());
  MovenaGL::WindowSize size{};
  ASSERT_EQ(window->GetBridge()->GetDisplaySize(&size), 0);
  EXPECT_EQ(size.width, 64);
  EXPECT_EQ(size.height, 48);
  window->GetBridge()->SetFillBackColor(0xFF10E020, true);
  ASSERT_EQ(CallInteger(window.get(), context, L"Refresh", {}), 0) << "the old display still draws";
  EXPECT_LE(SnapshotDistance(0xFF10E020), 1);
  SDL_ResetLogPriorities();
}

// With no frame to read back (neither the window's GL picture nor the host's last frame),
// "Refresh" draws the window's sprites into the snapshot itself: a snapshot made afresh by it
// has a render context of its own.
TEST_F(WindowDisplayGL, RefreshDrawsTheSpritesWhenNoFrameCanBeRead) {
  SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  LogCapture log;
  BVSScriptObjects::SessionHooks hooks;
  hooks.copy_window_pixels_scaled = [](SDL_Window *, std::uint8_t *, std::int32_t, std::int32_t) { return false; };
  BVSScriptObjects::InstallSessionHooks(hooks);
  ASSERT_EQ(CreateDisplay(64, 48), 0) << "no GL window on this machine";
  ASSERT_EQ(CallInteger(window.get(), context, L"Refresh", {}), 0);
  EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                          [](const std::string &line) { return line.find("Legacy Window snapshot: 64x48") != std::string::npos; }),
            1);
  EXPECT_LE(SnapshotDistance(kClearColour), 1);
  SDL_ResetLogPriorities();
}

// A redraw asked for on another thread ("UpdateWindow") keeps its Window alive: destroying the
// Window meanwhile waits for the redraw to end instead of freeing the window under it.
TEST_F(WindowDisplayGL, DestroyingTheWindowWaitsForARedrawOnAnotherThread) {
  ASSERT_EQ(CreateDisplay(64, 48), 0) << "no GL window on this machine";
  SDL_FlushEvent(SDL_EVENT_USER);
  std::thread redraw([] { BVSWindow::UpdateMainWindow(); });
  // The redraw has asked the main thread for its frame: it is under way.
  while (!SDL_HasEvent(SDL_EVENT_USER)) std::this_thread::yield();
  ASSERT_EQ(BVSWindow::MainWindowRedrawsUnderWay(), 1u);
  window.reset();
  // The destruction returned only once the redraw had let go of the Window (the redraw's own
  // return comes after, so it is not what is checked).
  EXPECT_EQ(BVSWindow::MainWindowRedrawsUnderWay(), 0u);
  redraw.join();
  EXPECT_EQ(BVSWindow::GetMainWindow(), nullptr);
  EXPECT_EQ(BVSWindow::UpdateMainWindow(), 0);  // no Window: nothing to update
}

TEST_F(WindowDisplayGL, AClickPassesTheFilterToTheSpritesOrBecomesItsCommand) {
  ClickedSprite sprite;
  window->GetBridge()->MovenaGL::MGLSprite::AddChild(&sprite);
  ASSERT_EQ(CreateDisplay(64, 48), 0) << "no GL window on this machine";
  BVSInputFilter filter;
  filter.Open(window.get(), false);  // ahead of the sprites
  ASSERT_EQ(window->GetInputFilter(), &filter);

  // A button the filter does not translate goes on to the sprites.
  Click(20, 10);
  EXPECT_EQ(sprite.presses, (std::vector<std::pair<int, int>>{{20, 10}}));
  EXPECT_TRUE(window->CopyQueue().empty());

  // Assigned to a command, the press is the filter's: the sprites never see it and the
  // command waits in the Window's queue.
  BVSInputFilter::KeyEvent left, command;
  left.device = BVSInputFilter::kMouse;
  left.key = 1;
  command.device = BVSInputFilter::kCommand;
  command.command = L"ID_CLICKED";
  ASSERT_EQ(filter.SetKeyAssign(left, command), 0);
  sprite.presses.clear();
  Click(30, 12);
  EXPECT_TRUE(sprite.presses.empty());
  BVSWindow::Command taken;
  ASSERT_EQ(window->WaitCommand(&context, taken, 0, true), 0);
  EXPECT_EQ(taken.fullId, L"ID_CLICKED");

  // Behind the sprites the filter gets only what they leave: the sprite takes this press.
  filter.Open(window.get(), true);
  Click(40, 14);
  EXPECT_EQ(sprite.presses, (std::vector<std::pair<int, int>>{{40, 14}}));
  EXPECT_TRUE(window->CopyQueue().empty());
  filter.Close();
  window->CloseDisplay();
  window->GetBridge()->MovenaGL::MGLSprite::DetachChild(&sprite);
}

}  // namespace

namespace {

// The capture of a snapshot is image memory too: without room for it "Refresh" fails. And
// "Refresh" on a display of 9000 x 9000 asks for a snapshot far past what a save preview
// needs: it is refused with 3 before any of it is allocated.
TEST_F(WindowDisplayGL, RefreshOfAHugeDisplayIsRefusedWithoutTakingItsMemory) {
  ASSERT_EQ(CreateDisplay(64, 48), 0) << "no GL window on this machine";
  ASSERT_EQ(CallInteger(window.get(), context, L"Refresh", {}), 0);
  MovenaGL::mglSetImageMemoryBudget(static_cast<uint64_t>(MovenaGL::mglGetImageMemoryStatistics().bytes) + 1024);
  EXPECT_EQ(CallInteger(window.get(), context, L"Refresh", {}), 1) << "the snapshot is kept, its capture has no room";
  MovenaGL::mglSetImageMemoryBudget(MovenaGL::kDefaultImageMemoryBudget);
  ASSERT_EQ(CreateDisplay(9000, 9000), 0);
  MovenaGL::mglResetImageMemoryPeak();
  const MovenaGL::MGLImageMemoryStatistics before = MovenaGL::mglGetImageMemoryStatistics();
  EXPECT_EQ(CallInteger(window.get(), context, L"Refresh", {}), 3);
  const MovenaGL::MGLImageMemoryStatistics after = MovenaGL::mglGetImageMemoryStatistics();
  EXPECT_LT(after.peak - before.bytes, int64_t{1} << 20) << "nothing of the snapshot was made";
  EXPECT_EQ(window->GetSnapshot(), nullptr) << "a new display drops the old snapshot";
}

}  // namespace
