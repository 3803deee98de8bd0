// A host that exits after a failed stop: the process's static destructors run while engine
// threads are still inside SDL. The event queue, event watchers, main-thread callbacks, hints
// and the live-window set must outlive them (the sanitizer build reports any use after free).
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "sdl3/internal/sdl_main_thread.h"
#include "video_fake_driver.h"

namespace {

void SDLCALL NoCallback(void *) {}
bool SDLCALL KeepEvent(void *, SDL_Event *) { return true; }

void ExitWhileThreadsUseSdl() {
  std::atomic<SDL_Window *> window{nullptr};
  std::atomic<int> sdl_rounds{0};
  std::atomic<int> script_rounds{0};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The session's SDL thread: started SDL, owns the window, runs callbacks, drains the queue.
  std::thread([&] {
    fakevideo::Install();
    if (!SDL_Init(SDL_INIT_VIDEO)) std::_Exit(3);
    SDL_Window *made = SDL_CreateWindow("exit", 64, 64, 0);
    if (made == nullptr) std::_Exit(4);
    SDL_AddEventWatch(KeepEvent, nullptr);
    window = made;
    SDL_Event events[8];
    while (std::chrono::steady_clock::now() < until) {
      sdl3::RunMainThreadCallbacks();
      SDL_PeepEvents(events, 8, SDL_GETEVENT, SDL_EVENT_FIRST, SDL_EVENT_LAST);
      SDL_TextInputActive(made);
      SDL_GetHint(SDL_HINT_VIDEO_DRIVER);
      sdl_rounds.fetch_add(1);
    }
  }).detach();
  // The script thread: pushes events and hands callbacks to the SDL thread.
  std::thread([&] {
    while (window.load() == nullptr) std::this_thread::yield();
    SDL_Event event{};
    event.type = SDL_EVENT_USER;
    while (std::chrono::steady_clock::now() < until) {
      SDL_PushEvent(&event);
      SDL_RunOnMainThread(NoCallback, nullptr, false);
      script_rounds.fetch_add(1);
    }
  }).detach();
  while (sdl_rounds.load() < 1000 || script_rounds.load() < 1000) {
    if (std::chrono::steady_clock::now() >= until) std::_Exit(5);
    std::this_thread::yield();
  }
  std::exit(0);
}

TEST(ProcessExitTest, ExitWhileEngineThreadsAreInsideSdl) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWhileThreadsUseSdl(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
