/*
 * Computes the memory layout of script structures and makes, prints and casts their elements. Base
 * structure, interfaces and fields are laid one after another, each step moving size_ forward and
 * raising alignment_, while defaultBytes_ collects the image of one element with its initial
 * values. Setting the base replaces the fields and size gathered so far, so it has to come before
 * the class's own fields, and FinishLayout comes after the last one. New buffers are then filled
 * from the image, and casts move a pointer by the offsets recorded in bases_.
 */
#include "calmeth/corelib/cm_structured_pointer_class.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/member/cm_script_owner.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_element_type.h"
#include "calmeth/values/memory/cm_structured_pointer.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMStructuredPointerClass, "Calmeth::CMStructuredPointerClass",
                            CMTypedArrayPointerClass)

namespace {

// Structures contain one another only so deep; the bound stops a cycle a broken set-up left.
constexpr int32_t kMaxNesting = 256;

}  // namespace

CMStructuredPointerClass::CMStructuredPointerClass(CMClass *metaClass, const wchar_t *name, CMObject *enclosing)
    : CMTypedArrayPointerClass(metaClass, name, kElementStructure, enclosing) {}

CMStructuredPointerClass::~CMStructuredPointerClass() {
  // Every entry holds one reference on its initial value, so code that copies entries from another
  // class must add one per copy.
  for (FieldEntry &field : fields_) CMObject::ReleaseDirect(field.initialValue);
}

// Byte offset of inner's part within outer, 0 when they are the same and -1 when outer does not
// contain it. The search goes depth first and adds offsets on the way back: if outer has B at 16
// and B has C at 8, asking for C gives 24.
int64_t CMStructuredPointerClass::GetBaseOffset(CMStructuredPointerClass *outer, CMStructuredPointerClass *inner) {
  struct Walk {
    static int64_t Of(CMStructuredPointerClass *o, CMStructuredPointerClass *in, int32_t depth) {
      if (o == in) return 0;
      if (o == nullptr || in == nullptr || depth >= kMaxNesting) return -1;
      for (const Base &base : o->bases_) {
        if (base.cls == in) return static_cast<int64_t>(base.offset);
        const int64_t nested = Of(base.cls, in, depth + 1);
        // Zero is a valid offset, the usual one for a base structure, so absence has to be tested
        // as negative.
        if (nested >= 0) return static_cast<int64_t>(base.offset) + nested;
      }
      return -1;
    }
  };
  return Walk::Of(outer, inner, 0);
}

void CMStructuredPointerClass::InsertField(FieldEntry entry) {
  // Sorted by name; a repeated name goes before the one already there.
  auto at = std::lower_bound(fields_.begin(), fields_.end(), entry.name,
                             [](const FieldEntry &field, const SSystem::SString &name) {
                               return CMScriptOwner::CompareName(field.name,
                                                                 const_cast<SSystem::SString &>(name).GetWideCharArray()) < 0;
                             });
  fields_.insert(at, std::move(entry));
}

const CMStructuredPointerClass::FieldEntry *CMStructuredPointerClass::FindField(const wchar_t *name) const {
  auto at = std::lower_bound(fields_.begin(), fields_.end(), name, [](const FieldEntry &field, const wchar_t *key) {
    return CMScriptOwner::CompareName(field.name, key) < 0;
  });
  // lower_bound stops at the first name that is not smaller, which may be a different one. The
  // pointer returned leads into fields_, so it must not be kept across an InsertField.
  if (at == fields_.end() || CMScriptOwner::CompareName(at->name, name) != 0) return nullptr;
  return &*at;
}

void CMStructuredPointerClass::SetBaseStructure(CMContext *ctx, CMClass *base) {
  SetBaseClass(ctx, base);
  auto *structure = BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(base));
  // The layout is taken over only if the base is a structure and SetBaseClass really installed it;
  // otherwise size and fields stay as they were.
  if (structure == nullptr || GetBaseClass() != base) return;
  bases_.push_back(Base{structure, 0});
  // The old entries give up their references before the vector is overwritten, and the copied ones
  // take their own, since both classes will release them in their destructors.
  for (FieldEntry &field : fields_) CMObject::ReleaseDirect(field.initialValue);
  fields_ = structure->fields_;
  for (FieldEntry &field : fields_) CMObject::AddRef(field.initialValue);
  size_ = structure->size_;
  maxFieldAlignment_ = structure->maxFieldAlignment_;
  alignment_ = structure->alignment_;
  // The base's part of an element starts from the base's declared values.
  defaultBytes_ = structure->defaultBytes_;
}

void CMStructuredPointerClass::AddStructureInterface(CMContext *ctx, CMClass *cls) {
  const uint32_t before = GetInterfaceCount();
  AddInterface(ctx, cls, false);
  auto *structure = BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(cls));
  // An unchanged interface count means nothing was added, so no room may be reserved for it
  // either.
  if (structure == nullptr || GetInterfaceCount() == before) return;
  const uint64_t align = structure->alignment_ != 0 ? structure->alignment_ : 1;
  // Rounds the current size up to the interface's alignment: size 12 with alignment 8 gives (12 +
  // 7) / 8 * 8 = 16.
  const uint64_t p = (size_ + align - 1) / align * align;
  bases_.push_back(Base{structure, p});
  size_ = p + structure->size_;
  alignment_ = std::max(alignment_, align);
  // So does the part placed at p, including bytes whose field name an earlier field kept.
  // (A layout past what one buffer holds makes no element: it needs no image.)
  if (!structure->defaultBytes_.empty() && size_ <= kMaxSize) {
    defaultBytes_.resize(std::max<uint64_t>(defaultBytes_.size(), size_), 0);
    std::copy(structure->defaultBytes_.begin(), structure->defaultBytes_.end(),
              defaultBytes_.begin() + static_cast<int64_t>(p));
  }
  for (const FieldEntry &field : structure->fields_) {
    // The first field of a name wins. The interface's bytes are still reserved in full, so its
    // part at p keeps its own layout and casts to it keep working.
    if (FindField(SSystem::SString(field.name).GetWideCharArray()) != nullptr) continue;
    FieldEntry copy = field;
    // Offsets in the interface count from its own start: a field at 4 in a part placed at 16 ends
    // up at 20.
    copy.offset += p;
    CMObject::AddRef(copy.initialValue);
    InsertField(std::move(copy));
  }
}

void CMStructuredPointerClass::DeclareField(CMContext *ctx, const wchar_t *name, CMClass *fieldClass, uint32_t flags,
                                            uint32_t count, CMObject *initialValue, const void *note) {
  struct Natural {
    int32_t slot;
    uint32_t type;
  } static constexpr kNumbers[] = {{kCachedBoolean, kElementUint8}, {kCachedByte, kElementInt8},
                                   {kCachedChar, kElementUint16},   {kCachedShort, kElementInt16},
                                   {kCachedInt, kElementInt32},     {kCachedLong, kElementInt64},
                                   {kCachedFloat, kElementFloat32}, {kCachedDouble, kElementFloat64}};
  // Any class not in the table counts as kElementStructure with 8 bytes, unless it is a structure
  // itself, whose size and alignment are taken below.
  uint32_t type = kElementStructure;
  uint64_t size = 8;
  uint64_t align = 8;
  for (const Natural &row : kNumbers) {
    if (fieldClass != nullptr && fieldClass == ctx->GetCachedClass(row.slot)) {
      type = row.type;
      size = align = ElementSize(row.type);
    }
  }
  if (fieldClass == this) {
    Raise(ctx, L"構造体が入れ子になっています");
    size = size_;
    align = alignment_;
  } else if (auto *structure = BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(fieldClass))) {
    size = structure->size_;
    align = structure->alignment_;
  }
  // Alignment is at least 1, which keeps the division below defined, and at most
  // maxFieldAlignment_: a long under a limit of 4 is aligned to 4.
  align = std::min(std::max<uint64_t>(align, 1), maxFieldAlignment_);
  // Sizes are checked before they are formed: an element larger than one buffer can hold is
  // refused, so no size, offset or default image can wrap or grow without bound.
  const uint64_t start = (size_ + align - 1) / align * align;
  // The order of the tests matters: start is compared first so that kMaxSize - start cannot wrap,
  // and dividing by count avoids forming size * count before it is known to fit.
  if (start > kMaxSize || (count > 0 && size > (kMaxSize - start) / count) || size > kMaxSize - start) {
    Raise(ctx, L"構造体が大きすぎます");
    return;
  }
  FieldEntry field;
  field.name = SSystem::SString(name);
  field.offset = start;
  field.flags = flags;
  field.elementType = type;
  field.fieldClass = fieldClass;
  field.note = note;
  field.size = size;
  // A count of 0 is a plain field, anything above an inline array. An int array of 4 takes 16
  // bytes and gets the cached typed pointer class for int as its class; this needs the cache slots
  // from kCachedTypedPointer on to follow the order of the element types.
  if (count > 0) {
    field.size = size * count;
    if (type != kElementStructure) field.fieldClass = ctx->GetCachedClass(kCachedTypedPointer + type);
    field.elementType = kElementStructure;
  }
  field.initialValue = initialValue;
  CMObject::AddRef(initialValue);
  const uint64_t offset = field.offset;
  const uint64_t fieldSize = field.size;
  InsertField(std::move(field));
  // Size ends at the field without tail padding: after 5 bytes, an int starts at 8 and size_
  // becomes 12.
  size_ = offset + fieldSize;
  alignment_ = std::max(alignment_, align);
  if (initialValue != nullptr) {
    defaultBytes_.resize(std::max<uint64_t>(defaultBytes_.size(), size_), 0);
    StoreInitialValue(ctx, offset, fieldSize, count > 0 ? kElementStructure : type,
                      count > 0 && type != kElementStructure ? ctx->GetCachedClass(kCachedTypedPointer + type) : fieldClass,
                      initialValue);
  } else if (auto *structure = BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(fieldClass));
             structure != nullptr && structure != this && !structure->defaultBytes_.empty() &&
             structure->size_ != 0) {
    defaultBytes_.resize(size_, 0);
    // An inline array of structures repeats the nested image for each of its elements: 48 bytes of
    // a 16-byte structure give 3 copies, at offset, offset + 16 and offset + 32.
    const uint64_t n = std::max<uint64_t>(fieldSize / structure->size_, 1);
    for (uint64_t i = 0; i < n && offset + (i + 1) * structure->size_ <= defaultBytes_.size(); ++i) {
      std::copy(structure->defaultBytes_.begin(), structure->defaultBytes_.end(),
                defaultBytes_.begin() + static_cast<int64_t>(offset + i * structure->size_));
    }
  }
}

// fields_ is sorted by name for lookup, so memory order has to be worked out separately. The
// result holds positions in fields_: with a at 8 and b at 0 it is {1, 0}.
std::vector<uint32_t> CMStructuredPointerClass::GetFieldsInLayoutOrder() const {
  std::vector<uint32_t> order(fields_.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  for (size_t j = 0; j < order.size(); ++j) {
    size_t smallest = j;
    for (size_t k = j + 1; k < order.size(); ++k) {
      if (fields_[order[k]].offset < fields_[order[smallest]].offset) smallest = k;
    }
    std::swap(order[j], order[smallest]);
  }
  return order;
}

// Writes an initial value into the default image at offset. Numbers are written directly; for
// structures and number arrays the value is read as a list and the method calls itself per
// element, with depth bounding the recursion.
void CMStructuredPointerClass::StoreInitialValue(CMContext *ctx, uint64_t offset, uint64_t size, uint32_t type,
                                                 CMClass *cls, CMObject *value, int32_t depth) {
  if (value == nullptr || depth >= kMaxNesting) return;
  if (type < kElementStructure) {
    const uint64_t end = offset + ElementSize(type);
    if (defaultBytes_.size() < end) defaultBytes_.resize(end, 0);
    uint8_t *at = defaultBytes_.data() + offset;
    if (IsFloatingElement(type)) {
      double number = 0;
      if (value->GetNumber(number)) {
        WriteElementNumber(at, type, number);
        return;
      }
    } else {
      int64_t integer = 0;
      if (value->GetInteger(integer)) {
        WriteElementInteger(at, type, integer);
        return;
      }
    }
    Raise(ctx, L"構造体メンバの不正な初期値です");
    return;
  }
  const uint32_t count = value->GetElementCount();
  // This test must precede the one for typed pointers, because a structure class is also a
  // CMTypedArrayPointerClass and would match there too.
  if (auto *structure = BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(cls))) {
    const std::vector<uint32_t> order = structure->GetFieldsInLayoutOrder();
    // List elements are matched to fields by memory position, not by name, and inherited fields
    // take part. Surplus elements are ignored, and a null element leaves its field's bytes
    // untouched.
    for (uint32_t i = 0; i < count && i < order.size(); ++i) {
      CMObject *element = value->GetElement(ctx, static_cast<int32_t>(i));
      CMObject *designated = element != nullptr ? element->Dereference() : nullptr;
      const FieldEntry &field = structure->fields_[order[i]];
      if (designated != nullptr) {
        StoreInitialValue(ctx, offset + field.offset, field.size, field.elementType, field.fieldClass, designated,
                          depth + 1);
      }
      ctx->ReleaseObject(element);
      // Checked after the release, so stopping at a pending exception does not leak the element.
      if (ctx->GetPendingException() != nullptr) return;
    }
    return;
  }
  if (auto *typed = BSLCast<CMTypedArrayPointerClass>(static_cast<CMObject *>(cls))) {
    const uint32_t elementType = typed->GetElementType();
    const uint64_t e = ElementSize(elementType);
    // The room limits the list: 16 bytes of 4-byte elements accept at most 4 values, and a shorter
    // list leaves the rest of the bytes as they are.
    for (uint64_t i = 0; i < count && i < size / e; ++i) {
      CMObject *element = value->GetElement(ctx, static_cast<int32_t>(i));
      CMObject *designated = element != nullptr ? element->Dereference() : nullptr;
      if (designated != nullptr) StoreInitialValue(ctx, offset + i * e, e, elementType, nullptr, designated, depth + 1);
      ctx->ReleaseObject(element);
      if (ctx->GetPendingException() != nullptr) return;
    }
    return;
  }
  Raise(ctx, L"構造体の初期値が不正です");
}

uint64_t CMStructuredPointerClass::GetElementSize() { return size_; }
uint64_t CMStructuredPointerClass::GetElementAlignment() { return alignment_; }
const wchar_t *CMStructuredPointerClass::GetElementTypeName() { return GetWideName(); }

void CMStructuredPointerClass::Initialize(CMContext *ctx) {
  // A base set earlier is kept. Otherwise the cached structure class becomes the base, except for
  // that class itself, which goes under the typed pointer class.
  if (GetBaseClass() == nullptr) {
    CMClass *structure = ctx->GetCachedClass(kCachedStructure);
    SetBaseStructure(ctx, structure != this ? structure : ctx->GetCachedClass(kCachedTypedPointer));
  }
  // The base is set: the class's own step only declares the members and marks it ready.
  CMClass::Initialize(ctx);
}

CMArrayBuffer *CMStructuredPointerClass::NewArrayBuffer(CMContext *ctx, int64_t n) {
  if (n < 0) {
    ctx->ThrowException(L"構造体の個数が負の値です", nullptr);
    return nullptr;
  }
  // Dividing keeps n * size_ from wrapping before the product is narrowed to 32 bits for Resize.
  if (size_ != 0 && static_cast<uint64_t>(n) > kMaxSize / size_) {
    ctx->ThrowException(L"メモリが不足しています。", nullptr);
    return nullptr;
  }
  const uint64_t bytes = static_cast<uint64_t>(n) * size_;
  auto *buffer = new CMArrayBuffer(ctx->GetCachedClass(kCachedArrayBuffer));
  if (!buffer->Resize(static_cast<uint32_t>(bytes))) {
    CMObject::ReleaseDirect(buffer);
    ctx->ThrowException(L"メモリが不足しています。", nullptr);
    return nullptr;
  }
  // The image is used only when it covers exactly one element, which FinishLayout ensures for an
  // image it keeps; a partial one would make memcpy read past its end.
  if (!defaultBytes_.empty() && defaultBytes_.size() == size_) {
    for (uint64_t i = 0; i < static_cast<uint64_t>(n); ++i) {
      std::memcpy(buffer->GetViewAddress() + i * size_, defaultBytes_.data(), size_);
    }
  }
  return buffer;
}

void CMStructuredPointerClass::WriteMemberDeclarations(CMContext *ctx, SSystem::SString &out) {
  CMClass::WriteMemberDeclarations(ctx, out);
  for (uint32_t position : GetFieldsInLayoutOrder()) {
    const FieldEntry &field = fields_[position];
    SSystem::SString line = FormatModifiers(field.flags);
    line += L" ";
    auto *typed = BSLCast<CMTypedArrayPointerClass>(static_cast<CMObject *>(field.fieldClass));
    // Number arrays are stored as kElementStructure with a typed pointer class. Real structures
    // pass both of those tests as well, so the second cast rules them out.
    const bool numberArray = field.elementType == kElementStructure && typed != nullptr &&
                             BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(field.fieldClass)) == nullptr;
    if (numberArray) {
      line += typed->GetElementTypeName();
      line += L" ";
      line += field.name;
      line += L"[";
      const uint64_t e = typed->GetElementSize();
      // The count is recovered from the sizes: 16 bytes of 4-byte elements print as [4].
      if (e != 0) line += SSystem::SString(std::to_wstring(field.size / e).c_str());
      line += L"]";
    } else {
      line += field.fieldClass != nullptr ? field.fieldClass->GetFullName() : SSystem::SString(L"Object");
      line += L" ";
      line += field.name;
      if (field.elementType < kElementStructure) {
        const SSystem::SString initial = FormatInitialValue(field.initialValue);
        if (!initial.IsEmpty()) {
          line += L" = ";
          line += initial;
        }
      }
    }
    out += L"\t";
    out += line;
    out += L" ;\r\n";
  }
}

void CMStructuredPointerClass::DeclareMembers(CMContext *ctx) {
  // The general structure class gets no instance template; the others get a pointer without a
  // buffer.
  if (this == ctx->GetCachedClass(kCachedStructure)) return;
  SetInstanceTemplate(ctx, ctx->NewStructuredPointer(this, nullptr, 0, -1));
}

void CMStructuredPointerClass::FinishLayout(CMContext *) {
  // Tail padding keeps the following element of an array aligned: size 13 with alignment 8 becomes
  // (13 / 8 + 1) * 8 = 16.
  if (alignment_ != 0 && size_ % alignment_ != 0) size_ = (size_ / alignment_ + 1) * alignment_;
  // An image of zeros only is dropped, which spares NewArrayBuffer the copying. Any other is
  // extended over the padding to the full element size that NewArrayBuffer checks for.
  if (std::any_of(defaultBytes_.begin(), defaultBytes_.end(), [](uint8_t b) { return b != 0; })) {
    defaultBytes_.resize(size_, 0);
  } else {
    defaultBytes_.clear();
    defaultBytes_.shrink_to_fit();
  }
}

CMObject *CMStructuredPointerClass::NewDefaultValue(CMContext *ctx) {
  return ctx->NewStructuredPointer(this, nullptr, 0, -1);
}

// A null result means the cast is refused, while a pointer without a buffer is a valid, empty
// result. Successful casts share the original buffer instead of copying bytes.
CMObject *CMStructuredPointerClass::CastObject(CMContext *ctx, CMObject *value, bool explicitCast) {
  CMObject *designated = value != nullptr ? value->Dereference() : nullptr;
  if (designated == nullptr) return ctx->NewStructuredPointer(this, nullptr, 0, -1);
  auto *pointer = BSLCast<CMStructuredPointer>(designated);
  if (pointer == nullptr) return nullptr;
  if (pointer->GetBuffer() == nullptr) return ctx->NewStructuredPointer(this, nullptr, 0, -1);
  auto *from = BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(pointer->GetClassField()));
  if (from == nullptr) return nullptr;
  if (from == this) {
    pointer->AddRef();
    return pointer;
  }
  // Towards a contained structure the pointer moves forward: with this class at 16 inside the
  // source, offset 32 becomes 48. The source must span a whole element of its own class.
  const int64_t d = GetBaseOffset(from, this);
  if (pointer->GetByteLength() >= from->size_ && d >= 0) {
    pointer->GetBuffer()->AddRef();
    return ctx->NewStructuredPointer(this, pointer->GetBuffer(), pointer->GetOffset() + static_cast<uint64_t>(d),
                                     static_cast<int64_t>(size_));
  }
  // The opposite direction needs an explicit cast, as the pointer may not lie inside a larger
  // structure at all.
  const int64_t u = GetBaseOffset(this, from);
  if (!explicitCast || u < 0) return nullptr;
  // Moving back must not pass the buffer's start, and the larger element must end within the bytes
  // the pointer covers: with u 16 and size_ 40, the pointer needs an offset of at least 16 and a
  // length of at least 24.
  if (static_cast<uint64_t>(u) <= pointer->GetOffset() && size_ <= pointer->GetByteLength() + static_cast<uint64_t>(u)) {
    pointer->GetBuffer()->AddRef();
    return ctx->NewStructuredPointer(this, pointer->GetBuffer(), pointer->GetOffset() - static_cast<uint64_t>(u),
                                     static_cast<int64_t>(size_));
  }
  // An explicit cast between related structures that does not fit the memory gives an empty
  // pointer, not a refusal.
  return ctx->NewStructuredPointer(this, nullptr, 0, -1);
}

}  // namespace Calmeth
