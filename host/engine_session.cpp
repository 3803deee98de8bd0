/*
 * Counts the calls under way in a session, deletes it when its last user is gone, and keeps its
 * log and input queue. An entry counted by EnterLiveSession or EnterCall must be matched by one
 * LeaveCall, and the last to leave carries out a destroy marked meanwhile. The creation lock is
 * taken before call_mutex where both are needed. The main mutex is released before the host's log
 * callback runs, so that the callback can enter the session again.
 */
#include "host/engine_session.h"

#include <utility>

#include "host/host_clock.h"
#include "host/session_registry.h"
#include "host/utf8_text.h"

namespace PDRuxalTez {

EngineSession::EngineSession() : timing(MonotonicNs()) {}

EngineSession::~EngineSession() = default;

void EngineSession::SetLastError(const std::string &text) {
  std::lock_guard<std::mutex> lock(mutex);
  last_error = text;
}

void EngineSession::AppendRecentLog(int level, const std::string &text) {
  const char *prefix = level <= 0 ? "[INFO] " : level == 1 ? "[WARN] " : "[ERROR] ";
  while (recent_log.size() >= kRecentLogLines) recent_log.pop_front();
  // The prefix counts towards the 512-byte limit, so a warning keeps at most 505 bytes of its own
  // text.
  recent_log.push_back(TruncateUtf8(prefix + text, kRecentLogLineBytes));
}

namespace {
// The session whose host callback this thread is inside, if any.
thread_local const EngineSession *t_calling_host = nullptr;
}  // namespace

void EngineSession::CallHostLog(int level, const std::string &text) {
  if (log_callback == nullptr || destroy_when_finished.load(std::memory_order_acquire) ||
      destroy_requested.load(std::memory_order_acquire)) {
    return;
  }
  // Callbacks can nest, so the outer session is put back on leaving, even by an exception;
  // OnGameThread then still holds for the outer callback.
  const EngineSession *outer = t_calling_host;
  t_calling_host = this;
  struct Restore {
    const EngineSession *outer;
    ~Restore() { t_calling_host = outer; }
  } restore{outer};
  log_callback(log_user, level, text.c_str());
}

bool EngineSession::OnGameThread() const {
  return t_calling_host == this || (started && pthread_equal(pthread_self(), sdl_thread) != 0);
}

EngineSession *EnterLiveSession(EngineSession *session) {
  if (session == nullptr) return nullptr;
  // The pointer is compared before it is dereferenced, so a stale handle is turned away without
  // touching its memory. Counting under the same lock keeps FinishDeferredDestroy from deleting
  // the session between check and count.
  std::lock_guard<std::mutex> lock(CreationLock());
  if (LiveSessionSlot() != session) return nullptr;
  session->EnterCall();
  return session;
}

void EngineSession::FinishDeferredDestroy() {
  {
    std::lock_guard<std::mutex> lock(CreationLock());
    {
      // An entry begun since the claim (the session was still live) finishes the destroy.
      std::lock_guard<std::mutex> calls_lock(call_mutex);
      if (calls != 0) {
        // Giving the claim back lets that entry's LeaveCall claim again; left set, the session
        // would never be deleted.
        deferred_claimed = false;
        return;
      }
    }
    if (LiveSessionSlot() == this) LiveSessionSlot() = nullptr;
  }
  // Copied out first, because the members are gone after the delete.
  void (*after)(void *) = after_deferred_destroy;
  void *user = after_deferred_destroy_user;
  delete this;
  if (after != nullptr) after(user);
}

void EngineSession::EnterCall() {
  std::lock_guard<std::mutex> lock(call_mutex);
  ++calls;
}

void EngineSession::LeaveCall() {
  bool destroy = false, finish = false;
  {
    std::lock_guard<std::mutex> lock(call_mutex);
    // With two entries under way, the first to leave brings the count to 1 and returns here.
    if (--calls != 0) return;
    if (destroy_pending) {
      destroy_pending = false;
      destroying = true;
      destroy = true;
    } else if (thread_released && !deferred_claimed) {
      deferred_claimed = true;
      finish = true;
    }
  }
  // Nothing of the session is touched past the lock unless this call carries out its destroy.
  if (destroy) DestroySession(this);
  if (finish) FinishDeferredDestroy();
}

void EngineSession::RequestDestroy() {
  destroy_requested.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> lock(call_mutex);
  // One destroy at a time: a second one (from another thread, or while the first waits for the
  // game's end) would free the session under the first.
  if (destroying) return;
  destroy_pending = true;
}

void EngineSession::ReleaseFinishedThread() {
  {
    std::lock_guard<std::mutex> lock(call_mutex);
    thread_released = true;
    // If entries remain, the last LeaveCall sees thread_released and finishes the destroy instead.
    if (calls != 0 || deferred_claimed) return;
    deferred_claimed = true;
  }
  FinishDeferredDestroy();
}

void EngineSession::Log(int level, const std::string &text) {
  if (level <= 0) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      AppendRecentLog(0, text);
    }
    CallHostLog(0, text);
    return;
  }
  // During a stop, warnings and errors are logged as information: the counters and the last
  // warning and error lines stay as they were.
  if (stop_requested.load(std::memory_order_relaxed) != 0) {
    // Errors of a game being torn down are expected; they must not read as failures.
    const std::string line = "While the game stopped: " + text;
    {
      std::lock_guard<std::mutex> lock(mutex);
      AppendRecentLog(0, line);
    }
    CallHostLog(0, line);
    return;
  }
  if (level == 1) {
    warnings.fetch_add(1, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mutex);
      last_warning_line = text;
      AppendRecentLog(1, text);
    }
    CallHostLog(1, text);
    return;
  }
  errors.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(mutex);
    last_error_line = text;
    AppendRecentLog(2, text);
  }
  CallHostLog(level, text);
}

void EngineSession::PushInputEvent(InputEvent &&event) {
  bool warn = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (input_queue.size() >= kInputQueueLimit) {
      input_queue.pop_front();
      if (!input_overflow_warned) {
        input_overflow_warned = true;
        warn = true;
      }
    }
    input_queue.push_back(std::move(event));
  }
  // Logged after the lock is released, since Log takes the same non-recursive mutex.
  if (warn) Log(1, "Host input queue is full; the oldest input is dropped");
}

}  // namespace PDRuxalTez
