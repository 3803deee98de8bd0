#include "lindrel/runtime/threads/legacy_thread_host.h"

#include <mutex>

#include "base/bsl_sync_object.h"
#include "system/thread/script_thread_census.h"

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
  // An ended body gives its place back before anyone can see the end: a thread object that
  // ran to the end holds no place while it waits to be joined or read.
  host_->ReleasePlace();
  BSLSetEvent(host_->doneEvent_.load());
}

void LegacyThreadHost::StopCounted(void *host) {
  static_cast<LegacyThreadHost *>(host)->RequestHostStop();
}

void LegacyThreadHost::ReleasePlace() {
  if (holdsPlace_.exchange(false)) liveHosts_.fetch_sub(1);
}

bool LegacyThreadHost::IsHostRunning() const {
  BSLSyncObject *done = doneEvent_.load();
  return done != nullptr && BSLWaitForMultipleObjects(1, &done, false, 0) == kBSLWaitTimeout;
}

bool LegacyThreadHost::StartHost(uint32_t maxLive) {
  if (doneEvent_.load() != nullptr) return false;
  // A place is taken only while one is free, so the count never reads above the limit, even
  // for the moment a refused start would have held one.
  uint32_t live = liveHosts_.load();
  do {
    if (live >= maxLive) return false;
  } while (!liveHosts_.compare_exchange_weak(live, live + 1));
  auto *done = new (std::nothrow) BSLSyncObject();
  if (done == nullptr) {
    liveHosts_.fetch_sub(1);
    return false;
  }
  done->kind = 0;
  done->manualReset = 1;
  holdsPlace_.store(true);
  doneEvent_.store(done);
  // Counted until the host thread's very end, which the runtime's end waits for.
  const uint64_t place = SSystem::EnterScriptThread(&StopCounted, this);
  SetScriptThreadPlace(place);
  if (BeginThread(&procedure_) != 0) {
    SSystem::LeaveScriptThread(place);
    EndThread();  // forgets the procedure so that a later start can try again
    FreeDoneEvent();
    return false;
  }
  return true;
}

void LegacyThreadHost::JoinHost() {
  if (OnHostThread()) return;
  EndThread();
  FreeDoneEvent();
}

void LegacyThreadHost::FreeDoneEvent() {
  BSLSyncObject *done = doneEvent_.exchange(nullptr);
  if (done == nullptr) return;
  ReleasePlace();
  std::lock_guard<std::mutex> lock(BSLSyncWaitLock());
  delete done;
}
