// Runtime natives of memory, formatted text, objects, exceptions and mathematics, and the
// runtime table itself.
#include "vm/natives/runtime_natives.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "vm/core/runtime.h"
#include "vm/machine/format_var_args.h"
#include "vm/machine/heap_access_scope.h"
#include "vm/natives/native_call.h"
#include "vm/objects/vm_text.h"
#include "vm/processor/context_shell.h"
#include "vm/threads/thread_object.h"

namespace BVSMovena2 {
namespace runtime_natives {
namespace {

namespace Status = BVSMovena2Processor::Status;
namespace Register = BVSMovena2Processor::Register;

// Arguments and results travel as 64-bit registers, so a double is carried as its bit pattern. A
// copy of the bytes keeps it; a cast would convert the number instead. For example, 1.0 is
// 0x3FF0000000000000.
double Real(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}
// The way back: every floating-point result passes through here before it goes into the result
// register.
uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  return bits;
}

// Both ranges are translated and checked in full before a byte moves, so a bad address changes no
// memory and answers 0 without an error text. Overlapping ranges are fine because of memmove. On
// success the result is the target address as the script gave it, not the host pointer.
const wchar_t *MemMove(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  // The count is the low 32 bits of its argument; the upper half is ignored.
  const uint32_t count = static_cast<uint32_t>(args[2]);
  uint8_t *target = CheckPointer(context, args[0], count);
  const uint8_t *source = CheckPointer(context, args[1], count);
  if (target == nullptr || source == nullptr) {
    Acc(context) = 0;
    return nullptr;
  }
  std::memmove(target, source, count);
  Acc(context) = args[0];
  return nullptr;
}

const wchar_t *MemSet(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  const uint32_t count = static_cast<uint32_t>(args[2]);
  uint8_t *target = CheckPointer(context, args[0], count);
  if (target == nullptr) {
    Acc(context) = 0;
    return nullptr;
  }
  // Only the low byte of the value is used: 0x1FF fills with 0xFF.
  std::memset(target, static_cast<int>(static_cast<uint8_t>(args[1])), count);
  Acc(context) = args[0];
  return nullptr;
}

// Ordinary and shared blocks differ only in the last argument, 0 here and 2 in SharedMalloc; the
// object natives below use the same two numbers.
const wchar_t *Malloc(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  Acc(context) = MachineOf(context)->AllocateMemory(static_cast<uint32_t>(args[0]), 0);
  return nullptr;
}

const wchar_t *SharedMalloc(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  Acc(context) = MachineOf(context)->AllocateMemory(static_cast<uint32_t>(args[0]), 2);
  return nullptr;
}

const wchar_t *Realloc(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  Acc(context) = MachineOf(context)->ReallocateMemory(args[0], args[1]);
  return nullptr;
}

// Whether deleting the object under an address would destroy a context that is running: the
// caller's own thread object, any object of the thread heap, or a frame thread in mid-slice.
bool IsProtectedObject(ProcessorContext *context, uint64_t address) {
  // The selector's bits from 24 up hold the heap kind, so thread heap objects are refused without
  // a lookup.
  if ((SelectorOf(address) >> 24) == kThreadObjectKind) return true;
  BVSMovena2::ThreadObject *own = BVSMovena2Processor::ShellOf(context)->GetThreadObject();
  // Held to the end of the function, because the object pointer is examined below and must not be
  // used outside the lock.
  MachineLock hold(MachineOf(context));
  Object *object = MachineOf(context)->GetObject(SelectorOf(address));
  if (object == nullptr) return false;
  // The caller's thread object is cast to Object by way of BufferObject, so that both sides of the
  // comparison point at the same base.
  if (own != nullptr && object == static_cast<Object *>(static_cast<BufferObject *>(own))) return true;
  auto *thread = BSLCast<BVSMovena2::ThreadObject>(object);
  return thread != nullptr && thread->IsRunningFrameSlice();
}

// Address 0 and protected objects are ignored without an error, and the result register is left
// alone.
const wchar_t *Free(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  if (args[0] == 0 || IsProtectedObject(context, args[0])) return nullptr;
  MachineOf(context)->FreeMemory(args[0], context);
  return nullptr;
}

// Formats the whole text first, then copies what fits. Capacity counts UTF-16 units including the
// terminator. Length 5 with capacity 8 writes 6 units and answers 5; length 5 with capacity 4
// writes 4 units, no terminator, and answers 4. So an answer equal to the capacity means the text
// had no room for its zero. An unreadable format answers -1.
const wchar_t *Format(ProcessorContext *context, uint64_t destination, uint64_t capacity,
                      uint64_t formatAddress, const uint64_t *slots, uint64_t slotCount) {
  std::u16string format;
  if (!ReadTerminatedText(context, formatAddress, format)) {
    Acc(context) = ~uint64_t{0};
    return nullptr;
  }
  SSystem::SString output;
  FormatVarArgs(MachineOf(context), output, WidenUnits(format).c_str(), slots, slotCount);
  const uint64_t length = output.GetLength();
  const uint64_t units = length < capacity ? length + 1 : capacity;
  // Only the units that will be written are checked, not the full capacity. If they do not
  // translate, nothing is written and the answer is the full length.
  uint8_t *target = CheckPointer(context, destination, units * 2);
  if (target == nullptr) {
    Acc(context) = length;
    return nullptr;
  }
  const uint64_t copied = length < units ? length : units;
  if (copied != 0) std::memcpy(target, output.GetText(), copied * 2);
  // True only when the text is shorter than the capacity, the case where a unit was reserved for
  // the zero.
  if (units > length) std::memset(target + 2 * length, 0, 2);
  Acc(context) = length < capacity ? length : capacity;
  return nullptr;
}

const wchar_t *SprintfS(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  // The first three arguments are fixed and the rest are format values. The comparison comes first
  // because the subtraction is unsigned and would wrap for a smaller count.
  const uint64_t rest = args.GetCount() > 3 ? args.GetCount() - 3 : 0;
  return Format(context, args[0], static_cast<uint32_t>(args[1]), args[2],
                rest != 0 ? arguments + 3 : nullptr, rest);
}

// Like SprintfS, but the values lie in machine memory at the address in argument 3. If that
// address does not resolve or has fewer than 8 bytes behind it, formatting goes on with no values.
const wchar_t *VsprintfS(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  SegmentDescriptor block{};
  const uint64_t *slots = nullptr;
  uint64_t count = 0;
  {
    MachineLock hold(MachineOf(context));
    if (MachineOf(context)->ResolveAddress(block, SelectorOf(args[3])) != nullptr) {
      if (uint8_t *first = SegmentBytes(block, OffsetOf(args[3]), 8)) {
        slots = reinterpret_cast<const uint64_t *>(first);
        // Nothing gives the number of values, so everything up to the segment's end counts as
        // available: a 64-byte segment entered at offset 16 gives (64 - 16) / 8 = 6 slots. A
        // partial slot at the end is dropped.
        count = static_cast<uint64_t>(block.host + block.length - first) / 8;
      }
    }
  }
  return Format(context, args[0], static_cast<uint32_t>(args[1]), args[2], slots, count);
}

// Argument 0 selects the imported native that makes the object. The new object is then registered
// under the given heap kind, and the script gets the address from that registration. If nothing
// was made, an error text is returned and the result register stays as it was.
const wchar_t *NewObject(ProcessorContext *context, uint64_t *arguments, int32_t kind) {
  NativeArguments args(context, arguments);
  Object *object = MachineOf(context)->InvokeImportedNative(context, static_cast<uint32_t>(args[0]));
  if (object == nullptr) return L"object の生成に失敗しました";
  Acc(context) = RegisterNewObject(context, object, kind);
  return nullptr;
}
const wchar_t *ObjectNew(ProcessorContext *context, uint64_t *arguments) {
  return NewObject(context, arguments, 0);
}
const wchar_t *ObjectSharedNew(ProcessorContext *context, uint64_t *arguments) {
  return NewObject(context, arguments, 2);
}

const wchar_t *ObjectDelete(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  // The caller's own thread object and the machine's thread objects stay: deleting them
  // would pull the running context from under the caller.
  if (IsProtectedObject(context, args[0])) return nullptr;
  StandardVM *machine = MachineOf(context);
  bool present;
  {
    // The lock covers the lookup alone and is released before RemoveObject is called. An address
    // with no object behind it is ignored.
    MachineLock hold(machine);
    present = machine->GetObject(SelectorOf(args[0])) != nullptr;
  }
  if (present) machine->RemoveObject(args[0], context);
  return nullptr;
}

// Throwing either redirects the processor to a handler or ends in an error text. The handler is
// found through the xp register, which points to a record of two 32-bit values: instruction offset
// and code selector. With a handler the native returns null, and the changed ip is what makes
// execution continue there.
const wchar_t *ThrowException(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  auto *shell = BVSMovena2Processor::ShellOf(context);
  // Stored before the handler search, since both the handler and the unhandled path below take the
  // exception from these registers.
  for (uint32_t i = 0; i < 4; ++i) context->registers[Register::kExceptionCode + i] = args[i];
  SegmentDescriptor frame{};
  const uint64_t xp = context->registers[Register::kXp];
  if (context->resolve != nullptr && context->resolve(*context, frame, xp)) {
    if (const uint8_t *record = SegmentBytes(frame, OffsetOf(xp), 8)) {
      uint32_t handler[2];
      std::memcpy(handler, record, 8);
      context->ip = handler[0];
      // A handler in the same code segment needs only the new ip; one in another segment also
      // needs its selector and the far-transfer status bit.
      if (handler[1] != context->codeSelector) {
        context->codeSelector = handler[1];
        shell->SetStatusBits(Status::kFarTransfer);
      }
      return nullptr;
    }
  }
  static const wchar_t kUnhandled[] = L"処理されない例外がスローされました";
  uint64_t &code = context->registers[Register::kExceptionCode];
  // Only this code, compared on its low 32 bits, carries a message of its own. Any other unhandled
  // exception gives the fixed text.
  if (static_cast<uint32_t>(code) != 0x80000000u) return kUnhandled;
  // Sign-extends the code: 0x80000000 becomes 0xFFFFFFFF80000000.
  code = (code & 0xFFFFFFFFull) | 0xFFFFFFFF00000000ull;
  std::u16string text;
  if (!ReadTerminatedText(context, context->registers[Register::kExceptionCode + 1], text)) {
    return kUnhandled;
  }
  if (text.empty()) {
    // An empty message discards the text of an earlier exception, which the context owns as an
    // array. The pointer is nulled so that it is not freed twice, and null is returned, meaning no
    // error text.
    delete[] context->exceptionText;
    context->exceptionText = nullptr;
    shell->ClearStatusBits(Status::kMessage);
    return nullptr;
  }
  shell->SetExceptionText(WidenUnits(text).c_str());
  shell->SetStatusBits(Status::kMessage);
  // Returns the context's own copy; the local text ends with this call.
  return context->exceptionText;
}

// One native body for all functions of one double. A domain error gives no error text: the
// function's own answer, such as NaN for the root of -1, goes back as bits.
template <double (*F)(double)>
const wchar_t *Math1(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  Acc(context) = Bits(F(Real(args[0])));
  return nullptr;
}
// These wrappers give Math1 one function of exactly the type double(double), whereas the std names
// are overloaded.
double Abs(double x) { return std::fabs(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double ASin(double x) { return std::asin(x); }
double ACos(double x) { return std::acos(x); }
double ATan(double x) { return std::atan(x); }

const wchar_t *Pow(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  Acc(context) = Bits(std::pow(Real(args[0]), Real(args[1])));
  return nullptr;
}
// The first argument is y and the second x: (1, 0) gives about 1.5708.
const wchar_t *ATan2(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  Acc(context) = Bits(std::atan2(Real(args[0]), Real(args[1])));
  return nullptr;
}
// Integer results without undefined conversions: NaN and out-of-range values give the
// rounding functions' own answers.
const wchar_t *Round(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The cast keeps the two's complement
  // bits, so the script reads a signed integer.
  Acc(context) = static_cast<uint64_t>(std::llround(Real(args[0])));
  return nullptr;
}
const wchar_t *Floor(ProcessorContext *context, uint64_t *arguments) {
  NativeArguments args(context, arguments);
  // After floor the value is already whole, so the current rounding mode cannot change it: -1.5
  // gives -2.
  Acc(context) = static_cast<uint64_t>(std::llrint(std::floor(Real(args[0]))));
  return nullptr;
}

// Not const, because InstallRuntimeNatives sorts it in place; rows may therefore be written in any
// order. The null row marks the end and must stay last. Programs find a native by its exact name,
// so renaming one breaks them.
RuntimeNativeRow g_rows[] = {
    {"memmove", MemMove},
    {"memset", MemSet},
    {"malloc", Malloc},
    {"shared_malloc", SharedMalloc},
    {"realloc", Realloc},
    {"free", Free},
    {"sprintf_s", SprintfS},
    {"vsprintf_s", VsprintfS},
    {"object_new", ObjectNew},
    {"object_shared_new", ObjectSharedNew},
    {"object_delete", ObjectDelete},
    {"throw_exception", ThrowException},
    {"fabs", Math1<Abs>},
    {"log", Math1<Log>},
    {"log10", Math1<Log10>},
    {"pow", Pow},
    {"sqrt", Math1<Sqrt>},
    {"sin", Math1<Sin>},
    {"cos", Math1<Cos>},
    {"tan", Math1<Tan>},
    {"asin", Math1<ASin>},
    {"acos", Math1<ACos>},
    {"atan", Math1<ATan>},
    {"atan2", ATan2},
    {"round", Round},
    {"floor", Floor},
    {"SSystem::AtomicXchg", AtomicXchg},
    {"SSystem::AtomicAdd", AtomicAdd},
    {"SSystem::AtomicSub", AtomicSub},
    {"SSystem::AtomicOr", AtomicOr},
    {"SSystem::AtomicAnd", AtomicAnd},
    {"SSystem::AtomicXor", AtomicXor},
    {"SSystem::LockSystem", LockSystem},
    {"SSystem::UnlockSystem", UnlockSystem},
    {"SSystem::UnlockAllSystem", UnlockAllSystem},
    {"SSystem::QuickLock", QuickLock},
    {"SSystem::QuickUnlock", QuickUnlock},
    {"SSystem::SleepFrame", SleepFrame},
    {"SSystem::GetMemoryStatus", GetMemoryStatus},
    {"SSystem::SetMemoryAllocationMode", SetMemoryAllocationMode},
    {"SSystem::CurrentMilliSec", CurrentMilliSec},
    {"SSystem::GetPerformanceCounter", GetPerformanceCounter},
    {"SSystem::GetPerformanceFrequency", GetPerformanceFrequency},
    {"SSystem::SleepMilliSec", SleepMilliSec},
    {"SSystem::CurrentLocalDate", CurrentLocalDate},
    {"SSystem::DifferenceInLocalTime", DifferenceInLocalTime},
    {"SSystem::GetPlatformInformation", GetPlatformInformation},
    {"SSystem::GetCPUFamily", GetCPUFamily},
    {"SSystem::GetCPUFeatures", GetCPUFeatures},
    {"SSystem::GetLogicalProcessorCount", GetLogicalProcessorCount},
    {"SSystem::GetModuleExportFunction", GetModuleExportFunction},
    {"SSystem::Assert", Assert},
    {"SSystem::Trace", Trace},
    {"SSystem::MessageBox", MessageBox},
    {nullptr, nullptr},
};
// Adding or removing a row means changing this number, which includes the end row.
static_assert(sizeof g_rows / sizeof g_rows[0] == 55, "54 runtime natives and the end row");

}  // namespace

// Text is cleared first and is meant for use only when the answer is true; a missing machine and
// any outcome of ReadText other than a terminated text are false.
bool ReadTerminatedText(ProcessorContext *context, uint64_t address, std::u16string &text) {
  StandardVM *machine = MachineOf(context);
  text.clear();
  return machine != nullptr && machine->ReadText(address, text) == StandardVM::TextRead::kTerminated;
}

}  // namespace runtime_natives

// Callable repeatedly and from several threads: the lock makes later callers wait until the table
// is set and sorted, and the pointer comparison then sends them back at once.
void InstallRuntimeNatives() {
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  if (Runtime().nativeTable == runtime_natives::g_rows) return;
  SetRuntimeNativeTable(runtime_natives::g_rows);
  // The sort also returns the row count, which is stored beside the table and so has to come from
  // this same call.
  Runtime().runtimeNativeCount = SortRuntimeNativeTable(runtime_natives::g_rows);
}

}  // namespace BVSMovena2
