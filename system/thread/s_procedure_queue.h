// A first-in, first-out queue of procedures served by worker threads or by its owner, with
// stop requests, sequence points (a node that holds back the next ones until it has run) and
// events for a worker having started, work being available, the queue being drained and the
// last worker having left.
#pragma once

#include <cstdint>

#include "system/object/s_array.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_procedure.h"
#include "system/thread/s_signal_event.h"

namespace SSystem {

class SThread;

class SProcedureQueue {
 public:
  SProcedureQueue();
  SProcedureQueue(const SProcedureQueue &) = delete;
  SProcedureQueue &operator=(const SProcedureQueue &) = delete;
  // Asks the workers to stop, waits for them to leave and frees what is left; queued
  // procedures are neither run nor deleted. A worker still busy after 1 s is traced and
  // waited for: freeing the queue under it would leave it writing freed memory.
  ~SProcedureQueue();

  // Appends a node and wakes a worker. The completion event (may be null) is signalled after
  // the procedure (may be null) has run; an owned procedure is deleted after it ran. Returns
  // a handle to the node.
  void *PostProcedure(SProcedure *procedure, SSignalEvent *completion = nullptr,
                      bool owned = false, bool sequencePoint = false);

  // Takes a node that is still queued out of the queue and frees it (an owned procedure with
  // it; the procedure does not run). False when the node is no longer queued.
  bool CancelProcedure(void *handle);

  // The body of a worker thread (the queue as data, so it can run on a stock thread);
  // returns when the queue is stopping. The queue only knows the worker once it has
  // registered (the worker-started event), so the owner must not terminate or free the queue
  // before then; StartWorker does not have that gap.
  static void WorkerMain(void *queue);
  // Runs WorkerMain on a stock thread and counts the worker from this call on, so that
  // Terminate and the destructor also wait for a worker that has not begun yet. Null when
  // no thread could be started.
  SThread *StartWorker();
  // Runs on the calling thread the nodes that can be taken now; returns how many ran.
  uint32_t ProcessPending();

  // Stops the workers: a running procedure gets OnStop(code); idle workers wake and leave.
  void RequestStop(uint32_t code);
  // Stops, waits for every worker to leave and resets the queue so it can be served again.
  void Terminate();

  // A procedure that a stopping worker still runs.
  void AddMustRun(SProcedure *procedure);

  SSignalEvent &GetWorkerStartedEvent() { return workerStarted_; }
  SSignalEvent &GetWorkAvailableEvent() { return workAvailable_; }
  SSignalEvent &GetDrainedEvent() { return drained_; }
  SSignalEvent &GetNoWorkersEvent() { return noWorkers_; }
  int32_t GetInFlightCount();
  bool IsStopping();

 private:
  struct Node {
    Node *next;      // older
    Node *previous;  // newer
    SProcedure *procedure;
    SSignalEvent *completion;
    bool owned;
    bool sequencePoint;
  };
  struct Item {
    SProcedure *procedure = nullptr;
    SSignalEvent *completion = nullptr;
    bool owned = false;
    bool sequencePoint = false;
    bool counted = false;  // counted in flight
  };
  struct Worker {
    SProcedureQueue *queue;
    SProcedure *current;
    uint32_t stopCode;
    bool stopRequested;
  };

  // Under the lock.
  bool CanTake() const { return oldest_ != nullptr && !sequencePoint_; }
  bool TakeNext(Item *item);
  void FinishItem(const Item &item);

  static void StartedWorkerMain(void *queue);
  void Serve(bool started);
  // started: the worker was counted by StartWorker.
  Worker *RegisterWorker(bool started);
  void UnregisterWorker(Worker *worker);
  void RunItem(Worker *worker, const Item &item);
  void FreeNodes(bool deleteOwned);

  SCriticalSection lock_;
  Node *oldest_ = nullptr;
  Node *newest_ = nullptr;
  SPointerArray<Worker> workers_;
  SSignalEvent workerStarted_;
  SSignalEvent workAvailable_;
  SSignalEvent drained_;
  SSignalEvent noWorkers_;
  int32_t inFlight_ = 0;
  int32_t starting_ = 0;  // counted by StartWorker, not registered yet
  SPointerArray<SProcedure> mustRun_;
  uint32_t stopCode_ = 0;
  bool stopping_ = false;
  bool sequencePoint_ = false;
};

}  // namespace SSystem
