/*
 * Reads the wall clock through a function pointer kept in one atomic, so the source can be swapped
 * while other threads read; as long as the pointer is null, CLOCK_REALTIME answers.
 */
#include "sorvath/stdlib/time/system_time.h"

#include <time.h>

#include <atomic>

namespace Sorvath {

namespace {

bool RealTime(SystemTime &now) {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return false;
  now.seconds = ts.tv_sec;
  now.nanoseconds = ts.tv_nsec;
  return true;
}

std::atomic<SystemTimeFn> g_source{nullptr};

}  // namespace

bool ReadSystemTime(SystemTime &now) {
  const SystemTimeFn source = g_source.load(std::memory_order_acquire);
  return source != nullptr ? source(now) : RealTime(now);
}

void SetSystemTimeSource(SystemTimeFn source) { g_source.store(source, std::memory_order_release); }

}  // namespace Sorvath
