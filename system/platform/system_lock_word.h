// The process-wide lock word that guards the start counters and the locked counters: the
// counters of the thread pool and of parallel procedures change only under it.
#pragma once

#include <cstdint>

namespace SSystem {

void AcquireSystemLockWord();
void ReleaseSystemLockWord();

// Holds the system lock word for a scope.
class SystemLockWordHold {
 public:
  SystemLockWordHold() { AcquireSystemLockWord(); }
  ~SystemLockWordHold() { ReleaseSystemLockWord(); }
  SystemLockWordHold(const SystemLockWordHold &) = delete;
  SystemLockWordHold &operator=(const SystemLockWordHold &) = delete;
};

// Change the int under the system lock word and return the new value. They are consistent
// only with each other and with other users of the lock word.
int32_t AtomicAdd(int32_t *value, int32_t delta);
int32_t AtomicSub(int32_t *value, int32_t delta);

}  // namespace SSystem
