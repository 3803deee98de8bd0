// The runtime natives: the system calls every program reaches by name (memory blocks,
// formatted text, objects, exceptions, mathematics, atomics, the system lock, timing,
// platform queries, trace and message boxes). Their table is sorted when it is installed.
#pragma once

#include <cstdint>
#include <string>

#include "vm/machine/standard_vm.h"

namespace BVSMovena2 {

// Installs the table as the runtime's native table (once per process) and sorts it.
void InstallRuntimeNatives();

namespace runtime_natives {

using Native = const wchar_t *(*)(ProcessorContext *context, uint64_t *arguments);

// The UTF-16 text at an address when its zero unit lies inside the segment of its first unit.
bool ReadTerminatedText(ProcessorContext *context, uint64_t address, std::u16string &text);
// The result register.
inline uint64_t &Acc(ProcessorContext *context) { return context->registers[0]; }

// System natives (locks, time, platform, trace, message boxes), defined apart.
const wchar_t *AtomicXchg(ProcessorContext *, uint64_t *);
const wchar_t *AtomicAdd(ProcessorContext *, uint64_t *);
const wchar_t *AtomicSub(ProcessorContext *, uint64_t *);
const wchar_t *AtomicOr(ProcessorContext *, uint64_t *);
const wchar_t *AtomicAnd(ProcessorContext *, uint64_t *);
const wchar_t *AtomicXor(ProcessorContext *, uint64_t *);
const wchar_t *LockSystem(ProcessorContext *, uint64_t *);
const wchar_t *UnlockSystem(ProcessorContext *, uint64_t *);
const wchar_t *UnlockAllSystem(ProcessorContext *, uint64_t *);
const wchar_t *QuickLock(ProcessorContext *, uint64_t *);
const wchar_t *QuickUnlock(ProcessorContext *, uint64_t *);
const wchar_t *SleepFrame(ProcessorContext *, uint64_t *);
const wchar_t *GetMemoryStatus(ProcessorContext *, uint64_t *);
const wchar_t *SetMemoryAllocationMode(ProcessorContext *, uint64_t *);
const wchar_t *CurrentMilliSec(ProcessorContext *, uint64_t *);
const wchar_t *GetPerformanceCounter(ProcessorContext *, uint64_t *);
const wchar_t *GetPerformanceFrequency(ProcessorContext *, uint64_t *);
const wchar_t *SleepMilliSec(ProcessorContext *, uint64_t *);
const wchar_t *CurrentLocalDate(ProcessorContext *, uint64_t *);
const wchar_t *DifferenceInLocalTime(ProcessorContext *, uint64_t *);
const wchar_t *GetPlatformInformation(ProcessorContext *, uint64_t *);
const wchar_t *GetCPUFamily(ProcessorContext *, uint64_t *);
const wchar_t *GetCPUFeatures(ProcessorContext *, uint64_t *);
const wchar_t *GetLogicalProcessorCount(ProcessorContext *, uint64_t *);
const wchar_t *GetModuleExportFunction(ProcessorContext *, uint64_t *);
const wchar_t *Assert(ProcessorContext *, uint64_t *);
const wchar_t *Trace(ProcessorContext *, uint64_t *);
const wchar_t *MessageBox(ProcessorContext *, uint64_t *);

}  // namespace runtime_natives
}  // namespace BVSMovena2
