/*
 * Reads the time through a replaceable atomic function pointer; relaxed ordering suffices because
 * only the pointer itself is shared between threads.
 */
#include "rxs2/classes/rxs_class_clock.h"

#include <atomic>
#include <ctime>

namespace RXS {

namespace {
int64_t SystemSeconds() { return int64_t(std::time(nullptr)); }
std::atomic<int64_t (*)()> g_clock{SystemSeconds};
}  // namespace

int64_t ClassClockSeconds() { return g_clock.load(std::memory_order_relaxed)(); }
void SetClassClock(int64_t (*clock)()) { g_clock.store(clock ? clock : SystemSeconds, std::memory_order_relaxed); }

}  // namespace RXS
