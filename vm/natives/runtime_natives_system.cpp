// Runtime natives of atomics, the system lock, timing, platform queries, trace and message
// boxes.
#include <SDL3/SDL_timer.h>
#include <sys/time.h>

#include <cstring>
#include <string>

#include "vm/core/runtime.h"
#include "vm/machine/format_var_args.h"
#include "vm/machine/heap_access_scope.h"
#include "vm/natives/native_call.h"
#include "vm/natives/runtime_natives.h"
#include "vm/objects/vm_text.h"
#include "vm/processor/context_shell.h"
#include "system/environment/s_environment_interface.h"
#include "system/platform/date_time.h"
#include "system/platform/local_time.h"
#include "system/platform/memory_status.h"
#include "system/platform/message_box.h"
#include "system/platform/processor_count.h"
#include "system/platform/sleep.h"
#include "system/platform/system_info.h"
#include "system/platform/system_start.h"
#include "system/platform/trace.h"
#include "system/thread/script_system_lock.h"
#include "system/thread/system_locks.h"

namespace BVSMovena2 {
namespace runtime_natives {
namespace {

namespace Status = BVSMovena2Processor::Status;
namespace Register = BVSMovena2Processor::Register;

// The 8-byte location is changed inside a heap access and under the processor lock, so
// atomics of all threads exclude each other. acc: the old value or the new one.
template <bool kReturnOld, class Operation>
const wchar_t *Atomic(ProcessorContext *context, uint64_t *arguments, Operation operation) {
  NativeArguments args(context, arguments);
  HeapAccessScope access;
  // The heap access is opened before the processor lock, and both last until the return. The read,
  // the operation and the write below therefore form one step for other callers of these natives.
  SSystem::SCriticalSection::ScopedLock hold(Runtime().processorLock);
  SegmentDescriptor segment{};
  uint8_t *at = nullptr;
  // Without a translator, or when translation fails, the location stays null. SegmentBytes is
  // asked for 8 bytes, since the whole value is read and written.
  if (context->translate != nullptr && context->translate(*context, segment, args[0])) {
    at = SegmentBytes(segment, OffsetOf(args[0]), 8);
  }
  if (at == nullptr) {
    // A location that cannot be resolved gives 0 and no failure text, and nothing is written.
    Acc(context) = 0;
    return nullptr;
  }
  uint64_t value;
  // The value is copied in and out with memcpy, so the address the script passes needs no 8-byte
  // alignment.
  std::memcpy(&value, at, 8);
  const uint64_t old = value;
  value = operation(value, args[1]);
  std::memcpy(at, &value, 8);
  Acc(context) = kReturnOld ? old : value;
  return nullptr;
}

}  // namespace

// The one atomic here that reports the old value: with 5 stored and 9 passed, acc becomes 5 and
// the location holds 9.
const wchar_t *AtomicXchg(ProcessorContext *c, uint64_t *a) {
  return Atomic<true>(c, a, [](uint64_t, uint64_t n) { return n; });
}
// Reports the sum, so 5 plus 3 gives 8 in acc and in memory. The arithmetic is unsigned and wraps
// modulo 2^64, which also makes it right for signed operands.
const wchar_t *AtomicAdd(ProcessorContext *c, uint64_t *a) {
  return Atomic<false>(c, a, [](uint64_t v, uint64_t n) { return v + n; });
}
// Taking 1 from 0 wraps to all bits set, which a script reading a signed value sees as -1.
const wchar_t *AtomicSub(ProcessorContext *c, uint64_t *a) {
  return Atomic<false>(c, a, [](uint64_t v, uint64_t n) { return v - n; });
}
const wchar_t *AtomicOr(ProcessorContext *c, uint64_t *a) {
  return Atomic<false>(c, a, [](uint64_t v, uint64_t n) { return v | n; });
}
const wchar_t *AtomicAnd(ProcessorContext *c, uint64_t *a) {
  return Atomic<false>(c, a, [](uint64_t v, uint64_t n) { return v & n; });
}
const wchar_t *AtomicXor(ProcessorContext *c, uint64_t *a) {
  return Atomic<false>(c, a, [](uint64_t v, uint64_t n) { return v ^ n; });
}

const wchar_t *LockSystem(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  SSystem::SSharableMutex *lock = SSystem::SystemLock;
  // Code 2 is given at once when there is no system lock or the context is no longer running.
  // Nothing has been counted at that point.
  if (lock == nullptr || context->runState.load() != BVSMovena2Processor::kRunning) {
    Acc(context) = 2;
    return nullptr;
  }
  // Only the low 32 bits count, read as signed. A negative timeout never runs down, so the loop
  // then ends only with the lock taken or the context no longer running.
  int64_t left = static_cast<int32_t>(args[0]);
  for (;;) {
    // The wait is cut into short steps so that the run state is looked at between them. A timeout
    // of 25 is tried as 10, 10 and 5; a timeout of 0 makes a single try with step 0.
    const int64_t step = left < 0 ? 30 : left < 10 ? left : 10;
    const int32_t code = lock->Wait(step);
    if (code == 0) {
      // Counted for the script, as a window's lock is: what its thread still holds at the end
      // of its run goes back there.
      SSystem::CountScriptSystemLock();
      Acc(context) = 0;
      return nullptr;
    }
    if (left >= 0) {
      // The budget is charged with the requested step, not with measured time. Once it is used up,
      // acc gets 4.
      left -= step;
      if (left <= 0) {
        Acc(context) = 4;
        return nullptr;
      }
    }
    // Looked at only after a failed try, so a lock that was just taken is always counted and
    // reported as 0.
    if (context->runState.load() != BVSMovena2Processor::kRunning) {
      Acc(context) = static_cast<uint64_t>(code);
      return nullptr;
    }
  }
}

const wchar_t *UnlockSystem(ProcessorContext *context, uint64_t *) {
  // Only a level the script took goes back, never one the engine holds around its call.
  if (SSystem::SystemLock != nullptr && SSystem::UncountScriptSystemLock()) SSystem::SystemLock->Unlock();
  Acc(context) = 0;
  return nullptr;
}

const wchar_t *UnlockAllSystem(ProcessorContext *context, uint64_t *) {
  // Acc takes the result of the full unlock, sign-extended. The script's count is drained only
  // afterwards, and it must reach zero, or a later give-back would unlock levels that are no
  // longer held.
  Acc(context) = static_cast<uint64_t>(static_cast<int64_t>(SSystem::UnlockAllSystem()));
  // Every level is gone, the script's with the rest: none is left for its run's end to give back.
  while (SSystem::UncountScriptSystemLock()) {
  }
  return nullptr;
}

const wchar_t *QuickLock(ProcessorContext *, uint64_t *) {
  // Without a quick lock this and QuickUnlock both do nothing. With one, each call here needs its
  // own QuickUnlock.
  if (Runtime().quickLock != nullptr) Runtime().quickLock->Lock();
  return nullptr;
}

const wchar_t *QuickUnlock(ProcessorContext *, uint64_t *) {
  if (Runtime().quickLock != nullptr) Runtime().quickLock->Unlock();
  return nullptr;
}

const wchar_t *SleepFrame(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  {
    // The hold count and the run state change together under the reference lock, the count first,
    // so code that takes the same lock never sees a held context with an old count.
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    context->holdCount = static_cast<int64_t>(args[0]);
    context->runState.store(BVSMovena2Processor::kHeld);
  }
  // This native does not sleep itself. It marks the context as held, raises the interrupt bit on
  // its shell and returns.
  BVSMovena2Processor::ShellOf(context)->SetStatusBits(Status::kInterrupt);
  return nullptr;
}

// Fills the record that argument 0 addresses from a system query; the message when the whole
// record is not in machine memory.
template <class Record>
const wchar_t *FillRecord(ProcessorContext *context, uint64_t *arguments, void (*query)(Record *),
                          const wchar_t *invalid) {
  NativeArguments args(context, arguments);
  // The full record size is checked before the query runs, so a bad pointer changes nothing in
  // machine memory.
  uint8_t *target = CheckPointer(context, args[0], sizeof(Record));
  if (target == nullptr) return invalid;
  Record record{};
  // The query fills a zeroed local record, which is then copied out in one piece. The target
  // address therefore needs no alignment for Record.
  query(&record);
  std::memcpy(target, &record, sizeof record);
  return nullptr;
}

const wchar_t *GetMemoryStatus(ProcessorContext *context, uint64_t *arguments) {
  // Scripts see these bytes directly, so the size of the structure is part of the interface and
  // must stay 32.
  static_assert(sizeof(SSystem::MemoryStatus) == 32);
  return FillRecord(context, arguments, &SSystem::GetMemoryStatus,
                    L"invalid pointer (SSystem::GetMemoryStatus)");
}

// Accepted without effect: the arguments are not read and acc keeps its value.
const wchar_t *SetMemoryAllocationMode(ProcessorContext *, uint64_t *) { return nullptr; }

const wchar_t *CurrentMilliSec(ProcessorContext *context, uint64_t *) {
  Acc(context) = SSystem::GetSystemTickCount();
  return nullptr;
}

const wchar_t *GetPerformanceCounter(ProcessorContext *context, uint64_t *) {
  timeval now{};
  gettimeofday(&now, nullptr);
  // Whole microseconds since the Unix epoch: 2 seconds and 5 microseconds give 2000005. This is
  // wall-clock time, so setting the system clock moves it.
  Acc(context) = static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_usec);
  return nullptr;
}

const wchar_t *GetPerformanceFrequency(ProcessorContext *context, uint64_t *) {
  // Ticks per second of GetPerformanceCounter. The two must change together, because scripts
  // divide one by the other to get seconds.
  Acc(context) = 1000000;
  return nullptr;
}

const wchar_t *SleepMilliSec(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  const auto milliseconds = static_cast<int32_t>(args[0]);
  // Zero and negative values return at once. The test also keeps a negative number from turning
  // into a huge unsigned delay.
  if (milliseconds > 0) SDL_Delay(static_cast<Uint32>(milliseconds));
  return nullptr;
}

const wchar_t *CurrentLocalDate(ProcessorContext *context, uint64_t *arguments) {
  static_assert(sizeof(SSystem::DateTime) == 16);
  return FillRecord(context, arguments, &SSystem::CurrentLocalDate,
                    L"invalid pointer (SSystem::CurrentLocalDate)");
}

const wchar_t *DifferenceInLocalTime(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  const uint32_t capacity = static_cast<uint32_t>(args[1]);
  wchar_t zone[64] = {};
  // Capacity counts 16-bit units, and at most 64 are handled. A capacity of 100 asks for 64 units
  // but still needs 200 writable bytes at the target.
  const uint32_t written = capacity < 64 ? capacity : 64;
  // Acc is set before the target is checked, so the difference is reported even when no text can
  // be stored.
  Acc(context) = static_cast<uint64_t>(static_cast<int64_t>(SSystem::DifferenceInLocalTime(
      written != 0 ? zone : nullptr, written)));
  if (uint8_t *target = CheckPointer(context, args[0], uint64_t{capacity} * 2)) {
    for (uint32_t i = 0; i < written; ++i) {
      // A wchar_t may be wider than the script's 16-bit character, so each unit is narrowed and
      // stored separately. Units past the written ones keep their contents.
      const uint16_t unit = static_cast<uint16_t>(zone[i]);
      std::memcpy(target + 2 * i, &unit, 2);
    }
  }
  return nullptr;
}

const wchar_t *GetPlatformInformation(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  uint8_t *record = CheckPointer(context, args[0], 32);
  if (record == nullptr) return L"invalid pointer (SSystem::GetPlatformInformation)";
  // Clears the fields that are not filled below: bytes 0 to 3 and 20 to 31 stay zero.
  std::memset(record, 0, 32);
  const uint32_t variant = 0x02000010;
  const int32_t sdk = SSystem::ReadAndroidSdkLevel();
  const uint32_t fixed = 64;
  SSystem::SEnvironmentInterface *environment = MachineOf(context)->GetEnvironment();
  // Without an environment the flag is 0, the same as with the JIT compiler disabled.
  const uint32_t flag = environment != nullptr && environment->IsEnabledMovena2JITCompiler() ? 1 : 0;
  std::memcpy(record + 4, &variant, 4);
  std::memcpy(record + 8, &sdk, 4);
  std::memcpy(record + 12, &fixed, 4);
  std::memcpy(record + 16, &flag, 4);
  return nullptr;
}

const wchar_t *GetCPUFamily(ProcessorContext *context, uint64_t *) {
  Acc(context) = 3;
  return nullptr;
}

const wchar_t *GetCPUFeatures(ProcessorContext *context, uint64_t *) {
  Acc(context) = SSystem::SystemInfo.cpuFeatures;
  return nullptr;
}

const wchar_t *GetLogicalProcessorCount(ProcessorContext *context, uint64_t *) {
  // Asked once, on the first call, and kept for the process. The initialisation of a local static
  // is thread-safe, so several machine threads may arrive here together.
  static const int32_t count = SSystem::GetLogicalProcessorCount();
  Acc(context) = static_cast<uint64_t>(count < 1 ? 1 : count);
  return nullptr;
}

// Modules carry no name in the machine, so the module name only has to be readable: the
// export is the machine's function of that name, from the lowest-numbered module that has
// one. A null function name is the empty name (a module may export one); a name that cannot
// be read names nothing.
const wchar_t *GetModuleExportFunction(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  std::u16string module;
  std::u16string function;
  // Set first, so that both early returns below report no function.
  Acc(context) = 0;
  if (!ReadTerminatedText(context, args[0], module)) return nullptr;
  if (args[1] != 0 && !ReadTerminatedText(context, args[1], function)) return nullptr;
  Acc(context) = MachineOf(context)->FindFunction(WidenUnits(function).c_str());
  return nullptr;
}

const wchar_t *Assert(ProcessorContext *, uint64_t *) { return nullptr; }

const wchar_t *Trace(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  std::u16string format;
  // A format that cannot be read prints nothing and is not reported as a failure.
  if (!ReadTerminatedText(context, args[0], format)) return nullptr;
  SSystem::SString output;
  // The format itself is taken off the count: three arguments leave two to format. With the format
  // alone, the formatter gets a null pointer and a count of 0.
  const uint64_t rest = args.GetCount() > 1 ? args.GetCount() - 1 : 0;
  FormatVarArgs(MachineOf(context), output, WidenUnits(format).c_str(),
                rest != 0 ? arguments + 1 : nullptr, rest);
  // Passed to GetUTF8 for the converted text, so it has to live until the trace call is done.
  SSystem::SByteArray bytes;
  const char *text = output.GetUTF8(bytes);
  // The finished text goes in as an argument, not as the format, so percent signs that the script
  // printed are not interpreted a second time.
  SSystem::Trace("%s", text != nullptr ? text : "");
  return nullptr;
}

const wchar_t *MessageBox(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  std::u16string message;
  std::u16string caption;
  // The results of both reads are ignored: a message or caption that cannot be read does not keep
  // the box from being requested.
  ReadTerminatedText(context, args[0], message);
  ReadTerminatedText(context, args[1], caption);
  Acc(context) = static_cast<uint64_t>(static_cast<int64_t>(SSystem::MessageBox(
      WidenUnits(message).c_str(), WidenUnits(caption).c_str(), static_cast<uint32_t>(args[2]))));
  return nullptr;
}

}  // namespace runtime_natives
}  // namespace BVSMovena2
