#include "lindrel/runtime/containers/bvs_array.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "base/bsl_file_object.h"
#include "base/e_stream_buffer.h"
#include "base/e_string.h"
#include "base/small_blocks.h"
#include "lindrel/runtime/containers/array_numbers.h"
#include "lindrel/runtime/containers/element_copy.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_type_info.h"
#include "lindrel/runtime/setup/member_names.h"
#include "system/memory/script_limits.h"
#include "lindrel/runtime/objects/script_type_part.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSArray, "BVSArray", BVSObject)

const char BVSArray::kOutOfBounds[] = "配列の境界を越えています。";
const char BVSArray::kDeclaredSize[] = "配列境界サイズを超えています。";
const char BVSArray::kLoadFailed[] = "配列オブジェクトの読み込みに失敗しました。";
const char BVSArray::kOutOfMemory[] = "メモリが不足しています。";

BVSArray::BVSArray() : BVSObject(BVSKind::kArray) {}
BVSArray::BVSArray(int32_t kind) : BVSObject(kind) {}

BVSArray::~BVSArray() {
  delete numbers_;
  numbers_ = nullptr;
  delete template_;
  template_ = nullptr;
  elements_.DeleteAll();
}

void BVSArray::SetTemplate(BVSObject *elementTemplate) {
  if (template_ == elementTemplate) return;
  // The kept numbers are of the old template's kind.
  MakeElementObjects();
  delete template_;
  template_ = elementTemplate;
}

void BVSArray::DeleteElements() {
  delete numbers_;
  numbers_ = nullptr;
  // Each element leaves the list before it is deleted, so an element whose clean-up looks at
  // this array never finds a dangling slot.
  while (elements_.count > 0) {
    BVSObject *last = elements_.items[--elements_.count];
    delete last;
  }
}

void BVSArray::SetDimensions(const int32_t *sizes, int32_t count, BVSObject *elementTemplate) {
  if (count <= 0) return;
  if (count == 1) {
    declaredSize_ = static_cast<uint32_t>(sizes[0]);
    SetTemplate(elementTemplate);
    return;
  }
  auto *inner = new (std::nothrow) BVSArray();
  if (inner == nullptr) {
    delete elementTemplate;
    return;
  }
  inner->SetDimensions(sizes + 1, count - 1, elementTemplate);
  declaredSize_ = static_cast<uint32_t>(sizes[0]);
  SetTemplate(inner);
}

namespace {

// A kept number as the element object the template would have made and the steps changed: a
// copy of it (counted, null past the heap limit), or the element itself, whose count the kept
// value held already (so never refused).
BVSObject *NumberObject(const ArrayNumbers &numbers, uint64_t bits) {
  if (numbers.Real()) return new (std::nothrow) BVSReal(ArrayNumbers::RealOf(bits));
  return new (std::nothrow) BVSInteger(static_cast<int64_t>(bits), numbers.Mask());
}
BVSObject *ElementObject(const ArrayNumbers &numbers, uint64_t bits) {
  if (numbers.Real()) return new BVSReal(ArrayNumbers::RealOf(bits));
  return new BVSInteger(static_cast<int64_t>(bits), numbers.Mask());
}

bool IsPlainValue(int32_t kind) {
  switch (kind) {
    case BVSKind::kArray:
    case BVSKind::kHash:
    case BVSKind::kInteger:
    case BVSKind::kReal:
    case BVSKind::kString:
    case BVSKind::kBuffer:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool BVSArray::AppendArray(BVSArray *source, uint32_t start, int32_t count) {
  if (source == nullptr) return true;
  const uint32_t available = start < source->elements_.count ? source->elements_.count - start : 0;
  const uint32_t wanted =
      count < 0 || static_cast<uint32_t>(count) > available ? available : static_cast<uint32_t>(count);
  if (!elements_.Reserve(uint64_t{elements_.count} + wanted)) return false;
  // Copying reads the source's count again each time: a copy may change it (the source being
  // this array included, whose own appended copies are not copied again).
  for (uint32_t i = 0; i < wanted && start + i < source->elements_.count; ++i) {
    // A copy of millions of elements is one instruction: it gives way to the game's stop.
    if ((i & 0xFFF) == 0xFFF && SSystem::IsScriptStopRequested()) return false;
    BVSObject *element = source->elements_.items[start + i];
    // A kept number is copied as the object it stands for; the source keeps its number.
    const bool kept = source->numbers_ != nullptr && source->numbers_->Has(start + i);
    BVSObject *copy = kept ? NumberObject(*source->numbers_, source->numbers_->At(start + i))
                           : BVSElements::CopyElement(element);
    // A value that has a copy and did not get one found no storage; an object that has no
    // copy (a native one) leaves its slot empty, as ever.
    if ((copy == nullptr && (kept || (element != nullptr && IsPlainValue(element->GetKind())))) ||
        elements_.Add(copy) < 0) {
      delete copy;
      return false;
    }
  }
  return true;
}

void BVSArray::RemoveElements(BVSContextServices *context, int32_t start, int32_t count) {
  MakeElementObjects();
  const uint32_t from = start < 0 ? 0 : static_cast<uint32_t>(start);
  if (from >= elements_.count) return;
  uint32_t n = elements_.count - from;
  if (count >= 0 && static_cast<uint32_t>(count) < n) n = static_cast<uint32_t>(count);
  if (n == 0) return;
  // Taken out first, then released: a released element that looks at this array sees it
  // already closed.
  ObjectList removed;
  if (!removed.Reserve(n)) return;
  for (uint32_t i = 0; i < n; ++i) removed.items[i] = elements_.items[from + i];
  removed.count = n;
  std::memmove(elements_.items + from, elements_.items + from + n,
               (elements_.count - from - n) * sizeof(BVSObject *));
  elements_.count -= n;
  for (uint32_t i = 0; i < n; ++i) BVSElements::Release(context, removed.items[i]);
}

const char *BVSArray::AssignElements(BVSContextServices *context, BVSArray *source) {
  if (source == this) return nullptr;
  // Between two arrays of Integers or of Reals a number the source keeps is copied as a number
  // where this array holds no object for it (one that was handed out stays the object it is
  // and takes the value): neither array's elements become objects.
  const bool numbers = source->numbers_ != nullptr && NumbersForTemplate() != nullptr &&
                       numbers_->Real() == source->numbers_->Real();
  if (!numbers) {
    MakeElementObjects();
    source->MakeElementObjects();
  }
  const uint32_t sourceCount = source->elements_.count;
  if (sourceCount < elements_.count) {
    while (elements_.count > sourceCount) {
      const uint32_t index = --elements_.count;
      if (numbers_ != nullptr && numbers_->Has(index)) numbers_->Drop(index);
      delete elements_.items[index];
      elements_.items[index] = nullptr;
    }
  } else {
    if (!elements_.Reserve(sourceCount)) return "メモリが不足しています。";
    for (uint32_t i = elements_.count; i < sourceCount; ++i) elements_.items[i] = nullptr;
  }
  elements_.count = sourceCount;
  for (uint32_t i = 0; i < elements_.count && i < source->elements_.count; ++i) {
    if ((i & 0xFFF) == 0xFFF && SSystem::IsScriptStopRequested()) return kOutOfMemory;
    BVSObject *from = source->elements_.items[i];
    const bool kept = from == nullptr && numbers && source->numbers_->Has(i);
    if (kept && elements_.items[i] == nullptr) {
      uint64_t bits = source->numbers_->At(i);
      if (!numbers_->Real() && numbers_->Mask() != BVSInteger::kFull) {
        bits = static_cast<uint64_t>(BVSInteger::Normalize(static_cast<int64_t>(bits), numbers_->Mask()));
      }
      if (numbers_->Has(i)) {
        numbers_->At(i) = bits;
        continue;
      }
      if (numbers_->Keep(i, bits)) continue;
    }
    // A kept number of the source goes in as a copy of its object.
    BVSObject *copy = kept ? NumberObject(*source->numbers_, source->numbers_->At(i)) : nullptr;
    if (kept) {
      if (copy == nullptr) return kOutOfMemory;
      from = copy;
    }
    if (from == nullptr) {
      if (numbers_ != nullptr && numbers_->Has(i)) numbers_->Drop(i);
      BVSObject *old = elements_.items[i];
      elements_.items[i] = nullptr;
      delete old;
      continue;
    }
    // A number this array keeps for the slot becomes its object first, which takes the value.
    BVSObject *slot = elements_.items[i];
    if (numbers_ != nullptr && numbers_->Has(i) && (slot = GetElementAt(static_cast<int32_t>(i))) == nullptr) {
      delete copy;
      return kOutOfMemory;
    }
    const char *message = BVSElements::AssignContainerElement(context, &slot, from, template_);
    delete copy;
    if (message != nullptr) return message;
    // An element's assignment may have changed this array: store only within it.
    if (i < elements_.count) elements_.items[i] = slot;
  }
  return nullptr;
}

const wchar_t *BVSArray::GetTypeName() const { return L"Array"; }

BVSObject *BVSArray::Duplicate() {
  auto *copy = new (std::nothrow) BVSArray();
  if (copy == nullptr) return nullptr;
  // A copy short of an element or of its template would pass for the whole array: past the
  // heap limit there is no copy, and the caller answers its failure.
  if (!copy->AppendArray(this, 0, -1)) {
    delete copy;
    return nullptr;
  }
  copy->template_ = BVSElements::DuplicateTemplate(template_);
  if (template_ != nullptr && copy->template_ == nullptr) {
    delete copy;
    return nullptr;
  }
  copy->declaredSize_ = declaredSize_;
  return copy;
}

const char *BVSArray::Assign(BVSContextServices *context, BVSObject *source) {
  BVSObject *object = FollowReferences(source);
  if (object == nullptr) return BVSMessage::kNoSource;
  // An instance of a script class derived from Array gives its Array part.
  if (BVSObject *typed = AsScriptType(object, L"Array")) object = typed;
  if (object->GetKind() != BVSKind::kArray) return "定義されていない Array 型への変換です。";
  auto *from = static_cast<BVSArray *>(object);
  if (template_ != nullptr) {
    if (const char *message = AssignElements(context, from)) return message;
  } else if (from != this) {
    // Copies first, then the old elements go: an element of this array that is the source
    // (or holds it) stays alive while it is copied.
    BVSArray fresh;
    if (!fresh.AppendArray(from, 0, -1)) return "メモリが不足しています。";
    DeleteElements();
    elements_.Clear();
    elements_.items = fresh.elements_.items;
    elements_.count = fresh.elements_.count;
    elements_.capacity = fresh.elements_.capacity;
    fresh.elements_.items = nullptr;
    fresh.elements_.count = fresh.elements_.capacity = 0;
  }
  if (context != nullptr && source != this) context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSArray::UnaryOperation(BVSContextServices *, uint32_t) {
  return "定義されていない Array 型の単項演算子です。";
}

const char *BVSArray::BinaryOperation(BVSContextServices *context, uint32_t code,
                                      BVSObject *operand) {
  if (code != BVSOp::kAdd) return "定義されていない Array 型の演算です。";
  BVSObject *value = operand;
  if (operand != nullptr && operand->GetKind() == BVSKind::kReference) {
    BVSObject *object = FollowReferences(operand);
    if (object != nullptr) {
      value = object->Duplicate();
      if (context != nullptr) context->ReleaseTemporary(operand);
    }
  }
  if (elements_.Add(value) < 0) {
    if (value != operand) delete value;
    return "メモリが不足しています。";
  }
  return nullptr;
}

const char *BVSArray::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) {
  return "定義されていない Array 型の比較演算です。";
}

const char *BVSArray::ResolveElementIndex(int32_t *elementIndex, int32_t subscript) {
  if (static_cast<uint32_t>(subscript) >= declaredSize_) return kOutOfBounds;
  // A typed array makes its elements up to the one referred to: an index past the element
  // limit would take that much memory at once.
  if (template_ != nullptr && static_cast<uint32_t>(subscript) >= SSystem::MaxScriptElements()) {
    SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kElements, SSystem::ScriptLanguage::kLindrel);
    return kOutOfMemory;
  }
  *elementIndex = subscript;
  return nullptr;
}

const char *BVSArray::ResolveElementName(int32_t *, const wchar_t *) {
  return "Array 型の指標は整数型でなければなりません。";
}

BVSObject *BVSArray::GetElementAt(int32_t elementIndex) {
  const auto index = static_cast<uint32_t>(elementIndex);
  BVSObject *element = elements_.GetAt(index);
  if (element != nullptr) return element;
  if (template_ == nullptr || index >= declaredSize_) return nullptr;
  // A kept number is handed out as its object from now on.
  const bool kept = numbers_ != nullptr && numbers_->Has(index);
  BVSObject *made = kept ? ElementObject(*numbers_, numbers_->At(index)) : BVSElements::DuplicateTemplate(template_);
  if (made == nullptr) return nullptr;
  // Storage that cannot be had gives no element, never an exception.
  if (!elements_.SetAt(index, made)) {
    delete made;
    return nullptr;
  }
  if (kept) numbers_->Drop(index);
  return made;
}

ArrayNumbers *BVSArray::NumbersForTemplate() {
  if (numbers_ != nullptr) return numbers_;
  const BSLClassRecord *kind = template_->GetRuntimeClass();
  if (kind == BSL_RUNTIME_CLASS(BVSInteger)) {
    numbers_ = new (std::nothrow) ArrayNumbers(false, static_cast<BVSInteger *>(template_)->GetMask(),
                                               BSLSmallBlocks::BlockSize(sizeof(BVSInteger)));
  } else if (kind == BSL_RUNTIME_CLASS(BVSReal) && static_cast<BVSReal *>(template_)->GetRealKind() == BVSReal::kPlain) {
    numbers_ = new (std::nothrow) ArrayNumbers(true, 0, BSLSmallBlocks::BlockSize(sizeof(BVSReal)));
  }
  return numbers_;
}

uint64_t *BVSArray::FirstPlainElementAt(uint32_t index, ArrayNumbers *&numbers) {
  if (template_ == nullptr || index >= declaredSize_ || elements_.GetAt(index) != nullptr) return nullptr;
  ArrayNumbers *block = NumbersForTemplate();
  if (block == nullptr) return nullptr;
  // The template's value, as its copy would start.
  const uint64_t bits = block->Real() ? ArrayNumbers::Bits(static_cast<BVSReal *>(template_)->GetValue())
                                      : static_cast<uint64_t>(static_cast<BVSInteger *>(template_)->GetValue());
  if (!block->Keep(index, bits)) return nullptr;
  // The list counts the element as a made one would be counted.
  if (index >= elements_.count && !elements_.SetAt(index, nullptr)) {
    block->Drop(index);
    return nullptr;
  }
  numbers = block;
  return &block->At(index);
}

void BVSArray::MakeElementObjects() {
  if (numbers_ == nullptr) return;
  ArrayNumbers *block = numbers_;
  numbers_ = nullptr;
  // These elements exist already, only their form changes: the block's count of them goes with it.
  block->ForEach([&](uint32_t index, uint64_t bits) { elements_.items[index] = ElementObject(*block, bits); });
  delete block;
}

BVSObject *BVSArray::SetElementAt(int32_t elementIndex, BVSObject *value) {
  const auto index = static_cast<uint32_t>(elementIndex);
  if (index >= declaredSize_) return nullptr;
  if (!elements_.SetAt(index, value)) return nullptr;
  if (numbers_ != nullptr && numbers_->Has(index)) numbers_->Drop(index);
  return value;
}

const char *BVSArray::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                            const wchar_t *name) {
  // The containers word a missing member without "メンバ".
  return BVSRuntime::ResolveMember(BVSRuntime::MemberTable::kArray, name, functionIndex,
                                   "定義されていない関数を呼び出しています。");
}

const char *BVSArray::SizeOf(int64_t *size) {
  *size = elements_.count;
  return nullptr;
}

void BVSArray::LinkChildren() {
  MakeElementObjects();
  for (uint32_t i = 0; i < elements_.count; ++i) {
    BVSObject *element = elements_.items[i];
    if (element == nullptr) continue;
    element->SetParent(this, static_cast<int32_t>(i));
    element->LinkChildren();
  }
}

void BVSArray::NotifyReferences(BVSContextServices *context) {
  for (uint32_t i = 0; i < elements_.count; ++i) {
    if (elements_.items[i] != nullptr) elements_.items[i]->NotifyReferences(context);
  }
  BVSObject::NotifyReferences(context);
}

const char *BVSArray::ResolveLoadedReferences(BVSContextServices *context) {
  for (uint32_t i = 0; i < elements_.count; ++i) {
    BVSObject *element = elements_.items[i];
    if (element != nullptr) BVSElements::ResolveChild(this, i, element, context);
  }
  return template_ != nullptr ? template_->ResolveLoadedReferences(context) : nullptr;
}

const char *BVSArray::Serialize(BSLFileObject *file, BVSContextServices *context) {
  MakeElementObjects();
  const uint32_t count = elements_.count;
  file->Write(&count, 4);
  // The count is read again each time: an element's saving may change this array.
  for (uint32_t i = 0; i < elements_.count; ++i) {
    if (const char *message = context->WriteObject(file, elements_.items[i])) return message;
  }
  if (const char *message = context->WriteObject(file, template_)) return message;
  file->Write(&declaredSize_, 4);
  return nullptr;
}

const char *BVSArray::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  uint32_t count = 0;
  if (file->Read(&count, 4) != 4 || count > 0x3FFFFFFF) return kLoadFailed;
  // Each saved element takes at least its kind byte: a count above the bytes left is refused
  // before anything is allocated.
  const uint64_t length = file->GetLength();
  const uint64_t position = file->GetPosition();
  if (length < position || count > length - position) return kLoadFailed;
  DeleteElements();
  if (!elements_.Reserve(count)) return kLoadFailed;
  for (uint32_t i = 0; i < count; ++i) elements_.items[i] = nullptr;
  elements_.count = count;
  for (uint32_t i = 0; i < count && i < elements_.count; ++i) {
    BVSObject *element = nullptr;
    if (const char *message = context->ReadObject(file, &element)) return message;
    elements_.items[i] = element;
  }
  SetTemplate(nullptr);
  BVSObject *elementTemplate = nullptr;
  if (const char *message = context->ReadObject(file, &elementTemplate)) return message;
  template_ = elementTemplate;
  uint32_t size = declaredSize_;
  if (file->Read(&size, 4) == 4) declaredSize_ = size;
  return nullptr;
}

const char *BVSArray::DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) {
  MakeElementObjects();
  EString header = EString::ConcatSuffix(
      EString::ConcatPrefix("要素数 = ", EString(static_cast<int>(elements_.count), 0)), "\r\n");
  out->Write(header.GetText(), header.GetLength());
  const EString indent = EString::Repeat(EString("\t"), static_cast<int>(level));
  // Count and slots are read again on every step: a dump may change the array.
  for (uint32_t i = 0; i < elements_.count; ++i) {
    BVSObject *element = elements_.items[i];
    if (element == nullptr) continue;
    EString piece = EString::Concatenate(indent, EString("\t["));
    piece = EString::Concatenate(piece, EString(static_cast<int>(i), 0));
    piece = EString::ConcatSuffix(piece, "] = ");
    piece = EString::Concatenate(piece, EString(element->GetTypeName()));
    piece = EString::ConcatSuffix(piece, " : ");
    out->Write(piece.GetText(), piece.GetLength());
    element->DumpObject(out, level + 1, context);
    if (i + 1 < elements_.count) out->Write("\r\n", 2);
  }
  return nullptr;
}

void BVSArray::Recycle(BVSContextServices *context) {
  delete numbers_;
  numbers_ = nullptr;
  // Each element leaves the array before it goes back, so a release that looks at this array
  // never reaches a slot past its count.
  while (elements_.count > 0) {
    BVSObject *last = elements_.items[--elements_.count];
    BVSElements::Release(context, last);
  }
}

void *BVSArray::QueryInterface(const wchar_t *id) {
  if (id != nullptr && std::wcscmp(id, L"BVS_ARRAY_INTERFACE") == 0) {
    interface_.owner = this;
    BVSArrayInterface::Fill(interface_.functions);
    return interface_.functions;
  }
  return BVSObject::QueryInterface(id);
}

void BVSArray::UpdateCommonElementType() {
  BVSObject *candidate = nullptr;
  for (uint32_t i = 0; i < elements_.count; ++i) {
    BVSObject *element = elements_.GetAt(i);
    if (element == nullptr) continue;
    if (element->GetKind() == BVSKind::kByName) break;
    if (candidate == nullptr) {
      candidate = element->Duplicate();
      if (candidate == nullptr) return;
      continue;
    }
    if (!BVSTypeInfo::IsSameType(candidate, element)) {
      delete candidate;
      return;
    }
  }
  if (candidate != nullptr) SetTemplate(candidate);
}
