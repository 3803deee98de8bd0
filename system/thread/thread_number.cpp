/*
 * Hands a thread its positive number on the first ask and keeps it in a thread-local, so later
 * asks skip the shared counter.
 */
#include "system/thread/thread_number.h"

#include <atomic>
#include <cstdlib>

namespace SSystem {

namespace {
std::atomic<uint64_t> g_next_thread_number{1};
}  // namespace

namespace detail {

constinit thread_local int32_t t_threadNumber = 0;

int32_t AssignThreadNumber() {
  const uint64_t number = g_next_thread_number.fetch_add(1, std::memory_order_relaxed);
  // The counter has 64 bits, so it passes 2147483647 without wrapping and is caught before the
  // narrowing cast.
  if (number > 2147483647u) {
    std::abort();  // owner numbers must stay positive
  }
  t_threadNumber = static_cast<int32_t>(number);
  return t_threadNumber;
}

}  // namespace detail

}  // namespace SSystem
