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
#include <vector>

#include "base/bsl_sync_object.h"
#include "base/e_string.h"
#include "base/e_wide_string.h"
#include "script/runtime/containers/bvs_array.h"
#include "script/runtime/objects/context_services.h"
#include "script/runtime/stack/bvs_stack.h"
#include "script/vm/processor/context_shell.h"

class BSLFileObject;
class BVSBuffer;
class BVSClassInfo;
class BVSExecutionImage;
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
  enum : uint32_t { kHalt = 0, kRun = 1, kPause = 2, kStepping = 3, kInterrupt = 4 };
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
  static const char kIntegerArgument[];  // "整数型引数に不正な型のオブジェクトが渡されました。"
  static const char kRealArgument[];  // "実数型引数に不正な型のオブジェクトが渡されました。"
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
    uint32_t GetCount() const { return static_cast<uint32_t>(objects_.size()); }
    bool IsFull() const { return objects_.size() >= kLimit; }
    // The last object, removed; null when empty.
    BVSObject *Take();
    void Push(BVSObject *object) { objects_.push_back(object); }
    void Reserve(uint32_t count) { objects_.reserve(count); }

   private:
    int32_t kind_;
    std::vector<BVSObject *> objects_;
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
  static int32_t PoolIndexOfKind(int32_t kind);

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
  virtual const char *CallFunction(uint32_t address, const ObjectList &arguments);
  virtual const char *CallNakedFunction(uint32_t address, const uint64_t *arguments, int32_t count);
  // The run loop: sets the state, runs while it is run, restores the previous state.
  virtual const char *Execute(uint32_t state);
  virtual const char *ExecuteInstruction();
  virtual SSystem::SFileInterface *OpenFile(const wchar_t *path, uint32_t flags);
  // Exchanges the state, raises the state-change request and wakes the run loop.
  virtual uint32_t SetExecutionState(uint32_t state);
  // 0 object signalled, 2 wait event signalled, 4 time-out, 1 failure.
  virtual int32_t WaitForObject(BSLSyncObject *object, uint32_t timeoutMs, uint32_t flags);
  virtual int32_t SetWaitEvent();
  virtual int32_t ResetWaitEvent();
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
  int32_t InitializeStructure(BVSStructure *structure, BVSClassInfo *info);
  BVSStructureInterface *CreateStructureByName(const wchar_t *name);
  BVSStructure *CreateStructureOrEmpty(const wchar_t *name);
  BVSPointer *CreateTemporaryPointer(BVSPointerReference *source);
  // A temporary of a pooled kind: from its pool, else new (null only without memory).
  BVSObject *NewTemporary(int32_t kind);
  void AddNamedString(const wchar_t *key, uint32_t length, BVSString *string);
  // The interned string object of a text (made on first use).
  BVSString *FindNamedStringObject(const wchar_t *text);
  void ClearArguments();
  const char *GetIntegerArgument(int32_t &out, const ObjectList &arguments, uint32_t index,
                                 int32_t defaultValue);
  const char *GetRealArgument(double &out, const ObjectList &arguments, uint32_t index,
                              double defaultValue);
  BVSObject *GetObjectArgument(const ObjectList &arguments, uint32_t index,
                               const wchar_t *typeName);
  // Stores a composed message in the error text and returns it.
  const char *SetErrorText(const char *text);
  const char *SetErrorText(const EString &text);

  // BVSContextServices.
  BVSObject *TakeTemporary(int32_t kind) override;
  void ReleaseTemporary(BVSObject *object) override;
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

  // The context a processor state belongs to, or null.
  static BVSContext *FromProcessor(BVSMovena2Processor::Context *processor);
  // The first context whose globals were initialised, or null.
  static BVSContext *PrimaryContext();

  BVSExecutionImage *GetImage() const { return image; }
  // The execution state lives in the shell's run state word.
  uint32_t GetExecutionState() const { return static_cast<uint32_t>(runState.load()); }
  const char *GetErrorText() const { return errorText.GetText(); }
  uint64_t GetSuspendCount() const { return suspendCount.load(); }
  ETemporaryStack &GetPool(PoolIndex index) { return *pools[index]; }

  // ---- core state: touched by the context's own thread only, except the execution state
  // (the shell's run state word), the events, the suspend mutex and count ----
  void *processHandle = nullptr;       // the program itself for symbol lookup
  BVSExecutionImage *image = nullptr;  // not owned
  BVSStack objectStack;
  uint64_t stackSegmentTag = 0;  // entry index << 56, or 0
  BVSArray arguments;
  BVSObject *resultObject = nullptr;      // owned
  EString errorText;                      // the last composed message
  BVSBuffer *nakedStackBuffer = nullptr;  // not owned
  uint64_t nakedStackAddress = 0;
  void **pluginCallbacks = nullptr;  // owned block of 30 words, made on first use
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

  // ==== legacy instructions (instructions/): operand readers and handler helpers ====

  // ==== structures and naked-memory structures ====

  // ==== natives, call gates, naked stack, context dump, plug-in callbacks ====

  // ==== saved context ====

  // ==== script threads ====

 protected:
  // Sorted interned names (key text, owned string of the same text).
  struct NamedString {
    EWideString key;
    BVSString *string;
  };
  std::vector<NamedString> namedStrings_;

 private:
  void CreateMissingEvents();
  void TakeSegmentEntry();
  void ReleaseSegmentEntry();
  // Turns a failed instruction into a script exception; null when a try frame caught it.
  const char *RaiseScriptException(const char *result);
  void ParkWhilePaused();
};
