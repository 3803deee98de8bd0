#include "system/thread/thread_number.h"

#include <atomic>
#include <cstdlib>

namespace SSystem {

namespace {
std::atomic<uint64_t> g_next_thread_number{1};
thread_local int32_t t_thread_number = 0;
thread_local bool t_thread_number_assigned = false;
}  // namespace

int32_t ThreadNumber() {
  if (!t_thread_number_assigned) {
    const uint64_t number = g_next_thread_number.fetch_add(1, std::memory_order_relaxed);
    if (number > 2147483647u) {
      std::abort();  // owner numbers must stay positive
    }
    t_thread_number = static_cast<int32_t>(number);
    t_thread_number_assigned = true;
  }
  return t_thread_number;
}

}  // namespace SSystem
