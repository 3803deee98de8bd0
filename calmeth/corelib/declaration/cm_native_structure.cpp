#include "calmeth/corelib/declaration/cm_native_structure.h"

#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_structured_pointer.h"

namespace Calmeth {

namespace {

CMTypedArrayPointer *ViewOf(CMObject *value) {
  if (value == nullptr) return nullptr;
  return BSLCast<CMTypedArrayPointer>(value->Dereference());
}

uint8_t *DataOf(CMTypedArrayPointer *view) {
  if (view == nullptr || view->GetBuffer() == nullptr) return nullptr;
  uint8_t *data = view->GetBuffer()->GetViewAddress();
  return data != nullptr ? data + view->GetOffset() : nullptr;
}

// Drops what a member access raised; an exception pending before it stays.
void DropRaised(CMContext *ctx, bool pendingBefore) {
  if (!pendingBefore && ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

SSystem::SString Message(const wchar_t *head, const wchar_t *tail) {
  SSystem::SString text(head);
  text += tail;
  return text;
}

}  // namespace

uint64_t ViewByteLength(CMObject *value) {
  CMTypedArrayPointer *view = ViewOf(value);
  return DataOf(view) != nullptr ? view->GetByteLength() : 0;
}

uint8_t *ViewBytes(CMObject *value, uint64_t size) {
  CMTypedArrayPointer *view = ViewOf(value);
  uint8_t *data = DataOf(view);
  return data != nullptr && view->GetByteLength() >= size ? data : nullptr;
}

bool ViewCovers(CMObject *value, int64_t count, uint64_t size) {
  if (count < 0) return false;
  CMTypedArrayPointer *view = ViewOf(value);
  if (DataOf(view) == nullptr) return false;
  const uint64_t n = static_cast<uint64_t>(count);
  return size == 0 || n <= view->GetByteLength() / size;
}

uint8_t *StructureThis(CMContext *ctx, CMObject *thisValue, const wchar_t *className, uint64_t size) {
  auto *pointer = BSLCast<CMStructuredPointer>(thisValue);
  if (pointer == nullptr) {
    RaiseOnce(ctx, (Message(L"this が ", className) += L" ではありません").GetWideCharArray());
    return nullptr;
  }
  uint8_t *data = DataOf(pointer);
  if (data == nullptr || pointer->GetByteLength() < size) {
    RaiseOnce(ctx, Message(className, L" の this ポインタが有効ではありません").GetWideCharArray());
    return nullptr;
  }
  return data;
}

uint8_t *StructureArgument(const CMNativeArguments &arguments, uint32_t i, uint64_t size) {
  CMObject *value = arguments.GetObject(i);
  return value != nullptr ? ViewBytes(value, size) : nullptr;
}

bool CheckConstructorThis(CMContext *ctx, CMObject *thisValue, const wchar_t *className) {
  auto *pointer = BSLCast<CMStructuredPointer>(thisValue);
  if (pointer == nullptr) {
    RaiseOnce(ctx, Message(className, L" 構築関数の this が Structure ではありません").GetWideCharArray());
    return false;
  }
  if (pointer->GetStructureClass() == nullptr) {
    RaiseOnce(ctx, L"構造体情報がありません");
    return false;
  }
  return true;
}

uint8_t *ConstructStructure(CMContext *ctx, CMObject *thisValue, const wchar_t *className) {
  if (!CheckConstructorThis(ctx, thisValue, className)) return nullptr;
  auto *pointer = BSLCast<CMStructuredPointer>(thisValue);
  CMStructuredPointerClass *cls = pointer->GetStructureClass();
  CMArrayBuffer *buffer = cls->NewArrayBuffer(ctx, 1);
  if (buffer == nullptr) return nullptr;
  pointer->AttachBuffer(buffer, cls, 0, -1);
  return DataOf(pointer);
}

CMObject *NewStructureResult(CMContext *ctx, const wchar_t *className, uint8_t *&bytes) {
  CMObject *made = ctx->NewStructure(className, 1);
  bytes = DataOf(BSLCast<CMTypedArrayPointer>(made));
  if (made != nullptr && bytes == nullptr) {
    // A structure of no bytes cannot carry a result.
    ctx->ReleaseObject(made);
    return nullptr;
  }
  return made;
}

int64_t ReadMemberInteger(CMContext *ctx, CMObject *value, const wchar_t *name) {
  int64_t number = 0;
  if (value == nullptr) return 0;
  const bool pending = ctx->GetPendingException() != nullptr;
  CMObject *member = value->GetMember(ctx, name);
  if (member != nullptr && member->Dereference() != nullptr && !member->GetInteger(number)) number = 0;
  ctx->ReleaseObject(member);
  DropRaised(ctx, pending);
  return number;
}

double ReadMemberNumber(CMContext *ctx, CMObject *value, const wchar_t *name) {
  double number = 0.0;
  if (value == nullptr) return 0.0;
  const bool pending = ctx->GetPendingException() != nullptr;
  CMObject *member = value->GetMember(ctx, name);
  if (member != nullptr && member->Dereference() != nullptr && !member->GetNumber(number)) number = 0.0;
  ctx->ReleaseObject(member);
  DropRaised(ctx, pending);
  return number;
}

void WriteMemberInteger(CMContext *ctx, CMObject *value, const wchar_t *name, int64_t number) {
  if (value == nullptr) return;
  const bool pending = ctx->GetPendingException() != nullptr;
  ctx->ReleaseObject(value->SetMember(ctx, name, ctx->NewInteger(number, 7)));
  DropRaised(ctx, pending);
}

void WriteMemberNumber(CMContext *ctx, CMObject *value, const wchar_t *name, double number) {
  if (value == nullptr) return;
  const bool pending = ctx->GetPendingException() != nullptr;
  ctx->ReleaseObject(value->SetMember(ctx, name, ctx->NewNumber(number)));
  DropRaised(ctx, pending);
}

CMObject *ReturnThis(CMObject *thisValue) {
  CMObject::AddRef(thisValue);
  return thisValue;
}

}  // namespace Calmeth
