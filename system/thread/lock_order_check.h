// Our futex-based locks are invisible to thread checkers, so the one ordering rule that two
// threads can break against each other is checked here: a thread that holds ReferenceLock must
// not touch a sharable mutex (see system_locks.h). Each thread counts its ReferenceLock levels;
// a sharable-mutex operation made while the count is above 0 logs and aborts.
#pragma once

namespace SSystem {

// On by default in the sanitizer build (RUXAL_LOCK_ORDER_CHECKS); tests switch it on anywhere.
void SetLockOrderChecks(bool on);
bool LockOrderChecksOn();

namespace detail {
extern constinit thread_local int t_referenceDepth;
}  // namespace detail

// Called by ReferenceLock itself for every level taken and given back.
inline void NoteReferenceLockTaken() { ++detail::t_referenceDepth; }
inline void NoteReferenceLockReleased() {
  if (detail::t_referenceDepth > 0) --detail::t_referenceDepth;
}
// The caller's ReferenceLock depth.
inline int ReferenceLockDepth() { return detail::t_referenceDepth; }

// Called on entry to every operation that takes a sharable mutex's guard word.
void CheckSharableMutexOrder(const char *operation);

}  // namespace SSystem
