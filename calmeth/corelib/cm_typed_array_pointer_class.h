// The class of typed pointers of one element type ("Uint8Pointer" ... "Float64Pointer").
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMTypedArrayPointerClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMTypedArrayPointerClass)

 public:
  CMTypedArrayPointerClass(CMClass *metaClass, const wchar_t *name, uint32_t elementType)
      : CMClass(metaClass, name), elementType_(elementType) {}

  uint32_t GetElementType() const { return elementType_; }
  virtual uint64_t GetElementSize();
  virtual uint64_t GetElementAlignment();
  virtual const wchar_t *GetElementTypeName();
  // A pointer of this type without a buffer.
  CMObject *NewDefaultValue(CMContext *ctx) override;

 private:
  uint32_t elementType_;
};

}  // namespace Calmeth
