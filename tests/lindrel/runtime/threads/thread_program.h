// The code that test threads run: the double's instruction step, by instruction position.
//   "count" (100): counts in register 0 and stays; signals `reached` once register 0 reaches
//                  target (at or past it: the test may set it while the thread counts).
//   "serve" (200): runs the tasks the test hands over, one per instruction; a null task ends.
//   "fail"  (300): fails with a message.
//   "result" (400): leaves Integer 42 as the return value and ends.
//   "gate"  (500): one instruction that blocks until `gate` is signalled; the next (501)
//                  marks register 1 and ends.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "base/bsl_sync_object.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "tests/lindrel/runtime/support/context_double.h"

constexpr char kFailMessage[] = "スクリプトが失敗しました";

struct ThreadProgram {
  using Task = std::function<void(ContextDouble &threadContext)>;

  explicit ThreadProgram(ContextDouble &root) {
    reached.kind = gate.kind = entered.kind = 0;
    root.functions = {{L"count", 100}, {L"serve", 200}, {L"fail", 300}, {L"result", 400},
                      {L"gate", 500}};
    root.step = [this](ContextDouble &c) { return Step(c); };
  }

  BVSRuntime::LegacyResult Step(ContextDouble &c) {
    switch (c.processor.ip) {
      case 100:
        if (++c.processor.registers[0] >= target.load()) BSLSetEvent(&reached);
        return {};
      case 200: return Serve(c);
      case 300: return BVSRuntime::LegacyResult::Message(kFailMessage);
      case 400:
        c.returnValue = new BVSInteger(42);
        c.SetExecutionState(BVSContextServices::kFinished);
        return {};
      case 500: {
        BSLSetEvent(&entered);
        BSLSyncObject *event = &gate;
        BSLWaitForMultipleObjects(1, &event, false, kBSLWaitInfinite);
        c.processor.ip = 501;
        return {};
      }
      case 501:
        c.processor.registers[1] = 1;
        c.SetExecutionState(BVSContextServices::kFinished);
        return {};
      default:
        c.SetExecutionState(BVSContextServices::kFinished);
        return {};
    }
  }

  BVSRuntime::LegacyResult Serve(ContextDouble &c) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [this] { return !tasks.empty(); });
      task = std::move(tasks.front());
      tasks.pop_front();
    }
    if (!task) {
      c.SetExecutionState(BVSContextServices::kFinished);
    } else {
      task(c);
    }
    std::lock_guard<std::mutex> lock(mutex);
    ++finished;
    wake.notify_all();
    return {};
  }

  // Runs a task on the serving thread and waits until it has run.
  void RunOnThread(Task task) {
    std::unique_lock<std::mutex> lock(mutex);
    const uint64_t ticket = finished + tasks.size() + 1;
    tasks.push_back(std::move(task));
    wake.notify_all();
    wake.wait(lock, [this, ticket] { return finished >= ticket; });
  }
  // Hands a task over without waiting for it (null: end serving).
  void Post(Task task) {
    std::lock_guard<std::mutex> lock(mutex);
    tasks.push_back(std::move(task));
    wake.notify_all();
  }
  void EndServing() { Post(nullptr); }

  static void WaitFor(BSLSyncObject &event) {
    BSLSyncObject *e = &event;
    BSLWaitForMultipleObjects(1, &e, false, kBSLWaitInfinite);
  }

  std::atomic<uint64_t> target{0};
  BSLSyncObject reached, gate, entered;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> tasks;
  uint64_t finished = 0;
};
