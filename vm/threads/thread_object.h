// A machine thread object: one processor context with its stack (the buffer, occupying offsets
// [0x01000000 - length, 0x01000000) under the object's selector), able to run a procedure
// object either on an OS thread of its own or, as a frame thread, a slice at a time on the
// caller's thread. A procedure object's virtual functions are 1 begin, 0 body, 2 end.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "vm/memory/buffer_object.h"
#include "vm/processor/context_shell.h"
#include "system/thread/s_procedure.h"
#include "system/thread/s_signal_event.h"
#include "system/thread/s_synchronism_interface.h"

namespace SSystem {
class SThread;
}

namespace BVSMovena2 {

class StandardVM;

class ThreadObject : public BufferObject,
                     public BVSMovena2Processor::ContextShell,
                     public SSystem::SSynchronismInterface,
                     public SSystem::SProcedure {
  BSL_DECLARE_RUNTIME_CLASS(ThreadObject)

 public:
  static constexpr uint32_t kStackTop = 0x01000000;

  ThreadObject();
  ~ThreadObject() override;

  // ---- the machine object
  SegmentDescriptor *GetMemoryBlock(SegmentDescriptor &descriptor) override;
  const wchar_t *GetTypeName() const override;
  void ReleaseResources(VirtualMachine *machine, ProcessorContext *context) override;
  int32_t PrepareToSave(VirtualMachine *machine, ProcessorContext *context) override;
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                     ProcessorContext *context) override;
  int32_t FixUpPointers(VirtualMachine *machine, ProcessorContext *context) override;

  // ---- its own operations
  // Enters the machine's thread heap (unless it has a selector) and readies the context.
  virtual void AttachToMachine(StandardVM *machine);
  virtual const wchar_t *CallVirtualFunction(uint64_t object, int32_t number,
                                             const uint64_t *arguments, uint32_t count);
  virtual const wchar_t *RunToEnd();
  virtual const wchar_t *EndProcedure();
  virtual const wchar_t *BeginThread(ProcessorContext *caller, uint64_t procedure);
  virtual const wchar_t *BeginFrameThread(ProcessorContext *caller, uint64_t procedure,
                                          uint64_t stackSize);
  virtual const wchar_t *ContinueFrameThread(ProcessorContext *caller);
  virtual const wchar_t *ThrowException(ProcessorContext *caller, uint64_t text);
  virtual bool IsRunning();
  // 0 ended, 4 time-out, 1 no OS thread.
  int32_t Wait(int64_t timeoutMs) override;
  int32_t WaitWhileSuspended() override;
  uint32_t ExtendStack(uint32_t status) override;
  bool IsAborting() const override { return abort_.load(); }
  // A frame slice runs on a caller's OS thread: deleting the object now would pull the
  // running context away (an OS thread of its own is stopped by the abort instead).
  bool IsRunningFrameSlice() const { return osThread_ == nullptr && GetActiveRuns() > 0; }
  // The OS thread's body.
  void Execute() override;
  // Runs machine code to its end on the calling OS thread.
  const wchar_t *CallFunction(uint64_t address, const uint64_t *arguments,
                              uint32_t count) override;
  // Points the context at the machine again without touching its state (a thread read back
  // from a saved state runs code again).
  void Reattach(StandardVM *machine);
  // Stops and forgets the OS thread, then leaves the machine.
  void AbortThread();

  // Thread-local values, by name (UTF-16 order).
  bool GetLocalValue(const std::u16string &name, uint64_t &value) const;
  // The previous value (0 for a new name).
  uint64_t SetLocalValue(const std::u16string &name, uint64_t value);

  uint64_t GetProcedure() const { return procedure_; }
  uint32_t GetPhase() const { return phase_; }

 private:
  struct LocalValue {
    std::u16string name;
    uint64_t value;
  };
  const wchar_t *Report(const wchar_t *failure);
  // After a frame slice: 5 in the caller's r0 while held, else run to the end (0).
  const wchar_t *ContinueAfterSlice(ProcessorContext *caller);
  // Starts osThread_ (made by the caller) counted among the script threads until its end: 0
  // started.
  int32_t StartCountedThread();
  // The runtime's end stops the thread as AbortThread does, without waiting for it.
  static void StopCounted(void *thread);

  SSystem::SThread *osThread_ = nullptr;
  uint64_t procedure_ = 0;
  std::atomic<uint32_t> phase_{0};
  uint64_t heldWords_ = 0;
  std::atomic<bool> abort_{false};
  SSystem::SSignalEvent suspendAcknowledged_;
  int32_t savedRunState_ = 0;
  bool suspendFailed_ = false;
  std::vector<LocalValue> locals_;
};

}  // namespace BVSMovena2
