#include "calmeth/corelib/cm_typed_array_pointer_class.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_element_type.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMTypedArrayPointerClass, "Calmeth::CMTypedArrayPointerClass", CMClass)

uint64_t CMTypedArrayPointerClass::GetElementSize() { return ElementSize(elementType_); }
uint64_t CMTypedArrayPointerClass::GetElementAlignment() { return ElementSize(elementType_); }

const wchar_t *CMTypedArrayPointerClass::GetElementTypeName() {
  static constexpr const wchar_t *kNames[kElementTypeCount] = {
      L"uint8", L"byte", L"char", L"short", L"uint", L"int", L"long", L"float", L"double", L"Object"};
  return elementType_ < kElementTypeCount ? kNames[elementType_] : L"Object";
}

CMObject *CMTypedArrayPointerClass::NewDefaultValue(CMContext *ctx) {
  return ctx->NewTypedArrayPointer(nullptr, elementType_, 0, 0);
}

}  // namespace Calmeth
