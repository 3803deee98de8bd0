// The host thread of a script thread: a system thread whose body is RunThread, with a done
// event (manual reset) that is made when the thread starts and signalled when its body
// returns. "Running" means: the done event exists and is not signalled.
#pragma once

#include <atomic>
#include <cstdint>

#include "system/thread/s_procedure.h"
#include "system/thread/s_thread.h"

struct BSLSyncObject;

class LegacyThreadHost : public SSystem::SThread {
 public:
  LegacyThreadHost();
  // Joins the host thread (unless called on it) and frees the done event.
  ~LegacyThreadHost() override;

  // The body that the host thread runs.
  virtual int32_t RunThread() = 0;
  // Asks the body to end without waiting (the runtime's end, on another thread); the host
  // counts among the script threads from its start until its host thread ends.
  virtual void RequestHostStop() {}

  bool IsHostRunning() const;
  bool HasDoneEvent() const { return doneEvent_.load() != nullptr; }
  BSLSyncObject *GetDoneEvent() const { return doneEvent_.load(); }
  // Makes the done event and starts the host thread; false (no done event left) when
  // either fails, a done event exists, or `maxLive` host threads are running over the whole
  // process.
  bool StartHost(uint32_t maxLive = UINT32_MAX);
  // Host threads started whose body has not ended, over the whole process.
  static uint32_t LiveHostCount() { return liveHosts_.load(std::memory_order_acquire); }
  // Waits for the end of an ended or ending host thread (never on the host thread itself)
  // and frees the done event.
  void JoinHost();
  bool OnHostThread() const { return SSystem::SThread::GetCurrentThread() == this; }

 private:
  // Counted on the starting thread before the host thread starts, given back once its body
  // has ended (it touches no script object after that).
  static inline std::atomic<uint32_t> liveHosts_{0};

  class Procedure : public SSystem::SProcedure {
   public:
    explicit Procedure(LegacyThreadHost *host) : host_(host) {}
    void Execute() override;

   private:
    LegacyThreadHost *host_;
  };

  void FreeDoneEvent();
  // Gives the place among the live host threads back (once per start).
  void ReleasePlace();

  static void StopCounted(void *host);

  Procedure procedure_{this};
  std::atomic<BSLSyncObject *> doneEvent_{nullptr};
  std::atomic<bool> holdsPlace_{false};
};
