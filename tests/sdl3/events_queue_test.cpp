/*
 * Follows events through SDL's queue, from a push on any thread past the filter and the watchers
 * to a poll or peek on the main thread. Polling is also what runs callbacks posted by other
 * threads and lets the video driver pump new input, so several tests depend on when the main
 * thread polls. The queue exists only between SDL_Init and SDL_Quit, and each test that uses it
 * starts and stops SDL itself, which keeps events from leaking into the next one.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sdl3/internal/sdl_events_c.h"
#include "sdl3/internal/sdl_main_thread.h"
#include "video_fake_driver.h"

namespace {

SDL_Event UserEvent(Sint32 code) {
  SDL_Event e;
  // Clears the whole event, so the timestamp starts at 0; the polling test later expects a value
  // above 0, which the push must have filled in.
  SDL_zero(e);
  e.type = SDL_EVENT_USER;
  e.user.code = code;
  return e;
}

struct Log {
  std::vector<std::string> lines;
};

void SDLCALL NoteCallback(void *userdata) { static_cast<Log *>(userdata)->lines.push_back("callback"); }

// Notes the type alone, which is enough to compare order and count. The return value has no effect
// for a watcher, unlike for a filter.
bool SDLCALL NoteWatch(void *userdata, SDL_Event *event) {
  static_cast<std::vector<Uint32> *>(userdata)->push_back(event->type);
  return true;
}

bool SDLCALL RejectOddCodes(void *, SDL_Event *event) {
  // The type is tested first because user.code means something only in a user event; in other
  // types the same bytes belong to other fields.
  return event->type != SDL_EVENT_USER || event->user.code % 2 == 0;
}

// Drops odd codes and pushes each one's even replacement: the filter calls into the queue.
bool SDLCALL ReplaceOddCodes(void *, SDL_Event *event) {
  // Also ends the recursion: the push below runs this filter again, but a replacement such as 1 *
  // 10 = 10 is even and passes at once.
  if (event->type != SDL_EVENT_USER || event->user.code % 2 == 0) return true;
  SDL_Event replacement = UserEvent(event->user.code * 10);
  EXPECT_TRUE(SDL_PushEvent(&replacement));
  return false;
}

}  // namespace

// The checks run at compile time, so a moved field or changed constant breaks the build and the
// test has nothing to do when run.
TEST(SdlEvents, StructLayoutMatchesSdl3) {
  static_assert(sizeof(SDL_Event) == 128);
  static_assert(offsetof(SDL_CommonEvent, timestamp) == 8);
  static_assert(offsetof(SDL_KeyboardEvent, scancode) == 24);
  static_assert(offsetof(SDL_KeyboardEvent, mod) == 32);
  static_assert(offsetof(SDL_KeyboardEvent, down) == 36);
  static_assert(offsetof(SDL_MouseMotionEvent, x) == 28);
  static_assert(offsetof(SDL_MouseButtonEvent, button) == 24);
  static_assert(offsetof(SDL_MouseButtonEvent, x) == 28);
  static_assert(offsetof(SDL_MouseWheelEvent, direction) == 32);
  static_assert(offsetof(SDL_TextInputEvent, text) == 24);
  static_assert(offsetof(SDL_TouchFingerEvent, x) == 32);
  static_assert(offsetof(SDL_UserEvent, data1) == 24);
  static_assert(SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED == 0x207 && SDL_EVENT_WINDOW_FOCUS_LOST == 0x20F &&
                SDL_EVENT_WINDOW_CLOSE_REQUESTED == 0x210 && SDL_EVENT_TEXT_INPUT == 0x303 &&
                SDL_EVENT_MOUSE_WHEEL == 0x403 && SDL_EVENT_FINGER_CANCELED == 0x703 &&
                SDL_EVENT_DID_ENTER_FOREGROUND == 0x106);
}

TEST(SdlEvents, PushFromAnyThreadPollInOrderWithTimeStamps) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  SDL_Event e = UserEvent(1);
  EXPECT_TRUE(SDL_PushEvent(&e));
  // Joined before the first poll, so event 2 is certain to be queued behind event 1.
  std::thread([] {
    SDL_Event other = UserEvent(2);
    EXPECT_TRUE(SDL_PushEvent(&other));
  }).join();
  ASSERT_TRUE(SDL_PollEvent(&e));
  EXPECT_EQ(e.user.code, 1);
  EXPECT_GT(e.common.timestamp, 0u);
  ASSERT_TRUE(SDL_PollEvent(&e));
  EXPECT_EQ(e.user.code, 2);
  EXPECT_FALSE(SDL_PollEvent(&e));
  SDL_Quit();
  EXPECT_FALSE(SDL_PushEvent(&e));  // no queue without the events subsystem
}

TEST(SdlEvents, PollRunsCallbacksThenThePumpThenDequeuesOncePerPass) {
  fakevideo::Install();
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO));
  Log log;
  int pumped = 0;
  // Each pump pushes one more event, so a poll loop that pumped whenever the queue ran empty would
  // never end.
  fakevideo::Driver().on_pump = [&] {
    log.lines.push_back("pump");
    SDL_Event e = UserEvent(++pumped);
    SDL_PushEvent(&e);
  };
  // Posted from another thread because a call on the main thread would run the callback inline.
  // With false the poster does not wait, so it can be joined before anything polls.
  std::thread poster([&] { EXPECT_TRUE(SDL_RunOnMainThread(NoteCallback, &log, false)); });
  poster.join();

  int polled = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    log.lines.push_back("event " + std::to_string(e.user.code));
    ++polled;
  }
  // The pump keeps producing, yet one drain pass sees only what one pump produced.
  EXPECT_EQ(polled, 1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"callback", "pump", "event 1"}));
  while (SDL_PollEvent(&e)) ++polled;
  // The poll that returned false ended the first pass, so this second loop pumps once more and
  // finds event 2: two pumps, two events.
  EXPECT_EQ(polled, 2);
  EXPECT_EQ(pumped, 2);
  // SDL stops first, so the fake driver is no longer in use when it is uninstalled.
  SDL_Quit();
  fakevideo::Uninstall();
}

TEST(SdlMainThreadCallbacks, OtherThreadsWaitUntilPollRunsThem) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  std::atomic<bool> ran{false};
  std::atomic<bool> ran_on_main{false};
  std::atomic<bool> returned{false};
  struct Ctx {
    std::atomic<bool> *ran, *on_main;
  } ctx{&ran, &ran_on_main};
  std::thread worker([&] {
    EXPECT_TRUE(SDL_RunOnMainThread(
        [](void *p) {
          auto *c = static_cast<Ctx *>(p);
          c->on_main->store(SDL_IsMainThread());
          c->ran->store(true);
        },
        &ctx, true));
    EXPECT_TRUE(ran.load());  // the caller returns only after the callback ran
    returned = true;
  });
  while (sdl3::PendingMainThreadCallbacksForTesting() < 1) std::this_thread::yield();
  // The loop above ends once the callback is queued, so these checks see a request that is really
  // pending, not a worker that has yet to start.
  EXPECT_FALSE(ran.load());  // nothing runs it until the main thread polls
  EXPECT_FALSE(returned.load());
  SDL_Event e;
  // Must come before the join: the worker is blocked until this thread runs its callback, so
  // joining first would deadlock.
  SDL_PollEvent(&e);
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(ran_on_main.load());
  worker.join();
  EXPECT_TRUE(returned.load());
  SDL_Quit();
}

// A filter set over a full queue runs over the queued events as it runs over pushed ones: it
// may push (and so peek and flush) itself, and what it pushes queues behind the events kept.
TEST(SdlEvents, AFilterPassOverTheQueueMayPushEvents) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  for (Sint32 code : {1, 2, 3}) {
    SDL_Event e = UserEvent(code);
    ASSERT_TRUE(SDL_PushEvent(&e));
  }
  // With 1, 2, 3 queued, 1 is dropped and pushes 10, 2 stays, and 3 is dropped and pushes 30. That
  // leaves 2, 10, 30.
  SDL_SetEventFilter(ReplaceOddCodes, nullptr);
  SDL_Event got[4];
  ASSERT_EQ(SDL_PeepEvents(got, 4, SDL_GETEVENT, SDL_EVENT_FIRST, SDL_EVENT_LAST), 3);
  EXPECT_EQ(got[0].user.code, 2);
  EXPECT_EQ(got[1].user.code, 10);
  EXPECT_EQ(got[2].user.code, 30);
  SDL_SetEventFilter(nullptr, nullptr);
  SDL_Quit();
}

TEST(SdlEvents, FilterWatchersAndDisabledTypes) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  std::vector<Uint32> watched;
  ASSERT_TRUE(SDL_AddEventWatch(NoteWatch, &watched));
  SDL_SetEventFilter(RejectOddCodes, nullptr);
  SDL_Event e = UserEvent(1);
  EXPECT_FALSE(SDL_PushEvent(&e));  // the filter refused it: no watcher sees it
  e = UserEvent(2);
  EXPECT_TRUE(SDL_PushEvent(&e));
  EXPECT_EQ(watched, (std::vector<Uint32>{SDL_EVENT_USER}));

  // Application background events reach the watchers and never the queue.
  EXPECT_TRUE(SDL_SendAppEvent(SDL_EVENT_WILL_ENTER_BACKGROUND));
  EXPECT_EQ(watched.back(), static_cast<Uint32>(SDL_EVENT_WILL_ENTER_BACKGROUND));
  EXPECT_TRUE(SDL_SendQuit());
  EXPECT_TRUE(SDL_HasEvent(SDL_EVENT_QUIT));
  EXPECT_FALSE(SDL_HasEvent(SDL_EVENT_WILL_ENTER_BACKGROUND));

  SDL_SetEventEnabled(SDL_EVENT_QUIT, false);  // also drops the queued one
  EXPECT_FALSE(SDL_EventEnabled(SDL_EVENT_QUIT));
  EXPECT_FALSE(SDL_HasEvent(SDL_EVENT_QUIT));
  EXPECT_FALSE(SDL_SendQuit());
  SDL_SetEventEnabled(SDL_EVENT_QUIT, true);

  // Removal needs the same function and userdata pair as the registration. The vector is local, so
  // the watcher must be gone before the test returns.
  SDL_RemoveEventWatch(NoteWatch, &watched);
  SDL_SetEventFilter(nullptr, nullptr);
  e = UserEvent(3);
  EXPECT_TRUE(SDL_PushEvent(&e));
  // The three are user event 2, the background event and the first quit. The refused event 1, the
  // disabled quit and event 3, pushed after the removal, added nothing.
  EXPECT_EQ(watched.size(), 3u);

  // With no array, a peek only counts the matches and leaves them queued, so the SDL_GETEVENT call
  // below still finds codes 2 and 3.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_EVENT_USER, SDL_EVENT_USER), 2);
  SDL_Event got[4];
  EXPECT_EQ(SDL_PeepEvents(got, 4, SDL_GETEVENT, SDL_EVENT_FIRST, SDL_EVENT_LAST), 2);
  EXPECT_EQ(got[0].user.code, 2);
  EXPECT_EQ(got[1].user.code, 3);

  // Expects the first block of user types, so nothing earlier in the process may have registered
  // any. The next call starts 3 higher, and 0x10000 types are more than the user range up to
  // 0xFFFF holds, which yields 0.
  Uint32 base = SDL_RegisterEvents(3);
  EXPECT_EQ(base, static_cast<Uint32>(SDL_EVENT_USER));
  EXPECT_EQ(SDL_RegisterEvents(1), static_cast<Uint32>(SDL_EVENT_USER) + 3);
  EXPECT_EQ(SDL_RegisterEvents(0x10000), 0u);
  SDL_Quit();
}

TEST(SdlEvents, TextOfQueuedEventsIsOwnedByTheQueue) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  {
    std::string text = "\xE3\x81\x82 typed";
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_EVENT_TEXT_INPUT;
    e.text.text = text.c_str();
    ASSERT_TRUE(SDL_PushEvent(&e));
    // Overwrites the same bytes in place, as the length is unchanged. A queue that had kept the
    // pointer would now deliver x's, and after the closing brace it would point at freed memory.
    text.assign(text.size(), 'x');  // the caller's buffer changes after the push
  }
  SDL_Event e;
  ASSERT_TRUE(SDL_PollEvent(&e));
  EXPECT_STREQ(e.text.text, "\xE3\x81\x82 typed");
  EXPECT_EQ(SDL_GetWindowFromEvent(&e), nullptr);  // no window with that ID
  SDL_Quit();
}
