/*
 * Runs register-machine code on one context and turns its stops into native calls, waits or
 * exceptions. CallFunction puts the arguments and a return marker on the machine stack, then Run
 * repeats ExecuteCore, which maps code and stack, enters the fetch loop and handles the status
 * bits that come back. Bits left over become a message, which RaiseException hands to a handler in
 * machine code or gives back as unhandled. Other threads steer a run through the atomics runState
 * and status, and a stop has to set runState before the interrupt bit.
 */
#include "vm/processor/context_shell.h"

#include <cstring>
#include <string>

#include "vm/core/fetch_loop.h"
#include "vm/core/runtime.h"
#include "vm/machine/standard_vm.h"
#include "vm/memory/buffer_object.h"
#include "vm/objects/vm_text.h"
#include "system/platform/sleep.h"
#include "system/platform/trace.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_signal_event.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2Processor::ContextShell,
                            "BVSMovena2Processor::ContextShell", BSLObject)

namespace BVSMovena2Processor {
namespace {

using BVSMovena2::MakeAddress;
using BVSMovena2::OffsetOf;
using BVSMovena2::SegmentBytes;
using BVSMovena2::SelectorOf;

// Both halves are 0xFFFFFFFF, so a return through this word gives codeSelector and ip the pair
// that OnFarJump takes as the end of the call.
constexpr uint64_t kReturnMarker = ~uint64_t{0};
// Bits ExecuteCore tries to settle itself. The complement, 0x0FFFFFF0, is the mask
// GetExceptionMessage tests first.
constexpr uint32_t kGroupBits = 0xF000000F;

const wchar_t kStackOverflowMessage[] = L"スタックオーバーフローが発生しました";

}  // namespace

ContextShell::~ContextShell() {
  delete[] exceptionText;
  exceptionText = nullptr;
}

void ContextShell::SetStatusBits(uint32_t bits) {
  SSystem::SCriticalSection::ScopedLock hold(BVSMovena2::Runtime().processorLock);
  // The lock alone would not do: the fetch loop raises kSystemCall without it, so the change must
  // also be atomic to keep that bit.
  status.fetch_or(bits, std::memory_order_relaxed);
}

void ContextShell::ClearStatusBits(uint32_t bits) {
  SSystem::SCriticalSection::ScopedLock hold(BVSMovena2::Runtime().processorLock);
  status.fetch_and(~bits, std::memory_order_relaxed);
}

// Stores a private copy, so the caller's text may go away afterwards. The old text is freed after
// the copy is made, which lets exceptionText itself be passed in; null becomes an empty string.
void ContextShell::SetExceptionText(const wchar_t *text) {
  const size_t length = text != nullptr ? std::wcslen(text) : 0;
  auto *copy = new wchar_t[length + 1];
  if (length != 0) std::wmemcpy(copy, text, length);
  copy[length] = 0;
  delete[] exceptionText;
  exceptionText = copy;
}

namespace {

// A miss asks the machine under its lock: objects may come and go on other threads. Apart from
// the hit, which then needs no frame of its own (several a call from object code into naked code).
[[gnu::noinline]] bool TranslateMissed(Context &context, SegmentDescriptor &segment, uint32_t selector, uint32_t slot) {
  SegmentDescriptor &entry = context.translationTable[slot];
  bool resolved = false;
  if (context.vm != nullptr) {
    BVSMovena2::MachineLock hold(context.vm);
    resolved = context.vm->ResolveAddress(entry, selector) != nullptr;
  }
  if (!resolved) {
    // ResolveAddress worked directly on the table entry, so a failed look-up may have spoiled what
    // the slot held. With the bit cleared, the next access through this slot misses and asks
    // again.
    context.translationMask &= ~(1u << slot);
    segment.length = 0;
    return false;
  }
  entry.selector = selector;
  context.translationMask |= 1u << slot;
  segment = entry;
  return true;
}

}  // namespace

// A hit needs both the slot's mask bit and an equal selector, because the 32-bit mask allows few
// slots and different selectors can share one. A hit takes no lock; a failure leaves length 0 in
// the caller's segment.
bool ContextShell::TranslateCached(Context &context, SegmentDescriptor &segment, uint64_t address) {
  const uint32_t selector = SelectorOf(address);
  const uint32_t slot = TranslationSlotOf(address);
  const SegmentDescriptor &entry = context.translationTable[slot];
  if ((context.translationMask & (1u << slot)) == 0 || entry.selector != selector) [[unlikely]] {
    return TranslateMissed(context, segment, selector, slot);
  }
  segment = entry;
  return true;
}

// Neither reads nor fills the translation table, so stack and handler accesses made outside the
// fetch loop do not depend on mappings from an earlier run.
bool ContextShell::TranslateLocked(Context &context, SegmentDescriptor &segment, uint64_t address) {
  bool resolved = false;
  if (context.vm != nullptr) {
    BVSMovena2::MachineLock hold(context.vm);
    resolved = context.vm->ResolveAddress(segment, SelectorOf(address)) != nullptr;
  }
  if (!resolved) segment.length = 0;
  return resolved;
}

// Rebuilds the code and stack mappings from the registers. kFarTransfer stays raised unless the
// code object maps, which leaves a bad codeSelector for OnFarJump to report.
void ContextShell::PrepareRun() {
  ClearCaches();
  SetCode(nullptr, 0);
  // Ordered with the run-state check that follows in ExecuteCore: a stop that sets the run state
  // and then the interrupt bit is seen by one or the other.
  status.store(Status::kFarTransfer);
  if (vm != nullptr) {
    BVSMovena2::MachineLock hold(vm);
    BVSMovena2::Object *object = vm->GetObject(codeSelector);
    SegmentDescriptor segment{};
    // Code always starts at offset 0 of its segment.
    if (object != nullptr && object->GetMemoryBlock(segment) != nullptr && segment.base == 0 &&
        segment.host != nullptr) {
      SetCode(segment.host, segment.length,
              static_cast<const uint8_t *>(object->GetBufferPointer(0)), segment.length);
      status.store(0);
    }
  }
  if (!TranslateCached(*this, stack, registers[Register::kSp])) stack.length = 0;
}

// Returns 0 when the run may go on and 5 while it is held. A count of 3 gives 5, 5, 0 over three
// calls; a negative count holds until someone changes it.
int32_t ContextShell::PassHold() {
  if (holdCount < 0) return 5;
  if (holdCount == 0) return 0;
  return --holdCount == 0 ? 0 : 5;
}

uint32_t ContextShell::ExecuteCore() {
  int32_t entered = runState.load();
  // A stop or a suspend set since Run looked is Run's to take.
  if (entered == kFinished || entered == kSuspended) return 0;
  if (entered == kHeld && PassHold() == 5) return 0;
  // No full-barrier store each run (each call from object code into naked code enters here):
  // only a change is stored, and only over the state loaded, so that a stop or a suspend set
  // since the load is not written over.
  if (entered != kRunning && !runState.compare_exchange_strong(entered, kRunning)) return 0;
  BVSMovena2::RuntimeState &runtime = BVSMovena2::Runtime();
  // Set only between a plain native's clean return and the next run: a pause in between maps
  // again, since other threads may have changed the heap meanwhile.
  bool mapped = false;
  for (;;) {
    uint32_t current;
    const uint32_t global = runtime.globalStatus.load(std::memory_order_relaxed);
    if ((global & Status::kHeapAccessPause) == 0) {
      if (mapped) {
        ResumeMapped();
      } else {
        PrepareRun();
      }
      mapped = false;
      // Tested after the mapping step and before any instruction, so an abort ends the run even if
      // runState was set to running meanwhile.
      if (IsAborting()) runState.store(kFinished);
      if (runState.load() != kRunning) return 0;
      current = BVSMovena2::RunInstructions(*this);
    } else {
      // With a pause pending no instruction runs; the global bit is merged with this context's own
      // bits so that the handlers below see both.
      mapped = false;
      current = global | GetStatus();
    }
    if ((current & kGroupBits) != 0) {
      if ((current & Status::kHeapAccessPause) != 0) {
        current = OnSuspend(current);
        // Nothing else is pending, so go back to the top, where the global status is read afresh
        // and the code is mapped again.
        if (current == 0) continue;
      }
      if ((current & Status::kSystemCall) != 0) {
        mappingKept_ = false;
        // Outside the fetch loop this processor is not counted as running: a heap access of
        // another thread may begin and end while the native runs, and then the run maps again.
        const uint32_t accesses = runtime.heapAccessesBegun.load();
        current = OnSystemCall(current);
        // A status raised meanwhile takes the whole way, as before (PrepareRun clears it).
        mapped = current == 0 && mappingKept_ && GetStatus() == 0 &&
                 runtime.heapAccessesBegun.load() == accesses;
        mappingKept_ = false;
        if (current == 0) continue;
      }
      // These tests follow the system call on purpose: OnSystemCall merges in bits the native
      // raised, such as a far transfer, and they are settled in the same round.
      if ((current & Status::kStackExtension) != 0) current = ExtendStack(current);
      if ((current & Status::kFarTransfer) != 0) current = OnFarJump(current);
      // The interrupt bit just brings the processor out of the fetch loop; the runState test below
      // decides whether the run ends.
      if ((current & Status::kInterrupt) != 0) {
        ClearStatusBits(Status::kInterrupt);
        current &= ~Status::kInterrupt;
      }
      if ((current & Status::kBreak) != 0) current = HandleBreak(current);
      if (current != 0) return current;
      if (runState.load() != kRunning) return 0;
      continue;
    }
    if (current != 0) return current;
    if (runState.load() != kRunning) return 0;
  }
}

// Returns null when the run finished, was held or stopped, and a message only when no handler in
// machine code took the exception.
const wchar_t *ContextShell::Run() {
  // Counted only where the count is read (a machine thread's frame slice): two locked
  // operations each run otherwise, and a call from object code into naked code is a run.
  struct ActiveRun {
    std::atomic<int32_t> *count;
    explicit ActiveRun(std::atomic<int32_t> *c) : count(c) {
      if (count != nullptr) ++*count;
    }
    ~ActiveRun() {
      if (count != nullptr) --*count;
    }
  } active(countsActiveRuns_ ? &activeRuns_ : nullptr);
  for (;;) {
    const int32_t state = runState.load();
    if (state == kFinished) return nullptr;
    if (state == kSuspended) {
      // A result of 2 ends the run; after others the state is read again, since it may have become
      // finished during the wait.
      if (WaitWhileSuspended() == 2) return nullptr;
      continue;
    }
    // Running, or held: ExecuteCore counts a hold down and runs once it has passed.
    const uint32_t ended = ExecuteCore();
    if (const wchar_t *message = GetExceptionMessage(ended)) {
      if (const wchar_t *unhandled = RaiseException(message)) return unhandled;
      continue;
    }
    if ((ended & kGroupBits) != 0) return nullptr;
    const int32_t after = runState.load();
    // A hold that has not passed leaves runState at kHeld and returns here, so a later Run can
    // count it down further.
    if (after != kRunning && after != kSuspended) return nullptr;
  }
}

// Redirects execution to the handler named by the record at the kXp register: its first 32-bit
// word becomes ip, the second codeSelector. Returns null once redirected, or the message itself if
// the record cannot be reached. The text's machine address goes into the register after the
// exception code.
const wchar_t *ContextShell::RaiseException(const wchar_t *message) {
  SegmentDescriptor frame{};
  const uint64_t xp = registers[Register::kXp];
  if (!TranslateLocked(*this, frame, xp)) return message;
  const uint8_t *record = SegmentBytes(frame, OffsetOf(xp), 16);
  if (record == nullptr) return message;
  uint32_t handler[2];
  std::memcpy(handler, record, 8);

  uint64_t text = 0;
  if (message != nullptr) {
    const size_t length = std::wcslen(message);
    auto *string = new BVSMovena2::BufferObject;
    // Two bytes per unit plus a terminator: a message of three characters takes 8 bytes.
    if (string->Allocate(static_cast<uint32_t>(2 * (length + 1)), 0) == 0) {
      for (size_t i = 0; i <= length; ++i) {
        const uint16_t unit = i < length ? static_cast<uint16_t>(message[i]) : 0;
        std::memcpy(string->GetMemory() + 2 * i, &unit, 2);
      }
    }
    BVSMovena2::BeginObjectHeapAccess();
    // Needs no null check on vm, because TranslateLocked above fails without a machine.
    text = vm->AddObject(string, 1);
    BVSMovena2::EndObjectHeapAccess();
    // A zero address means the heap did not take the buffer, so it is still owned here; the
    // handler then gets 0 as its text.
    if (text == 0) delete string;
  }
  registers[Register::kExceptionCode] = 0xFFFFFFFF80000000ull;
  registers[Register::kExceptionCode + 1] = text;
  registers[Register::kExceptionCode + 2] = 0;
  registers[Register::kExceptionCode + 3] = 0;
  const uint32_t previous = codeSelector;
  ip = handler[0];
  codeSelector = handler[1];
  if (codeSelector != previous) SetStatusBits(Status::kFarTransfer);
  return nullptr;
}

// Polls until another thread changes runState, then returns 0 so that Run looks at the new state.
int32_t ContextShell::WaitWhileSuspended() {
  while (runState.load() == kSuspended) SSystem::Sleep(10);
  return 0;
}

// Runs a machine function until it finishes, stops or fails. The marker goes on last, on top of
// the arguments, where the function's return finds it. Null means no unhandled exception.
const wchar_t *ContextShell::CallFunction(uint64_t address, const uint64_t *arguments,
                                          uint32_t count) {
  failureReported_ = false;
  if (const wchar_t *failure = PushArguments(arguments, count)) return failure;
  uint64_t *top = nullptr;
  if (const wchar_t *failure = ReserveStack(top, 1)) return failure;
  *top = kReturnMarker;
  SetCodeAddress(address);
  runState.store(kRunning);
  // Checked after the store, which may just have overwritten a finished state set by an abort.
  if (IsAborting()) {
    runState.store(kFinished);
    return nullptr;
  }
  if (const wchar_t *failure = Run()) {
    if (vm != nullptr) vm->ReportUnhandledException(this, failure);
    failureReported_ = true;
    return failure;
  }
  // The return has already taken the marker, so only the argument words remain: with two
  // arguments, sp goes up by 16. A run that is merely held keeps them, as the function still needs
  // them when it goes on.
  if (runState.load() == kFinished) ReleaseStackWords(count);
  return nullptr;
}

// A null result does not prove that the function ran: a missing machine or an unreadable table
// entry gives null too.
const wchar_t *ContextShell::CallVirtual(uint64_t object, int32_t index, const uint64_t *arguments,
                                         uint32_t count) {
  uint64_t function = 0;
  if (vm == nullptr) {
    SSystem::Trace("invalid object %08X:%08X to call virtual #%d\n", SelectorOf(object),
                   OffsetOf(object), index);
    return nullptr;
  }
  if (!vm->ReadVirtualEntry(object, index, function)) return nullptr;
  // The shell's own call: a derived class's call-to-the-end would not stop at a hold.
  return ContextShell::CallFunction(function, arguments, count);
}

// The first value ends up at the lowest address, on top of the stack. Null values reserve the
// words without writing them.
const wchar_t *ContextShell::PushArguments(const uint64_t *values, int64_t count) {
  if (count < 1) return nullptr;
  uint64_t *top = nullptr;
  if (const wchar_t *failure = ReserveStack(top, count)) return failure;
  if (values != nullptr) std::memcpy(top, values, static_cast<size_t>(count) * 8);
  return nullptr;
}

// Rounds up to whole words and zeroes them first, so the padding is 0: 13 bytes take two words
// with three zero bytes at the end. The word count is set only on success, for the caller to
// release later.
const wchar_t *ContextShell::PushBytes(uint64_t &words, const void *data, uint64_t length) {
  const int64_t count = static_cast<int64_t>((length + 7) / 8);
  uint64_t *top = nullptr;
  if (const wchar_t *failure = ReserveStack(top, count)) return failure;
  if (count > 0) {
    std::memset(top, 0, static_cast<size_t>(count) * 8);
    if (data != nullptr) std::memcpy(top, data, length);
  }
  words = static_cast<uint64_t>(count);
  return nullptr;
}

const wchar_t *ContextShell::PushStringArgument(uint64_t &words, const wchar_t *text,
                                                int64_t length) {
  // A negative length asks for the text to be measured here.
  if (length < 0) length = text != nullptr ? static_cast<int64_t>(std::wcslen(text)) : 0;
  std::u16string units = length != 0 ? BVSMovena2::ToUnits(text) : std::u16string();
  // The terminator is pushed too: "abcd" makes five units, 10 bytes, hence two stack words.
  units.push_back(0);
  return PushBytes(words, units.data(), units.size() * 2);
}

const wchar_t *ContextShell::ReserveStack(uint64_t *&top, int64_t count) {
  if (count < 1) return nullptr;
  uint64_t &sp = registers[Register::kSp];
  const uint64_t bytes = static_cast<uint64_t>(count) * 8;
  // Only the low half moves, so an underflow wraps within the offset and leaves the selector
  // alone: offset 0x10 less 24 bytes becomes 0xFFFFFFF8.
  sp = (sp & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(static_cast<uint32_t>(sp) - bytes);
  SegmentDescriptor segment{};
  uint8_t *at = nullptr;
  if (TranslateLocked(*this, segment, sp)) at = SegmentBytes(segment, OffsetOf(sp), bytes);
  if (at == nullptr) {
    // ExtendStack as written below answers with kStackOverflow, which skips the retry and fails
    // the push. The retry translates again because a grown stack may have a new descriptor.
    const uint32_t grown = ExtendStack(Status::kStackExtension);
    if ((grown & Status::kStackOverflow) == 0 && TranslateLocked(*this, segment, sp)) {
      at = SegmentBytes(segment, OffsetOf(sp), bytes);
    }
  }
  top = reinterpret_cast<uint64_t *>(at);
  return at != nullptr ? nullptr : kStackOverflowMessage;
}

// Undoes ReserveStack for the same count, with the same wrap inside the low half.
void ContextShell::ReleaseStackWords(int64_t count) {
  uint64_t &sp = registers[Register::kSp];
  sp = (sp & 0xFFFFFFFF00000000ull) |
       static_cast<uint32_t>(static_cast<uint32_t>(sp) + static_cast<uint64_t>(count) * 8);
}

uint32_t ContextShell::OnSuspend(uint32_t current) {
  // Must come before the wait; otherwise this thread would sleep without having reported that it
  // stopped.
  BVSMovena2::SignalProcessorStopped();
  if (vm != nullptr) {
    vm->WaitForThread(this, BVSMovena2::Runtime().resumeEvent, -1);
  } else {
    // Without a machine the wait is cut into short turns, so a change of runState also ends it.
    while (runState.load() == kRunning && !BVSMovena2::WaitForResume(10)) {
    }
  }
  return (current | GetStatus()) & ~Status::kHeapAccessPause;
}

uint32_t ContextShell::OnSystemCall(uint32_t current) {
  // The bit is this thread's own, raised by the fetch loop without the lock; others' bits stay.
  status.fetch_and(~Status::kSystemCall);
  const wchar_t *message = L"仮想マシンが見つかりません";
  if (vm != nullptr) {
    SegmentDescriptor segment{};
    uint64_t *arguments = nullptr;
    const uint64_t sp = registers[Register::kSp];
    if (TranslateCached(*this, segment, sp)) {
      arguments = reinterpret_cast<uint64_t *>(SegmentBytes(segment, OffsetOf(sp), 0));
    }
    message = vm->InvokeSystemCall(this, systemCallNumber, arguments);
    // No message means success. Status bits are read again because the native may have raised some
    // that ExecuteCore has to handle next.
    if (message == nullptr) return (current & ~Status::kSystemCall) | GetStatus();
  }
  // The text is stored before kMessage is raised, since GetExceptionMessage returns exceptionText
  // for that bit.
  SetExceptionText(message);
  SetStatusBits(Status::kMessage);
  return (current & ~Status::kSystemCall) | Status::kMessage;
}

// Does not grow anything: the request is turned into an overflow, in the status as well as in the
// returned bits, and Run raises it as an exception.
uint32_t ContextShell::ExtendStack(uint32_t current) {
  ClearStatusBits(Status::kStackExtension);
  SetStatusBits(Status::kStackOverflow);
  return (current & ~Status::kStackExtension) | Status::kStackOverflow;
}

// Settles a change of code segment by checking the target alone; PrepareRun does the real mapping
// in the next round. The marker pair ends the run, and a target that does not map becomes a
// message exception.
uint32_t ContextShell::OnFarJump(uint32_t current) {
  if (codeSelector == 0xFFFFFFFF && ip == 0xFFFFFFFF) {
    runState.store(kFinished);
    ClearStatusBits(Status::kFarTransfer);
    return current & ~Status::kFarTransfer;
  }
  bool mapped = false;
  if (vm != nullptr) {
    BVSMovena2::MachineLock hold(vm);
    BVSMovena2::Object *object = vm->GetObject(codeSelector);
    SegmentDescriptor segment{};
    mapped = object != nullptr && object->GetMemoryBlock(segment) != nullptr && segment.base == 0 &&
             segment.host != nullptr;
  }
  if (mapped) {
    ClearStatusBits(Status::kFarTransfer);
    return current & ~Status::kFarTransfer;
  }
  SetExceptionText(L"命令ポインタが不正です");
  SetStatusBits(Status::kMessage);
  ClearStatusBits(Status::kFarTransfer);
  return (current & ~Status::kFarTransfer) | Status::kMessage;
}

uint32_t ContextShell::HandleBreak(uint32_t current) {
  // The machine decides which bits remain; without one the break is dropped and the run goes on.
  if (vm != nullptr) return vm->OnBreak(this, current);
  ClearStatusBits(Status::kBreak);
  return current & ~Status::kBreak;
}

// Bits outside kGroupBits win over those inside, and the first match decides: a memory read fault
// together with kMessage reports the read. Null means there is no exception to raise.
const wchar_t *ContextShell::GetExceptionMessage(uint32_t current) {
  if ((current & 0x0FFFFFF0) == 0) {
    if ((current & Status::kStackExtension) != 0) return L"処理されないスタック拡張例外が発生しました";
    if ((current & Status::kFarTransfer) != 0) return L"処理されない far jump 例外が発生しました";
    if ((current & Status::kObjectMode) != 0) return L"object mode 例外が発生しました";
    if ((current & Status::kSystemCall) != 0) return L"処理されないシステムコール例外が発生しました";
    return nullptr;
  }
  if ((current & Status::kMemoryRead) != 0) return L"メモリ読み込み例外が発生しました";
  if ((current & Status::kMemoryWrite) != 0) return L"メモリ書き出し例外が発生しました";
  if ((current & Status::kStackOverflow) != 0) return L"スタックオーバーフロー例外が発生しました";
  if ((current & Status::kInvalidInstruction) != 0) return L"不正な命令が実行されました";
  if ((current & Status::kDivisionByZero) != 0) return L"ゼロ除算例外が発生しました";
  // Still owned by this context and valid only until the next SetExceptionText, so RaiseException
  // copies it into a machine buffer.
  if ((current & Status::kMessage) != 0) return exceptionText;
  return nullptr;
}

}  // namespace BVSMovena2Processor
