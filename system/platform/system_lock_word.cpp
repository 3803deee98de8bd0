/*
 * Puts one shared guard word around short critical sections and builds two counter changes on it.
 */
#include "system/platform/system_lock_word.h"

#include "system/thread/guard_word.h"

namespace SSystem {

namespace {
int32_t g_system_lock_word = 1;
}

void AcquireSystemLockWord() { AcquireGuardWord(g_system_lock_word); }

void ReleaseSystemLockWord() { ReleaseGuardWord(g_system_lock_word); }

int32_t AtomicAdd(int32_t *value, int32_t delta) {
  // Held until the return value is read, so the result is this call's own. The unsigned sum wraps:
  // 0x7FFFFFFF + 1 gives the smallest int.
  SystemLockWordHold hold;
  *value = static_cast<int32_t>(static_cast<uint32_t>(*value) + static_cast<uint32_t>(delta));
  return *value;
}

int32_t AtomicSub(int32_t *value, int32_t delta) {
  SystemLockWordHold hold;
  *value = static_cast<int32_t>(static_cast<uint32_t>(*value) - static_cast<uint32_t>(delta));
  return *value;
}

}  // namespace SSystem
