#include "vm/core/native_escape.h"

#include <atomic>
#include <cstring>

namespace BVSMovena2 {

namespace {

// A small fixed table read without a lock: the fetch loop looks entries up while the engine
// may register more.
constexpr int kCapacity = 64;
std::atomic<NativeEscapeRoutine> g_routines[kCapacity];

}  // namespace

uint64_t NativeEscapeEntry(NativeEscapeRoutine routine) {
  uint64_t entry = 0;
  static_assert(sizeof(routine) <= sizeof(entry));
  std::memcpy(&entry, &routine, sizeof(routine));
  return entry;
}

bool RegisterNativeEscape(NativeEscapeRoutine routine) {
  if (routine == nullptr) return false;
  if (FindNativeEscape(NativeEscapeEntry(routine)) != nullptr) return true;
  for (auto &slot : g_routines) {
    NativeEscapeRoutine empty = nullptr;
    if (slot.compare_exchange_strong(empty, routine)) return true;
  }
  return false;
}

void UnregisterNativeEscape(NativeEscapeRoutine routine) {
  for (auto &slot : g_routines) {
    NativeEscapeRoutine expected = routine;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

NativeEscapeRoutine FindNativeEscape(uint64_t entry) {
  if (entry == 0) return nullptr;
  for (const auto &slot : g_routines) {
    NativeEscapeRoutine routine = slot.load(std::memory_order_acquire);
    if (routine != nullptr && NativeEscapeEntry(routine) == entry) return routine;
  }
  return nullptr;
}

}  // namespace BVSMovena2
