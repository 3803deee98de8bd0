// A script object implemented by a native plug-in: the runtime drives it through the object
// table the plug-in filled, and nothing the plug-in throws crosses back into the runtime.
// Also the file objects on both sides of the plug-in file table.
#pragma once

#include "base/bsl_file_object.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/objects/plugin_interface.h"

class BVSPIObject : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSPIObject)

 public:
  // Starts with a block holding the defaults of a plug-in object's table.
  BVSPIObject();
  ~BVSPIObject() override;

  // The context interface of the context that made the object (its context 16 bytes before
  // it): the entries get the calling context's own, this one only where a call has none.
  void SetContextInterface(void *contextInterface) { contextInterface_ = contextInterface; }

  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code,
                              BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                      BVSObject *operand) override;
  const char *ResolveElementIndex(int32_t *elementIndex, int32_t subscript) override;
  const char *ResolveElementName(int32_t *elementIndex, const wchar_t *name) override;
  BVSObject *GetElementAt(int32_t elementIndex) override;
  BVSObject *SetElementAt(int32_t elementIndex, BVSObject *value) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;
  BVSPluginBlock *GetPluginInterface() override;

 private:
  BVS_OBJECT *Table();
  void *ContextInterfaceFor(BVSContextServices *context) const;
  void *contextInterface_ = nullptr;
};

// A file object over a plug-in's file table (access flags 6).
class BVSPIFileInterface : public BSLFileObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSPIFileInterface)

 public:
  explicit BVSPIFileInterface(BVS_FILE *table);
  ~BVSPIFileInterface() override;
  BSLFileObject *Duplicate() override;
  std::uint64_t Read(void *buffer, std::uint64_t count) override;
  std::uint64_t Write(const void *data, std::uint64_t count) override;
  std::uint64_t GetLength() override;
  std::uint64_t Seek(std::int64_t offset, int origin) override;
  std::uint64_t GetPosition() override;
  int SetEndOfFile() override;

 private:
  BVS_FILE *table_;
};
