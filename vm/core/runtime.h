// The register machine's process-wide run control: the locks and events every processor
// shares, the global status word whose pause bit stops all processors at an instruction
// boundary while a thread changes the object heap, and the table of runtime natives.
#pragma once

#include <atomic>
#include <cstdint>

namespace SSystem {
class SCriticalSection;
class SSignalEvent;
}  // namespace SSystem

namespace BVSMovena2Processor {
class Context;
}

namespace BVSMovena2 {

// A system-call native: takes the processor state and the argument block (the host address
// of the stack top), leaves its result in r0 and returns null or a message.
using SystemCallFunction = const wchar_t *(*)(BVSMovena2Processor::Context *context, uint64_t *arguments);

// One row of the runtime native table; the table ends with a row whose name is null.
struct RuntimeNativeRow {
  const char *name;
  SystemCallFunction function;
};

struct RuntimeState {
  SSystem::SCriticalSection *processorLock = nullptr;  // status words and the counts below
  SSystem::SCriticalSection *quickLock = nullptr;      // the runtime natives' quick lock
  SSystem::SSignalEvent *stoppedEvent = nullptr;       // a processor stopped for a pause
  SSystem::SSignalEvent *resumeEvent = nullptr;        // the last heap accessor finished
  std::atomic<uint32_t> globalStatus{0};               // bit 0x10000000: pause
  // Processors inside their fetch loop, and kEntryClosed while a heap access works: a
  // processor counts itself in by one exchange that fails once the entry is closed, so a
  // run's start and end take no lock, and an access never sees a processor counted in.
  std::atomic<int32_t> runningCount{0};
  std::atomic<int32_t> heapAccessCount{0};             // threads inside Begin/End
  std::atomic<uint32_t> heapAccessesBegun{0};          // grows by one at every Begin let in
  std::atomic<int32_t> startCount{0};                  // InitializeRuntime calls not yet ended
  RuntimeNativeRow *nativeTable = nullptr;
  uint32_t runtimeNativeCount = 0;

  static constexpr int32_t kEntryClosed = 0x40000000;
  // The processors counted in, without the closed mark.
  int32_t RunningProcessors() const { return runningCount.load() & ~kEntryClosed; }
};

// The one process-wide state (the fetch loop reads its global status word).
RuntimeState &Runtime();

// Counted start-up: the first call starts the system library and creates the locks and
// events, counts and sorts the runtime native table; later calls only count. Installed into
// the engine's start steps when the library loads.
void InitializeRuntime();
// Counted teardown: the call that ends the last start destroys the locks and events, so a
// later engine session creates them again.
void FinalizeRuntime();

// Sets the table that the next first start sorts (rows up to the null-name row). Returns
// the previous table. The runtime natives install theirs before the engine starts.
RuntimeNativeRow *SetRuntimeNativeTable(RuntimeNativeRow *rows);
// Counts the rows up to the terminating row and sorts them by name in place (names compared
// byte by byte as signed bytes, a prefix first); returns the count.
uint32_t SortRuntimeNativeTable(RuntimeNativeRow *rows);
// The function of a runtime native by name in the sorted table, or null.
SystemCallFunction FindRuntimeNative(const char *name);

// Returns when no processor is inside its fetch loop; until the matching end the pause bit
// stays set, so processors stop at their next instruction boundary and none starts.
void BeginObjectHeapAccess();
// Ends one access; the last one clears the pause bit and wakes the stopped processors.
void EndObjectHeapAccess();

// The processor side of a pause, for a processor that left its fetch loop on the pause bit:
// signals the stopped event. Then WaitForResume waits (up to timeoutMs, negative = no
// limit) for the last EndObjectHeapAccess; true when resumed.
void SignalProcessorStopped();
bool WaitForResume(int64_t timeoutMs);

}  // namespace BVSMovena2
