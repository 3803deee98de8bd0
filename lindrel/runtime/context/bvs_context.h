// One execution context of the legacy game-script runtime: the machine state in which the compiled
// code of one execution image runs. It owns the object stack, the argument array, the pools of
// reusable temporaries, the interned names, the native call gates, the last result and error text,
// and the events and mutex through which other threads pause, inspect and wake it. Legacy
// instructions (opcodes 0-29) go to the handler table of instructions/legacy_instructions.h; naked
// code (bit 7 set) runs on the register machine shell this class derives from.
//
// Layout: the core block comes first; every other concern that adds to the class keeps its
// declarations in its own marked block below, and its bodies in its own source files.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/bsl_sync_object.h"
#include "base/e_obj_array.h"
#include "base/e_string.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/instructions/frame_entry_recipes.h"
#include "lindrel/runtime/context/instructions/legacy_instructions.h"
#include "lindrel/runtime/context/instructions/number_groups.h"
#include "lindrel/runtime/context/instructions/remembered_declarations.h"
#include "lindrel/runtime/context/instructions/remembered_member_calls.h"
#include "lindrel/runtime/context/step_trace.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/stack/bvs_stack.h"
#include "vm/processor/context_shell.h"

class BSLFileObject;
class BVSBuffer;
class BVSClassInfo;
class BVSExecutionImage;
class EStreamBuffer;
struct BVS_CONTEXT;
class BVSPointer;
class BVSPointerReference;
class BVSString;
class BVSStructure;
class BVSStructureInterface;
class BVSThread;

namespace SSystem {
class SFileInterface;
}

class BVSContext : public BVSMovena2Processor::ContextShell, public BVSContextServices {
  BSL_DECLARE_RUNTIME_CLASS(BVSContext)

 public:
  // ==== core: life cycle, run loop, states, temporaries and object creation ====

  // Execution states.
  enum : int32_t { kHalt = 0, kRun = 1, kPause = 2, kStepping = 3, kInterrupt = 4 };
  // Code segment word of legacy code.
  static constexpr uint32_t kLegacyCodeSegment = 0x01000000;
  // Legacy opcodes are 0 to kLegacyOpcodeCount - 1.
  static constexpr uint32_t kLegacyOpcodeCount = 30;
  // Results: null, a small code (-4096..4096) or a message text.
  static bool IsResultCode(const char *result) {
    auto value = reinterpret_cast<intptr_t>(result);
    return value >= -4096 && value <= 4096;
  }
  static const char *ResultCode(int32_t code) {
    return reinterpret_cast<const char *>(static_cast<intptr_t>(code));
  }
  // The text of a result: itself, or the text of its code.
  static const char *ResultText(const char *result);

  // Messages of the run loop and of object creation.
  static const char kInvalidOpcode[];    // "不正な命令コードです。"
  static const char kCodeOutOfRange[];   // an instruction or operand past the code's end
  static const char kVoidObject[];       // "void なオブジェクトは生成できません。"
  static const char kInvalidTypeInfo[];  // "不正な型情報です。"
  static const char kClassCreationFailed[];  // " クラスオブジェクトの生成に失敗しました。"
  static const char kObjectCreationFailed[];  // " オブジェクトの生成に失敗しました。"
  static const char kRealArgument[];  // "実数型引数に不正な型のオブジェクトが渡されました。"
  static const char kTypeNestingTooDeep[];  // type objects nested past the creation limit
  static const char kStringArgument[];  // "文字列型引数に不正な型のオブジェクトが渡されました。"

  // One pool of reusable temporaries of one kind (a stack: last in, first out; owns them).
  class ETemporaryStack {
   public:
    static constexpr uint32_t kLimit = 128;
    explicit ETemporaryStack(int32_t kind) : kind_(kind) {}
    ~ETemporaryStack();
    ETemporaryStack(const ETemporaryStack &) = delete;
    ETemporaryStack &operator=(const ETemporaryStack &) = delete;

    int32_t GetKind() const { return kind_; }
    uint32_t GetCount() const { return count_; }
    bool IsFull() const { return count_ >= kLimit; }
    // The last object, removed; null when empty.
    BVSObject *Take() { return count_ != 0 ? objects_[--count_] : nullptr; }
    // Only while not full.
    void Push(BVSObject *object) { objects_[count_++] = object; }

   private:
    int32_t kind_;
    // A fixed stack: a temporary is taken and given back a few times per instruction.
    uint32_t count_ = 0;
    BVSObject *objects_[kLimit] = {};
  };
  // Pools in their fixed order: reference, integer, real, string, pointer, pointer reference.
  enum PoolIndex {
    kReferencePool,
    kIntegerPool,
    kRealPool,
    kStringPool,
    kPointerPool,
    kPointerReferencePool,
    kPoolCount
  };
  // The pool index of an object kind, or -1 for kinds without a pool.
  static int32_t PoolIndexOfKind(int32_t kind) {
    switch (kind) {
      case BVSKind::kReference: return kReferencePool;
      case BVSKind::kInteger: return kIntegerPool;
      case BVSKind::kReal: return kRealPool;
      case BVSKind::kString: return kStringPool;
      case BVSKind::kPointer: return kPointerPool;
      case BVSKind::kPointerReference: return kPointerReferencePool;
      default: return -1;
    }
  }

  BVSContext();
  ~BVSContext() override;
  BVSContext(const BVSContext &) = delete;
  BVSContext &operator=(const BVSContext &) = delete;

  // Binds the image and resets the context. With runGlobals the image starts for this context
  // (plug-ins, segments, classes, shared objects, globals) and the prologues run.
  virtual const char *InitializeContext(BVSExecutionImage *image, bool runGlobals);
  virtual const char *RunPrologues();
  // Empties the context; a full release also runs the epilogues and stops the image.
  virtual void ReleaseContext(bool full);
  virtual const char *RunEpilogues();
  // Calls a legacy function at a code address with copies of the arguments and runs it to its
  // return.
  const char *CallFunction(uint32_t address, const ObjectList &arguments) override;
  virtual const char *CallNakedFunction(uint32_t address, const uint64_t *arguments, int32_t count);
  // The run loop: sets the state, runs while it is run, restores the previous state (halt after
  // a failure, nothing when interrupted).
  BVSRuntime::LegacyResult Execute(int32_t state) override;
  // The run loop over one step function: a context whose steps are known runs them without a
  // virtual call each. One read of the state decides each step: a pause asked for between two
  // separate reads (run, then not paused) would otherwise end the loop instead of parking it.
  template <class Step>
  BVSRuntime::LegacyResult RunSteps(int32_t state, Step step) {
    int32_t previous = BeginRun(state);
    const char *result = nullptr;
    for (;;) {
      const int32_t now = GetExecutionState();
      if (now == kPause) {
        ParkWhilePaused();
        continue;
      }
      if (now != kRun) break;
      result = step();
      if (result != nullptr) {
        previous = kHalt;
        break;
      }
    }
    return EndRun(previous, result);
  }
  // The run loop's start (events, code, state; the previous state) and end (the previous state
  // back unless interrupted; the result).
  int32_t BeginRun(int32_t state);
  BVSRuntime::LegacyResult EndRun(int32_t previous, const char *result);
  // One instruction; a script thread's context asks its thread first. Inline, so that an
  // override's call of it goes straight to the step.
  virtual const char *ExecuteInstruction() {
    if (threadHooks_ != nullptr) return ResultOf(threadHooks_->ExecuteInstruction(this));
    return StepInstruction();
  }
  BVSRuntime::LegacyResult ExecuteBaseInstruction() override;
  // A file for the script: through the image's script environment, else the current
  // environment, the default opener, or a plain file inside the host's folders; null when none.
  virtual BSLFileObject *OpenFile(const wchar_t *path, uint32_t flags);
  // Exchanges the state, raises the state-change request and wakes the run loop; a script
  // thread's context lets its thread adjust the state first.
  int32_t SetExecutionState(int32_t state) override;
  int32_t SetBaseExecutionState(int32_t state) override;
  // The execution state lives in the shell's run state word.
  int32_t GetExecutionState() final { return runState.load(); }
  // 0 object signalled, 2 wait event signalled, 4 time-out, 1 failure (-1: no time limit).
  int32_t WaitForObject(BSLSyncObject *object, int32_t timeoutMs, uint32_t flags) override;
  int32_t SetWaitEvent();
  void ResetWaitEvent() override;
  // Parks the run loop for another thread: 0 suspended, 1 halted, 4 time-out.
  int32_t Suspend(uint32_t timeoutMs);
  int32_t Resume();

  // Object creation by kind code (0: by type name); a constructor address found for a dynamic
  // structure is stored in *constructor (else -1).
  virtual BVSObject *CreateObject(uint32_t kind, const wchar_t *typeName, int32_t *constructor);
  virtual BVSObject *CreateSystemObject(const wchar_t *name);
  virtual BVSObject *CreateClassObject(BVSClassInfo *info);
  // A new object from a type object; null or a message.
  const char *CreateObjectFromType(BVSObject **out, BVSObject *type);
  BVSStructureInterface *CreateStructure(BVSClassInfo *info);
  // The structure object of a class: null for a native class or one without instances; a
  // naked class gives a naked-memory structure holding the class's initial image.
  BVSObject *CreateStructureObject(BVSClassInfo *info);
  int32_t InitializeStructure(BVSStructure *structure, BVSClassInfo *info);
  BVSStructureInterface *CreateStructureByName(const wchar_t *name);
  BVSStructure *CreateStructureOrEmpty(const wchar_t *name);
  BVSPointer *CreateTemporaryPointer(BVSPointerReference *source);
  // A temporary of a pooled kind: from its pool, else new (null only without memory).
  BVSObject *NewTemporary(int32_t kind);
  void AddNamedString(const wchar_t *key, uint32_t length, BVSString *string);
  // The interned string object of a text (made on first use).
  BVSString *FindNamedStringObject(const wchar_t *text);
  // Every call clears them, mostly with none there (calls bound in place never collect any).
  void ClearArguments() {
    if (!arguments.HoldsNothing()) arguments.DeleteElements();
  }
  const char *GetIntegerArgument(int32_t &out, const ObjectList &arguments, uint32_t index,
                                 int32_t defaultValue);
  const char *GetRealArgument(double &out, const ObjectList &arguments, uint32_t index,
                              double defaultValue);
  BVSObject *GetObjectArgument(const ObjectList &arguments, uint32_t index,
                               const wchar_t *typeName);
  // Runs legacy opcodes through another handler table (thirty entries); tests and tools use it.
  void UseLegacyHandlers(const LegacyHandler *table) {
    legacyHandlers_ = table;
    joinsSteps_ = table == LegacyInstructionTable();
    selfTracedOpcodes_ = joinsSteps_ ? kStandardSelfTraced : kJumpSelfTraced;
    ownStepTrace_ = joinsSteps_ ? stepTrace_ : nullptr;
  }
  // Whether a handler may run the instruction after its own as part of its step (an operator
  // after the load of its right operand): only with the standard handlers, whose steps it
  // reproduces.
  bool JoinsSteps() const { return joinsSteps_; }
  // Where the context's steps are traced (the game's context: the ring of its status), or null.
  void TraceStepsInto(BVSStepTrace *trace) {
    stepTrace_ = trace;
    ownStepTrace_ = joinsSteps_ ? trace : nullptr;
  }
  // A step a handler ran as part of its own, at `position` (its opcode byte): recorded in the
  // trace as a dispatched one is, in line.
  void NoteJoinedStep(uint32_t position, uint8_t opcode) {
    if (stepTrace_ != nullptr) stepTrace_->Record(position, opcode);
  }
  // A step a handler runs as part of its own where the readers find it right after the step
  // at `before` (RunStepEnd: a call's callee, the instruction after an entry):
  // the slot that ends with `before` stands for it too, else it is recorded in line.
  void NoteJoinedStepAfter(uint32_t before, uint32_t position, uint8_t opcode) {
    if (stepTrace_ != nullptr && !stepTrace_->ExtendNewest(before, 1, position)) stepTrace_->Record(position, opcode);
  }
  // The same for `count` steps one after another from `first`, the step the readers find right
  // after the one at `before` (a load after an entry and the run it starts).
  void NoteJoinedStepsAfter(uint32_t before, uint32_t first, uint32_t count) {
    if (stepTrace_ != nullptr && !stepTrace_->ExtendNewest(before, count)) stepTrace_->RecordSteps(first, code_[first], count);
  }
  // A jump traces itself, after it ran, with the steps it ran at its target (`count` in all,
  // from the jump at `jump`, one after another as the readers find them): a dispatcher that
  // traces its steps leaves the jump's to it, so that a loop's round costs one slot.
  static constexpr uint8_t kSelfTracedOpcode = 6;  // the jump
  void NoteJumpSteps(uint32_t jump, uint32_t count) {
    if (stepTrace_ != nullptr) stepTrace_->RecordSteps(jump, kSelfTracedOpcode, count);
  }
  // The same for the jump, the load at its target and the `further` steps of the load's run (at
  // most 254): a loop's round.
  void NoteJumpLoadRun(uint32_t jump, uint32_t further) {
    if (stepTrace_ != nullptr) stepTrace_->RecordRun<1>(jump, kSelfTracedOpcode, further);
  }
  // The standard handlers of a load (2) and a direct call (17) trace themselves too when
  // dispatched, in one slot with the steps they run (the run a load starts, the callee's entry),
  // instead of a slot the dispatcher writes and they extend.
  static constexpr uint32_t kJumpSelfTraced = 1u << kSelfTracedOpcode;
  static constexpr uint32_t kStandardSelfTraced = kJumpSelfTraced | 1u << 2 | 1u << 17;
  // Whether the handler dispatched for `opcode` (a legacy one, below kLegacyOpcodeCount) writes
  // its own trace slot.
  bool TracesOwnStep(uint8_t opcode) const { return (selfTracedOpcodes_ >> opcode & 1) != 0; }
  // The set TracesOwnStep tests, one bit an opcode (it changes only with the handler table).
  uint32_t SelfTracedOpcodes() const { return selfTracedOpcodes_; }
  // A self-traced step (not the jump) dispatched at `position`, with `count` steps in all from
  // it as the readers find them, the last at `last` when known. Only the standard table's
  // handlers trace themselves (another table's load is traced by the dispatcher).
  void NoteOwnSteps(uint32_t position, uint8_t opcode, uint32_t count, uint32_t last = BVSStepTrace::kUnknownStep) {
    if (ownStepTrace_ != nullptr) ownStepTrace_->RecordSteps(position, opcode, count, last);
  }
  // The same for the step, `kFixed` steps it always runs with it and `further` steps after
  // them (at most 255 in all) whose last is not known.
  template <uint32_t kFixed = 0>
  void NoteOwnRun(uint32_t position, uint8_t opcode, uint32_t further) {
    if (ownStepTrace_ != nullptr) ownStepTrace_->RecordRun<kFixed>(position, opcode, further);
  }
  // The same step on its own, as the dispatcher would have traced it.
  void NoteOwnStep(uint32_t position, uint8_t opcode) {
    if (ownStepTrace_ != nullptr) ownStepTrace_->Record(position, opcode);
  }
  // `count` steps a handler ran together as part of its own step at `before`, one after
  // another in the code right after it (at most 255).
  void NoteJoinedSteps(uint32_t before, uint32_t count) {
    if (stepTrace_ == nullptr || count == 0 || stepTrace_->ExtendNewest(before, count)) return;
    const uint32_t first = BVSLegacy::RunStepEnd(code_, codeLength_, before);
    if (first != 0) stepTrace_->RecordSteps(first, code_[first], count);
  }
  // Whether a transfer target is an instruction position inside the code.
  bool IsCodeAddress(uint32_t address) const { return address < codeLength_; }
  const uint8_t *GetCode() const { return code_; }
  uint32_t GetCodeLength() const { return codeLength_; }
  // Stores a composed message in the error text and returns it.
  const char *SetErrorText(const char *text);
  const char *SetErrorText(const EString &text);

  // BVSContextServices.
  BVSObject *TakeTemporary(int32_t kind) override;
  void ReleaseTemporary(BVSObject *object) override;
  // Straight from the integers' pool onto the stack, without the calls through the services.
  void PushNewInteger(int64_t value) override;
  void PushNewString(const wchar_t *text, uint32_t length) override;
  void PushObject(BVSObject *object) override;
  const char *GetStringArgument(EWideString &out, const ObjectList &arguments, uint32_t number,
                                const wchar_t *defaultText) override;
  BVSObject *CreateObject(const wchar_t *typeName) override;
  const wchar_t *FindNamedString(const wchar_t *text) override;
  BVSObject *GetStorageRoot(int32_t storageClass) override;
  BVSMovena2::Object *GetHeapEntry(int32_t storageClass, uint32_t index) override;
  int32_t ObjectStackIndex(const BVSObject *object) override;
  StopFields GetStopFields() override;
  // Defined with the saved context (saved_context*.cpp).
  const char *WriteObject(BSLFileObject *file, BVSObject *object) override;
  const char *ReadObject(BSLFileObject *file, BVSObject **place) override;
  // Defined with the naked stack (naked/).
  bool ReadNakedStringZ(EWideString &out, BVSObject *object, uint32_t offset) override;
  bool ReadNakedString(EWideString &out, BVSObject *object, uint32_t offset,
                       uint32_t count) override;
  // Defined with the native lookups (natives/).
  const char *CallNativeByName(const wchar_t *name, BVSObject *object,
                               uint32_t argumentCount) override;

  // Defined with the saved context (saved_context*.cpp).
  virtual const char *Save(BSLFileObject *file);
  virtual const char *Load(BSLFileObject *file);
  virtual const char *SaveExtension(BSLFileObject *file);
  virtual const char *LoadExtension(BSLFileObject *file);
  // Defined with the native lookups (natives/).
  virtual void *FindPluginFunction(const wchar_t *name);
  // What script threads use (BVSContextServices).
  BVSContextServices *CreateThreadContext(ThreadHooks *hooks) override;
  BVSRuntime::LegacyResult InitializeContext(BVSExecutionImage *image) override;
  void ReleaseContext() override { ReleaseContext(false); }
  bool FindFunctionEntry(const wchar_t *name, uint32_t *entry) override;
  BVSMovena2::Object *GetImageObject(uint32_t selector) override;
  void SetInstructionPosition(uint32_t position) override { ip = position; }
  uint32_t GetInstructionPosition() const override { return ip; }
  BVSStack *GetStack() override { return &objectStack; }
  BVSArray *GetArgumentArray() override { return &arguments; }
  BVSObject *GetReturnValue() override { return resultObject; }
  void ReleaseReturnValue() override;
  BSLSyncObject *GetEvent(ContextEvent which) override;
  uint64_t GetSavedNakedStackHandle() override { return nakedStackAddress; }
  void SetNakedStack(BVSBuffer *stack) override;
  BVSThread **ThreadListHead() override { return &threadList; }
  // Every thread started from this context forgets it (under the thread-list mutex).
  void DetachScriptThreads();

  // A result as the other convention gives it.
  static const char *ResultOf(const BVSRuntime::LegacyResult &result) {
    return result.text != nullptr ? result.text : ResultCode(result.code);
  }
  static BVSRuntime::LegacyResult LegacyResultOf(const char *result) {
    if (result == nullptr || !IsResultCode(result)) return BVSRuntime::LegacyResult::Message(result);
    return BVSRuntime::LegacyResult::Code(static_cast<int32_t>(reinterpret_cast<intptr_t>(result)));
  }

  // Factories of the system classes whose objects other subsystems build ("File", "Global",
  // "Thread", "Sprite", ...), installed by name; false for a name that is no system class. The
  // window factory answers names that nothing else creates.
  using SystemObjectFactory = BVSObject *(*)(BVSContext &context, const wchar_t *name);
  static bool InstallSystemObjectFactory(const wchar_t *name, SystemObjectFactory factory);
  static void InstallWindowObjectFactory(SystemObjectFactory factory);
  // Called by Load before a saved context replaces this context's state (the script sprites
  // let go of the callback context of the image); installed by the layers above.
  using LoadHook = void (*)(BVSExecutionImage *image, BVSContext *context);
  static void InstallLoadHook(LoadHook hook);

  // The context a processor state belongs to, or null.
  static BVSContext *FromProcessor(BVSMovena2Processor::Context *processor);
  // The first context whose globals were initialised, or null.
  static BVSContext *PrimaryContext();

  BVSExecutionImage *GetImage() override { return image; }
  const char *GetErrorText() const { return errorText.GetText(); }
  uint64_t GetSuspendCount() const { return suspendCount.load(); }
  ETemporaryStack &GetPool(PoolIndex index) { return *pools[index]; }
  // An Integer or Real (`kind`) nobody refers to, let go as ReleaseTemporary lets it go: back
  // to its pool, or deleted when the pool is full (no class of theirs recycles anything). In
  // line for the loops that let many go.
  void ReleaseNumber(BVSObject *number, int32_t kind) {
    ETemporaryStack &numbers = *pools[kind == BVSKind::kInteger ? kIntegerPool : kRealPool];
    if (numbers.IsFull()) {
      delete number;
      return;
    }
    numbers.Push(number);
  }

  // ---- core state: touched by the context's own thread only, except the execution state
  // (the shell's run state word), the events, the suspend mutex and count ----
  BVSExecutionImage *image = nullptr;  // not owned
  BVSStack objectStack;
  uint64_t stackSegmentTag = 0;  // entry index << 56, or 0
  BVSArray arguments;
  BVSObject *resultObject = nullptr;      // owned
  EString errorText;                      // the last composed message
  BVSBuffer *nakedStackBuffer = nullptr;  // not owned
  uint64_t nakedStackAddress = 0;
  uint64_t nakedStackResets = 0;  // the image's reset count when the stack was placed
  // What each system-call number of the bound machine names among the natives that run inside
  // the machine's run (BVSNaked::PlainCall codes), for the machine and reset count below;
  // never saved, dropped when either changes.
  std::vector<uint8_t> plainCalls;
  const void *plainCallsMachine = nullptr;
  uint64_t plainCallsResets = 0;
  // The code and stack a run last mapped in full, and the machine's state then: an entry that
  // finds all of it unchanged (no heap access begun since, the same reset count and code
  // selector) maps nothing again. Never saved.
  struct EntryMapping {
    const void *machine = nullptr;
    uint64_t resets = 0;
    uint32_t accesses = 0;
    uint32_t codeSelector = 0;
    bool valid = false;
  } entryMapping;
  uint64_t elapsedTime = 0;          // ms of script running time
  uint32_t lastSampleTime = 0;       // monotonic ms of the last update
  ETemporaryStack *pools[kPoolCount] = {};
  std::atomic<uint32_t> abortFlag{0};
  BSLSyncObject *waitEvent = nullptr;   // manual reset; the stop of a game signals it
  BSLSyncObject *idleEvent = nullptr;   // manual reset
  BSLSyncObject *stateEvent = nullptr;  // auto reset
  BSLSyncObject *suspendMutex = nullptr;
  std::atomic<uint64_t> suspendCount{0};
  BVSThread *threadList = nullptr;  // under the thread-list mutex
  uint32_t nativeNesting = 0;       // runs of this context nested by CallFunction
  // The blocks a throw or a failure may unwind to begin here: a run nested by CallFunction
  // ends with its error, which the native that made the call hands on, instead of reaching
  // the try blocks of the code that called the native.
  uint32_t catchFloor = 0;

  // ==== legacy instructions (instructions/): operand readers and handler helpers ====
  // Where string operands of the code are widened before they are interned (reused, so that
  // a name met again costs no allocation).
  std::wstring legacyNameScratch;

  // ==== structures and naked-memory structures ====

  // Replaces the arguments by the callee's copies of the list's objects, as a call does; the
  // argument array itself is kept as it is. A member-function call started inside the run.
  void SetCallArguments(ObjectList &list);

  // ==== natives, call gates, naked stack, context dump, plug-in callbacks ================
  // Bodies in natives/ and naked/.

  // A bound native: OpCallNative's index keeps one from its first call on (natives/).
  class NativeCallGate {
   public:
    virtual ~NativeCallGate() = default;
    virtual const char *Invoke(BVSContext *context, BVSArray &arguments) = 0;
  };
  class NativeLindrelCallGate;
  class NativePluginCallGate;
  class NativeStdcallCallGate;
  // A system native: a member operation taking the argument array.
  using SystemNative = const char *(BVSContext::*)(BVSArray &arguments);
  // A plug-in function of the built-in "bvs_" table.
  using PluginFunction = const char *(*)(BVSContext *context, BVSArray *arguments);

  // Calls native `index` of the image's list, binding it to a gate on first use.
  const char *CallNative(uint32_t index);
  // Stores a gate (taken) at an index, deleting the one there, lengthening with empty slots.
  static void SetCallGate(EObjArray<NativeCallGate> &table, uint32_t index, NativeCallGate *gate);
  // Calls a script function, system native, plug-in function or external function by name.
  virtual const char *CallNativeByName(const wchar_t *name);
  // The address of an environment module's export of that name, or null.
  static void *FindPluginSymbol(BVSExecutionImage *image, const char *name);
  // Converts the arguments as an external call would take them, then discards them.
  static void MarshalStdcallArguments(const ObjectList &arguments);
  // The readable dump of the stack, the globals and the processor state.
  static void DumpContext(BVSContext *context, EStreamBuffer *stream);
  // Suspends, without time limit, every script thread of the context that has not ended,
  // once the register machine lets threads run; the caller resumes them with
  // ResumeScriptThreads.
  static void SuspendScriptThreads(BVSContext *context);
  static void ResumeScriptThreads(BVSContext *context);

  // The thirteen system natives.
  const char *NativeGetSystemPerformance(BVSArray &arguments);
  const char *NativeSetSystemPerformance(BVSArray &arguments);
  const char *NativeGetCurrentTime(BVSArray &arguments);
  const char *NativeGetLocalTime(BVSArray &arguments);
  const char *NativeGetMemoryStatus(BVSArray &arguments);
  const char *NativeAddModule(BVSArray &arguments);
  const char *NativeOpenToAddArchiveFile(BVSArray &arguments);
  const char *NativeEnableArchiveFilePath(BVSArray &arguments);
  const char *NativeSleep(BVSArray &arguments);
  const char *NativeSuspend(BVSArray &arguments);
  const char *NativeExit(BVSArray &arguments);
  const char *NativeTrace(BVSArray &arguments);
  const char *NativeMemMove(BVSArray &arguments);

  // The naked stack (naked/): set up when the context is initialised (null, or the failure),
  // given back to the image's heap at release, grown on the machine's stack-extension
  // exception.
  const char *PrepareNakedStack();
  void ReleaseNakedStack();
  // Whether the machine's heap still holds this context's naked stack at its address.
  bool HoldsNakedStack();
  uint32_t ExtendStack(uint32_t status) override;
  void PrepareRun() override;
  const wchar_t *GetExceptionMessage(uint32_t status) override;
  // The script object at a machine address (heaps and context stacks), or null.
  BVSObject *FindObjectAtAddress(uint64_t address);

  // The element on top of the object stack when it lies above the innermost frame's base and
  // is not null, taken off; null when there is nothing to pop.
  BVSObject *PopAboveFrame();
  // That element left in place, or null.
  BVSObject *TopAboveFrame();
  // The machine's in-place system call (see PlainSystemCall): the object stack's number
  // natives run without leaving the run.
  static bool RunPlainSystemCall(BVSMovena2Processor::Context &processor);
  bool RunPlainCall();
  // The pop of `top`, an operand reference to a number on top of the object stack, into r0 in
  // place; false (nothing changed) when it must take the native.
  bool PopThroughOperandReference(BVSObject *top, bool integer);
  uint8_t PlainCallAt(uint32_t index);
  // The handle plug-ins receive: words 3 to 30 of the callback block, made on first use (null
  // when it cannot be made); the word 16 bytes before it holds the context.
  BVS_CONTEXT *GetPluginContextHandle();
  void *GetPluginContextInterface() override { return GetPluginContextHandle(); }
  // The built-in "bvs_" function of that full name, or null.
  static void *FindProgramFunction(const wchar_t *name);
  EObjArray<NativeCallGate> callGates;  // by the image's native index
  const BVSExecutionImage *callGateImage = nullptr;  // the image the gates were bound for
  std::unique_ptr<void *[]> pluginCallbackTable;     // 30 words

  // ==== saved context (saved_context*.cpp): processor state, save indices, restore traces ====

  // The fixed part of the "context " record.
  static constexpr uint32_t kProcessorStateSize = 2084;
  // The "context " body: the fixed block, the result object and an extension length of 0.
  const char *WriteProcessorState(BSLFileObject *file) override;
  // Reads the whole body first; commits it only when it is complete and valid.
  const char *ReadProcessorState(BSLFileObject *file) override;
  // The loaded naked stack's buffer, found by the object handle in its saved address.
  const char *ResolveNakedStack();
  // Owner and index of every object under the working globals and shared objects, the
  // object stack and the arguments.
  void AssignSaveIndices();
  // Restore diagnostics around frames of the "UISave" function (log tag "KestrinVantle").
  void TraceRestore(const char *stage);
  void TraceRestoreSlot(const char *stage, intptr_t slot, BVSObject *object);
  // Holds this context's script threads for a save or a load.
  class ScriptThreadsPaused;
  // Before a load: references into the arguments, the stack and the working globals let go,
  // and the three emptied.
  void DiscardStateForLoad();
  uint32_t savedObjectDepth = 0;  // nesting of the object records being read or written

  // While a pause is asked for: the context is idle (its safepoint is taken) until the state
  // changes again. The run loop parks here between instructions; a native that waits long
  // (WaitTime) parks here between its slices.
  void ParkWhilePaused();

  // ==== script threads ====

 protected:
  // Sorted interned names (key text, owned string of the same text).
  struct NamedString {
    std::wstring key;
    BVSString *string;
  };
  std::vector<NamedString> namedStrings_;
  const LegacyHandler *legacyHandlers_ = nullptr;
  bool joinsSteps_ = false;
  uint32_t selfTracedOpcodes_ = kJumpSelfTraced;
  BVSStepTrace *stepTrace_ = nullptr;  // not owned
  // stepTrace_ where the standard handlers run (the ones that trace their own steps), else null.
  BVSStepTrace *ownStepTrace_ = nullptr;
  ThreadHooks *threadHooks_ = nullptr;  // a script thread's context: its thread's hooks
  // The bound image's code (set on binding).
  const uint8_t *code_ = nullptr;
  uint32_t codeLength_ = 0;
  uint32_t creationDepth_ = 0;

  // The legacy instruction at the position, whose opcode (below kLegacyOpcodeCount) the caller
  // has read from the code there: a context that looks at the opcode first reads it once.
  const char *StepLegacyInstruction(uint8_t opcode) {
    ++ip;
    const char *result = legacyHandlers_[opcode](*this);
    return result == nullptr ? nullptr : RaiseScriptException(result);
  }
  // Whether a script thread's hooks see each instruction first.
  bool HasThreadHooks() const { return threadHooks_ != nullptr; }

 public:
  // Names the code spells out, remembered by the position of their operand: the code does not
  // change while an image runs and every name read from it is interned (an image constant or a
  // named string), so an operand is widened and looked up once. Held only here, never saved.
  // The text of the name operand at `position` of the bound code, with where it ends; null
  // when not remembered.
  const wchar_t *RememberedCodeName(uint32_t position, uint32_t &end) const {
    const CodeName &slot = codeNames_[position % kCodeNameSlots];
    if (slot.code != code_ || slot.position != position || slot.text == nullptr) return nullptr;
    end = slot.end;
    return slot.text;
  }
  void RememberCodeName(uint32_t position, uint32_t end, const wchar_t *text) {
    codeNames_[position % kCodeNameSlots] = CodeName{code_, position, end, text};
  }
  // Forgets the remembered names and the namespace entries that hold them.
  void ForgetCodeNames();
  // Namespace entries remembered by position (instructions/frame_entry_recipes.h), under the
  // same rule as the names.
  BVSLegacy::FrameEntryRecipes &FrameRecipes() { return frameRecipes_; }
  // Runs of number steps remembered by the position of their first load
  // (instructions/number_groups.h), under the same rule.
  BVSLegacy::NumberGroups &NumberRuns() { return numberRuns_; }
  // Declarations of locals remembered by position (instructions/remembered_declarations.h),
  // under the same rule.
  BVSLegacy::RememberedDeclarations &Declarations() { return declarations_; }
  // Entries of unnamed scopes without parameters (a loop body's locals) remembered by
  // position, under the same rule.
  BVSLegacy::RememberedDeclarations &Scopes() { return scopes_; }
  // Native member calls remembered by position (instructions/remembered_member_calls.h), under
  // the same rule.
  BVSLegacy::RememberedMemberCalls &MemberCalls() { return memberCalls_; }
  // Class objects let go by a loop body's quiet leave (of a class without destructors, which
  // nobody refers to, whose BVSStructure::QuietLeaveOf was kKept, `integerMembers` false, or
  // kKeptIntegers, nothing changed since), kept emptied for the next objects of their classes,
  // so that a body that declares some on every pass makes neither the objects nor their
  // element lists again. False (the caller lets it go as before) when kKeptStructures are kept
  // already. Held by the context only, never saved; dropped with the names remembered by
  // position.
  static constexpr uint32_t kKeptStructures = 4;
  bool KeepSpareStructure(BVSStructure *structure, bool integerMembers);
  // A class object let go as a temporary (a frame's parameter copy or own object on a return)
  // kept as a quiet leave keeps it, when it is one; false (the caller lets it go) otherwise.
  bool KeepQuietStructure(BVSObject *object);
  // Whether one more class object can be kept (fewer than kKeptStructures are).
  bool HasRoomForKeptStructure() const { return spareStructureCount_ < kKeptStructures; }
  // The kept object of class `info` kept last, when it kept its Integer members, set as a new
  // object of the class starts (the way CreateStructureObject takes it); null otherwise (none
  // of the class, or the last of it kept without them), the kept objects left where they are.
  BVSObject *TakeKeptStructure(const BVSClassInfo *info);

 private:
  // The kept object of class `info` kept last (with its Integer members, when
  // `integerMembers`), taken out of the kept ones; null when there is none.
  BVSStructure *TakeSpareStructure(const BVSClassInfo *info, bool integerMembers);
  // The kept objects' classes are compared by address: dropped whenever the image may change.
  void DropSpareStructure();
  BVSStructure *spareStructures_[kKeptStructures] = {};
  uint32_t spareStructureCount_ = 0;
  BVSLegacy::FrameEntryRecipes frameRecipes_;
  BVSLegacy::NumberGroups numberRuns_;
  BVSLegacy::RememberedDeclarations declarations_;
  BVSLegacy::RememberedDeclarations scopes_;
  BVSLegacy::RememberedMemberCalls memberCalls_;
  struct CodeName {
    const uint8_t *code = nullptr;
    uint32_t position = 0;
    uint32_t end = 0;
    const wchar_t *text = nullptr;
  };
  static constexpr uint32_t kCodeNameSlots = 1024;
  std::vector<CodeName> codeNames_ = std::vector<CodeName>(kCodeNameSlots);

 private:
  // The monotonic clock in milliseconds (the SDL tick seam).
  static uint32_t MonotonicMilliseconds();
  const char *RunStartupLists(bool epilogue);
  // CallFunction's body, within the nesting limit.
  const char *CallFunctionNested(uint32_t address, const ObjectList &arguments);
  // The copy of a call argument that the callee gets.
  BVSObject *CopyArgument(BVSObject *argument);
  void BindCode();
  BVSObject *CreateEnumerationObject(BVSClassInfo *info);
  BVSObject *CreatePluginModuleObject(const wchar_t *name);
  const char *CreateFromTypeObject(BVSObject **out, BVSObject *type);
  const char *CreateFromStructureType(BVSObject **out, BVSObject *type);
  // The element type of a new array or hash, made from the type object's (none: none).
  template <class Container>
  const char *CreateElementType(Container &container, BVSObject *elementType);
  // A naked class's instance holding the class's initial image; null when the image does not
  // hold it whole.
  BVSObject *CreateNakedStructure(BVSClassInfo *info);
  void CreateMissingEvents();
  void TakeSegmentEntry();
  void ReleaseSegmentEntry();
  // Traces an unhandled exception of naked code and keeps its text as the error text.
  // One instruction without the thread's checks: a legacy one dispatched here, in line with
  // the run loop's call; naked code, an invalid opcode and a position past the end out of line.
  const char *StepInstruction() {
    if (ip < codeLength_) [[likely]] {
      const uint8_t opcode = code_[ip];
      if (opcode < kLegacyOpcodeCount) [[likely]] return StepLegacyInstruction(opcode);
    }
    return StepOtherInstruction();
  }
  const char *StepOtherInstruction();
  const char *ReportUnhandledNakedException(const wchar_t *text);
  // Turns a failed instruction into a script exception; null when a try frame caught it.
  const char *RaiseScriptException(const char *result);
};
