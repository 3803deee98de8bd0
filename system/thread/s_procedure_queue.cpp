/*
 * Hands posted nodes to workers, which take the oldest one under the lock and run it outside the
 * lock. Serve loops until a stop is requested, while ProcessPending lets the calling thread act as
 * a worker until nothing can be taken. Both register a Worker record, through which RequestStop
 * reaches the procedure that is running. The drained and no-workers events are updated under the
 * same lock as the counts they reflect, and Terminate and the destructor wait on the latter before
 * freeing nodes.
 */
#include "system/thread/s_procedure_queue.h"

#include "system/platform/trace.h"
#include "system/thread/s_thread.h"

namespace SSystem {

SProcedureQueue::SProcedureQueue() {
  // An empty queue without workers starts out in both states; otherwise destroying a queue that
  // never had a worker would wait forever.
  drained_.SetSignal();
  noWorkers_.SetSignal();
}

SProcedureQueue::~SProcedureQueue() {
  RequestStop(1);
  if (noWorkers_.Wait(1000) != 0) {
    Trace("SProcedureQueue: waiting for a busy worker before freeing the queue\n");
    noWorkers_.Wait(-1);
  }
  // The last worker signals under the lock and is still inside Unlock when the wait ends;
  // taking the lock once more waits until it has let go of the lock's fields.
  lock_.Lock();
  mustRun_.Free();
  for (uint32_t i = 0; i < workers_.count; ++i) delete workers_.items[i];
  workers_.Free();
  FreeNodes(false);
  lock_.Unlock();
}

// The caller holds the lock. Completion events of dropped nodes are not signalled.
void SProcedureQueue::FreeNodes(bool deleteOwned) {
  for (Node *node = oldest_; node != nullptr;) {
    Node *newer = node->previous;
    if (deleteOwned && node->owned) delete node->procedure;
    delete node;
    node = newer;
  }
  oldest_ = nullptr;
  newest_ = nullptr;
}

void *SProcedureQueue::PostProcedure(SProcedure *procedure, SSignalEvent *completion, bool owned,
                                     bool sequencePoint) {
  auto *node = new Node{nullptr, nullptr, procedure, completion, owned, sequencePoint};
  lock_.Lock();
  if (oldest_ == nullptr) drained_.ResetSignal();
  node->next = newest_;
  if (newest_ != nullptr) newest_->previous = node;
  newest_ = node;
  if (oldest_ == nullptr) oldest_ = node;
  // Behind a running sequence point nothing is signalled; FinishItem does it once that point has
  // run.
  if (CanTake()) workAvailable_.SetSignal();
  lock_.Unlock();
  return node;
}

// The handle is only compared with the queued nodes, not dereferenced, because its node may
// already have been taken and freed.
bool SProcedureQueue::CancelProcedure(void *handle) {
  if (handle == nullptr) return false;
  lock_.Lock();
  Node *node = oldest_;
  while (node != nullptr && node != handle) node = node->previous;
  if (node == nullptr) {
    lock_.Unlock();
    return false;
  }
  // next is the older neighbour, previous the newer one.
  if (node->next != nullptr) {
    node->next->previous = node->previous;
  } else {
    oldest_ = node->previous;
  }
  if (node->previous != nullptr) {
    node->previous->next = node->next;
  } else {
    newest_ = node->next;
  }
  if (oldest_ == nullptr) {
    // While stopping, the event stays set so that every sleeping worker wakes and leaves.
    if (!stopping_) workAvailable_.ResetSignal();
    if (inFlight_ == 0) drained_.SetSignal();
  }
  SProcedure *owned = node->owned ? node->procedure : nullptr;
  delete node;
  lock_.Unlock();
  // Deleted outside the lock, so the procedure's destructor does not hold up other threads.
  delete owned;
  return true;
}

// Call with the lock held. A sequence point blocks only the nodes behind it: with S and B queued,
// taking S makes CanTake false until FinishItem(S), but items taken before S may still be running.
bool SProcedureQueue::TakeNext(Item *item) {
  if (!CanTake()) return false;
  Node *node = oldest_;
  oldest_ = node->previous;
  if (oldest_ != nullptr) {
    oldest_->next = nullptr;
  } else {
    newest_ = nullptr;
  }
  item->procedure = node->procedure;
  item->completion = node->completion;
  item->owned = node->owned;
  item->sequencePoint = node->sequencePoint;
  // A node with neither procedure nor completion, such as a bare sequence point, is not counted in
  // flight.
  item->counted = node->procedure != nullptr || node->completion != nullptr;
  delete node;
  sequencePoint_ = item->sequencePoint;
  if (item->counted) ++inFlight_;
  if (!stopping_ && (item->sequencePoint || oldest_ == nullptr)) workAvailable_.ResetSignal();
  return true;
}

// Under the lock, after an item has run. The sequence point is cleared before the drained
// test, so a queue that still holds nodes behind it is not reported drained.
void SProcedureQueue::FinishItem(const Item &item) {
  if (item.sequencePoint) {
    sequencePoint_ = false;
    if (oldest_ != nullptr) workAvailable_.SetSignal();
  }
  if (item.counted && --inFlight_ == 0 && (stopping_ || !CanTake())) drained_.SetSignal();
}

SProcedureQueue::Worker *SProcedureQueue::RegisterWorker(bool started) {
  auto *worker = new Worker{this, nullptr, 0, false};
  lock_.Lock();
  workers_.Add(worker);
  if (started) --starting_;
  // A new worker changes nothing about an idle queue being drained: resetting it here would
  // leave it unsignalled for good, as nothing more finishes to signal it again.
  if (inFlight_ != 0 || CanTake()) drained_.ResetSignal();
  workerStarted_.SetSignal();
  noWorkers_.ResetSignal();
  lock_.Unlock();
  return worker;
}

void SProcedureQueue::UnregisterWorker(Worker *worker) {
  lock_.Lock();
  for (uint32_t i = 0; i < workers_.count; ++i) {
    if (workers_.items[i] == worker) {
      workers_.RemoveBetween(i, 1);
      break;
    }
  }
  delete worker;
  // A worker that StartWorker has counted but that has not registered yet still keeps the queue in
  // use.
  bool last = workers_.count == 0 && starting_ == 0;
  if (last && inFlight_ == 0 && !CanTake()) drained_.SetSignal();
  if (last) noWorkers_.SetSignal();
  lock_.Unlock();
}

void SProcedureQueue::RunItem(Worker *worker, const Item &item) {
  if (SProcedure *procedure = item.procedure) {
    lock_.Lock();
    // A must-run procedure that gets its turn here leaves the list, so a stopping worker does not
    // run it again. One entry is removed per run.
    for (uint32_t i = 0; i < mustRun_.count; ++i) {
      if (mustRun_.items[i] == procedure) {
        mustRun_.RemoveBetween(i, 1);
        break;
      }
    }
    lock_.Unlock();
    procedure->OnBegin();
    lock_.Lock();
    // Set after OnBegin and cleared before OnEnd, both under the lock, so RequestStop cannot call
    // OnStop on a procedure that OnEnd has deleted. A stop that came before this point is
    // delivered here, ahead of Execute.
    worker->current = procedure;
    if (worker->stopRequested) procedure->OnStop(worker->stopCode);
    lock_.Unlock();
    procedure->Execute();
    lock_.Lock();
    worker->current = nullptr;
    lock_.Unlock();
    procedure->OnEnd();
  }
  if (item.completion != nullptr) item.completion->SetSignal();
  // An owned procedure must therefore not delete itself in OnEnd.
  if (item.owned) delete item.procedure;
}

void SProcedureQueue::WorkerMain(void *data) {
  static_cast<SProcedureQueue *>(data)->Serve(false);
}

void SProcedureQueue::StartedWorkerMain(void *data) {
  static_cast<SProcedureQueue *>(data)->Serve(true);
}

SThread *SProcedureQueue::StartWorker() {
  lock_.Lock();
  // Counted before the thread exists, so a Terminate right after this call waits for it; taken
  // back below if no thread starts.
  ++starting_;
  noWorkers_.ResetSignal();
  lock_.Unlock();
  SThread *thread = SThread::RunOnStockThread(&SProcedureQueue::StartedWorkerMain, this);
  if (thread == nullptr) {
    lock_.Lock();
    if (--starting_ == 0 && workers_.count == 0) noWorkers_.SetSignal();
    lock_.Unlock();
  }
  return thread;
}

// Nothing touches the queue after UnregisterWorker: the owner may free it from then on.
void SProcedureQueue::Serve(bool started) {
  Worker *worker = RegisterWorker(started);
  for (;;) {
    Item item;
    lock_.Lock();
    if (stopping_) {
      lock_.Unlock();
      break;
    }
    if (!TakeNext(&item)) {
      // Nothing to take: sleep until a post or a stop signals.
      workAvailable_.ResetSignal();
      lock_.Unlock();
      // A post or stop after the unlock sets the event again, so it is not missed. Waking promises
      // no work: the loop tests again under the lock.
      workAvailable_.Wait(-1);
      continue;
    }
    lock_.Unlock();
    RunItem(worker, item);
    lock_.Lock();
    FinishItem(item);
    lock_.Unlock();
  }
  // A stopping worker still runs the must-run list, oldest first.
  for (;;) {
    lock_.Lock();
    SProcedure *procedure = mustRun_.count != 0 ? mustRun_.items[0] : nullptr;
    if (procedure != nullptr) mustRun_.RemoveBetween(0, 1);
    lock_.Unlock();
    if (procedure == nullptr) break;
    procedure->Run();
  }
  UnregisterWorker(worker);
}

// Does not look at the stopping flag and leaves the must-run list alone. After a RequestStop, each
// further procedure run here gets OnStop before its Execute.
uint32_t SProcedureQueue::ProcessPending() {
  Worker *worker = RegisterWorker(false);
  uint32_t ran = 0;
  for (;;) {
    Item item;
    lock_.Lock();
    bool taken = TakeNext(&item);
    lock_.Unlock();
    if (!taken) break;
    RunItem(worker, item);
    lock_.Lock();
    FinishItem(item);
    lock_.Unlock();
    ++ran;
  }
  UnregisterWorker(worker);
  return ran;
}

// OnStop is called with the lock held, from the requesting thread. The flag on each worker covers
// procedures that have not become current yet.
void SProcedureQueue::RequestStop(uint32_t code) {
  lock_.Lock();
  for (uint32_t i = 0; i < workers_.count; ++i) {
    Worker *worker = workers_.items[i];
    if (worker->current != nullptr) worker->current->OnStop(code);
    worker->stopCode = code;
    worker->stopRequested = true;
  }
  stopCode_ = code;
  stopping_ = true;
  workAvailable_.SetSignal();
  lock_.Unlock();
}

// Must not be called from a procedure this queue is running: its worker stays registered and the
// wait would not end.
void SProcedureQueue::Terminate() {
  RequestStop(1);
  noWorkers_.Wait(-1);
  lock_.Lock();
  // Only now are no workers left to take nodes; owned procedures are deleted without having run.
  FreeNodes(true);
  workerStarted_.ResetSignal();
  workAvailable_.ResetSignal();
  drained_.SetSignal();
  if (workers_.count == 0 && starting_ == 0) noWorkers_.SetSignal();
  inFlight_ = 0;
  // Cleared only after the wait, as a worker that saw it false would go back to sleep instead of
  // leaving.
  stopping_ = false;
  sequencePoint_ = false;
  lock_.Unlock();
}

// The queue runs the procedure through Run but does not delete it, so it must stay valid until
// then.
void SProcedureQueue::AddMustRun(SProcedure *procedure) {
  if (procedure == nullptr) return;
  lock_.Lock();
  mustRun_.Add(procedure);
  lock_.Unlock();
}

int32_t SProcedureQueue::GetInFlightCount() {
  lock_.Lock();
  int32_t n = inFlight_;
  lock_.Unlock();
  return n;
}

bool SProcedureQueue::IsStopping() {
  lock_.Lock();
  bool stopping = stopping_;
  lock_.Unlock();
  return stopping;
}

}  // namespace SSystem
