// The least execution context that script values need: pools of 128, an object stack, a
// record reader and writer (kind byte, type name, body), named strings, storage roots and the
// stop fields. The runtime is set up for the double's lifetime.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "base/bsl_sync_object.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/stack/bvs_stack.h"
#include "vm/core/processor_context.h"

// A container of elements, standing in for arrays and the context's stacks.
class TestContainer : public BVSObject {
 public:
  TestContainer() : BVSObject(BVSKind::kArray) {}
  ~TestContainer() override;
  const wchar_t *GetTypeName() const override { return L"Array"; }
  BVSObject *GetElementAt(int32_t index) override;
  BVSObject *SetElementAt(int32_t index, BVSObject *value) override;
  void LinkChildren() override;
  ObjectList elements;
};

class ContextDouble : public BVSContextServices {
 public:
  // With a disc root, "disc://" reaches a folder of the test's own.
  explicit ContextDouble(bool withDiscRoot = false);
  ~ContextDouble() override;

  BVSObject *TakeTemporary(int32_t kind) override;
  void ReleaseTemporary(BVSObject *object) override;
  void PushObject(BVSObject *object) override;
  const char *GetStringArgument(EWideString &out, const ObjectList &arguments, uint32_t number,
                                const wchar_t *defaultText) override;
  BVSObject *CreateObject(const wchar_t *typeName) override;
  const char *WriteObject(BSLFileObject *file, BVSObject *object) override;
  const char *ReadObject(BSLFileObject *file, BVSObject **place) override;
  const wchar_t *FindNamedString(const wchar_t *text) override;
  bool ReadNakedStringZ(EWideString &out, BVSObject *object, uint32_t offset) override;
  bool ReadNakedString(EWideString &out, BVSObject *object, uint32_t offset,
                       uint32_t count) override;
  const char *CallNativeByName(const wchar_t *name, BVSObject *object,
                               uint32_t argumentCount) override;
  BVSObject *GetStorageRoot(int32_t storageClass) override;
  BVSMovena2::Object *GetHeapEntry(int32_t storageClass, uint32_t index) override;
  int32_t ObjectStackIndex(const BVSObject *object) override;
  StopFields GetStopFields() override;

  // ---- Script threads ----
  BVSContextServices *CreateThreadContext(ThreadHooks *hooks) override;
  BVSExecutionImage *GetImage() override { return image_; }
  BVSRuntime::LegacyResult InitializeContext(BVSExecutionImage *image) override;
  void ReleaseContext() override;
  bool FindFunctionEntry(const wchar_t *name, uint32_t *entry) override;
  BVSMovena2::Object *GetImageObject(uint32_t selector) override;
  const char *CallFunction(uint32_t entry, const ObjectList &arguments) override;
  BVSRuntime::LegacyResult Execute(int32_t state) override;
  BVSRuntime::LegacyResult ExecuteBaseInstruction() override;
  int32_t SetBaseExecutionState(int32_t state) override;
  int32_t SetExecutionState(int32_t state) override;
  int32_t GetExecutionState() override { return runState.load(); }
  void SetInstructionPosition(uint32_t position) override { processor.ip = position; }
  BVSStack *GetStack() override { return &localStack; }
  BVSArray *GetArgumentArray() override { return &argumentArray; }
  BVSObject *GetReturnValue() override { return returnValue; }
  void ReleaseReturnValue() override;
  BSLSyncObject *GetEvent(ContextEvent which) override;
  void ResetWaitEvent() override;
  int32_t WaitForObject(BSLSyncObject *handle, int32_t timeoutMs, uint32_t flags) override;
  const char *WriteProcessorState(BSLFileObject *file) override;
  const char *ReadProcessorState(BSLFileObject *file) override;
  uint64_t GetSavedNakedStackHandle() override { return savedNakedStack; }
  void SetNakedStack(BVSBuffer *stack) override { nakedStack = stack; }
  BVSThread **ThreadListHead() override { return &threadList; }

  // One instruction of the double's code: it reads and moves processor.ip and registers.
  // Thread contexts use their creator's step, functions, image objects and call record.
  using Step = std::function<BVSRuntime::LegacyResult(ContextDouble &context)>;
  Step step;
  std::map<std::wstring, uint32_t> functions;
  std::map<uint32_t, BVSMovena2::Object *> imageObjects;  // not owned
  // CallFunction's record: the entry and the arguments' texts.
  struct Call {
    uint32_t entry;
    std::vector<std::wstring> arguments;
  };
  std::vector<Call> TakeCalls();
  // One instruction step: through the thread's hooks when a thread made this context.
  BVSRuntime::LegacyResult ExecuteInstruction();
  // Drops the stand-in image (a context without image).
  void RemoveImage() { image_ = nullptr; }
  // The root context this thread context was made by (itself for a root).
  ContextDouble &Root() { return *creator_; }

  std::atomic<int32_t> runState{0};
  BSLSyncObject idleEvent;
  BVSStack localStack;
  BVSArray argumentArray;
  BVSObject *returnValue = nullptr;
  uint64_t savedNakedStack = 0;
  uint64_t nakedStackHandle = 0;  // written by WriteProcessorState
  BVSBuffer *nakedStack = nullptr;
  BVSThread *threadList = nullptr;
  // ---- end of script threads ----

  // The object stack's top, taken off (the caller owns it).
  BVSObject *Pop();
  size_t PoolSize(int32_t kind) const;

  TestContainer stack;        // class 1
  TestContainer globals;      // class 3
  TestContainer arguments;    // class 6
  std::vector<BVSMovena2::Object *> heap;  // class 7 entries (not owned)
  std::atomic<uint32_t> abortFlag{0};
  BVSMovena2::ProcessorContext processor;
  BSLSyncObject waitAbortEvent;
  BSLSyncObject stateEvent;

 private:
  ContextDouble(ContextDouble *creator, ThreadHooks *hooks);
  void MakeEvents();

  ContextDouble *creator_ = this;
  ThreadHooks *hooks_ = nullptr;
  BVSExecutionImage *image_ = nullptr;
  std::unique_ptr<BVSExecutionImage> ownImage_;  // the creator's empty image
  std::mutex callsMutex_;
  std::vector<Call> calls_;
  std::map<int32_t, std::vector<BVSObject *>> pools_;
  std::map<std::wstring, std::unique_ptr<std::wstring>> named_;
  std::string root_;
  bool ownsSystem_ = false;
};
