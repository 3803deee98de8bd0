/*
 * Treats a byte window of a buffer as an array of typed elements and moves that window about
 * without touching the bytes. AttachBuffer clips the window to the buffer's view; Increment and
 * Decrement then shift this object in place, while Add and Subtract return new windows through
 * NewWindow, which a subclass overrides to keep its own kind. Since the view can shrink
 * afterwards, GetElement and GetByteLength ask the buffer again instead of relying on length_
 * alone. Indexed elements are references into the buffer, and SetElement stores through them.
 */
#include "calmeth/values/memory/cm_typed_array_pointer.h"

#include <algorithm>
#include <string>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_element_type.h"
#include "calmeth/values/reference/cm_reference.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMTypedArrayPointer, "Calmeth::CMTypedArrayPointer", CMObject)

namespace {

// A pointer value of the reference family that designates nothing.
bool IsEmptyPointer(CMObject *value) {
  return value != nullptr && value->GetKind() == kKindPointer && value->Dereference() == nullptr;
}

SSystem::SString Decimal(uint64_t value) { return SSystem::SString(std::to_string(value).c_str()); }

}  // namespace

CMTypedArrayPointer::CMTypedArrayPointer(CMClass *cls, uint32_t type)
    : CMTypedArrayPointer(cls, type, kKindTypedArrayPointer, ElementSize(type)) {}

CMTypedArrayPointer::CMTypedArrayPointer(CMClass *cls, uint32_t type, int32_t kind, uint64_t elementSize)
    : CMObject(kind, cls), type_(type), elementSize_(elementSize) {}

CMTypedArrayPointer::~CMTypedArrayPointer() { CMObject::ReleaseDirect(buffer_); }

void CMTypedArrayPointer::AttachBuffer(CMArrayBuffer *buffer, uint32_t type, uint64_t offset, int64_t length) {
  CMArrayBuffer *old = buffer_;
  buffer_ = buffer;
  type_ = type;
  // A structure keeps the size of its class.
  if (type != kElementStructure) elementSize_ = ElementSize(type);
  // Zeroed first so that either early return leaves an empty window. An offset of 20 in a 16-byte
  // view ends with offset 0 and length 0, although the buffer stays attached.
  offset_ = 0;
  length_ = 0;
  CMObject::ReleaseDirect(old);
  if (buffer_ == nullptr) return;
  const uint64_t view = buffer_->GetViewLength();
  if (offset >= view) return;
  offset_ = offset;
  const uint64_t rest = view - offset;
  // With a 16-byte view and offset 4, rest is 12: lengths of -1 and 20 both become 12, and 8 stays
  // 8.
  length_ = length < 0 || static_cast<uint64_t>(length) > rest ? rest : static_cast<uint64_t>(length);
}

const wchar_t *CMTypedArrayPointer::GetScriptClassName() {
  CMClass *cls = GetClassField();
  return cls != nullptr ? cls->GetWideName() : L"TypedPointer";
}

bool CMTypedArrayPointer::IsObject() { return true; }
bool CMTypedArrayPointer::GetBoolean() { return buffer_ != nullptr; }

SSystem::SString CMTypedArrayPointer::ElementTypeText() { return SSystem::SString(ElementTextName(type_)); }

bool CMTypedArrayPointer::ToText(SSystem::SString &out) {
  if (buffer_ == nullptr) {
    out = SSystem::SString(L"null");
    return true;
  }
  SSystem::SString bufferText;
  buffer_->ToText(bufferText);
  out = SSystem::SString(L"pointer:{");
  out += bufferText;
  out += L",offset:";
  out += Decimal(offset_);
  out += L",length:";
  out += Decimal(length_);
  out += L",type:";
  out += ElementTypeText();
  out += L"}";
  return true;
}

bool CMTypedArrayPointer::Equals(CMObject *other) {
  if (other == nullptr || IsEmptyPointer(other)) return buffer_ == nullptr;
  auto *pointer = BSLCast<CMTypedArrayPointer>(other);
  if (pointer == nullptr) return false;
  return pointer->buffer_ == buffer_ && pointer->type_ == type_ && pointer->offset_ == offset_ &&
         pointer->length_ == length_;
}

void CMTypedArrayPointer::ResetForReuse(CMContext *ctx) {
  CMArrayBuffer *old = buffer_;
  buffer_ = nullptr;
  offset_ = 0;
  length_ = 0;
  ctx->ReleaseObject(old);
  CMObject::ResetForReuse(ctx);
}

CMObject *CMTypedArrayPointer::NewWindow(CMContext *ctx, uint64_t offset, int64_t length) {
  CMObject::AddRef(buffer_);
  return ctx->NewTypedArrayPointer(buffer_, type_, offset, length);
}

CMObject *CMTypedArrayPointer::Clone(CMContext *ctx) {
  // The window is copied as it stands: an offset moved past the end stays there.
  CMObject *copy = NewWindow(ctx, offset_, static_cast<int64_t>(length_));
  // AttachBuffer resets an offset at or past the end to 0. Putting the fields back lets Decrement
  // on the copy step back just as it would on the original.
  if (auto *pointer = BSLCast<CMTypedArrayPointer>(copy)) {
    pointer->offset_ = offset_;
    pointer->length_ = length_;
  }
  return copy;
}

// The copy shares the buffer here; CMStructuredPointer overrides this to duplicate the bytes.
CMObject *CMTypedArrayPointer::CloneDeep(CMContext *ctx) { return Clone(ctx); }

uint64_t CMTypedArrayPointer::GetByteLength() const {
  const uint64_t view = buffer_ != nullptr ? buffer_->GetViewLength() : 0;
  return offset_ < view ? std::min(length_, view - offset_) : 0;
}

// buffer_ must not be null, and index must already have passed the window test, which keeps the
// product from wrapping. GetElement orders its conditions that way.
bool CMTypedArrayPointer::BufferCovers(uint64_t index) const {
  const uint64_t length = buffer_->GetViewLength();
  const uint64_t start = offset_ + index * elementSize_;
  return buffer_->GetViewAddress() != nullptr && start <= length && elementSize_ <= length - start;
}

// A 10-byte window of four-byte elements holds 10 / 4 = 2, so index 1 passes, index 2 throws and
// the last two bytes cannot be reached. The zero size is ruled out before the division.
CMObject *CMTypedArrayPointer::GetElement(CMContext *ctx, int32_t index) {
  // The buffer is asked too: a borrowed view may have been emptied under the window.
  if (index < 0 || elementSize_ == 0 || length_ / elementSize_ < static_cast<uint64_t>(index) + 1 ||
      buffer_ == nullptr || !BufferCovers(static_cast<uint64_t>(index))) {
    ctx->ThrowException(L"指標が範囲外です", L"IndexOutOfBoundsException");
    return nullptr;
  }
  buffer_->AddRef();
  return ctx->NewReferenceNumber(buffer_, offset_ + static_cast<uint64_t>(index) * elementSize_, type_);
}

CMObject *CMTypedArrayPointer::SetElement(CMContext *ctx, int32_t index, CMObject *value) {
  CMObject *element = GetElement(ctx, index);
  CMObject *result = element != nullptr ? element->Assign(ctx, value) : nullptr;
  // The element can go because a successful Assign returns a reference of its own. The caller's
  // reference of value is used up even when the index was out of range.
  ctx->ReleaseObject(element);
  ctx->ReleaseObject(value);
  return result;
}

uint32_t CMTypedArrayPointer::GetElementCount() {
  const uint64_t n = elementSize_ != 0 ? length_ / elementSize_ : 0;
  return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

uint32_t CMTypedArrayPointer::GetLength() { return GetElementCount(); }

CMObject *CMTypedArrayPointer::Increment(CMContext *) {
  // The offset moves even when the window is used up, so it can pass the end while length_ stops
  // at 0.
  offset_ += elementSize_;
  length_ = length_ < elementSize_ ? 0 : length_ - elementSize_;
  AddRef();
  return this;
}

CMObject *CMTypedArrayPointer::Decrement(CMContext *) {
  if (elementSize_ < offset_) {
    offset_ -= elementSize_;
    length_ += elementSize_;
  } else {
    // With no more than one element in front, the start moves to 0 and the window grows by just
    // the bytes gained: offset 3, length 8 becomes offset 0, length 11.
    length_ += offset_;
    offset_ = 0;
  }
  // A window stepped past the end and back ends where the buffer does, not where the steps
  // would take it.
  const uint64_t view = buffer_ != nullptr ? buffer_->GetViewLength() : 0;
  // Take a 16-byte view, four-byte elements and offset 20. The first step back gives offset 16 and
  // length 4, cut to 0; the next gives offset 12 and the 4 bytes that are really there.
  length_ = offset_ < view ? std::min(length_, view - offset_) : 0;
  AddRef();
  return this;
}

CMObject *CMTypedArrayPointer::Add(CMContext *ctx, CMObject *other) {
  int64_t n = 0;
  if (other == nullptr || !other->GetInteger(n)) return nullptr;
  const uint64_t d = elementSize_ * static_cast<uint64_t>(n);
  // An n of -1 wraps to a huge d and is refused as well; going back is left to Subtract.
  if (d > length_) return nullptr;
  return NewWindow(ctx, offset_ + d, static_cast<int64_t>(length_ - d));
}

CMObject *CMTypedArrayPointer::Subtract(CMContext *ctx, CMObject *other) {
  int64_t n = 0;
  if (other == nullptr || !other->GetInteger(n)) return nullptr;
  const uint64_t d = elementSize_ * static_cast<uint64_t>(n);
  if (d > offset_) return nullptr;
  // The end of the window stays put: one four-byte element back from offset 8, length 8 gives
  // offset 4, length 12.
  return NewWindow(ctx, offset_ - d, static_cast<int64_t>(length_ + d));
}

CMObject *CMTypedArrayPointer::Equal(CMContext *ctx, CMObject *other) { return ctx->NewBoolean(Equals(other)); }
CMObject *CMTypedArrayPointer::NotEqual(CMContext *ctx, CMObject *other) {
  return ctx->NewBoolean(!Equals(other));
}

CMObject *CMTypedArrayPointer::Assign(CMContext *ctx, CMObject *value) {
  if (value == nullptr || IsEmptyPointer(value)) {
    AttachBuffer(nullptr, type_, 0, 0);
    AddRef();
    return this;
  }
  auto *pointer = BSLCast<CMTypedArrayPointer>(value->Dereference());
  if (pointer != nullptr) {
    // A uint8 pointer takes any source and adopts its type; other types must match exactly.
    if (type_ != kElementUint8 && type_ != pointer->type_) {
      Raise(ctx, L"ポインタ型が一致しません");
      return nullptr;
    }
    CMObject::AddRef(pointer->buffer_);
    // Saved before attaching, because AttachBuffer sets no size for a structure source and pointer
    // may be this very object.
    const uint64_t size = pointer->elementSize_;
    AttachBuffer(pointer->buffer_, pointer->type_, pointer->offset_, static_cast<int64_t>(pointer->length_));
    elementSize_ = size;
    // For a size that is a power of two the mask finds offsets that are not multiples of it: size
    // 4 and offset 6 give 3 & 6 = 2. The pointer is already attached when this is raised.
    if (size != 0 && ((size - 1) & pointer->offset_) != 0) Raise(ctx, L"アライメントエラー");
    AddRef();
    return this;
  }
  // A buffer held by a variable arrives through the variable's pointer: it attaches as a
  // buffer made in the expression itself does.
  if (auto *buffer = BSLCast<CMArrayBuffer>(value->Dereference())) {
    buffer->AddRef();
    AttachBuffer(buffer, type_, 0, -1);
    AddRef();
    return this;
  }
  Raise(ctx, L"ポインタに変換できません");
  return nullptr;
}

}  // namespace Calmeth
