/*
 * Lets a thread sleep on a 32-bit word until another wakes it, using one process-wide list of
 * waiters under a single mutex. Futex checks the arguments and passes on to Wait or Wake. Wait
 * compares the word and joins the list under that mutex, which Wake also takes, so a caller that
 * changes the word first and wakes afterwards cannot slip between the two steps. Wake only marks
 * and signals; each waiter takes its own node out.
 */
#include "system/thread/futex.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>

namespace SSystem {
namespace {

using MonotonicClock = std::chrono::steady_clock;

// One per waiting thread, on its stack for the duration of the wait.
struct Waiter {
  int32_t *word;
  bool woken;  // set by a waker under the table mutex
  std::condition_variable signal;
};

struct WaiterNode {
  Waiter *waiter;
  WaiterNode *previous;
  WaiterNode *next;
};

struct WaiterTable {
  std::mutex lock;
  WaiterNode *head = nullptr;  // oldest waiter
  WaiterNode *tail = nullptr;
  uint64_t count = 0;

  void Append(WaiterNode *node) {
    node->previous = tail;
    node->next = nullptr;
    if (tail) {
      tail->next = node;
    } else {
      head = node;
    }
    tail = node;
    ++count;
  }

  void Unlink(WaiterNode *node) {
    if (node->previous) {
      node->previous->next = node->next;
    } else {
      head = node->next;
    }
    if (node->next) {
      node->next->previous = node->previous;
    } else {
      tail = node->previous;
    }
    --count;
  }
};

// Never destroyed: destructors of other static objects may still wait or wake at exit.
WaiterTable &Table() {
  static WaiterTable *table = new WaiterTable;
  return *table;
}

int32_t Fail(int error) {
  errno = error;
  return -1;
}

int64_t MonotonicNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             MonotonicClock::now().time_since_epoch())
      .count();
}

int32_t Wait(int32_t *word, int32_t value, const timespec *timeout) {
  constexpr int64_t kNsPerSecond = 1000000000;
  int64_t deadline = 0;
  if (timeout) {
    if (timeout->tv_sec < 0 || timeout->tv_nsec < 0 || timeout->tv_nsec >= kNsPerSecond) {
      return Fail(EINVAL);
    }
    const int64_t now = MonotonicNowNs();
    // Keeps one whole second below the largest deadline, so that adding tv_nsec cannot overflow
    // either.
    if (timeout->tv_sec >= (std::numeric_limits<int64_t>::max() - now) / kNsPerSecond) {
      return Fail(EOVERFLOW);
    }
    deadline = now + timeout->tv_sec * kNsPerSecond + timeout->tv_nsec;
  }

  WaiterTable &table = Table();
  std::unique_lock<std::mutex> guard(table.lock);
  // Callers change the word with their own atomics; read it the same way.
  if (std::atomic_ref<int32_t>(*word).load(std::memory_order_acquire) != value) {
    return Fail(EAGAIN);
  }
  Waiter waiter{word, false, {}};
  WaiterNode *node = new (std::nothrow) WaiterNode{&waiter, nullptr, nullptr};
  if (!node) {
    return Fail(ENOMEM);
  }
  table.Append(node);

  if (!timeout) {
    // A condition variable may return without a signal, so the flag decides, not the return.
    while (!waiter.woken) {
      waiter.signal.wait(guard);
    }
  } else {
    const MonotonicClock::time_point until{std::chrono::nanoseconds(deadline)};
    // A zero time-out skips the loop and ends as ETIMEDOUT, provided the word still held value.
    while (!waiter.woken && MonotonicClock::now() < until) {
      waiter.signal.wait_until(guard, until);
    }
  }
  // A wake that lands exactly at the deadline still counts as a wake.
  const bool woken = waiter.woken;
  // The node points into this stack frame, so it must leave the list before the mutex is released.
  table.Unlink(node);
  delete node;
  guard.unlock();
  return woken ? 0 : Fail(ETIMEDOUT);
}

int32_t Wake(int32_t *word, int32_t count) {
  WaiterTable &table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  int32_t woken = 0;
  for (WaiterNode *node = table.head; node; node = node->next) {
    if (woken == count) {
      break;
    }
    Waiter *waiter = node->waiter;
    // Woken waiters stay listed until they run again; skipping them lets two wakes of 1 reach two
    // different sleepers.
    if (waiter->word == word && !waiter->woken) {
      waiter->woken = true;
      // Signalled while the mutex is held: once it is free, the waiter may return and destroy this
      // condition variable.
      waiter->signal.notify_one();
      ++woken;
    }
  }
  return woken;
}

}  // namespace

int32_t FutexWaiterCount(const int32_t *word) {
  WaiterTable &table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  int32_t count = 0;
  for (WaiterNode *node = table.head; node; node = node->next) {
    if (node->waiter->word == word && !node->waiter->woken) {
      ++count;
    }
  }
  return count;
}

int32_t Futex(int32_t *word, int32_t op, int32_t value, const timespec *timeout, void *word2,
              int32_t value3) {
  if (op != kFutexWait && op != kFutexWake) {
    return Fail(ENOSYS);
  }
  if (!word) {
    return Fail(EFAULT);
  }
  // std::atomic_ref needs an aligned word.
  if (reinterpret_cast<uintptr_t>(word) % alignof(int32_t) != 0 || word2 || value3 != 0) {
    return Fail(EINVAL);
  }
  if (op == kFutexWake) {
    // A negative count would never equal the number woken, and so would wake every sleeper of the
    // word.
    if (timeout || value < 0) {
      return Fail(EINVAL);
    }
    return Wake(word, value);
  }
  return Wait(word, value, timeout);
}

}  // namespace SSystem
