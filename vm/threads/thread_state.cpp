// Saving and loading a thread object with the machine state: its stack, registers, run state,
// procedure and thread-local values. A running thread is suspended for the save and resumed
// after it.
#include <cstring>

#include "vm/machine/standard_vm.h"
#include "vm/objects/stream_io.h"
#include "vm/threads/thread_object.h"
#include "system/platform/trace.h"
#include "system/thread/s_thread.h"
#include "system/thread/system_locks.h"

namespace BVSMovena2 {
namespace {

namespace Status = BVSMovena2Processor::Status;
using BVSMovena2Processor::kRunning;
using BVSMovena2Processor::kSuspended;

constexpr int64_t kSuspendTimeoutMs = 10000;

// Written to the stream as raw bytes, so its layout is the saved format. Six 4-byte fields put
// procedure at offset 24 without padding, and 8 + 4 + 4 more bytes make 40; changing a field
// breaks the reading of existing saves.
struct StateRecord {
  uint32_t ip;
  uint32_t codeSelector;
  uint32_t status;
  uint32_t systemCallNumber;
  uint32_t spare;
  int32_t runState;
  uint64_t procedure;
  uint32_t phase;
  uint32_t zero;
};
static_assert(sizeof(StateRecord) == 40);
static_assert(offsetof(StateRecord, procedure) == 24);

}  // namespace

int32_t ThreadObject::PrepareToSave(VirtualMachine *, ProcessorContext *) {
  suspendFailed_ = false;
  {
    SSystem::SCriticalSection::ScopedLock lock(SSystem::ReferenceLock);
    // Taken before the state is changed to suspended, so the save records the state the thread
    // really had and SaveObject can restore it.
    savedRunState_ = runState.load();
    if (phase_.load() == 0 || savedRunState_ != kRunning || osThread_ == nullptr) return 0;
    // A thread that saves the machine itself cannot wait for its own acknowledgement.
    if (SSystem::SThread::GetCurrentThread() == osThread_) return 0;
    runState.store(kSuspended);
  }
  // Makes the running code stop and look at its run state; the thread then signals from
  // WaitWhileSuspended.
  SetStatusBits(Status::kInterrupt);
  if (suspendAcknowledged_.Wait(kSuspendTimeoutMs) != 0) {
    SSystem::Trace("failed to suspend Movena2VM thread.\n");
    // A thread that keeps running would be saved half-changed: the save fails instead.
    suspendFailed_ = true;
  }
  // Returns 0 even after a time-out; SaveObject turns suspendFailed_ into the error.
  return 0;
}

int32_t ThreadObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                 ProcessorContext *) {
  bool failed = suspendFailed_;
  if (!failed) {
    const StateRecord record{ip, codeSelector, GetStatus(), systemCallNumber, spare, savedRunState_,
                             procedure_, phase_.load(), 0};
    failed = !WriteU32(stream, GetSize()) || !WriteU32(stream, GetBase()) ||
             (GetSize() != 0 && !WriteExact(stream, GetMemory(), GetSize())) ||
             !WriteExact(stream, registers, sizeof registers) ||
             !WriteExact(stream, &record, sizeof record) ||
             !WriteU32(stream, static_cast<uint32_t>(locals_.size()));
    // Each value is its name's length in UTF-16 units, the units without a terminator, and then 64
    // bits of data.
    for (const LocalValue &local : locals_) {
      if (failed) break;
      failed = !WriteU32(stream, static_cast<uint32_t>(local.name.size())) ||
               !WriteExact(stream, local.name.data(), local.name.size() * 2) ||
               !WriteU64(stream, local.value);
    }
  }
  {
    // Done after a failed save as well, otherwise the thread would stay parked in its suspension
    // loop.
    SSystem::SCriticalSection::ScopedLock lock(SSystem::ReferenceLock);
    runState.store(savedRunState_);
  }
  SetStatusBits(Status::kInterrupt);
  return failed ? 1 : 0;
}

int32_t ThreadObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                 ProcessorContext *) {
  // The old thread must be off the stack and registers before they are overwritten. This also
  // detaches the object, which FixUpPointers attaches again.
  AbortThread();
  Initialize(MakeAddress(GetSelector(), kStackTop), &ContextShell::TranslateCached,
             &ContextShell::TranslateLocked);
  uint32_t length = 0;
  uint32_t base = 0;
  if (!ReadU32(stream, length) || !ReadU32(stream, base)) return 1;
  if (length != 0) {
    // The length comes from the stream, so it is compared with what is left there before any
    // memory is requested.
    if (length > BytesLeft(stream) || Allocate(length, base) != 0) return 1;
    if (!ReadExact(stream, GetMemory(), length)) return 1;
  }
  StateRecord record{};
  if (!ReadExact(stream, registers, sizeof registers) || !ReadExact(stream, &record, sizeof record)) {
    return 1;
  }
  // Execute knows phases 0 to 3 only: idle, begin, body and end.
  if (record.phase > 3) return 1;
  ip = record.ip;
  codeSelector = record.codeSelector;
  // The heap-access pause belonged to the moment of saving, so the loaded thread does not start
  // with it.
  status.store(record.status & ~Status::kHeapAccessPause);
  systemCallNumber = record.systemCallNumber;
  spare = record.spare;
  runState.store(record.runState);
  savedRunState_ = record.runState;
  procedure_ = record.procedure;
  phase_ = record.phase;
  uint32_t count = 0;
  if (!ReadU32(stream, count)) return 1;
  locals_.clear();
  // The thread itself is whole by now: a list cut short keeps the values read before the cut
  // and the load still succeeds.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t units = 0;
    if (!ReadU32(stream, units)) break;
    std::u16string name;
    // This length marks an absent name, which is read as the empty name with no units following.
    if (units != 0xFFFFFFFF) {
      // Multiplied in 64 bits, since 0x80000000 units would wrap to 0 bytes in 32.
      if (uint64_t{units} * 2 > BytesLeft(stream)) break;
      name.resize(units);
      if (!ReadExact(stream, name.data(), uint64_t{units} * 2)) break;
    }
    uint64_t value = 0;
    if (!ReadU64(stream, value)) break;
    // Inserting by name restores the sorted order whatever the order in the stream; if a name
    // occurs twice, the later value wins.
    SetLocalValue(name, value);
  }
  return 0;
}

// Unlike AttachToMachine it does not call Initialize, which would set up the context anew over the
// registers just loaded.
void ThreadObject::Reattach(StandardVM *machine) {
  vm = machine;
  threadObject_ = this;
}

int32_t ThreadObject::FixUpPointers(VirtualMachine *machine, ProcessorContext *) {
  Reattach(BSLCast<StandardVM>(static_cast<Object *>(machine)));
  // Only a thread with an OS thread's phase gets a new one, and Execute then finishes the
  // interrupted call. Frame threads are saved with phase 0 and wait for ContinueFrameThread.
  if (phase_.load() != 0 && vm != nullptr) {
    osThread_ = new SSystem::SThread;
    if (StartCountedThread() != 0) {
      // With the pointer null again, IsRunning answers false although phase_ is still set. The
      // load itself is not failed.
      delete osThread_;
      osThread_ = nullptr;
    }
  }
  return 0;
}

}  // namespace BVSMovena2
