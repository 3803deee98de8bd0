// A window of a buffer seen as elements of a structure: members read as number references,
// typed pointers or nested structures over the same bytes.
#pragma once

#include "calmeth/values/memory/cm_typed_array_pointer.h"

namespace Calmeth {

class CMStructuredPointerClass;

class CMStructuredPointer : public CMTypedArrayPointer {
  BSL_DECLARE_RUNTIME_CLASS(CMStructuredPointer)

 public:
  explicit CMStructuredPointer(CMStructuredPointerClass *cls);

  using CMTypedArrayPointer::AttachBuffer;
  // Takes over the caller's reference of buffer; the element size becomes the class's size.
  void AttachBuffer(CMArrayBuffer *buffer, CMStructuredPointerClass *cls, uint64_t offset, int64_t length);
  CMStructuredPointerClass *GetStructureClass() const;

  bool Equals(CMObject *other) override;
  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMObject *GetElement(CMContext *ctx, int32_t index) override;
  CMObject *SetElement(CMContext *ctx, int32_t index, CMObject *value) override;
  uint32_t GetElementCount() override;
  uint32_t GetLength() override;
  CMObject *GetMember(CMContext *ctx, const wchar_t *name) override;
  CMObject *SetMember(CMContext *ctx, const wchar_t *name, CMObject *value) override;
  CMObject *Assign(CMContext *ctx, CMObject *value) override;

 protected:
  SSystem::SString ElementTypeText() override;
  CMObject *NewWindow(CMContext *ctx, uint64_t offset, int64_t length) override;

 private:
  void Detach();
};

}  // namespace Calmeth
