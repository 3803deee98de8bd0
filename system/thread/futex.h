// Process-wide wait-and-wake on 32-bit words: the two basic futex operations, built in user
// space so that every lock and event of the system library parks its threads in one place.
#pragma once

#include <cstdint>
#include <ctime>

namespace SSystem {

enum : int32_t {
  kFutexWait = 0,  // sleep while *word == value (time-out optional)
  kFutexWake = 1,  // wake up to value sleepers of word, oldest first
};

// Returns 0 when a wait was woken, the number woken for a wake, or -1 with errno set
// (ENOSYS, EFAULT, EINVAL, EOVERFLOW, EAGAIN, ETIMEDOUT, ENOMEM). The time-out is relative
// and measured on the monotonic clock; word2 must be null and value3 0.
int32_t Futex(int32_t *word, int32_t op, int32_t value, const timespec *timeout, void *word2,
              int32_t value3);

// Sleepers of the word that no wake has selected yet (diagnostics and tests).
int32_t FutexWaiterCount(const int32_t *word);

}  // namespace SSystem
