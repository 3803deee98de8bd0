/*
 * Shows a stretch of a buffer as one or more structures whose size and field table come from a
 * CMStructuredPointerClass. The window itself (buffer_, offset_, length_) belongs to the base
 * class, and the AttachBuffer here sets the class and its size before the base clips the window.
 * Elements and members are new objects over the same bytes, so a number written through SetMember
 * lands in the shared buffer. Assign moves this pointer to another window without copying data,
 * while CloneDeep does copy the buffer.
 */
#include "calmeth/values/memory/cm_structured_pointer.h"

#include <cstring>

#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_element_type.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMStructuredPointer, "Calmeth::CMStructuredPointer", CMTypedArrayPointer)

namespace {

bool IsEmptyPointer(CMObject *value) {
  return value != nullptr && value->GetKind() == kKindPointer && value->Dereference() == nullptr;
}

uint64_t SizeOf(CMStructuredPointerClass *cls) { return cls != nullptr ? cls->GetSize() : 0; }

}  // namespace

CMStructuredPointer::CMStructuredPointer(CMStructuredPointerClass *cls)
    : CMTypedArrayPointer(cls, kElementStructure, kKindStructuredPointer, SizeOf(cls)) {}

CMStructuredPointerClass *CMStructuredPointer::GetStructureClass() const {
  return BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(GetClassField()));
}

void CMStructuredPointer::AttachBuffer(CMArrayBuffer *buffer, CMStructuredPointerClass *cls, uint64_t offset,
                                          int64_t length) {
  // The base leaves the element size alone for kElementStructure, so it has to be set here or the
  // previous class's size would stay in force.
  SetClassField(cls);
  SetElementSize(SizeOf(cls));
  AttachBuffer(buffer, kElementStructure, offset, length);
}

void CMStructuredPointer::Detach() { AttachBuffer(nullptr, kElementStructure, 0, 0); }

SSystem::SString CMStructuredPointer::ElementTypeText() {
  CMClass *cls = GetClassField();
  return cls != nullptr ? cls->GetName() : SSystem::SString(L"<object>");
}

// The inherited Add and Subtract build their results through this override, which keeps them
// structured pointers of the same class.
CMObject *CMStructuredPointer::NewWindow(CMContext *ctx, uint64_t offset, int64_t length) {
  CMObject::AddRef(buffer_);
  return ctx->NewStructuredPointer(GetStructureClass(), buffer_, offset, length);
}

bool CMStructuredPointer::Equals(CMObject *other) {
  if (other == nullptr || IsEmptyPointer(other)) return buffer_ == nullptr;
  auto *pointer = BSLCast<CMStructuredPointer>(other);
  if (pointer == nullptr) return false;
  return pointer->buffer_ == buffer_ && pointer->GetClassField() == GetClassField() &&
         pointer->offset_ == offset_ && pointer->length_ == length_;
}

CMObject *CMStructuredPointer::Clone(CMContext *ctx) {
  return NewWindow(ctx, offset_, static_cast<int64_t>(length_));
}

CMObject *CMStructuredPointer::CloneDeep(CMContext *ctx) {
  if (buffer_ == nullptr) return ctx->NewStructuredPointer(GetStructureClass(), nullptr, 0, 0);
  auto *copy = new CMArrayBuffer(buffer_->GetClassField());
  // The whole view is copied rather than just the window, which keeps offset_ valid in the copy: a
  // window at 16 in a 64-byte view stays at 16 over 64 new bytes.
  const uint64_t length = buffer_->GetViewLength();
  // The limit is checked before the cast: a view of 4294967296 bytes would narrow to 0.
  if (length > UINT32_MAX || !copy->Resize(static_cast<uint32_t>(length))) {
    ctx->ReleaseObject(copy);
    ctx->ThrowException(L"メモリが不足しています。", nullptr);
    return ctx->NewStructuredPointer(GetStructureClass(), nullptr, 0, 0);
  }
  if (length != 0) std::memcpy(copy->GetViewAddress(), buffer_->GetViewAddress(), length);
  return ctx->NewStructuredPointer(GetStructureClass(), copy, offset_, static_cast<int64_t>(length_));
}

CMObject *CMStructuredPointer::GetElement(CMContext *ctx, int32_t index) {
  const uint64_t s = SizeOf(GetStructureClass());
  // Index 1 of 12-byte structures in a 30-byte window passes, as 30 / 12 gives 2; index 2 needs 3
  // and throws. Widening the index before adding 1 keeps the largest int32_t from overflowing.
  if (index < 0 || buffer_ == nullptr || (s != 0 && length_ / s < static_cast<uint64_t>(index) + 1)) {
    ctx->ThrowException(L"指標が範囲外です", L"IndexOutOfBoundsException");
    return nullptr;
  }
  buffer_->AddRef();
  return ctx->NewStructuredPointer(GetStructureClass(), buffer_, offset_ + static_cast<uint64_t>(index) * s,
                                   static_cast<int64_t>(s));
}

CMObject *CMStructuredPointer::SetElement(CMContext *ctx, int32_t, CMObject *value) {
  Raise(ctx, L"構造体配列への代入操作は無効です");
  ctx->ReleaseObject(value);
  return nullptr;
}

uint32_t CMStructuredPointer::GetElementCount() {
  // The class's size as it is now: a template made before the fields holds no elements.
  const uint64_t size = SizeOf(GetStructureClass());
  if (size == 0) return 2147483647;
  const uint64_t n = length_ / size;
  return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

uint32_t CMStructuredPointer::GetLength() { return GetElementCount(); }

CMObject *CMStructuredPointer::GetMember(CMContext *ctx, const wchar_t *name) {
  CMStructuredPointerClass *cls = GetStructureClass();
  const CMStructuredPointerClass::FieldEntry *field = cls != nullptr ? cls->FindField(name) : nullptr;
  if (field == nullptr) return nullptr;
  // The window must hold one whole structure, or a field near its end could lie outside. A pointer
  // stepped past its last element fails here.
  if (length_ < cls->GetSize() || buffer_ == nullptr) {
    Raise(ctx, L"不正な構造体ポインタのメンバ参照です");
    return nullptr;
  }
  const uint64_t base = offset_ + field->offset;
  CMObject *made = nullptr;
  // Each branch adds its own reference, so a field that matches none of them leaves the count
  // unchanged and yields null. For a structure at offset 32 with a field at 4, base is 36.
  if (field->elementType < kElementStructure) {
    buffer_->AddRef();
    made = ctx->NewReferenceNumber(buffer_, base, field->elementType);
  } else if (auto *structure = BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(field->fieldClass))) {
    buffer_->AddRef();
    made = ctx->NewStructuredPointer(structure, buffer_, base, static_cast<int64_t>(field->size));
  } else if (auto *typed = BSLCast<CMTypedArrayPointerClass>(static_cast<CMObject *>(field->fieldClass))) {
    buffer_->AddRef();
    made = ctx->NewTypedArrayPointer(buffer_, typed->GetElementType(), base, static_cast<int64_t>(field->size));
  }
  if (made != nullptr) made->SetDeclaration(field->flags, field->note);
  return made;
}

CMObject *CMStructuredPointer::SetMember(CMContext *ctx, const wchar_t *name, CMObject *value) {
  CMObject *member = GetMember(ctx, name);
  if (member == nullptr) {
    SSystem::SString message;
    if (name != nullptr) message += name;
    message += L" は未定義のメンバです";
    Raise(ctx, message.GetWideCharArray());
    ctx->ReleaseObject(value);
    return nullptr;
  }
  if (value == nullptr) {
    Raise(ctx, L"null を代入しようとしています");
    return member;
  }
  // A successful Assign returns an extra reference; it is released here because the member itself
  // is the result.
  ctx->ReleaseObject(member->Assign(ctx, value));
  ctx->ReleaseObject(value);
  return member;
}

CMObject *CMStructuredPointer::Assign(CMContext *ctx, CMObject *value) {
  CMStructuredPointerClass *own = GetStructureClass();
  if (value == nullptr || IsEmptyPointer(value)) {
    Detach();
    AddRef();
    return this;
  }
  auto *pointer = BSLCast<CMStructuredPointer>(value->Dereference());
  if (pointer == nullptr) {
    Raise(ctx, L"ポインタに変換できません");
    return nullptr;
  }
  CMStructuredPointerClass *from = pointer->GetStructureClass();
  const int64_t d = CMStructuredPointerClass::GetBaseOffset(from, own);
  if (d < 0) {
    Raise(ctx, L"ポインタ型を変換できません");
    return nullptr;
  }
  if (pointer->buffer_ != nullptr && pointer->length_ >= SizeOf(from)) {
    // Between equal classes the full window is kept, so an array stays an array. After a
    // conversion only one structure is shown, because the next would lie SizeOf(from) bytes on,
    // not SizeOf(own). With source offset 32, d of 8 and an own size of 12, the window covers
    // bytes 40 to 51.
    const uint64_t length = from == own ? pointer->length_ : SizeOf(own);
    // The reference is added before attaching, since the source may be this very pointer and
    // attaching releases the old reference.
    CMObject::AddRef(pointer->buffer_);
    const uint64_t offset = pointer->offset_ + static_cast<uint64_t>(d);
    AttachBuffer(pointer->buffer_, own, offset, static_cast<int64_t>(length));
  } else {
    Detach();
  }
  AddRef();
  return this;
}

}  // namespace Calmeth
