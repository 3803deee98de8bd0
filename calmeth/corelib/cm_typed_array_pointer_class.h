// The class of typed pointers of one element type ("Uint8Pointer" ... "Float64Pointer").
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMTypedArrayPointer;

class CMTypedArrayPointerClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMTypedArrayPointerClass)

 public:
  CMTypedArrayPointerClass(CMClass *metaClass, const wchar_t *name, uint32_t elementType,
                           CMObject *enclosing = nullptr)
      : CMClass(metaClass, name, enclosing), elementType_(elementType) {}

  uint32_t GetElementType() const { return elementType_; }
  virtual uint64_t GetElementSize();
  virtual uint64_t GetElementAlignment();
  virtual const wchar_t *GetElementTypeName();
  // "Uint8Pointer" derives from "Object", the other eight from "Uint8Pointer".
  void Initialize(CMContext *ctx) override;
  void DeclareMembers(CMContext *ctx) override;
  // A pointer of this type without a buffer.
  CMObject *NewDefaultValue(CMContext *ctx) override;

  // The constructors shared with the structure classes: a view of another pointer's bytes,
  // and a view of part of a buffer ([buffer, offset = 0, length = -1]).
  static void AttachFromPointer(CMTypedArrayPointer *self, CMObject *argument);
  static void AttachFromBuffer(CMTypedArrayPointer *self, CMObject **arguments, uint32_t count);

 private:
  uint32_t elementType_;
};

}  // namespace Calmeth
