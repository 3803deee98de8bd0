#include <SDL3/SDL_error.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_main.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "sdl3/internal/sdl_main_thread.h"

namespace {

// A small number per thread; 0 means "no main thread recorded".
std::atomic<Uint64> g_next_thread_number{1};
thread_local const Uint64 t_thread_number = g_next_thread_number.fetch_add(1);
std::atomic<Uint64> g_main_thread{0};
std::atomic<bool> g_main_ready{false};

enum class CallbackState { kWaiting, kComplete, kCanceled };

struct Callback {
  SDL_MainThreadCallback function;
  void *userdata;
  bool waited;
  CallbackState state = CallbackState::kWaiting;  // under CallbackMutex
};

// Process-wide state is made on first use and never destroyed: after a failed stop the host may
// exit while an engine thread still uses it, and no static destructor may pull it away.
std::mutex &CallbackMutex() {
  static auto *state = new std::mutex();
  return *state;
}
std::condition_variable &CallbackDone() {
  static auto *state = new std::condition_variable();
  return *state;
}
std::deque<std::shared_ptr<Callback>> &Callbacks() {
  static auto *state = new std::deque<std::shared_ptr<Callback>>();
  return *state;
}
// Never opened since the main thread was recorded: callbacks run on the caller. Open: queued
// for the main thread. Canceled: nobody will ever run them, so callers are refused.
enum class QueueState { kNeverOpened, kOpen, kCanceled };
QueueState g_queue_state = QueueState::kNeverOpened;  // under CallbackMutex

}  // namespace

namespace sdl3 {

void InitMainThread() {
  Uint64 none = 0;
  g_main_thread.compare_exchange_strong(none, t_thread_number);
}

void QuitMainThread() {
  g_main_thread.store(0);
  g_main_ready.store(false);
  std::lock_guard lock(CallbackMutex());
  g_queue_state = QueueState::kNeverOpened;
}

void AcceptMainThreadCallbacks() {
  std::lock_guard lock(CallbackMutex());
  g_queue_state = QueueState::kOpen;
}

void CancelMainThreadCallbacks() {
  std::lock_guard lock(CallbackMutex());
  if (g_queue_state == QueueState::kOpen) g_queue_state = QueueState::kCanceled;
  for (auto &callback : Callbacks()) callback->state = CallbackState::kCanceled;
  Callbacks().clear();
  CallbackDone().notify_all();
}

void RunMainThreadCallbacks() {
  if (!SDL_IsMainThread()) return;
  std::deque<std::shared_ptr<Callback>> batch;
  {
    std::lock_guard lock(CallbackMutex());
    batch.swap(Callbacks());
  }
  for (auto &callback : batch) {
    callback->function(callback->userdata);
    std::lock_guard lock(CallbackMutex());
    callback->state = CallbackState::kComplete;
    if (callback->waited) CallbackDone().notify_all();
  }
}

int PendingMainThreadCallbacksForTesting() {
  std::lock_guard lock(CallbackMutex());
  return static_cast<int>(Callbacks().size());
}

}  // namespace sdl3

extern "C" {

void SDL_SetMainReady(void) {
  g_main_ready.store(true);
  sdl3::InitMainThread();
}

bool SDL_IsMainThread(void) {
  Uint64 main = g_main_thread.load();
  return main == 0 || main == t_thread_number;
}

bool SDL_RunOnMainThread(SDL_MainThreadCallback callback, void *userdata, bool wait_complete) {
  if (!callback) return SDL_InvalidParamError("callback");
  if (SDL_IsMainThread()) {
    callback(userdata);
    return true;
  }
  auto entry = std::make_shared<Callback>(Callback{callback, userdata, wait_complete});
  std::unique_lock lock(CallbackMutex());
  if (g_queue_state == QueueState::kNeverOpened) {
    // No event processing has started that would ever take it: run it here.
    lock.unlock();
    callback(userdata);
    return true;
  }
  if (g_queue_state == QueueState::kCanceled) {
    // The main thread stopped servicing the queue: running the callback here would touch SDL
    // off its thread, and waiting would never end.
    lock.unlock();
    return SDL_SetError("Callback canceled");
  }
  Callbacks().push_back(entry);
  if (!wait_complete) return true;
  CallbackDone().wait(lock, [&] { return entry->state != CallbackState::kWaiting; });
  if (entry->state == CallbackState::kCanceled) return SDL_SetError("Callback canceled");
  return true;
}

}  // extern "C"
