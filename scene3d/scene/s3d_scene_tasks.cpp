/*
 * Runs closures from a stack that the queueing thread shares with pooled workers. Queue ties a
 * task to its wait objects, counts it and pushes it; a worker or a waiting thread takes it off,
 * and RunTask drops the holds and the count, signalling whichever reaches zero. The task lock
 * guards the stack, the free lists, the thread table and the worker count, while the group lock
 * guards the count of unfinished tasks. Where both are held, the task lock is taken first. Finish
 * must end the work before the object is destroyed.
 */
#include "scene3d/scene/s3d_scene_tasks.h"

#include <algorithm>
#include <cstddef>

#include "system/platform/processor_count.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/s_thread.h"
#include "system/thread/thread_number.h"

namespace MovenaGL {

using SSystem::SCriticalSection;

S3DSceneTasks::S3DSceneTasks(SSystem::SSharableMutex *(*mutex)()) : mutex_(mutex) {
  const int32_t processors = std::max(SSystem::GetLogicalProcessorCount(), 1);
  // One processor gives a limit of 0: Queue then starts no worker and leaves each body to its
  // caller.
  workerLimit_ = static_cast<uint64_t>(processors - 1);
  // Both events start signalled, so that a Finish with nothing queued returns at once.
  allTasksDone_.SetSignal();
  workersIdle_.SetSignal();
}

S3DSceneTasks::~S3DSceneTasks() {
  for (Task *task : pending_) delete task;
  for (Task *task : freeTasks_) delete task;
  for (WaitObject *object : freeWaitObjects_) delete object;
}

bool S3DSceneTasks::Queue(std::function<void()> &body, WaitObject *extra) {
  Task *task = nullptr;
  {
    SCriticalSection::ScopedLock hold(&taskLock_);
    int32_t pending;
    {
      SCriticalSection::ScopedLock group(&groupLock_);
      pending = pendingCount_;
    }
    const uint64_t running = static_cast<uint64_t>(runningWorkers_);
    // The pending count includes tasks being run, not just those on the stack. With a limit of 3
    // and one worker, one unfinished task starts a second worker and none unfinished does not.
    if (running < workerLimit_ && pending >= runningWorkers_) {
      ++runningWorkers_;
      workersIdle_.ResetSignal();
      if (SSystem::SThread::RunOnStockThread(&S3DSceneTasks::WorkerMain, this) == nullptr) {
        // Left to the pass thread, which runs whatever stays pending.
        if (--runningWorkers_ <= 0) workersIdle_.SetSignal();
      }
    }
    // Tested before the body is moved, so that on false the caller still has it intact.
    if (static_cast<uint64_t>(pending) >= workerLimit_) return false;
    if (!freeTasks_.empty()) {
      task = freeTasks_.back();
      freeTasks_.pop_back();
    } else {
      task = new Task;
    }
  }
  // The holds and the count go on before the push: once on the stack, the task can be run to its
  // end by another thread, and RunTask would lower counts that were not yet raised.
  AddTaskWaitObjects(task, extra);
  task->body = std::move(body);
  {
    SCriticalSection::ScopedLock group(&groupLock_);
    if (pendingCount_++ == 0) allTasksDone_.ResetSignal();
  }
  SCriticalSection::ScopedLock hold(&taskLock_);
  pending_.push_back(task);
  return true;
}

void S3DSceneTasks::Hold(Task *task, WaitObject *object) {
  SCriticalSection::ScopedLock hold(&object->lock);
  if (object->holds++ == 0) object->done.ResetSignal();
  task->waitObjects.push_back(object);
}

void S3DSceneTasks::AddTaskWaitObjects(Task *task, WaitObject *extra) {
  if (extra != nullptr) Hold(task, extra);
  std::vector<WaitObject *> objects;
  {
    SCriticalSection::ScopedLock hold(&taskLock_);
    if (ThreadEntry *entry = FindThreadEntry(SSystem::ThreadNumber(), false)) objects = entry->objects;
  }
  for (WaitObject *object : objects) Hold(task, object);
}

S3DSceneTasks::Task *S3DSceneTasks::PopTask() {
  SCriticalSection::ScopedLock hold(&taskLock_);
  if (pending_.empty()) return nullptr;
  Task *task = pending_.back();
  pending_.pop_back();
  return task;
}

void S3DSceneTasks::RunTask(Task *task) {
  std::function<void()> body = std::move(task->body);
  task->body = nullptr;
  body();
  for (WaitObject *object : task->waitObjects) {
    SCriticalSection::ScopedLock hold(&object->lock);
    if (--object->holds <= 0) {
      object->holds = 0;
      object->done.SetSignal();
    }
  }
  task->waitObjects.clear();
  {
    SCriticalSection::ScopedLock group(&groupLock_);
    // Lowered only after the body has returned, so a task that queues others keeps the count above
    // zero meanwhile and allTasksDone_ stays unsignalled between parent and child.
    if (--pendingCount_ <= 0) {
      pendingCount_ = 0;
      allTasksDone_.SetSignal();
    }
  }
  SCriticalSection::ScopedLock hold(&taskLock_);
  freeTasks_.push_back(task);
}

void S3DSceneTasks::Finish() {
  while (Task *task = PopTask()) RunTask(task);
  allTasksDone_.Wait(-1);
  workersIdle_.Wait(-1);
  // The last worker signals idle while it holds this lock; taking it here means that worker has
  // let it go before Finish returns.
  SCriticalSection::ScopedLock hold(&taskLock_);
}

S3DSceneTasks::WaitObject *S3DSceneTasks::AcquireWaitObject() {
  SCriticalSection::ScopedLock hold(&taskLock_);
  WaitObject *object;
  if (!freeWaitObjects_.empty()) {
    object = freeWaitObjects_.back();
    freeWaitObjects_.pop_back();
  } else {
    object = new WaitObject;
    object->done.SetSignal();
  }
  FindThreadEntry(SSystem::ThreadNumber(), true)->objects.push_back(object);
  return object;
}

S3DSceneTasks::WaitObject *S3DSceneTasks::TakeWaitObject() {
  SCriticalSection::ScopedLock hold(&taskLock_);
  if (!freeWaitObjects_.empty()) {
    WaitObject *object = freeWaitObjects_.back();
    freeWaitObjects_.pop_back();
    return object;
  }
  auto *object = new WaitObject;
  object->done.SetSignal();
  return object;
}

void S3DSceneTasks::ReturnWaitObject(WaitObject *object) {
  WaitAndHelp(object);
  SCriticalSection::ScopedLock hold(&taskLock_);
  freeWaitObjects_.push_back(object);
}

void S3DSceneTasks::ReleaseWaitObject(WaitObject *object) {
  if (object == nullptr) return;
  WaitAndHelp(object);
  SCriticalSection::ScopedLock hold(&taskLock_);
  // Only the calling thread's entry is searched, so the object must be released on the thread that
  // acquired it; otherwise tasks queued there would go on carrying a recycled object.
  if (ThreadEntry *entry = FindThreadEntry(SSystem::ThreadNumber(), false)) {
    auto it = std::find(entry->objects.begin(), entry->objects.end(), object);
    if (it != entry->objects.end()) entry->objects.erase(it);
  }
  freeWaitObjects_.push_back(object);
}

void S3DSceneTasks::WaitAndHelp(WaitObject *object) {
  while (object->done.Wait(0) != 0) {
    Task *task = nullptr;
    {
      SCriticalSection::ScopedLock hold(&taskLock_);
      // The task that carries the object first, from the bottom of the stack.
      auto it = std::find_if(pending_.begin(), pending_.end(), [object](const Task *t) {
        return std::find(t->waitObjects.begin(), t->waitObjects.end(), object) != t->waitObjects.end();
      });
      // With no carrier on the stack, the newest task is run rather than idling. With A, B, C
      // pending and B and C carrying the object, B is taken; with none carrying it, C.
      if (it == pending_.end() && !pending_.empty()) it = pending_.end() - 1;
      if (it != pending_.end()) {
        task = *it;
        pending_.erase(it);
      }
    }
    if (task != nullptr) {
      RunTask(task);
    } else if (object->done.Wait(1) == 0) {
      break;
    }
  }
}

uint64_t S3DSceneTasks::GetThreadWaitObjectCount() {
  SCriticalSection::ScopedLock hold(&taskLock_);
  ThreadEntry *entry = FindThreadEntry(SSystem::ThreadNumber(), false);
  return entry != nullptr ? entry->objects.size() : 0;
}

int32_t S3DSceneTasks::GetRunningWorkers() {
  SCriticalSection::ScopedLock hold(&taskLock_);
  return runningWorkers_;
}

S3DSceneTasks::ThreadEntry *S3DSceneTasks::FindThreadEntry(int32_t thread, bool create) {
  auto it = std::lower_bound(threadEntries_.begin(), threadEntries_.end(), thread,
                             [](const ThreadEntry &entry, int32_t number) { return entry.thread < number; });
  if (it != threadEntries_.end() && it->thread == thread) return &*it;
  if (!create) return nullptr;
  // The lower bound is the place that keeps the order: 5 goes between 3 and 7. Inserting may move
  // the entries, so the pointer holds only until the table next changes.
  return &*threadEntries_.insert(it, ThreadEntry{thread, {}});
}

void S3DSceneTasks::RemoveThreadEntries(std::vector<ThreadEntry> &table, uint64_t index, uint64_t count) {
  if (index >= table.size()) return;
  // Clipping against size minus index keeps index + count from overflowing: of 5 entries, index 3
  // and count 10 remove 2.
  count = std::min<uint64_t>(count, table.size() - index);
  table.erase(table.begin() + static_cast<std::ptrdiff_t>(index),
              table.begin() + static_cast<std::ptrdiff_t>(index + count));
}

void S3DSceneTasks::RemoveThreadEntry(int32_t thread) {
  auto it = std::lower_bound(threadEntries_.begin(), threadEntries_.end(), thread,
                             [](const ThreadEntry &entry, int32_t number) { return entry.thread < number; });
  if (it != threadEntries_.end() && it->thread == thread)
    RemoveThreadEntries(threadEntries_, static_cast<uint64_t>(it - threadEntries_.begin()), 1);
}

void S3DSceneTasks::WorkerLeft() {
  // Under the task lock, as the start is: a worker that leaves cannot signal idle over one
  // that was started meanwhile.
  SCriticalSection::ScopedLock hold(&taskLock_);
  RemoveThreadEntry(SSystem::ThreadNumber());
  if (--runningWorkers_ <= 0) {
    runningWorkers_ = 0;
    workersIdle_.SetSignal();
  }
}

void S3DSceneTasks::WorkerMain(void *self) {
  auto *tasks = static_cast<S3DSceneTasks *>(self);
  SSystem::SSharableMutex *mutex = tasks->mutex_();
  // A worker that cannot share the lock would run items unguarded: the pass thread does
  // the work instead.
  if (mutex == nullptr || mutex->LockShared() != 0) {
    tasks->WorkerLeft();
    return;
  }
  while (Task *task = tasks->PopTask()) tasks->RunTask(task);
  // Given back before WorkerLeft, so that once Finish has seen the workers idle, none of them
  // still shares the lock.
  mutex->UnlockShared();
  tasks->WorkerLeft();
}

}  // namespace MovenaGL
