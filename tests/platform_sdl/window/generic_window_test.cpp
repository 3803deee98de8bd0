// The generic window: creation and its failures, layout, optional flags, cursor, commands and
// closing, on the video driver rig.
#include <algorithm>
#include <string>
#include <thread>

#include "platform/sdl/window/gl_window_lease.h"
#include "tests/system/log_capture.h"
#include "window_rig.h"

namespace {

using MovenaGL::MGLGenericWindow;
using MovenaGL::WindowPoint;
using MovenaGL::WindowSize;
using windowrig::Knobs;
using windowrig::RecordingProducer;

class GenericWindowTest : public windowrig::SdlWindowTest {};

bool GenericLogHas(ruxal_test::LogCapture &log, const std::string &text) {
  const auto texts = log.Texts();
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(GenericWindowTest, CreationRefusesZeroSizesAndASecondOpen) {
  MGLGenericWindow window(new RecordingProducer);
  EXPECT_EQ(window.CreateWindow(L"zero", 0, 200, 0, nullptr), 1);
  EXPECT_EQ(window.CreateDisplay(L"zero", 0, 320, 0, 0, 0), 1);
  int count = -1;
  SDL_free(SDL_GetWindows(&count));
  EXPECT_EQ(count, 0);
  ASSERT_EQ(window.CreateWindow(L"ok", 320, 200, 0, nullptr), 0);
  EXPECT_EQ(window.CreateWindow(L"again", 320, 200, 0, nullptr), 1);
  SDL_free(SDL_GetWindows(&count));
  EXPECT_EQ(count, 1);
  WindowSize size{};
  EXPECT_EQ(window.GetDisplaySize(&size), 0);
  EXPECT_EQ(size.width, 320);
  EXPECT_EQ(size.height, 200);
  EXPECT_EQ(window.GetDisplaySize(nullptr), 0) << "a null record is left alone";
  EXPECT_EQ(window.EnableChangePhysicalMode(false), 0);
  EXPECT_EQ(window.EnableChangePhysicalMode(true), -1);
  EXPECT_EQ(window.GetMonitorFrequency(), 60u);
  EXPECT_TRUE(window.IsWindowActive());
}

TEST_F(GenericWindowTest, RetainedBlockingSwapIntervalFailsCreation) {
  Knobs().retainedInterval = 1;
  ruxal_test::LogCapture log;
  MGLGenericWindow window(new RecordingProducer);
  EXPECT_EQ(window.CreateWindow(L"vsync", 320, 200, 0, nullptr), 1);
  EXPECT_FALSE(window.IsOpen());
  EXPECT_TRUE(GenericLogHas(log, "SDL immediate presentation unavailable: GL driver retained blocking swap interval 1"));
  int count = -1;
  SDL_free(SDL_GetWindows(&count));
  EXPECT_EQ(count, 0) << "no SDL window is left";
  EXPECT_EQ(Knobs().destroyedContexts.load(), 1);
}

TEST_F(GenericWindowTest, LayoutModesOnAFullHdDisplay) {
  struct LayoutRow {
    int32_t mode;
    WindowPoint position;
    WindowSize size;
  };
  const LayoutRow rows[] = {
      {0x34, {0, 0}, {1920, 1080}}, {0x14, {320, 0}, {1280, 720}},   {0x12, {0, 180}, {1280, 720}},
      {0x33, {0, 0}, {1920, 1080}}, {0x05, {0, 360}, {1280, 720}},   {0x00, {0, 0}, {1280, 720}},
  };
  for (const LayoutRow &row : rows) {
    auto *producer = new RecordingProducer;
    MGLGenericWindow window(producer);
    ASSERT_EQ(window.CreateWindow(L"layout", 1280, 720, 0, nullptr), 0);
    // The display grows to 1920 x 1080 pixels behind the window.
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
    event.window.windowID = WindowIdOf(window);
    event.window.data1 = 1920;
    event.window.data2 = 1080;
    kestrin::platform::sdl::DispatchWindowEvent(event);
    producer->Clear();
    EXPECT_EQ(window.SetWindowLayout(row.mode, 0, 0), 0);
    SCOPED_TRACE("mode " + std::to_string(row.mode));
    EXPECT_EQ(window.GetWindowPosition().x, row.position.x);
    EXPECT_EQ(window.GetWindowPosition().y, row.position.y);
    EXPECT_EQ(window.GetWindowSize().width, row.size.width);
    EXPECT_EQ(window.GetWindowSize().height, row.size.height);
    EXPECT_EQ(window.GetViewSize().width, row.size.width) << "the view size follows the layout";
    EXPECT_EQ(producer->Calls(), (std::vector<std::string>{"source 1920x1080", "target 1920x1080"}));
  }
}

TEST_F(GenericWindowTest, LayoutArithmeticNeitherOverflowsNorDividesByZero) {
  MGLGenericWindow window(new RecordingProducer);
  ASSERT_EQ(window.CreateWindow(L"layout", 1280, 720, 0, nullptr), 0);
  EXPECT_EQ(window.ChangeDisplaySize(0, 720, 0, 0), 1) << "scripts cannot make a zero side";
  // 2,000,000 x 1280 does not fit 32 bits.
  EXPECT_EQ(window.ChangeDisplaySize(2000000, 2000000, 5, 6), 0);
  EXPECT_EQ(window.SetWindowLayout(0x34, 0, 0), 0);
  EXPECT_EQ(window.GetWindowSize().width, 1280);
  EXPECT_EQ(window.GetWindowSize().height, 1280);
  // A view 2000 wide and 1 high fitted to 1280 pixels gets height 0; the next layout by height
  // keeps that size instead of dividing by it.
  EXPECT_EQ(window.ChangeDisplaySize(2000, 1, 0, 0), 0);
  EXPECT_EQ(window.SetWindowLayout(0x34, 0, 0), 0);
  EXPECT_EQ(window.GetViewSize().height, 0);
  EXPECT_EQ(window.SetWindowLayout(0x32, 0, 0), 0);
  EXPECT_EQ(window.GetViewSize().width, 1280);
  EXPECT_EQ(window.GetViewSize().height, 0);
}

TEST_F(GenericWindowTest, OptionalFlagsStoreAndApplyInOrder) {
  MGLGenericWindow window(new RecordingProducer);
  ASSERT_EQ(window.CreateWindow(L"flags", 320, 200, 0, nullptr), 0);
  ruxal_test::LogCapture log;
  Knobs().slots.clear();
  const uint64_t flags = (1u << 3) | (1u << 14) | (1u << 16) | (1u << 17) | (1u << 18) | (1u << 19) | (1u << 21);
  window.SetOptionalFlags(flags);
  EXPECT_EQ(window.GetOptionalFlags(), (1u << 3) | (1u << 14) | (1u << 21));
  // The window is not resizable: SDL refuses the maximise between the minimise and the restore.
  EXPECT_EQ(Knobs().slots, (std::vector<std::string>{"minimize", "restore", "start text", "hide"}));
  EXPECT_TRUE(GenericLogHas(log, "SDL optional window flags: A window without the 'SDL_WINDOW_RESIZABLE' flag can't be maximized"));
  EXPECT_TRUE(SDL_TextInputActive(StateOf(window)->window));
  Knobs().slots.clear();
  window.SetOptionalFlags(0);
  EXPECT_EQ(Knobs().slots, (std::vector<std::string>{"stop text", "show"}));
}

TEST_F(GenericWindowTest, CooperationLevelNeedsAnOpenWindow) {
  MGLGenericWindow window(new RecordingProducer);
  EXPECT_EQ(window.ChangeCooperationLevel(3), 1);
  EXPECT_EQ(window.GetCooperationLevel(), 0);
  ASSERT_EQ(window.CreateDisplay(L"display", 3, 640, 480, 0, 0), 0);
  EXPECT_EQ(window.GetCooperationLevel(), 3);
  EXPECT_EQ(window.ChangeCooperationLevel(1), 0);
  EXPECT_EQ(window.GetCooperationLevel(), 1);
}

TEST_F(GenericWindowTest, CursorPositionOfThePrimaryPointerOnly) {
  auto *producer = new RecordingProducer;
  MGLGenericWindow window(producer);
  ASSERT_EQ(window.CreateWindow(L"cursor", 640, 480, 0, nullptr), 0);
  producer->viewScale = 2.0;
  SDL_Event press;
  SDL_zero(press);
  press.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
  press.button.windowID = WindowIdOf(window);
  press.button.which = 1;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.down = true;
  press.button.x = 101.0f;
  press.button.y = 41.0f;
  kestrin::platform::sdl::DispatchWindowEvent(press);
  WindowPoint point{-7, -7};
  EXPECT_EQ(window.GetCursorPosition(&point, 3), 1);
  EXPECT_EQ(point.x, -7) << "nothing is written for another pointer";
  EXPECT_EQ(window.GetCursorPosition(&point, 0), 0) << "pressed";
  EXPECT_EQ(point.x, 51) << "50.5 rounds away from zero";
  EXPECT_EQ(point.y, 21);
  press.type = SDL_EVENT_MOUSE_BUTTON_UP;
  press.button.down = false;
  kestrin::platform::sdl::DispatchWindowEvent(press);
  EXPECT_EQ(window.GetCursorPosition(nullptr, 0), 1) << "released";
  EXPECT_EQ(window.MoveCursorPosition(10, 10, 1), -1);
  EXPECT_EQ(window.MoveCursorPosition(10, 20, 0), 0);
  EXPECT_DOUBLE_EQ(window.GetPointerPosition().x, 20.0);
  EXPECT_DOUBLE_EQ(window.GetPointerPosition().y, 40.0);
}

TEST_F(GenericWindowTest, ChildrenFollowCleanClosesAndProducerIsDetached) {
  auto *producer = new RecordingProducer;
  MGLGenericWindow parent(new RecordingProducer);
  ASSERT_EQ(parent.CreateWindow(L"parent", 320, 200, 0, nullptr), 0);
  {
    MGLGenericWindow child(producer);
    ASSERT_EQ(child.CreateWindow(L"child", 100, 100, 1, &parent), 0);
    EXPECT_EQ(child.GetParentWindow(), &parent);
    EXPECT_EQ(parent.GetChildCount(), 1u);
    EXPECT_EQ(child.CloseWindow(), 0);
    EXPECT_EQ(parent.GetChildCount(), 0u);
    EXPECT_EQ(child.GetParentWindow(), nullptr);
    EXPECT_EQ(child.CloseWindow(), 1) << "not open any more";
    const auto calls = producer->Calls();
    EXPECT_EQ(calls.front(), "attach");
    EXPECT_EQ(calls.back(), "detach");
  }
  EXPECT_EQ(Knobs().destroyedWindows.load(), 1);
}

class GenericWindowCommands : public MovenaGL::MGLCommandInterface {
 public:
  bool OnCommand(MovenaGL::MGLAbstractWindow *, const char16_t *command, uint64_t parameter, uint64_t further) override {
    std::string text;
    for (const char16_t *c = command; *c != 0; ++c) text.push_back(static_cast<char>(*c));
    seen.push_back(text + " " + std::to_string(parameter) + " " + std::to_string(further));
    return true;
  }
  std::vector<std::string> seen;
};

TEST_F(GenericWindowTest, PixelSizeChangeSendsTheSizeCommand) {
  MGLGenericWindow window(new RecordingProducer);
  ASSERT_EQ(window.CreateWindow(L"size", 320, 200, 0, nullptr), 0);
  GenericWindowCommands commands;
  window.SetCommandInterface(&commands);
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
  event.window.windowID = WindowIdOf(window);
  event.window.data1 = 0;
  event.window.data2 = 10;
  kestrin::platform::sdl::DispatchWindowEvent(event);
  event.window.data1 = 800;
  event.window.data2 = 600;
  kestrin::platform::sdl::DispatchWindowEvent(event);
  EXPECT_EQ(commands.seen, (std::vector<std::string>{"ID_WINDOW_SIZE_CHANGED " + std::to_string((600ull << 32) + 800) + " 0"}));
  EXPECT_EQ(window.GetDisplayPixelSize().width, 800);
  window.SetCommandInterface(nullptr);
}

}  // namespace
