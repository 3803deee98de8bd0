#include "calmeth/corelib/memory/cm_structure_class.h"

#include <cstring>

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_structured_pointer.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMStructureClass, "Calmeth::CMStructureClass", CMStructuredPointerClass)

namespace {


// The structure value and its class, or null after raising the method's message.
CMStructuredPointer *CheckedThis(CMContext *ctx, CMObject *self, const wchar_t *method,
                                 CMStructuredPointerClass *&cls) {
  auto *pointer = BSLCast<CMStructuredPointer>(self);
  cls = nullptr;
  if (pointer == nullptr) {
    if (method != nullptr) {
      RaiseWrongThis(ctx, L"Structure", method);
    } else {
      RaiseOnce(ctx, L"Structure 構築関数の this が Structure ではありません");
    }
    return nullptr;
  }
  cls = pointer->GetStructureClass();
  if (cls == nullptr) {
    ctx->ThrowException(L"構造体情報がありません", nullptr);
    return nullptr;
  }
  return pointer;
}

CMObject *ConstructLength(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMStructuredPointerClass *cls = nullptr;
  CMStructuredPointer *pointer = CheckedThis(ctx, self, nullptr, cls);
  if (pointer == nullptr) return nullptr;
  const int64_t n = CMNativeArguments(arguments, count).GetInteger(0, 1);
  CMArrayBuffer *buffer = pointer->GetBuffer();
  if (buffer == nullptr) {
    CMArrayBuffer *made = cls->NewArrayBuffer(ctx, n);
    if (made != nullptr) pointer->AttachBuffer(made, cls, 0, -1);
    return nullptr;
  }
  const uint64_t size = cls->GetSize();
  if (n < 0 || (size != 0 && static_cast<uint64_t>(n) > CMStructuredPointerClass::kMaxSize / size)) {
    ctx->ThrowException(n < 0 ? L"構造体の個数が負の値です" : L"メモリが不足しています。", nullptr);
    return nullptr;
  }
  const uint64_t bytes = static_cast<uint64_t>(n) * size;
  // The earlier bytes of a buffer that grows keep their values; only the added elements
  // start from the defaults.
  if (!buffer->Resize(static_cast<uint32_t>(bytes))) {
    ctx->ThrowException(L"メモリが不足しています。", nullptr);
    return nullptr;
  }
  const std::vector<uint8_t> &defaults = cls->GetDefaultBytes();
  if (!defaults.empty() && defaults.size() == size) {
    for (uint64_t i = 1; i < static_cast<uint64_t>(n); ++i) {
      std::memcpy(buffer->GetViewAddress() + i * size, defaults.data(), size);
    }
  }
  return nullptr;
}

CMObject *ConstructPointer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMStructuredPointerClass *cls = nullptr;
  CMStructuredPointer *pointer = CheckedThis(ctx, self, nullptr, cls);
  if (pointer != nullptr) {
    CMTypedArrayPointerClass::AttachFromPointer(pointer, CMNativeArguments(arguments, count).GetObject(0));
  }
  return nullptr;
}

CMObject *ConstructBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMStructuredPointerClass *cls = nullptr;
  CMStructuredPointer *pointer = CheckedThis(ctx, self, nullptr, cls);
  if (pointer != nullptr) CMTypedArrayPointerClass::AttachFromBuffer(pointer, arguments, count);
  return nullptr;
}

CMObject *StructureEquals(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMStructuredPointerClass *cls = nullptr;
  CMStructuredPointer *pointer = CheckedThis(ctx, self, L"equals", cls);
  if (pointer == nullptr) return nullptr;
  auto *other = BSLCast<CMStructuredPointer>(CMNativeArguments(arguments, count).GetObject(0));
  if (other == nullptr) return ctx->NewBoolean(false);
  CMStructuredPointerClass *otherClass = other->GetStructureClass();
  if (otherClass == nullptr) {
    ctx->ThrowException(L"構造体情報がありません", nullptr);
    return nullptr;
  }
  const int64_t d = CMStructuredPointerClass::GetBaseOffset(otherClass, cls);
  if (d < 0) {
    SSystem::SString message(otherClass->GetName());
    message += L" から ";
    message += cls->GetName();
    message += L" へキャストできません";
    ctx->ThrowException(message.GetWideCharArray(), nullptr);
    return nullptr;
  }
  const uint64_t size = cls->GetSize();
  const uint8_t *mine = pointer->GetBuffer() != nullptr ? pointer->GetBuffer()->GetViewAddress() : nullptr;
  const uint8_t *theirs = other->GetBuffer() != nullptr ? other->GetBuffer()->GetViewAddress() : nullptr;
  if (pointer->GetByteLength() < size || other->GetByteLength() < static_cast<uint64_t>(d) + otherClass->GetSize() ||
      (size != 0 && (mine == nullptr || theirs == nullptr))) {
    ctx->ThrowException(L"ポインタが領域を超えています", L"IndexOutOfBoundsException");
    return nullptr;
  }
  const bool same = size == 0 || std::memcmp(mine + pointer->GetOffset(),
                                             theirs + other->GetOffset() + static_cast<uint64_t>(d), size) == 0;
  return ctx->NewBoolean(same);
}

CMObject *SizeOf(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  CMObject *argument = CMNativeArguments(arguments, count).GetObject(0);
  auto *cls = BSLCast<CMStructuredPointerClass>(argument);
  if (cls == nullptr) {
    if (auto *pointer = BSLCast<CMStructuredPointer>(argument)) cls = pointer->GetStructureClass();
  }
  return ctx->NewInteger(cls != nullptr ? static_cast<int64_t>(cls->GetSize()) : 0, 7);
}

}  // namespace

void CMStructureClass::DeclareMembers(CMContext *ctx) {
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"int length = 1", &ConstructLength);
  declare.Constructor(L"Uint8Pointer ptr", &ConstructPointer);
  declare.Constructor(L"ArrayBuffer buf, int iOffset = 0, int nLength = -1", &ConstructBuffer);
  declare.Method(L"equals", L"boolean", L"Object obj", &StructureEquals, kNativeConst);
  declare.Function(L"sizeof", L"int", L"Class cls", &SizeOf);
  declare.Function(L"sizeof", L"int", L"Structure cls", &SizeOf);
}

}  // namespace Calmeth
