#include "calmeth/corelib/memory/cm_array_buffer_class.h"

#include <algorithm>
#include <cstring>

#include "calmeth/corelib/cm_typed_array_pointer_class.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMArrayBufferClass, "Calmeth::CMArrayBufferClass", CMClass)

namespace {


CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  auto *buffer = BSLCast<CMArrayBuffer>(self);
  if (buffer == nullptr) {
    return RaiseOnce(ctx, L"ArrayBuffer 構築関数の this が ArrayBuffer ではありません");
  }
  ResizeBufferOrRaise(ctx, buffer, CMNativeArguments(arguments, count).GetInteger(0));
  return nullptr;
}

CMObject *Length(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  auto *buffer = BSLCast<CMArrayBuffer>(self);
  if (buffer == nullptr) {
    RaiseWrongThis(ctx, L"ArrayBuffer", L"length");
    return nullptr;
  }
  return ctx->NewInteger(static_cast<int64_t>(buffer->GetViewLength()), 7);
}

// The window a pointer designates, or null when it has no bytes to offer.
uint8_t *WindowOf(CMTypedArrayPointer *pointer) {
  CMArrayBuffer *buffer = pointer->GetBuffer();
  if (buffer == nullptr || buffer->GetViewAddress() == nullptr) return nullptr;
  return buffer->GetViewAddress() + pointer->GetOffset();
}

CMObject *Memset(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  auto *destination = BSLCast<CMTypedArrayPointer>(CMNativeArguments(arguments, count).GetObject(0));
  if (destination == nullptr) {
    ctx->ThrowException(L"ArrayBuffer.memset 関数の引数が null です", L"NullPointerException");
    return nullptr;
  }
  const auto fill = static_cast<uint8_t>(CMNativeArguments(arguments, count).GetInteger(1));
  // A negative count means: up to the pointer's end.
  const auto wanted = static_cast<uint64_t>(CMNativeArguments(arguments, count).GetInteger(2));
  uint8_t *at = WindowOf(destination);
  if (at == nullptr) return nullptr;
  std::memset(at, fill, std::min(destination->GetByteLength(), wanted));
  return nullptr;
}

CMObject *Memmove(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  auto *destination = BSLCast<CMTypedArrayPointer>(CMNativeArguments(arguments, count).GetObject(0));
  auto *source = BSLCast<CMTypedArrayPointer>(CMNativeArguments(arguments, count).GetObject(1));
  if (destination == nullptr || source == nullptr) {
    ctx->ThrowException(L"ArrayBuffer.memmove 関数の引数が null です", L"NullPointerException");
    return nullptr;
  }
  const auto wanted = static_cast<uint64_t>(CMNativeArguments(arguments, count).GetInteger(2));
  uint8_t *to = WindowOf(destination);
  uint8_t *from = WindowOf(source);
  if (to == nullptr || from == nullptr) return nullptr;
  std::memmove(to, from, std::min({destination->GetByteLength(), wanted, source->GetByteLength()}));
  return nullptr;
}

}  // namespace

bool ResizeBufferOrRaise(CMContext *ctx, CMArrayBuffer *buffer, int64_t bytes) {
  if (bytes < 0) {
    ctx->ThrowException(L"バッファの長さが負の値です", nullptr);
    return false;
  }
  if (static_cast<uint64_t>(bytes) > UINT32_MAX || !buffer->Resize(static_cast<uint32_t>(bytes))) {
    ctx->ThrowException(L"メモリが不足しています。", nullptr);
    return false;
  }
  return true;
}

void CMArrayBufferClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMArrayBuffer(this));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"int length", &Construct);
  declare.Method(L"length", L"int", L"", &Length, kNativeConst);
  declare.Function(L"memset", nullptr, L"Uint8Pointer ptrDst, byte fill, int nBytes", &Memset);
  declare.Function(L"memmove", nullptr, L"Uint8Pointer ptrDst, Uint8Pointer ptrSrc, int nBytes", &Memmove);
}

}  // namespace Calmeth
