// The object around one processor state: runs the fetch loop, answers the status bits that end
// it (pause for heap access, system calls, stack growth, far jumps, breaks, faults), raises
// script exceptions to the innermost handler frame, and offers the calls by which the host
// calls into machine code. Base of the machine's thread objects and of script contexts.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/bsl_object.h"
#include "vm/core/processor_context.h"

namespace BVSMovena2 {
class ThreadObject;
}

namespace BVSMovena2Processor {

// Run states.
enum : int32_t { kFinished = 0, kRunning = 1, kSuspended = 2, kHeld = 3 };

// The translation table's entry for an address.
inline uint32_t TranslationSlotOf(uint64_t address) {
  return static_cast<uint32_t>((address >> 32) ^ (address >> 53)) & 31;
}

class ContextShell : public BSLObject, public Context {
  BSL_DECLARE_RUNTIME_CLASS(ContextShell)

 public:
  ContextShell() = default;
  ~ContextShell() override;

  // Maps the current code segment and the stack segment; the status word becomes 0 when the
  // code selector names executable memory, else 2 (far jump pending).
  virtual void PrepareRun();
  // Runs until something needs attention: 0 when the run ended or the shell stopped
  // running, else the status bits that ended it.
  virtual uint32_t ExecuteCore();
  // Repeats ExecuteCore and hands faults to the script; an unhandled message is returned.
  virtual const wchar_t *Run();
  // Hands an exception to the innermost handler frame (xp); the message back when there is
  // none, else null.
  virtual const wchar_t *RaiseException(const wchar_t *message);
  virtual int32_t WaitWhileSuspended();
  // The held state's count-down: 0 run now, 5 stay held.
  virtual int32_t PassHold();
  // Pushes the arguments and the return marker and runs to the marker. A failure of the run
  // is reported to the machine before it is returned; a failed push is not reported.
  virtual const wchar_t *CallFunction(uint64_t address, const uint64_t *arguments, uint32_t count);
  virtual const wchar_t *CallVirtual(uint64_t object, int32_t index, const uint64_t *arguments,
                                     uint32_t count);
  virtual const wchar_t *PushArguments(const uint64_t *values, int64_t count);
  virtual const wchar_t *PushBytes(uint64_t &words, const void *data, uint64_t length);
  virtual const wchar_t *PushStringArgument(uint64_t &words, const wchar_t *text, int64_t length);
  // Lowers sp by count words and gives the host address of the new top; on failure the out
  // pointer is null, sp stays lowered and the stack-overflow message is returned.
  virtual const wchar_t *ReserveStack(uint64_t *&top, int64_t count);
  virtual void ReleaseStackWords(int64_t count);
  virtual uint32_t OnSuspend(uint32_t status);
  virtual uint32_t OnSystemCall(uint32_t status);
  // Grows the stack segment (derived classes); here the stack cannot grow.
  virtual uint32_t ExtendStack(uint32_t status);
  virtual uint32_t OnFarJump(uint32_t status);
  virtual uint32_t HandleBreak(uint32_t status);
  virtual const wchar_t *GetExceptionMessage(uint32_t status);

  // True while an owner is stopping this shell for good (a thread object being aborted): runs
  // then end at their next check instead of starting.
  virtual bool IsAborting() const { return false; }

  // Said by a system call's native, while it runs, that it neither moved nor let go of the
  // code or the stack and ran no script code: the run goes on without mapping its code and
  // stack again. Its other cached translations go as after any native, so it may have let
  // other objects go.
  void KeepMappingAcrossCall() { mappingKept_ = true; }

  // Status changes under the processor lock.
  void SetStatusBits(uint32_t bits);
  void ClearStatusBits(uint32_t bits);
  // Replaces the exception text (status bit 0x10000's message) by a copy.
  void SetExceptionText(const wchar_t *text);
  // Whether the last failure CallFunction returned was already reported to the machine.
  bool WasFailureReported() const { return failureReported_; }
  // How many runs of this shell are in progress (nested calls from natives count too); kept
  // only by a shell that asks for it (countsActiveRuns_), 0 otherwise.
  int32_t GetActiveRuns() const { return activeRuns_.load(); }

  // The machine thread object that owns this shell, or null (script contexts).
  BVSMovena2::ThreadObject *GetThreadObject() const { return threadObject_; }
  // One word the shell's user keeps for the natives its code calls (a higher layer's context);
  // the machine never reads it.
  void *GetClientWord() const { return clientWord_; }
  void SetClientWord(void *word) { clientWord_ = word; }

  // The translate operations installed into the processor state.
  static bool TranslateCached(Context &context, SegmentDescriptor &segment, uint64_t address);
  static bool TranslateLocked(Context &context, SegmentDescriptor &segment, uint64_t address);

 protected:
  // The run's start after such a native: the caches are cleared but for the stack's translation.
  // The native may have let go of an object whose translation is cached; the stack it did not
  // touch keeps its own, so the next stack access takes no lock.
  void ResumeMapped() {
    const uint64_t sp = registers[Register::kSp];
    const uint32_t slot = TranslationSlotOf(sp);
    const bool stackKept = (translationMask & (1u << slot)) != 0 &&
                           translationTable[slot].selector == static_cast<uint32_t>(sp >> 32);  // its selector
    ClearCaches();
    if (stackKept) translationMask |= 1u << slot;
  }

  bool failureReported_ = false;
  bool mappingKept_ = false;
  BVSMovena2::ThreadObject *threadObject_ = nullptr;
  std::atomic<int32_t> activeRuns_{0};
  // Set before the first run by a shell whose runs another thread asks about.
  bool countsActiveRuns_ = false;
  void *clientWord_ = nullptr;
};

// Every processor state that reaches the machine (natives, translation) is embedded in a
// shell: thread objects and script contexts both derive from it.
inline ContextShell *ShellOf(Context *context) { return static_cast<ContextShell *>(context); }

}  // namespace BVSMovena2Processor
