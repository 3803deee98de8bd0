/*
 * Runs a procedure object's begin, body and end functions on one processor context, either on an
 * OS thread of its own or in slices on a caller's thread. The OS thread walks through the three
 * calls in Execute, with phase_ recording which call is under way so that a loaded thread can pick
 * up there. Frame threads go from BeginFrameThread through ContinueAfterSlice and RunToEnd to
 * EndProcedure, and return to the caller whenever runState is held. Other threads steer a run
 * through runState, abort_ and the interrupt status bit. Both ways of starting first abort the
 * previous run and then attach to the machine, since aborting also detaches.
 */
#include "vm/threads/thread_object.h"

#include <algorithm>
#include <cstring>

#include "vm/core/runtime.h"
#include "vm/machine/standard_vm.h"
#include "vm/objects/vm_text.h"
#include "system/platform/sleep.h"
#include "system/platform/trace.h"
#include "system/thread/s_thread.h"
#include "system/thread/script_system_lock.h"
#include "system/thread/script_thread_census.h"
#include "vm/machine/heap_access_scope.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::ThreadObject, "BVSMovena2::ThreadObject",
                            BVSMovena2::BufferObject, BVSMovena2Processor::ContextShell,
                            SSystem::SSynchronismInterface)

namespace BVSMovena2 {
namespace {

using BVSMovena2Processor::kFinished;
using BVSMovena2Processor::kHeld;
using BVSMovena2Processor::kRunning;
using BVSMovena2Processor::kSuspended;
namespace Status = BVSMovena2Processor::Status;
namespace Register = BVSMovena2Processor::Register;

// The largest stack a thread may have: the whole range below the stack top.
constexpr uint64_t kMaxStack = ThreadObject::kStackTop;

}  // namespace

// A frame slice in progress is asked for by other threads (IsRunningFrameSlice).
ThreadObject::ThreadObject() { countsActiveRuns_ = true; }

// The OS thread executes on this object's registers and stack, so it has to be gone before they
// are.
ThreadObject::~ThreadObject() { AbortThread(); }

SegmentDescriptor *ThreadObject::GetMemoryBlock(SegmentDescriptor &descriptor) {
  return DescribeBuffer(*this, descriptor);
}

const wchar_t *ThreadObject::GetTypeName() const { return L"SSystem::Thread"; }

void ThreadObject::ReleaseResources(VirtualMachine *, ProcessorContext *) { AbortThread(); }

void ThreadObject::AttachToMachine(StandardVM *machine) {
  if (machine == nullptr) return;
  // The selector must exist before Initialize, which builds the starting stack address from it.
  // That address is kStackTop, one past the highest stack byte, so the stack starts empty.
  if (GetSelector() == 0) machine->AddObject(this, 3);
  Initialize(MakeAddress(GetSelector(), kStackTop), &ContextShell::TranslateCached,
             &ContextShell::TranslateLocked);
  vm = machine;
  threadObject_ = this;
  machine->OnThreadAttached(this);
}

// Passes its argument through so that callers can report and return in one step. The flag it
// leaves lets BeginFrameThread avoid reporting the same failure twice.
const wchar_t *ThreadObject::Report(const wchar_t *failure) {
  if (failure != nullptr && vm != nullptr) vm->ReportUnhandledException(this, failure);
  failureReported_ = failure != nullptr;
  return failure;
}

const wchar_t *ThreadObject::CallFunction(uint64_t address, const uint64_t *arguments,
                                          uint32_t count) {
  // No Report here: the base call has already told the machine about a failed run.
  if (const wchar_t *failure = ContextShell::CallFunction(address, arguments, count)) {
    return failure;
  }
  if (runState.load() == kFinished) return nullptr;
  while (runState.load() != kFinished) {
    // A synchronous call cannot be held until a later frame: it runs on at once.
    if (runState.load() == kHeld) runState.store(kRunning);
    if (const wchar_t *failure = ContextShell::Run()) return Report(failure);
  }
  // Reached only when the base call came back unfinished, with the arguments still on the stack.
  ReleaseStackWords(count);
  return nullptr;
}

const wchar_t *ThreadObject::CallVirtualFunction(uint64_t object, int32_t number,
                                                 const uint64_t *arguments, uint32_t count) {
  uint64_t function = 0;
  // A missing entry or a detached machine counts as success, so a procedure without one of the
  // three functions simply skips that step.
  if (vm == nullptr || !vm->ReadVirtualEntry(object, number, function)) return nullptr;
  return CallFunction(function, arguments, count);
}

const wchar_t *ThreadObject::BeginThread(ProcessorContext *caller, uint64_t procedure) {
  // Must precede the attach below, because aborting clears vm. It also guarantees that osThread_
  // is null before a new one is stored.
  AbortThread();
  StandardVM *machine = caller != nullptr ? caller->vm : nullptr;
  {
    HeapAccessScope access;
    AttachToMachine(machine);
  }
  osThread_ = new SSystem::SThread;
  procedure_ = procedure;
  // Makes Execute start with the begin call instead of treating the run as one restored by a load.
  phase_ = 0;
  const int32_t started = StartCountedThread();
  if (caller != nullptr) caller->registers[Register::kAcc] = static_cast<uint64_t>(started);
  return nullptr;
}

int32_t ThreadObject::StartCountedThread() {
  // Counted until the OS thread's very end, which the runtime's end waits for.
  const uint64_t place = SSystem::EnterScriptThread(&StopCounted, this);
  osThread_->SetScriptThreadPlace(place);
  const int32_t started = osThread_->BeginThread(this);
  // A thread that never started has no end at which its place could be given back, so it is given
  // back here.
  if (started != 0) SSystem::LeaveScriptThread(place);
  return started;
}

void ThreadObject::StopCounted(void *thread) {
  auto *self = static_cast<ThreadObject *>(thread);
  self->abort_ = true;
  self->runState.store(kFinished);
  self->SetStatusBits(Status::kInterrupt);
}

void ThreadObject::Execute() {
  // A system lock the thread's script still holds at its end goes back here, on its thread,
  // before the thread reads as ended: a level left to a thread that is gone stalls every
  // other thread's lock.
  SSystem::ScriptSystemLockScope locks;
  const uint64_t self = procedure_;
  uint32_t phase = phase_.load();
  if (phase != 0) {
    // Restored by a load: finish the interrupted call first.
    const wchar_t *failure = ContextShell::Run();
    if (failure != nullptr) Report(failure);
    // Only a failed begin ends the thread at once. After a failed body the end function is still
    // called, in the restored case as in the normal one.
    if (failure != nullptr && phase == 1) {
      phase_ = 0;
      return;
    }
    // Drops the procedure argument pushed by the call that was interrupted; the CallFunction that
    // would have released it did not survive the load. With phase 2, for example, Run finishes the
    // body, this word goes, and the end function is called next.
    if (runState.load() == kFinished) ReleaseStackWords(1);
  }
  if (phase == 0) {
    phase_ = 1;
    if (CallVirtualFunction(self, 1, &self, 1) != nullptr || abort_.load()) {
      phase_ = 0;
      return;
    }
    phase = 1;
  }
  if (phase == 1) {
    phase_ = 2;
    // The result is ignored on purpose: only an abort keeps the end function from running.
    CallVirtualFunction(self, 0, &self, 1);
    if (abort_.load()) {
      phase_ = 0;
      return;
    }
    phase = 2;
  }
  if (phase == 2) {
    phase_ = 3;
    CallVirtualFunction(self, 2, &self, 1);
  }
  phase_ = 0;
}

const wchar_t *ThreadObject::BeginFrameThread(ProcessorContext *caller, uint64_t procedure,
                                              uint64_t stackSize) {
  AbortThread();
  StandardVM *machine = caller != nullptr ? caller->vm : nullptr;
  // Rounds up to a multiple of 16: 100 becomes 112, and 112 stays 112.
  const uint64_t size = (stackSize + 15) & ~uint64_t{15};
  if (size > kMaxStack) {
    // Stacks live below offset 0x01000000: larger ones cannot be placed.
    if (caller != nullptr) caller->registers[Register::kAcc] = 1;
    return nullptr;
  }
  {
    HeapAccessScope access;
    // The stack is only ever enlarged here; a larger one from an earlier run is kept.
    if (GetSize() < size) {
      const uint32_t oldLength = GetSize();
      if (Resize(static_cast<uint32_t>(size), static_cast<uint32_t>(kStackTop - size)) == 0 &&
          oldLength != 0) {
        // Stack bytes are addressed by their distance below kStackTop, so the old contents move to
        // the high end of the enlarged buffer. Growing from 0x1000 to 0x2000 lowers the base to
        // 0xFFE000 and moves the bytes up by 0x1000, which leaves them at offset 0xFFF000.
        std::memmove(GetMemory() + (size - oldLength), GetMemory(), oldLength);
      }
    }
    AttachToMachine(machine);
  }
  procedure_ = procedure;
  phase_ = 0;
  if (caller != nullptr) caller->registers[Register::kAcc] = 5;
  const uint64_t self = procedure;
  // The begin function runs to its end within this call, even if it asks to be held.
  if (const wchar_t *failure = CallVirtualFunction(self, 1, &self, 1)) {
    procedure_ = 0;
    return failure;
  }
  heldWords_ = 0;
  if (const wchar_t *failure = CallVirtual(self, 0, &self, 1)) {
    // A failed run was reported on the way, but a failed argument push was not.
    if (!failureReported_) Report(failure);
    procedure_ = 0;
    return failure;
  }
  // A body that did not finish keeps its argument word on the stack until the thread ends.
  if (runState.load() != kFinished) heldWords_ = 1;
  return ContinueAfterSlice(caller);
}

const wchar_t *ThreadObject::ContinueAfterSlice(ProcessorContext *caller) {
  if (runState.load() == kHeld) {
    if (caller != nullptr) caller->registers[Register::kAcc] = 5;
    return nullptr;
  }
  if (const wchar_t *failure = RunToEnd()) return failure;
  // RunToEnd also returns null when the script became held again, so the state decides between 5
  // and 0.
  if (caller != nullptr) caller->registers[Register::kAcc] = runState.load() == kHeld ? 5 : 0;
  return nullptr;
}

const wchar_t *ThreadObject::ContinueFrameThread(ProcessorContext *caller) {
  // No procedure means it has ended, failed or never begun; r0 is left untouched.
  if (procedure_ == 0) return nullptr;
  if (caller != nullptr) caller->registers[Register::kAcc] = 5;
  // While the hold's count-down is still going, the caller gets the 5 already stored and no script
  // code runs.
  if (runState.load() == kHeld && PassHold() == 5) return nullptr;
  runState.store(kRunning);
  if (const wchar_t *failure = ContextShell::Run()) {
    Report(failure);
    procedure_ = 0;
    return failure;
  }
  return ContinueAfterSlice(caller);
}

const wchar_t *ThreadObject::RunToEnd() {
  for (;;) {
    const int32_t state = runState.load();
    if (state == kFinished) return EndProcedure();
    if (state == kHeld) return nullptr;
    if (const wchar_t *failure = ContextShell::Run()) {
      Report(failure);
      procedure_ = 0;
      return failure;
    }
  }
}

const wchar_t *ThreadObject::EndProcedure() {
  // The body's argument has to leave the stack before the end function's argument is pushed.
  if (heldWords_ != 0) ReleaseStackWords(static_cast<int64_t>(heldWords_));
  heldWords_ = 0;
  const uint64_t self = procedure_;
  const wchar_t *result = CallVirtualFunction(self, 2, &self, 1);
  procedure_ = 0;
  return result;
}

const wchar_t *ThreadObject::ThrowException(ProcessorContext *, uint64_t text) {
  // The text ends at its zero unit or at the end of its segment, whichever comes first.
  std::u16string units;
  if (vm != nullptr) vm->ReadText(text, units);
  SetExceptionText(WidenUnits(units).c_str());
  // Raises the stored copy, not the local text, whose memory is gone when this function returns.
  return RaiseException(exceptionText);
}

bool ThreadObject::IsRunning() {
  return phase_.load() != 0 && osThread_ != nullptr && osThread_->IsRunning();
}

int32_t ThreadObject::Wait(int64_t timeoutMs) {
  return osThread_ != nullptr ? osThread_->Wait(timeoutMs) : 1;
}

void ThreadObject::AbortThread() {
  if (osThread_ != nullptr) {
    SSystem::Trace("aborting thread #%08X...\n", GetSelector());
    // The request is repeated after each second without success, because the thread may have
    // stored kRunning over kFinished in the meantime, as CallFunction does when it leaves a hold.
    do {
      abort_ = true;
      runState.store(kFinished);
      SetStatusBits(Status::kInterrupt);
    } while (osThread_->Wait(1000) != 0);
    SSystem::Trace("aborted thread #%08X\n", GetSelector());
    delete osThread_;
    osThread_ = nullptr;
    // Cleared only once the thread is gone, so that the object can run another procedure.
    abort_ = false;
  }
  // Applies to frame threads too, which have no OS thread. Clearing vm makes a second abort do
  // nothing.
  if (vm != nullptr) {
    vm->OnThreadDetached(this);
    vm = nullptr;
    threadObject_ = nullptr;
  }
}

int32_t ThreadObject::WaitWhileSuspended() {
  // Tells PrepareToSave that the context now stands still. Any state other than suspended ends the
  // wait, an abort's kFinished included, and the reset makes the next save wait for a fresh
  // signal.
  suspendAcknowledged_.SetSignal();
  while (runState.load() == kSuspended) SSystem::Sleep(10);
  suspendAcknowledged_.ResetSignal();
  return 0;
}

uint32_t ThreadObject::ExtendStack(uint32_t current) {
  ClearStatusBits(Status::kStackExtension);
  current &= ~Status::kStackExtension;
  const uint32_t sp = static_cast<uint32_t>(registers[Register::kSp]);
  bool grown = false;
  if (sp <= kStackTop && vm != nullptr) {
    HeapAccessScope access;
    MachineLock hold(vm);
    // The stack must reach down to the start of the 4096-byte page holding sp: for sp 0xFFEFF0
    // that is 0xFFE000, so 0x2000 bytes are needed. The size starts at the larger of the default
    // and twice the present length, and doubles until it suffices.
    const uint64_t needed = kStackTop - (sp & ~uint32_t{0xFFF});
    uint64_t size = std::max<uint64_t>(vm->GetDefaultStackSize(), uint64_t{GetSize()} * 2);
    if (size == 0) size = 4096;
    while (size < needed) size *= 2;
    if (size <= kMaxStack) {
      const uint32_t oldLength = GetSize();
      if (Resize(static_cast<uint32_t>(size), static_cast<uint32_t>(kStackTop - size)) == 0) {
        if (oldLength != 0) std::memmove(GetMemory() + (size - oldLength), GetMemory(), oldLength);
        grown = true;
      }
    }
  }
  if (!grown) {
    // The bit goes both into the shared status word and into the returned copy, which the run acts
    // on.
    SetStatusBits(Status::kStackOverflow);
    current |= Status::kStackOverflow;
  } else {
    ClearCaches();  // the stack's bytes moved: no translation of them may stay
  }
  return current;
}

// The search relies on locals_ being sorted by name. An unknown name leaves value untouched.
bool ThreadObject::GetLocalValue(const std::u16string &name, uint64_t &value) const {
  auto at = std::lower_bound(locals_.begin(), locals_.end(), name,
                             [](const LocalValue &a, const std::u16string &b) { return a.name < b; });
  if (at == locals_.end() || at->name != name) return false;
  value = at->value;
  return true;
}

uint64_t ThreadObject::SetLocalValue(const std::u16string &name, uint64_t value) {
  auto at = std::lower_bound(locals_.begin(), locals_.end(), name,
                             [](const LocalValue &a, const std::u16string &b) { return a.name < b; });
  if (at != locals_.end() && at->name == name) {
    const uint64_t previous = at->value;
    at->value = value;
    return previous;
  }
  // Inserting at the lower bound keeps the list sorted and each name unique.
  locals_.insert(at, LocalValue{name, value});
  return 0;
}

}  // namespace BVSMovena2
