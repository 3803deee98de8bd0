// The number that identifies a thread as the owner of a lock: assigned on first use from a
// process-wide counter starting at 1, so 0 always means "no owner".
#pragma once

#include <cstdint>

namespace SSystem {

namespace detail {
// 0 until the thread's first ask. Constant-initialised, so a read is one load of the
// thread's block: every lock and unlock asks.
extern constinit thread_local int32_t t_threadNumber;
int32_t AssignThreadNumber();
}  // namespace detail

inline int32_t ThreadNumber() {
  const int32_t number = detail::t_threadNumber;
  if (number != 0) [[likely]] {
    return number;
  }
  return detail::AssignThreadNumber();
}

}  // namespace SSystem
