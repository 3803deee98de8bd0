// The scene's parallel space work: tasks queued while a pass holds the scene lock, run by up
// to a worker limit of pooled threads that join the lock as shared holders, and wait objects
// through which a thread waits for the tasks it spawned while helping to run them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "system/thread/s_critical_section.h"
#include "system/thread/s_signal_event.h"

namespace SSystem {
class SSharableMutex;
}

namespace MovenaGL {

class S3DSceneTasks {
 public:
  // Busy while tasks that carry it are unfinished.
  struct WaitObject {
    SSystem::SCriticalSection lock;
    int32_t holds = 0;
    SSystem::SSignalEvent done;  // signalled while holds is 0
  };
  struct Task {
    std::vector<WaitObject *> waitObjects;
    std::function<void()> body;
  };

  // The mutex the workers join; the processors less one make the worker limit.
  explicit S3DSceneTasks(SSystem::SSharableMutex *(*mutex)());
  ~S3DSceneTasks();
  S3DSceneTasks(const S3DSceneTasks &) = delete;
  S3DSceneTasks &operator=(const S3DSceneTasks &) = delete;

  uint64_t GetWorkerLimit() const { return workerLimit_; }
  void SetWorkerLimit(uint64_t limit) { workerLimit_ = limit; }

  // Queues the body inside a pass, starting a worker when the backlog allows; false (the
  // body left to the caller, to run at once) when the backlog is already at the limit.
  // The task also carries extra, when given.
  bool Queue(std::function<void()> &body, WaitObject *extra = nullptr);
  // The end of a pass: runs what is pending here, then waits until every task ran and every
  // worker left.
  void Finish();

  // A wait object registered for the calling thread: tasks it spawns from now on carry it.
  WaitObject *AcquireWaitObject();
  // Waits (running pending tasks meanwhile) until no task carries the object, then recycles it.
  void ReleaseWaitObject(WaitObject *object);
  // A wait object not registered for any thread: only tasks queued with it carry it.
  WaitObject *TakeWaitObject();
  // Waits for it as ReleaseWaitObject does and recycles it.
  void ReturnWaitObject(WaitObject *object);
  // How many wait objects the calling thread has registered.
  uint64_t GetThreadWaitObjectCount();
  int32_t GetRunningWorkers();

 // The wait objects a thread has registered; the table is sorted by thread number.
  struct ThreadEntry {
    int32_t thread;
    std::vector<WaitObject *> objects;
  };
  // Removes count entries from index on; an index past the end removes nothing and the count
  // is clipped to the entries there are.
  static void RemoveThreadEntries(std::vector<ThreadEntry> &table, uint64_t index, uint64_t count);

 private:

  static void WorkerMain(void *self);
  void AddTaskWaitObjects(Task *task, WaitObject *extra);
  static void Hold(Task *task, WaitObject *object);
  Task *PopTask();
  void RunTask(Task *task);
  void WaitAndHelp(WaitObject *object);
  // Under the task lock.
  ThreadEntry *FindThreadEntry(int32_t thread, bool create);
  void RemoveThreadEntry(int32_t thread);
  void WorkerLeft();

  SSystem::SSharableMutex *(*mutex_)();
  uint64_t workerLimit_;
  SSystem::SCriticalSection taskLock_;
  SSystem::SCriticalSection groupLock_;
  std::vector<WaitObject *> freeWaitObjects_;
  std::vector<Task *> freeTasks_;
  std::vector<Task *> pending_;
  int32_t pendingCount_ = 0;  // under the group lock
  SSystem::SSignalEvent allTasksDone_;
  int32_t runningWorkers_ = 0;  // under the task lock
  SSystem::SSignalEvent workersIdle_;
  std::vector<ThreadEntry> threadEntries_;  // sorted by thread number
};

}  // namespace MovenaGL
