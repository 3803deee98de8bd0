/*
 * Drives SDL's video, window and OpenGL calls against the fake driver and compares what SDL
 * reports with what the driver recorded. The fixture installs the driver, starts video for each
 * test and shuts both down afterwards; the plain tests manage start and stop themselves because
 * those are what they examine. Most checks come in pairs, one on SDL's own state and one on the
 * record from fakevideo::Driver(). This shows whether a request reached the driver or was answered
 * before it.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sdl3/internal/sdl_sysvideo.h"
#include "video_fake_driver.h"

namespace {

class SdlVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    fakevideo::Install();
    // The driver is chosen during SDL_Init, so the fake list has to be installed first. If this
    // assertion fails, the test body is skipped but TearDown still runs.
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  }
  void TearDown() override {
    // SDL stops while the fake list is still in place; the built-in list returns only afterwards.
    SDL_Quit();
    fakevideo::Uninstall();
  }

  // Empties the queue and returns just the event types, so it serves both to discard earlier
  // events and to prove that none were sent.
  static std::vector<Uint32> Drain() {
    std::vector<Uint32> types;
    SDL_Event e;
    while (SDL_PollEvent(&e)) types.push_back(e.type);
    return types;
  }
};

}  // namespace

// Uses no fixture, because the hint must be set before SDL_Init runs.
TEST(SdlVideoDriver, HintChoosesTheDriverAndUnknownNamesFail) {
  fakevideo::Install();
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "pondrel");
  EXPECT_FALSE(SDL_Init(SDL_INIT_VIDEO));
  EXPECT_STREQ(SDL_GetError(), "pondrel not available");
  // A failed start must leave no device behind, or the second SDL_Init would not begin afresh.
  EXPECT_EQ(SDL_GetVideoDevice(), nullptr);
  // The first name matches no driver and is passed over; the second matches "fake" despite its
  // case.
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "other,FAKE");  // a list, matched without case
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "fake");
  SDL_Quit();
  // Readable after SDL_Quit because the record outlives the device; VideoQuit must be the last
  // call noted.
  EXPECT_EQ(fakevideo::Driver().calls.back(), "VideoQuit");
  SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
  fakevideo::Uninstall();
}

TEST_F(SdlVideo, DisplayModeAndDevicesFromTheDriver) {
  int n = 0;
  SDL_DisplayID *ids = SDL_GetDisplays(&n);
  ASSERT_EQ(n, 1);
  const SDL_DisplayMode *mode = SDL_GetCurrentDisplayMode(ids[0]);
  // Only the array of IDs is freed; the mode belongs to the display and stays usable below.
  SDL_free(ids);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->format, SDL_PIXELFORMAT_XRGB8888);
  EXPECT_EQ(mode->w, 1920);
  EXPECT_EQ(mode->h, 1080);
  EXPECT_FLOAT_EQ(mode->refresh_rate, 60.0f);
  EXPECT_FLOAT_EQ(mode->pixel_density, 1.0f);  // the default for a driver that gives none
  EXPECT_TRUE(SDL_HasKeyboard());
  EXPECT_TRUE(SDL_HasMouse());
  EXPECT_STREQ(SDL_GetMouseNameForID(1), "Fake pointer");
  EXPECT_EQ(SDL_GetCurrentDisplayMode(12345), nullptr);
  EXPECT_STREQ(SDL_GetError(), "Invalid display");
}

TEST_F(SdlVideo, WindowsListNewestFirstAndAreShownOnCreate) {
  SDL_Window *a = SDL_CreateWindow("A", 640, 480, SDL_WINDOW_OPENGL);
  SDL_Window *b = SDL_CreateWindow("B", 320, 200, 0);
  // A null title is accepted and reads back as an empty string.
  SDL_Window *c = SDL_CreateWindow(nullptr, 100, 100, SDL_WINDOW_HIDDEN);
  ASSERT_TRUE(a && b && c);
  int n = 0;
  SDL_Window **list = SDL_GetWindows(&n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(list[0], c);
  EXPECT_EQ(list[1], b);
  EXPECT_EQ(list[2], a);
  SDL_free(list);

  EXPECT_EQ(SDL_GetWindowFlags(a) & SDL_WINDOW_HIDDEN, 0u);
  EXPECT_NE(SDL_GetWindowFlags(a) & SDL_WINDOW_OPENGL, 0u);
  EXPECT_NE(SDL_GetWindowFlags(c) & SDL_WINDOW_HIDDEN, 0u);  // asked hidden
  EXPECT_STREQ(SDL_GetWindowTitle(a), "A");
  EXPECT_STREQ(SDL_GetWindowTitle(c), "");
  EXPECT_EQ(SDL_GetWindowFromID(SDL_GetWindowID(b)), b);
  int w = 0, h = 0;
  // With a pixel density of 1 the size in pixels equals the requested 640x480.
  EXPECT_TRUE(SDL_GetWindowSizeInPixels(a, &w, &h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);

  SDL_DestroyWindow(b);
  list = SDL_GetWindows(&n);
  ASSERT_EQ(n, 2);
  // Removing the middle window must leave the other two linked in their order.
  EXPECT_EQ(list[0], c);
  EXPECT_EQ(list[1], a);
  SDL_free(list);
  // The pointer now serves only as a handle that SDL no longer recognises; the query yields 0
  // flags and sets the error.
  EXPECT_EQ(SDL_GetWindowFlags(b), 0u);
  EXPECT_STREQ(SDL_GetError(), "Invalid window");
}

TEST_F(SdlVideo, ResizeGoesThroughTheDriverAndAnnouncesThePixelSize) {
  SDL_Window *win = SDL_CreateWindow("W", 640, 480, SDL_WINDOW_OPENGL);
  // Creating a window queues events of its own; they are dropped so that the first poll below sees
  // the resize.
  Drain();
  // The request goes to the fake SetWindowSize, which reports 800x600 back, and only that report
  // produces the two events.
  ASSERT_TRUE(SDL_SetWindowSize(win, 800, 600));
  SDL_Event e;
  ASSERT_TRUE(SDL_PollEvent(&e));
  EXPECT_EQ(e.type, SDL_EVENT_WINDOW_RESIZED);
  // For size events data1 is the width and data2 the height.
  EXPECT_EQ(e.window.data1, 800);
  ASSERT_TRUE(SDL_PollEvent(&e));
  EXPECT_EQ(e.type, SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED);
  EXPECT_EQ(e.window.data2, 600);
  EXPECT_EQ(SDL_GetWindowFromEvent(&e), win);
  // The same size again: the driver is asked, nothing changes, nothing is announced.
  ASSERT_TRUE(SDL_SetWindowSize(win, 800, 600));
  EXPECT_TRUE(Drain().empty());
  // A zero width is refused, and the message names the argument at fault.
  EXPECT_FALSE(SDL_SetWindowSize(win, 0, 600));
  EXPECT_STREQ(SDL_GetError(), "Parameter 'w' is invalid");
}

TEST_F(SdlVideo, MakeCurrentSkipsTheDriverWhenNothingChanges) {
  SDL_Window *win = SDL_CreateWindow("W", 64, 64, SDL_WINDOW_OPENGL);
  fakevideo::Record &d = fakevideo::Driver();
  SDL_GLContext ctx = SDL_GL_CreateContext(win);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), ctx);  // a new context is current
  EXPECT_EQ(SDL_GL_GetCurrentWindow(), win);
  // The fake makes a new context current while creating it, so no separate make-current call is
  // needed.
  EXPECT_EQ(d.make_current_calls, 0);
  // The same window and context are current already, so SDL answers without the driver and the
  // count stays 0.
  EXPECT_TRUE(SDL_GL_MakeCurrent(win, ctx));
  EXPECT_EQ(d.make_current_calls, 0);
  // Releasing is a change and reaches the driver, count 1; binding the pair again makes it 2.
  EXPECT_TRUE(SDL_GL_MakeCurrent(nullptr, nullptr));
  EXPECT_EQ(d.make_current_calls, 1);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  EXPECT_TRUE(SDL_GL_MakeCurrent(win, ctx));
  EXPECT_EQ(d.make_current_calls, 2);

  // Another thread has nothing current.
  SDL_GLContext other = reinterpret_cast<SDL_GLContext>(1);
  // The current context is kept per thread. The variable starts as a non-null value, so a null
  // afterwards proves that the thread wrote it, and join makes the read ordered.
  std::thread([&] { other = SDL_GL_GetCurrentContext(); }).join();
  EXPECT_EQ(other, nullptr);

  SDL_Window *plain = SDL_CreateWindow("P", 64, 64, 0);
  EXPECT_EQ(SDL_GL_CreateContext(plain), nullptr);
  EXPECT_STREQ(SDL_GetError(), "The specified window isn't an OpenGL window");
  EXPECT_TRUE(SDL_GL_DestroyContext(ctx));
}

TEST_F(SdlVideo, SwapNeedsTheWindowCurrent) {
  SDL_Window *a = SDL_CreateWindow("A", 64, 64, SDL_WINDOW_OPENGL);
  SDL_Window *b = SDL_CreateWindow("B", 64, 64, SDL_WINDOW_OPENGL);
  SDL_GLContext ctx = SDL_GL_CreateContext(a);
  ASSERT_NE(ctx, nullptr);
  EXPECT_TRUE(SDL_GL_SwapWindow(a));
  // The context is current on window a, so swapping b fails before the driver is called and
  // swap_calls stays at 1.
  EXPECT_FALSE(SDL_GL_SwapWindow(b));
  EXPECT_STREQ(SDL_GetError(), "The specified window has not been made current");
  EXPECT_EQ(fakevideo::Driver().swap_calls, 1);
  // One context can move to another window; afterwards b may swap.
  ASSERT_TRUE(SDL_GL_MakeCurrent(b, ctx));
  EXPECT_TRUE(SDL_GL_SwapWindow(b));
  EXPECT_EQ(fakevideo::Driver().swap_calls, 2);

  EXPECT_TRUE(SDL_GL_SetSwapInterval(0));
  // Starts at a value that the driver never reports here, so reading 0 proves it was written.
  int interval = -1;
  EXPECT_TRUE(SDL_GL_GetSwapInterval(&interval));
  EXPECT_EQ(interval, 0);
  EXPECT_NE(SDL_GL_GetProcAddress("glFake"), nullptr);
  SDL_GL_DestroyContext(ctx);
}

TEST_F(SdlVideo, DestroyingTheCurrentContextReleasesItFirst) {
  SDL_Window *win = SDL_CreateWindow("W", 64, 64, SDL_WINDOW_OPENGL);
  SDL_GLContext ctx = SDL_GL_CreateContext(win);
  fakevideo::Record &d = fakevideo::Driver();
  // SDL must first release the context, which sets driver_context to null, and only then call
  // GL_DestroyContext; the reverse order would set destroyed_while_current.
  ASSERT_TRUE(SDL_GL_DestroyContext(ctx));
  EXPECT_FALSE(d.destroyed_while_current);
  EXPECT_EQ(d.driver_context, nullptr);
  EXPECT_EQ(d.destroy_context_calls, 1);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  EXPECT_FALSE(SDL_GL_SwapWindow(win));
  EXPECT_FALSE(SDL_GL_DestroyContext(nullptr));
  EXPECT_STREQ(SDL_GetError(), "Parameter 'context' is invalid");
}

TEST_F(SdlVideo, GlAttributesReachTheDriver) {
  SDL_Window *win = SDL_CreateWindow("W", 64, 64, SDL_WINDOW_OPENGL);
  int major = 0;
  EXPECT_TRUE(SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major));
  EXPECT_EQ(major, 3);  // the driver's default profile
  SDL_GLContext first = SDL_GL_CreateContext(win);
  // Set after the first context exists and while it is current, so only the second one records a
  // context to share with.
  ASSERT_TRUE(SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1));
  // Changes the minor version alone; the major version keeps the driver's default, giving 3.1.
  ASSERT_TRUE(SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1));
  SDL_GLContext second = SDL_GL_CreateContext(win);
  // The cast is valid only because the fake driver's handles are pointers to its own Context.
  auto *made = reinterpret_cast<fakevideo::Context *>(second);
  EXPECT_EQ(made->shared_with, first);
  EXPECT_EQ(made->major, 3);
  EXPECT_EQ(made->minor, 1);
  // The mask takes a single profile, and 3 combines the core and compatibility bits.
  EXPECT_FALSE(SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 3));
  SDL_GL_DestroyContext(second);
  SDL_GL_DestroyContext(first);
}

TEST_F(SdlVideo, DestroyingTheCurrentWindowReleasesTheContextAndFocus) {
  SDL_Window *win = SDL_CreateWindow("W", 64, 64, SDL_WINDOW_OPENGL);
  SDL_GLContext ctx = SDL_GL_CreateContext(win);
  EXPECT_EQ(SDL_GetKeyboardFocus(), win);
  EXPECT_EQ(SDL_GetMouseFocus(), win);
  // The window goes while its context is current: the context is released and both focuses are
  // cleared, but the context itself lives on and is destroyed separately below.
  SDL_DestroyWindow(win);
  EXPECT_EQ(SDL_GL_GetCurrentWindow(), nullptr);
  EXPECT_EQ(fakevideo::Driver().driver_context, nullptr);
  EXPECT_EQ(SDL_GetKeyboardFocus(), nullptr);
  EXPECT_EQ(SDL_GetMouseFocus(), nullptr);
  SDL_GL_DestroyContext(ctx);
}

TEST(SdlVideoDriver, WithoutVideoTheCallsSayWhy) {
  EXPECT_FALSE(SDL_GL_MakeCurrent(nullptr, nullptr));
  EXPECT_STREQ(SDL_GetError(), "Video subsystem has not been initialized");
  // The made-up pointer is never followed, because the check for a running video subsystem comes
  // first and decides the message.
  EXPECT_FALSE(SDL_GetWindowSize(reinterpret_cast<SDL_Window *>(8), nullptr, nullptr));
  EXPECT_STREQ(SDL_GetError(), "Video subsystem has not been initialized");
  EXPECT_EQ(SDL_GetWindows(nullptr), nullptr);
}

TEST(SdlVideoDriver, ASecondStartBeginsClean) {
  fakevideo::Install();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) << SDL_GetError();
    // Checked before anything is created, so in the second round a leftover context or focus from
    // the first would show up here.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr) << "round " << round;
    EXPECT_EQ(SDL_GetKeyboardFocus(), nullptr);
    SDL_Window *win = SDL_CreateWindow("W", 64, 64, SDL_WINDOW_OPENGL);
    ASSERT_NE(win, nullptr);
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    ASSERT_NE(ctx, nullptr);
    int n = 0;
    // Only the count is wanted, so the list is freed at once.
    SDL_free(SDL_GetWindows(&n));
    EXPECT_EQ(n, 1);
    SDL_GL_DestroyContext(ctx);
    SDL_Quit();  // the window goes with it
    // A mask of 0 asks for all subsystems; a result of 0 means that none is still running.
    EXPECT_EQ(SDL_WasInit(0), 0u);
  }
  fakevideo::Uninstall();
}
