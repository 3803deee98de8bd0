/*
 * Runs a host procedure on its own thread and tracks its end through a done event. StartHost
 * creates the event before the thread, Execute signals it last, and JoinHost ends the thread
 * before freeing it, so the event outlives its use there.
 */
#include "script/runtime/threads/legacy_thread_host.h"

#include <mutex>

#include "base/bsl_sync_object.h"

LegacyThreadHost::LegacyThreadHost() = default;

LegacyThreadHost::~LegacyThreadHost() {
  if (!OnHostThread()) JoinHost();
}

void LegacyThreadHost::Procedure::Execute() {
  try {
    host_->RunThread();
  } catch (...) {
    // Nothing leaves the host thread; the done event still tells the end.
  }
  BSLSetEvent(host_->doneEvent_.load());
}

bool LegacyThreadHost::IsHostRunning() const {
  BSLSyncObject *done = doneEvent_.load();
  // A zero timeout only polls; the event is manual-reset, so polling does not consume the signal.
  return done != nullptr && BSLWaitForMultipleObjects(1, &done, false, 0) == kBSLWaitTimeout;
}

bool LegacyThreadHost::StartHost() {
  if (doneEvent_.load() != nullptr) return false;
  auto *done = new (std::nothrow) BSLSyncObject();
  if (done == nullptr) return false;
  done->kind = 0;
  done->manualReset = 1;
  doneEvent_.store(done);
  if (BeginThread(&procedure_) != 0) {
    EndThread();  // forgets the procedure so that a later start can try again
    FreeDoneEvent();
    return false;
  }
  return true;
}

void LegacyThreadHost::JoinHost() {
  // A thread cannot wait for its own end.
  if (OnHostThread()) return;
  EndThread();
  FreeDoneEvent();
}

void LegacyThreadHost::FreeDoneEvent() {
  BSLSyncObject *done = doneEvent_.exchange(nullptr);
  if (done == nullptr) return;
  // Deleting under the wait lock keeps the event from vanishing while a holder of that lock
  // examines it.
  std::lock_guard<std::mutex> lock(BSLSyncWaitLock());
  delete done;
}
