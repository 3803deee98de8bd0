#include "vm/core/runtime.h"

#include <cstring>

#include "vm/core/processor_context.h"
#include "system/platform/system_start.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_signal_event.h"

namespace BVSMovena2 {

namespace {

RuntimeState g_runtime;

using Lock = SSystem::SCriticalSection::ScopedLock;

// Signed bytes, a prefix first.
int CompareNames(const char *a, const char *b) {
  for (;; ++a, ++b) {
    const signed char x = static_cast<signed char>(*a), y = static_cast<signed char>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

SSystem::SSignalEvent *NewEvent() {
  auto *event = new SSystem::SSignalEvent();
  event->Initialize();
  event->ResetSignal();
  return event;
}

// Installed into the engine's start steps when the library is loaded.
const bool kInstalled = [] {
  SSystem::StartHooks.initialize_runtime = InitializeRuntime;
  SSystem::StartHooks.finalize_runtime = FinalizeRuntime;
  return true;
}();

}  // namespace

RuntimeState &Runtime() { return g_runtime; }

void InitializeRuntime() {
  if (g_runtime.startCount.fetch_add(1) != 0) return;
  SSystem::Initialize();
  g_runtime.processorLock = new SSystem::SCriticalSection();
  g_runtime.quickLock = new SSystem::SCriticalSection();
  g_runtime.stoppedEvent = NewEvent();
  g_runtime.resumeEvent = NewEvent();
  g_runtime.globalStatus.store(0);
  g_runtime.runningCount.store(0);
  g_runtime.heapAccessCount.store(0);
  g_runtime.runtimeNativeCount = SortRuntimeNativeTable(g_runtime.nativeTable);
}

void FinalizeRuntime() {
  if (g_runtime.startCount.fetch_sub(1) != 1) return;
  // The engine's end pairs the system start made by the first InitializeRuntime.
  delete g_runtime.processorLock;
  delete g_runtime.quickLock;
  delete g_runtime.stoppedEvent;
  delete g_runtime.resumeEvent;
  g_runtime.processorLock = nullptr;
  g_runtime.quickLock = nullptr;
  g_runtime.stoppedEvent = nullptr;
  g_runtime.resumeEvent = nullptr;
}

RuntimeNativeRow *SetRuntimeNativeTable(RuntimeNativeRow *rows) {
  RuntimeNativeRow *previous = g_runtime.nativeTable;
  g_runtime.nativeTable = rows;
  return previous;
}

uint32_t SortRuntimeNativeTable(RuntimeNativeRow *rows) {
  if (rows == nullptr) return 0;
  uint32_t count = 0;
  while (rows[count].name != nullptr) ++count;
  // Selection sort: the first of equal names wins each place.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t smallest = i;
    for (uint32_t j = i + 1; j < count; ++j) {
      if (CompareNames(rows[j].name, rows[smallest].name) < 0) smallest = j;
    }
    if (smallest != i) {
      const RuntimeNativeRow row = rows[i];
      rows[i] = rows[smallest];
      rows[smallest] = row;
    }
  }
  return count;
}

SystemCallFunction FindRuntimeNative(const char *name) {
  const RuntimeNativeRow *rows = g_runtime.nativeTable;
  uint32_t low = 0, high = g_runtime.runtimeNativeCount;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const int c = CompareNames(rows[middle].name, name);
    if (c == 0) return rows[middle].function;
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return nullptr;
}

void BeginObjectHeapAccess() {
  for (;;) {
    if (g_runtime.resumeEvent != nullptr) g_runtime.resumeEvent->ResetSignal();
    {
      Lock lock(g_runtime.processorLock);
      g_runtime.globalStatus.fetch_or(BVSMovena2Processor::Status::kHeapAccessPause);
      // The entry closes only while no processor is counted in (or stays closed by another
      // access); counted in under the same hold: were it a second hold, another accessor's
      // last end could reopen the entry in between, and a processor start while this access
      // works.
      int32_t running = 0;
      if (g_runtime.runningCount.compare_exchange_strong(running, RuntimeState::kEntryClosed) ||
          running == RuntimeState::kEntryClosed) {
        g_runtime.heapAccessCount.fetch_add(1);
        g_runtime.heapAccessesBegun.fetch_add(1);
        return;
      }
    }
    // The stopped event only shortens the poll; the running count decides.
    if (g_runtime.stoppedEvent != nullptr && g_runtime.stoppedEvent->Wait(10) == 0) {
      g_runtime.stoppedEvent->ResetSignal();
    }
  }
}

void EndObjectHeapAccess() {
  Lock lock(g_runtime.processorLock);
  const int32_t count = g_runtime.heapAccessCount.load();
  if (count <= 0) return;  // an end without a begin changes nothing
  g_runtime.heapAccessCount.store(count - 1);
  if (count != 1) return;
  g_runtime.runningCount.fetch_and(~RuntimeState::kEntryClosed);
  g_runtime.globalStatus.fetch_and(~BVSMovena2Processor::Status::kHeapAccessPause);
  if (g_runtime.resumeEvent != nullptr) g_runtime.resumeEvent->SetSignal();
}

void SignalProcessorStopped() {
  if (g_runtime.stoppedEvent != nullptr) g_runtime.stoppedEvent->SetSignal();
}

bool WaitForResume(int64_t timeoutMs) {
  if ((g_runtime.globalStatus.load() & BVSMovena2Processor::Status::kHeapAccessPause) == 0) return true;
  if (g_runtime.resumeEvent == nullptr) return false;
  return g_runtime.resumeEvent->Wait(timeoutMs) == 0;
}

}  // namespace BVSMovena2
