/*
 * Checks how SDL counts its subsystems and which thread it takes for the main one, through start,
 * partial stop and full quit. Callbacks from other threads wait in a queue for the main thread,
 * and a quit cancels them. This state belongs to the whole process, so each test ends with SDL
 * stopped and the next one counts on that.
 */
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "sdl3/internal/sdl_main_thread.h"

namespace {

// Spins until at least n callbacks are queued. It has no time limit, so n posts must already be
// under way.
void WaitUntilQueued(int n) {
  while (sdl3::PendingMainThreadCallbacksForTesting() < n) std::this_thread::yield();
}

void SDLCALL Count(void *userdata) { ++*static_cast<std::atomic<int> *>(userdata); }

}  // namespace

TEST(SdlInit, ReferenceCountsAndImpliedEvents) {
  EXPECT_EQ(SDL_WasInit(0), 0u);
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS));
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), SDL_INIT_EVENTS);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), SDL_INIT_EVENTS);  // one reference left
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  EXPECT_EQ(SDL_WasInit(0), 0u);

  SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");  // demand-only: used when named
  // Starting audio takes a reference on events as well; stopping audio gives it back, which brings
  // the mask to 0 again.
  ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO | SDL_INIT_EVENTS | SDL_INIT_VIDEO), SDL_INIT_AUDIO | SDL_INIT_EVENTS);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  EXPECT_EQ(SDL_WasInit(0), 0u);

  // SDL_Quit drops every reference at once.
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  SDL_Quit();
  EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST(SdlInit, FailedVideoStartUndoesTheCallAndNamesTheDriver) {
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
  // The events part could start alone, but a failed call must leave none of its subsystems
  // running.
  EXPECT_FALSE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
  EXPECT_STREQ(SDL_GetError(), "x11 not available");
  EXPECT_EQ(SDL_WasInit(0), 0u);
  EXPECT_FALSE(SDL_Init(SDL_INIT_JOYSTICK));
  EXPECT_EQ(SDL_WasInit(0), 0u);
  // A hint outlives SDL_Init, so leaving "x11" set would make later video starts in this process
  // fail too.
  SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
}

TEST(SdlMainThread, CallbacksRunInlineOnTheMainThreadAndWithoutEvents) {
  SDL_SetMainReady();
  EXPECT_TRUE(SDL_IsMainThread());
  std::atomic<int> runs{0};
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  // On the main thread a waiting call runs the callback at once. Queuing it would block for ever,
  // as this same thread would have to service it.
  EXPECT_TRUE(SDL_RunOnMainThread(Count, &runs, true));
  EXPECT_EQ(runs.load(), 1);
  bool other_is_main = true;
  std::thread([&] { other_is_main = SDL_IsMainThread(); }).join();
  EXPECT_FALSE(other_is_main);
  SDL_Quit();

  // Once the events subsystem stopped nobody services the queue: another thread is refused
  // rather than touching SDL off its thread or waiting for ever.
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  std::string refused_error;
  std::thread([&] {
    EXPECT_FALSE(SDL_RunOnMainThread(Count, &runs, true));
    // Read inside the thread because the error text is per thread; the main thread would not see
    // it.
    refused_error = SDL_GetError();
  }).join();
  EXPECT_EQ(refused_error, "Callback canceled");
  EXPECT_EQ(runs.load(), 1);
  SDL_Quit();
  // With SDL gone there is no main thread: the caller runs it.
  std::thread([&] { EXPECT_TRUE(SDL_RunOnMainThread(Count, &runs, true)); }).join();
  EXPECT_EQ(runs.load(), 2);
}

TEST(SdlMainThread, QuitCancelsWaitersAndDropsQueuedCallbacks) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  std::atomic<int> runs{0};
  bool waited_result = true;
  std::string waited_error;
  std::thread waiter([&] {
    waited_result = SDL_RunOnMainThread(Count, &runs, true);
    waited_error = SDL_GetError();
  });
  std::thread poster([&] { EXPECT_TRUE(SDL_RunOnMainThread(Count, &runs, false)); });
  poster.join();
  // Both posts must be in before the quit. A waiter arriving after it would find no main thread,
  // run the callback itself and make runs 1.
  WaitUntilQueued(2);
  SDL_Quit();
  waiter.join();
  EXPECT_FALSE(waited_result);
  EXPECT_EQ(waited_error, "Callback canceled");
  EXPECT_EQ(runs.load(), 0);
  EXPECT_EQ(sdl3::PendingMainThreadCallbacksForTesting(), 0);
}

TEST(SdlMainThread, ReinitOnAnotherThreadMakesItTheMainThread) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  EXPECT_TRUE(SDL_IsMainThread());
  SDL_Quit();
  bool main_there = false;
  std::thread([&] {
    ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
    main_there = SDL_IsMainThread();
  }).join();
  EXPECT_TRUE(main_there);
  // The thread that started SDL has ended, yet it stays recorded as the main thread until the quit
  // below.
  EXPECT_FALSE(SDL_IsMainThread());
  SDL_Quit();
  EXPECT_TRUE(SDL_IsMainThread());  // nobody is recorded after a quit
}
