#include "common/movenagl/object/mgl_deferred_ends.h"

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <exception>
#include <thread>

namespace MovenaGL {

namespace {

struct PendingEnd {
  std::thread thread;
  std::atomic<bool> done{false};
};

constexpr int kExitWaitMs = 2000;

struct DeferredEnds {
  std::mutex mutex;
  std::list<std::shared_ptr<PendingEnd>> pending;

  // Process exit waits too, for a while: a thread left running would delete over freed
  // statics. One that does not end in time (stuck behind a thread the exit parked) is left
  // rather than hang the exit.
  ~DeferredEnds() {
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

  void Finish() {
    const std::thread::id self = std::this_thread::get_id();
    for (;;) {
      std::list<std::shared_ptr<PendingEnd>> taken;
      {
        std::lock_guard<std::mutex> hold(mutex);
        for (auto it = pending.begin(); it != pending.end();) {
          if ((*it)->thread.get_id() == self) {
            ++it;
          } else {
            taken.push_back(std::move(*it));
            it = pending.erase(it);
          }
        }
      }
      if (taken.empty()) return;
      for (const std::shared_ptr<PendingEnd> &end : taken) end->thread.join();
    }
  }
};

DeferredEnds &Ends() {
  static DeferredEnds ends;
  return ends;
}

// Made while the library's statics are made, so that it goes after those made later.
const bool kEndsMadeEarly = (Ends(), true);

}  // namespace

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
          pending->done.store(true);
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

void mglFinishDeferredEnds() { Ends().Finish(); }

}  // namespace MovenaGL
