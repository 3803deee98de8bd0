// What value operations need of a context while the compiler evaluates constants: temporaries
// are deleted when released, a member function's result is kept for the evaluator, argument
// texts are read; nothing else is available at compile time.
#pragma once

#include <list>
#include <string>

#include "script/runtime/objects/context_services.h"

class EvaluationServices : public BVSContextServices {
 public:
  EvaluationServices() = default;
  ~EvaluationServices() override;

  // The result a member function pushed (owned by the caller), or null.
  BVSObject* TakePushed();

  BVSObject* TakeTemporary(int32_t kind) override;
  void ReleaseTemporary(BVSObject* object) override;
  void PushObject(BVSObject* object) override;
  const char* GetStringArgument(EWideString& out, const ObjectList& arguments, uint32_t number,
                                const wchar_t* defaultText) override;
  BVSObject* CreateObject(const wchar_t* typeName) override;
  const char* WriteObject(BSLFileObject* file, BVSObject* object) override;
  const char* ReadObject(BSLFileObject* file, BVSObject** place) override;
  const wchar_t* FindNamedString(const wchar_t* text) override;
  bool ReadNakedStringZ(EWideString& out, BVSObject* object, uint32_t offset) override;
  bool ReadNakedString(EWideString& out, BVSObject* object, uint32_t offset, uint32_t count) override;
  const char* CallNativeByName(const wchar_t* name, BVSObject* object, uint32_t argumentCount) override;
  BVSObject* GetStorageRoot(int32_t storageClass) override;
  BVSMovena2::Object* GetHeapEntry(int32_t storageClass, uint32_t index) override;
  int32_t ObjectStackIndex(const BVSObject* object) override;
  StopFields GetStopFields() override;

  // No script code runs at compile time: these answer "nothing" or fail.
  BVSContextServices* CreateThreadContext(ThreadHooks* hooks) override;
  BVSExecutionImage* GetImage() override;
  BVSRuntime::LegacyResult InitializeContext(BVSExecutionImage* image) override;
  void ReleaseContext() override;
  bool FindFunctionEntry(const wchar_t* name, uint32_t* entry) override;
  BVSMovena2::Object* GetImageObject(uint32_t selector) override;
  const char* CallFunction(uint32_t entry, const ObjectList& arguments) override;
  BVSRuntime::LegacyResult Execute(int32_t state) override;
  BVSRuntime::LegacyResult ExecuteBaseInstruction() override;
  int32_t SetBaseExecutionState(int32_t state) override;
  int32_t SetExecutionState(int32_t state) override;
  int32_t GetExecutionState() override;
  void SetInstructionPosition(uint32_t position) override;
  BVSStack* GetStack() override;
  BVSArray* GetArgumentArray() override;
  BVSObject* GetReturnValue() override;
  void ReleaseReturnValue() override;
  BSLSyncObject* GetEvent(ContextEvent which) override;
  void ResetWaitEvent() override;
  int32_t WaitForObject(BSLSyncObject* handle, int32_t timeoutMs, uint32_t flags) override;
  const char* WriteProcessorState(BSLFileObject* file) override;
  const char* ReadProcessorState(BSLFileObject* file) override;
  uint64_t GetSavedNakedStackHandle() override;
  void SetNakedStack(BVSBuffer* stack) override;
  BVSThread** ThreadListHead() override;

 private:
  BVSObject* pushed_ = nullptr;
  std::list<std::wstring> namedStrings_;
  BVSThread* threads_ = nullptr;
};
