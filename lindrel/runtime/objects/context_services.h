// What script values need of the execution context that runs them: the temporary pools, the
// object stack, argument reading, object creation and saved-object records, the named-string
// table, naked-text reading, calls by name, the storage roots that saved references point
// into, and the stop of a running game. The execution context implements it; tests use a
// small double.
#pragma once

#include <atomic>
#include <cstdint>

#include "lindrel/runtime/setup/script_runtime.h"
#include "vm/objects/vm_object.h"

class BSLFileObject;
struct BSLSyncObject;
class BVSArray;
class BVSBuffer;
class BVSExecutionImage;
class BVSObject;
class BVSStack;
class BVSThread;
class EWideString;
struct ObjectList;

class BVSContextServices {
 public:
  // Pools keep at most this many objects of one kind.
  static constexpr uint32_t kPoolLimit = 128;

  virtual ~BVSContextServices();

  // The last pooled object of a pooled kind (1, 4, 5, 6, 8, 21), removed from its pool; null
  // when the pool is empty (the caller then allocates).
  virtual BVSObject *TakeTemporary(int32_t kind) = 0;
  // Gives a temporary back: Recycle, then the pool (or deletion); null is ignored.
  virtual void ReleaseTemporary(BVSObject *object) = 0;
  // Pushes a member function's result on the object stack.
  virtual void PushObject(BVSObject *object) = 0;
  // Pushes a new full-width Integer of the value as a member's result (the pooled one a
  // context keeps, else a new one).
  virtual void PushNewInteger(int64_t value);
  // The same for a new String of the first `length` characters of text, its position at 0.
  virtual void PushNewString(const wchar_t *text, uint32_t length);
  // The context interface plug-in entries receive (its context 16 bytes before it), made on
  // first use; null where the context has none.
  virtual void *GetPluginContextInterface() { return nullptr; }
  // The text of argument `number` (through references; a non-String by its ToString); the
  // default (null: empty) beyond the count. Null, or the failure text.
  virtual const char *GetStringArgument(EWideString &out, const ObjectList &arguments,
                                        uint32_t number, const wchar_t *defaultText) = 0;
  // A new object of a type name, or null.
  virtual BVSObject *CreateObject(const wchar_t *typeName) = 0;
  // One object record (kind byte, type name for kind 0, body); null object writes 255.
  virtual const char *WriteObject(BSLFileObject *file, BVSObject *object) = 0;
  // Reads one object record into *place (null for 255); on failure *place stays null.
  virtual const char *ReadObject(BSLFileObject *file, BVSObject **place) = 0;
  // The context's lasting copy of a text (made on first use).
  virtual const wchar_t *FindNamedString(const wchar_t *text) = 0;
  // UTF-16 texts in an object's naked memory (to the zero unit, or exactly count units).
  virtual bool ReadNakedStringZ(EWideString &out, BVSObject *object, uint32_t offset) = 0;
  virtual bool ReadNakedString(EWideString &out, BVSObject *object, uint32_t offset,
                               uint32_t count) = 0;
  // Calls the function of that name (script, runtime or plug-in) with the top `argumentCount`
  // objects of the object stack; null, or the failure text.
  virtual const char *CallNativeByName(const wchar_t *name, BVSObject *object,
                                       uint32_t argumentCount) = 0;

  // Storage roots of saved references: classes 1 (object stack), 3 (globals), 4 (data),
  // 6 (argument stack), 7 (heap), 8 (shared heap); null when absent.
  virtual BVSObject *GetStorageRoot(int32_t storageClass) = 0;
  // Entry `index` of the heap list (7) or shared-heap list (8); any machine object, or null.
  virtual BVSMovena2::Object *GetHeapEntry(int32_t storageClass, uint32_t index) = 0;
  // Position of an object among the object stack's elements, or -1.
  virtual int32_t ObjectStackIndex(const BVSObject *object) = 0;

  // The fields that the stop of a running game acts on (the game runner's thread changes
  // them while the script thread runs): the abort flag, the processor state with its run
  // state, status word and instruction position, and the wait-abort and state events.
  struct StopFields {
    std::atomic<uint32_t> *abortFlag = nullptr;
    BVSMovena2::ProcessorContext *processor = nullptr;
    BSLSyncObject *waitAbortEvent = nullptr;
    BSLSyncObject *stateEvent = nullptr;
  };
  virtual StopFields GetStopFields() = 0;

  // ---- Script threads: what threads, thread events and thread mutexes use of a context ----
  // Run states of a context.
  static constexpr int32_t kFinished = 0;
  static constexpr int32_t kRunning = 1;
  static constexpr int32_t kSuspended = 2;
  static constexpr int32_t kInterrupted = 4;
  // WaitForObject flag: the wait also ends when the wait-abort event is signalled.
  static constexpr uint32_t kWaitAbortable = 1;

  // What a script thread's context hands to its thread: the step before each instruction
  // and every change of the run state.
  class ThreadHooks {
   public:
    virtual ~ThreadHooks();
    // In place of one instruction: the thread looks at its stop and suspend requests and
    // either runs ExecuteBaseInstruction (its result) or changes the run state (success).
    virtual BVSRuntime::LegacyResult ExecuteInstruction(BVSContextServices *context) = 0;
    // In place of SetExecutionState: the thread adjusts the requested state under its own
    // lock and sets it through SetBaseExecutionState; the old state.
    virtual int32_t SetExecutionState(BVSContextServices *context, int32_t state) = 0;
    // On the context's thread while its run loop is paused: once each round of the wait, and
    // once as the pause ends, before the next instruction.
    virtual void WhileParked(BVSContextServices *context) { (void)context; }
    virtual void AfterParked(BVSContextServices *context) { (void)context; }
  };
  // A new context for a script thread (the caller owns it), not yet bound to an image; it
  // calls the hooks before each instruction and whenever its state is set.
  virtual BVSContextServices *CreateThreadContext(ThreadHooks *hooks) = 0;

  // The image the context runs (null: none), binding to one (stacks reset, missing events
  // made unsignalled), and the release of everything a run left behind.
  virtual BVSExecutionImage *GetImage() = 0;
  virtual BVSRuntime::LegacyResult InitializeContext(BVSExecutionImage *image) = 0;
  virtual void ReleaseContext() = 0;
  // The entry of an image function by name; false without image or function.
  virtual bool FindFunctionEntry(const wchar_t *name, uint32_t *entry) = 0;
  // An object of the image's machine by its selector; null without image or object.
  virtual BVSMovena2::Object *GetImageObject(uint32_t selector) = 0;
  // Runs an image function to its return on the calling thread (copies of the arguments go
  // to the callee); null, or the failure (a message or a small code).
  virtual const char *CallFunction(uint32_t entry, const ObjectList &arguments) = 0;

  // The run loop: sets the state, executes instructions while running, waits while
  // suspended; 0 when the run ends, else the failing instruction's result.
  virtual BVSRuntime::LegacyResult Execute(int32_t state) = 0;
  // One instruction, without the thread's checks.
  virtual BVSRuntime::LegacyResult ExecuteBaseInstruction() = 0;
  // Exchanges the run state, sets the state-changed status bit under the processor lock and
  // signals the state event; the old state. SetExecutionState may adjust the state first.
  virtual int32_t SetBaseExecutionState(int32_t state) = 0;
  virtual int32_t SetExecutionState(int32_t state) = 0;
  virtual int32_t GetExecutionState() = 0;
  virtual void SetInstructionPosition(uint32_t position) = 0;
  // The position of the instruction about to run (only the context's own thread may read it).
  virtual uint32_t GetInstructionPosition() const { return 0; }

  virtual BVSStack *GetStack() = 0;
  virtual BVSArray *GetArgumentArray() = 0;
  virtual BVSObject *GetReturnValue() = 0;
  // Gives the return value to the temporary pool and clears it.
  virtual void ReleaseReturnValue() = 0;

  // The wait-abort event (manual reset), the idle event (manual reset, signalled while the
  // run loop is not executing) and the state event (auto-reset); null until made.
  enum class ContextEvent { kWaitAbort, kIdle, kState };
  virtual BSLSyncObject *GetEvent(ContextEvent which) = 0;
  virtual void ResetWaitEvent() = 0;
  // Waits for the handle (with kWaitAbortable also for the wait-abort event): 0 the handle,
  // 2 aborted, 4 time-out, 1 failure. Without handle and wait-abort event it sleeps for the
  // time-out and gives 4. A time-out of -1 waits without limit.
  virtual int32_t WaitForObject(BSLSyncObject *handle, int32_t timeoutMs, uint32_t flags) = 0;

  // The processor-state record (registers, positions, state, naked-stack handle, return
  // value, extension word); null or the failure text.
  virtual const char *WriteProcessorState(BSLFileObject *file) = 0;
  virtual const char *ReadProcessorState(BSLFileObject *file) = 0;
  // The naked-stack handle the last read record named (0: none), and the naked stack.
  virtual uint64_t GetSavedNakedStackHandle() = 0;
  virtual void SetNakedStack(BVSBuffer *stack) = 0;

  // The head of the context's list of threads (the links live in the threads).
  virtual BVSThread **ThreadListHead() = 0;
  // ---- end of script threads ----
};

// The context that contains a processor state, or null. The execution context installs the
// lookup; until then machine callbacks have no script context.
BVSContextServices *ContextServicesOf(BVSMovena2::ProcessorContext *processor);
using ContextServicesLookup = BVSContextServices *(*)(BVSMovena2::ProcessorContext *processor);
void InstallContextServicesLookup(ContextServicesLookup lookup);
