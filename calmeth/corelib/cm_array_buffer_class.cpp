#include "calmeth/corelib/cm_array_buffer_class.h"

#include <algorithm>
#include <cstring>

#include "calmeth/corelib/cm_native_arguments.h"
#include "calmeth/corelib/cm_typed_array_pointer_class.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "system/string/s_parser_error_tracer.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMArrayBufferClass, "Calmeth::CMArrayBufferClass", CMClass)

namespace {

namespace A = NativeArguments;

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  auto *buffer = BSLCast<CMArrayBuffer>(self);
  if (buffer == nullptr) {
    A::RaiseWrongThis(ctx, L"ArrayBuffer", nullptr);
    return nullptr;
  }
  ResizeBufferOrRaise(ctx, buffer, A::Integer(arguments, count, 0));
  return nullptr;
}

CMObject *Length(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  auto *buffer = BSLCast<CMArrayBuffer>(self);
  if (buffer == nullptr) {
    A::RaiseWrongThis(ctx, L"ArrayBuffer", L"length");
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
  auto *destination = BSLCast<CMTypedArrayPointer>(A::Object(arguments, count, 0));
  if (destination == nullptr) {
    ctx->ThrowException(L"ArrayBuffer.memset 関数の引数が null です", L"NullPointerException");
    return nullptr;
  }
  const auto fill = static_cast<uint8_t>(A::Integer(arguments, count, 1));
  // A negative count means: up to the pointer's end.
  const auto wanted = static_cast<uint64_t>(A::Integer(arguments, count, 2));
  uint8_t *at = WindowOf(destination);
  if (at == nullptr) return nullptr;
  std::memset(at, fill, std::min(destination->GetByteLength(), wanted));
  return nullptr;
}

CMObject *Memmove(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  auto *destination = BSLCast<CMTypedArrayPointer>(A::Object(arguments, count, 0));
  auto *source = BSLCast<CMTypedArrayPointer>(A::Object(arguments, count, 1));
  if (destination == nullptr || source == nullptr) {
    ctx->ThrowException(L"ArrayBuffer.memmove 関数の引数が null です", L"NullPointerException");
    return nullptr;
  }
  const auto wanted = static_cast<uint64_t>(A::Integer(arguments, count, 2));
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
  SSystem::SParserErrorTracer tracer;
  DeclareMethod(ctx, &tracer, L"<init>", nullptr, L"int length", nullptr, &Construct, nullptr, 0, nullptr);
  DeclareMethod(ctx, &tracer, L"length", L"int", L"", nullptr, &Length, nullptr, 32, nullptr);
  DeclareFunction(ctx, &tracer, L"memset", nullptr, L"Uint8Pointer ptrDst, byte fill, int nBytes", nullptr,
                  &Memset, nullptr, nullptr);
  DeclareFunction(ctx, &tracer, L"memmove", nullptr, L"Uint8Pointer ptrDst, Uint8Pointer ptrSrc, int nBytes",
                  nullptr, &Memmove, nullptr, nullptr);
}

}  // namespace Calmeth
