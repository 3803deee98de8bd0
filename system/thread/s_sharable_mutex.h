// A mutex whose owner can admit further threads that run on its behalf (workers of a parallel
// procedure, a thread executing a task for the owner): an admitted thread passes through later
// locks of the same mutex without blocking. The holder table is guarded by ReferenceLock.
#pragma once

#include <cstdint>

#include "system/thread/s_mutex.h"

namespace SSystem {

class SSharableMutex : public SMutex {
  BSL_DECLARE_RUNTIME_CLASS(SSharableMutex)

 public:
  static constexpr int kMaxHolders = 64;

  int32_t Wait(int64_t timeout_ms) override;
  void OnAcquired() override;
  void Unlock() override;

  // Never blocks: 0 when the caller holds or was admitted, 1 when 64 threads share it already.
  int32_t LockShared();
  // 1 when the caller does not share the mutex.
  int32_t UnlockShared();

  // The holder table, read under ReferenceLock.
  int64_t GetHolderCount() const { return holder_count_; }
  int32_t GetHolderThread(int64_t index) const { return holders_[index].thread; }
  int64_t GetHolderLockCount(int64_t index) const { return holders_[index].count; }

 private:
  friend int32_t UnlockAllSystem();

  struct Holder {
    int32_t thread;
    int64_t count;
  };

  // Index of the caller's entry, or -1; under ReferenceLock.
  int64_t FindHolder(int32_t thread) const;
  int64_t FindLastHolder(int32_t thread) const;
  void RemoveHolder(int64_t index);

  // Entry 0 is the owner's while the underlying mutex is owned; one slot beyond the sharers'
  // limit, so a thread that takes the mutex while 64 threads share it still has its entry.
  Holder holders_[kMaxHolders + 1] = {};
  int64_t holder_count_ = 0;
};

}  // namespace SSystem
