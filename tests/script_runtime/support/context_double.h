// The least execution context that script values need: pools of 128, an object stack, a
// record reader and writer (kind byte, type name, body), named strings, storage roots and the
// stop fields. The runtime is set up for the double's lifetime.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/bsl_sync_object.h"
#include "script/runtime/objects/bvs_object.h"
#include "script/runtime/objects/context_services.h"
#include "script/vm/core/processor_context.h"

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
  std::map<int32_t, std::vector<BVSObject *>> pools_;
  std::map<std::wstring, std::unique_ptr<std::wstring>> named_;
  std::string root_;
  bool ownsSystem_ = false;
};
