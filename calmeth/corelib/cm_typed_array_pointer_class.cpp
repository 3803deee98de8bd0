#include "calmeth/corelib/cm_typed_array_pointer_class.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/memory/cm_array_buffer_class.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_element_type.h"
#include "calmeth/values/memory/cm_structured_pointer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMTypedArrayPointerClass, "Calmeth::CMTypedArrayPointerClass", CMClass)

namespace {


constexpr const wchar_t *kClassName = L"TypedArrayPointer";

// Attaches the buffer (reference taken over) with the pointer's own type: a structure keeps
// its class, so its element size stays the structure's.
void Attach(CMTypedArrayPointer *self, CMArrayBuffer *buffer, uint64_t offset, int64_t length) {
  if (auto *structure = BSLCast<CMStructuredPointer>(static_cast<CMObject *>(self))) {
    if (CMStructuredPointerClass *cls = structure->GetStructureClass()) {
      structure->AttachBuffer(buffer, cls, offset, length);
      return;
    }
  }
  self->AttachBuffer(buffer, self->GetElementType(), offset, length);
}

CMObject *ConstructLength(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  auto *pointer = BSLCast<CMTypedArrayPointer>(self);
  if (pointer == nullptr) {
    return RaiseOnce(ctx, L"TypedArrayPointer 構築関数の this が TypedArrayPointer ではありません");
  }
  const int64_t length = CMNativeArguments(arguments, count).GetInteger(0);
  const auto size = static_cast<int64_t>(ElementSize(pointer->GetElementType()));
  // The byte count is checked before it is formed, so a huge element count cannot wrap.
  int64_t bytes = -1;
  if (length >= 0) bytes = length > int64_t{UINT32_MAX} / size ? int64_t{UINT32_MAX} + 1 : length * size;
  auto *buffer = new CMArrayBuffer(ctx->FindClass(L"ArrayBuffer"));
  if (!ResizeBufferOrRaise(ctx, buffer, bytes)) {
    CMObject::ReleaseDirect(buffer);
    return nullptr;
  }
  Attach(pointer, buffer, 0, -1);
  return nullptr;
}

CMObject *ConstructPointer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  auto *pointer = BSLCast<CMTypedArrayPointer>(self);
  if (pointer == nullptr) {
    return RaiseOnce(ctx, L"TypedArrayPointer 構築関数の this が TypedArrayPointer ではありません");
  }
  CMTypedArrayPointerClass::AttachFromPointer(pointer, CMNativeArguments(arguments, count).GetObject(0));
  return nullptr;
}

CMObject *ConstructBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  auto *pointer = BSLCast<CMTypedArrayPointer>(self);
  if (pointer == nullptr) {
    return RaiseOnce(ctx, L"TypedArrayPointer 構築関数の this が TypedArrayPointer ではありません");
  }
  CMTypedArrayPointerClass::AttachFromBuffer(pointer, arguments, count);
  return nullptr;
}

CMTypedArrayPointer *CheckedThis(CMContext *ctx, CMObject *self, const wchar_t *method) {
  auto *pointer = BSLCast<CMTypedArrayPointer>(self);
  if (pointer == nullptr) RaiseWrongThis(ctx, kClassName, method);
  return pointer;
}

CMObject *GetBuffer(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMTypedArrayPointer *pointer = CheckedThis(ctx, self, L"getBuffer");
  if (pointer == nullptr || pointer->GetBuffer() == nullptr) return nullptr;
  pointer->GetBuffer()->AddRef();
  return pointer->GetBuffer();
}

CMObject *GetOffset(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMTypedArrayPointer *pointer = CheckedThis(ctx, self, L"getOffset");
  return pointer != nullptr ? ctx->NewInteger(static_cast<int64_t>(pointer->GetOffset()), 7) : nullptr;
}

CMObject *GetBytes(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMTypedArrayPointer *pointer = CheckedThis(ctx, self, L"getBytes");
  return pointer != nullptr ? ctx->NewInteger(static_cast<int64_t>(pointer->GetByteLength()), 7) : nullptr;
}

CMObject *Length(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMTypedArrayPointer *pointer = CheckedThis(ctx, self, L"length");
  if (pointer == nullptr) return nullptr;
  const uint64_t size = pointer->GetElementSize();
  return ctx->NewInteger(size != 0 ? static_cast<int64_t>(pointer->GetByteLength() / size) : 0, 7);
}

}  // namespace

void CMTypedArrayPointerClass::AttachFromPointer(CMTypedArrayPointer *self, CMObject *argument) {
  auto *source = BSLCast<CMTypedArrayPointer>(argument);
  if (source == nullptr || source->GetBuffer() == nullptr) return;
  CMArrayBuffer *buffer = source->GetBuffer();
  buffer->AddRef();
  Attach(self, buffer, source->GetOffset(), static_cast<int64_t>(source->GetByteLength()));
}

void CMTypedArrayPointerClass::AttachFromBuffer(CMTypedArrayPointer *self, CMObject **arguments, uint32_t count) {
  auto *buffer = BSLCast<CMArrayBuffer>(CMNativeArguments(arguments, count).GetObject(0));
  // Both are 32-bit: a negative offset is refused below, a negative length runs to the end.
  const auto offset = static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(1, 0));
  const auto length = static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(2, -1));
  CMObject::AddRef(buffer);
  if (buffer == nullptr || offset < 0) {
    // Attached with an empty window: a negative offset lies outside every view.
    Attach(self, buffer, buffer != nullptr ? buffer->GetViewLength() : 0, 0);
    return;
  }
  Attach(self, buffer, static_cast<uint64_t>(offset), length);
}

uint64_t CMTypedArrayPointerClass::GetElementSize() { return ElementSize(elementType_); }
uint64_t CMTypedArrayPointerClass::GetElementAlignment() { return ElementSize(elementType_); }

const wchar_t *CMTypedArrayPointerClass::GetElementTypeName() {
  static constexpr const wchar_t *kNames[kElementTypeCount] = {
      L"uint8", L"byte", L"char", L"short", L"uint", L"int", L"long", L"float", L"double", L"Object"};
  return elementType_ < kElementTypeCount ? kNames[elementType_] : L"Object";
}

void CMTypedArrayPointerClass::Initialize(CMContext *ctx) {
  if (GetBaseClass() == nullptr && ctx != nullptr) {
    CMClass *base = elementType_ == kElementUint8 ? ctx->GetCachedClass(kCachedObject)
                                                  : ctx->GetCachedClass(kCachedTypedPointer);
    if (base != nullptr && base != this) SetBaseClass(ctx, base);
  }
  CMClass::Initialize(ctx);
}

void CMTypedArrayPointerClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, ctx->NewTypedArrayPointer(nullptr, elementType_, 0, -1));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"int length", &ConstructLength);
  declare.Constructor(L"Uint8Pointer ptr", &ConstructPointer);
  declare.Constructor(L"ArrayBuffer buf, int iOffset = 0, int nLength = -1", &ConstructBuffer);
  declare.Method(L"getBuffer", L"ArrayBuffer", L"", &GetBuffer, kNativeConst);
  declare.Method(L"getOffset", L"int", L"", &GetOffset, kNativeConst);
  declare.Method(L"getBytes", L"int", L"", &GetBytes, kNativeConst);
  declare.Method(L"length", L"int", L"", &Length, kNativeConst);
}

CMObject *CMTypedArrayPointerClass::NewDefaultValue(CMContext *ctx) {
  return ctx->NewTypedArrayPointer(nullptr, elementType_, 0, -1);
}

}  // namespace Calmeth
