#include "common/movenagl/object/mgl_deferred_ends.h"

#include <SDL3/SDL_timer.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "system/platform/trace.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

namespace {

// How often a timed wait looks at the SDL clock (which tests may replace) between wake-ups.
constexpr std::chrono::milliseconds kWaitSlice{10};

struct PendingEnd {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable ended;
  std::atomic<bool> done{false};

  void MarkDone() {
    {
      std::lock_guard<std::mutex> hold(mutex);
      done.store(true);
    }
    ended.notify_all();
  }
  // False when the SDL clock passes deadline first.
  bool WaitUntil(uint64_t deadline) {
    std::unique_lock<std::mutex> hold(mutex);
    while (!done.load()) {
      if (SDL_GetTicks() >= deadline) return false;
      ended.wait_for(hold, kWaitSlice);
    }
    return true;
  }
};

constexpr int kExitWaitMs = 2000;

// What tells one thread's notifications from another's (the address is the thread's own).
const void *ThreadMark() {
  static thread_local const char mark = 0;
  return &mark;
}

// Drops the caller's holds on the system lock for the scope and takes them back after.
class SystemLockGiveUp {
 public:
  SystemLockGiveUp() : held_(SSystem::UnlockAllSystem()) {}
  ~SystemLockGiveUp() {
    if (held_ > 0 && SSystem::SystemLock != nullptr) SSystem::SystemLock->LockRestore(held_);
  }
  SystemLockGiveUp(const SystemLockGiveUp &) = delete;
  SystemLockGiveUp &operator=(const SystemLockGiveUp &) = delete;

 private:
  int32_t held_;
};

using Link = MGLNotificationScope::Link;

struct DeferredEnds {
  std::mutex mutex;
  std::list<std::shared_ptr<PendingEnd>> pending;
  // The notifications in progress, oldest first (tickets rise along the list).
  Link *first = nullptr;
  Link *last = nullptr;
  uint64_t nextTicket = 0;
  std::condition_variable notificationEnded;

  // Process exit waits too, for a while: a thread left running would delete over freed
  // statics. One that does not end in time (stuck behind a thread the exit parked) is left
  // rather than hang the exit.
  void WaitAtExit() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitWaitMs);
    std::lock_guard<std::mutex> hold(mutex);
    for (const std::shared_ptr<PendingEnd> &end : pending) {
      while (!end->done.load() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (end->done.load()) {
        end->thread.join();
      } else {
        end->thread.detach();
      }
    }
    pending.clear();
  }

  void Enter(Link &link) {
    std::lock_guard<std::mutex> hold(mutex);
    link.ticket = nextTicket++;
    link.thread = ThreadMark();
    link.previous = last;
    link.next = nullptr;
    if (last != nullptr) {
      last->next = &link;
    } else {
      first = &link;
    }
    last = &link;
  }

  void Leave(Link &link) {
    {
      std::lock_guard<std::mutex> hold(mutex);
      if (link.previous != nullptr) {
        link.previous->next = link.next;
      } else {
        first = link.next;
      }
      if (link.next != nullptr) {
        link.next->previous = link.previous;
      } else {
        last = link.previous;
      }
    }
    notificationEnded.notify_all();
  }

  // Under the mutex: the notifications of other threads begun before `limit`.
  size_t EarlierNotificationsLocked(uint64_t limit, const void *self) const {
    size_t count = 0;
    for (const Link *link = first; link != nullptr && link->ticket < limit; link = link->next) {
      if (link->thread != self) ++count;
    }
    return count;
  }

  // Under the mutex: joins the ends that have returned (their join is immediate).
  void ReapLocked(std::list<std::shared_ptr<PendingEnd>> &finished) {
    for (auto it = pending.begin(); it != pending.end();) {
      if ((*it)->done.load()) {
        finished.push_back(std::move(*it));
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
  }

  bool Finish(uint32_t timeoutMs) {
    const std::thread::id self = std::this_thread::get_id();
    const void *selfMark = ThreadMark();
    const uint64_t deadline = SDL_GetTicks() + timeoutMs;
    // A listener still running may be waiting for the system lock this thread holds.
    SystemLockGiveUp released;
    for (;;) {
      std::list<std::shared_ptr<PendingEnd>> taken;
      {
        std::unique_lock<std::mutex> hold(mutex);
        // Those begun later come from players still alive, which their owners end.
        const uint64_t limit = nextTicket;
        while (const size_t running = EarlierNotificationsLocked(limit, selfMark)) {
          if (SDL_GetTicks() >= deadline) {
            hold.unlock();
            SSystem::Trace("MovenaGL: %zu player notification(s) still running after %u ms; left to finish on their own\n",
                           running, timeoutMs);
            return false;
          }
          notificationEnded.wait_for(hold, kWaitSlice);
        }
        for (auto it = pending.begin(); it != pending.end();) {
          if ((*it)->thread.get_id() == self) {
            ++it;
          } else {
            taken.push_back(std::move(*it));
            it = pending.erase(it);
          }
        }
      }
      if (taken.empty()) return true;
      for (auto it = taken.begin(); it != taken.end(); ++it) {
        if (!(*it)->WaitUntil(deadline)) {
          const size_t left = static_cast<size_t>(std::distance(it, taken.end()));
          {
            std::lock_guard<std::mutex> hold(mutex);
            pending.splice(pending.end(), taken, it, taken.end());
          }
          SSystem::Trace("MovenaGL: %zu deferred end(s) still running after %u ms; left to finish on their own\n",
                         left, timeoutMs);
          return false;
        }
        (*it)->thread.join();
      }
    }
  }
};

// Never destroyed: threads that outlive the statics (the sound feeder, which lives as long as
// the process) still enter and leave their notifications at exit.
DeferredEnds &Ends() {
  static DeferredEnds *ends = new DeferredEnds;
  return *ends;
}

// Made while the library's statics are made, so that its exit wait runs after the ends of
// statics made later.
struct ExitWait {
  ExitWait() { Ends(); }
  ~ExitWait() { Ends().WaitAtExit(); }
} exitWait;

}  // namespace

MGLNotificationScope::MGLNotificationScope() { Ends().Enter(link_); }

MGLNotificationScope::~MGLNotificationScope() { Ends().Leave(link_); }

void mglEndOnOtherThread(DeferredEndFunction end, void *object) {
  DeferredEnds &ends = Ends();
  std::list<std::shared_ptr<PendingEnd>> finished;
  bool started = false;
  {
    std::lock_guard<std::mutex> hold(ends.mutex);
    ends.ReapLocked(finished);
    try {
      auto pending = std::make_shared<PendingEnd>();
      PendingEnd *raw = pending.get();
      ends.pending.push_back(pending);
      try {
        // The thread starts under the mutex, so a tear-down never takes the entry without it.
        // The thread keeps its entry: one the exit leaves running still marks it done.
        raw->thread = std::thread([end, object, pending] {
          end(object);
          pending->MarkDone();
        });
        started = true;
      } catch (const std::exception &) {
        ends.pending.pop_back();
      }
    } catch (const std::bad_alloc &) {
    }
  }
  for (const std::shared_ptr<PendingEnd> &done : finished) done->thread.join();
  if (!started) end(object);
}

bool mglFinishDeferredEnds(uint32_t timeoutMs) { return Ends().Finish(timeoutMs); }

}  // namespace MovenaGL
