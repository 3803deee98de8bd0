/*
 * Keeps an array's elements in one pointer table whose slots are empty, hold an object, or hold a
 * small mark saying that the value lies as a bare word in a parallel table. Stores go through
 * SetElement, which converts to the element class and tries StoreBare before StoreAt; reads
 * through GetElement box a bare slot, so that script and table share one object. Both tables grow
 * together in Reserve, which charges the script heap before allocating and leaves the count to its
 * caller. Changes to the table mostly run under CMValueLock, while replaced or dropped objects are
 * generally released after it ends, because a release may run script code.
 */
#include "calmeth/values/array/cm_array.h"

#include <cstring>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/member/cm_binary_io.h"
#include "calmeth/values/member/cm_script_owner.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_integer_class.h"
#include "calmeth/values/number/cm_number_class.h"
#include "calmeth/values/object/cm_nesting_guard.h"
#include "calmeth/values/object/cm_stored_value.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "calmeth/values/object/cm_value_word.h"
#include "calmeth/values/reference/cm_placeholder.h"
#include "system/memory/script_heap.h"
#include "system/memory/script_limits.h"
#include "system/xml/s_xml_document.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMArray, "Calmeth::CMArray", CMObject)

namespace {

constexpr const wchar_t *kRangeMessage = L"配列の指標が範囲を超えています";
constexpr const wchar_t *kMemoryMessage = L"メモリが不足しています。";

void WriteUTF8(SSystem::SFileInterface *file, const SSystem::SString &text) {
  SSystem::SByteArray bytes;
  text.GetUTF8(bytes);
  if (bytes.count > 0) file->Write(bytes.items, bytes.count);
}

}  // namespace

CMArray::~CMArray() {
  DropElements();
  delete[] elements_;
  delete[] words_;
  // The refund covers the whole capacity, not the count, because Reserve charges by capacity. With
  // 8-byte pointers, 8 slots with words give back 8 * 16 = 128 bytes.
  SSystem::RefundScriptHeap(uint64_t{capacity_} * SlotBytes());
}

uint64_t CMArray::SlotBytes() const { return sizeof(CMObject *) + (words_ != nullptr ? sizeof(BareWord) : 0); }

// Must run whenever elementClass_ changes: TakesBare and NewBox rely on wordKind_, reals_ and
// storedClass_ agreeing with it. Clearing storedClass_ lets the next stored Number of another
// class set it afresh, which is only sound when no slot still carries a stored mark.
void CMArray::NoteElementClass() {
  auto *object = static_cast<SSystem::SObject *>(elementClass_);
  auto *integers = elementClass_ != nullptr ? BSLCast<CMIntegerClass>(object) : nullptr;
  wordKind_ = integers != nullptr ? CMInteger::CheckedKind(integers->GetIntegerKind()) : -1;
  reals_ = elementClass_ != nullptr && BSLCast<CMNumberClass>(object) != nullptr;
  storedClass_ = nullptr;
}

// Elements already present are not converted to the new class; only later stores are. words_ also
// stays allocated when the new class takes no words, and Reserve then keeps growing it so that
// SlotBytes still matches what was charged.
void CMArray::SetElementClass(CMClass *cls) {
  // Bare words are values of the classes they were stored under.
  BoxAll();
  elementClass_ = cls;
  NoteElementClass();
}

// The caller must have checked that the slot is bare. The mark picks both the class and the union
// member to read: kBareStoredInt32, for example, gives a CMNumber of storedClass_ filled from the
// integer member.
CMObject *CMArray::NewBox(uint32_t index) const {
  const auto mark = static_cast<BareMark>(reinterpret_cast<uintptr_t>(elements_[index]));
  if (mark == kBareInteger) {
    auto *box = new CMInteger(elementClass_);
    box->Store(LoadValueWord(words_[index].integer), wordKind_);
    return box;
  }
  const bool stored = mark == kBareStoredDouble || mark == kBareStoredInt32;
  auto *box = new CMNumber(stored ? LoadValueWord(storedClass_) : elementClass_);
  if (mark == kBareDouble || mark == kBareStoredDouble) {
    box->StoreDouble(LoadValueWord(words_[index].real));
  } else {
    box->StoreInt32(static_cast<int32_t>(LoadValueWord(words_[index].integer)));
  }
  return box;
}

CMObject *CMArray::BoxAt(uint32_t index) const {
  CMValueLock lock;
  CMObject *element = elements_[index];
  // Tested again under the lock, as another thread may have boxed the slot since the caller
  // looked. That object is then answered, so a position does not end up with two boxes. The new
  // box's reference belongs to the table.
  if (!IsBare(element)) return element;
  element = NewBox(index);
  StoreValueWord(elements_[index], element);
  return element;
}

void CMArray::BoxAll() {
  // Marks are written only where a word table exists, so without one there is nothing to box.
  if (words_ == nullptr) return;
  for (uint32_t i = 0; i < count_; ++i) {
    if (IsBare(LoadValueWord(elements_[i]))) BoxAt(i);
  }
}

CMObject *CMArray::HeldAt(uint32_t index) const {
  CMValueLock lock;
  if (index >= count_) return nullptr;
  CMObject *element = elements_[index];
  // The box is not put into the table: the position stays bare, and a change made to the returned
  // object does not reach the array. BoxAt is the one to use when it must.
  if (IsBare(element)) return NewBox(index);
  CMObject::AddRef(element);
  return element;
}

CMArray::BareMark CMArray::TakesBare(CMObject *value, BareWord &word) {
  // A word has no room for declaration flags or a note, so a value carrying either stays an
  // object.
  if (value == nullptr || value->GetDeclarationFlags() != 0 || value->GetDeclarationNote() != nullptr) return kNotBare;
  // A plain Integer of the element class, as its conversion makes them.
  if (wordKind_ >= 0) {
    // Class and kind must both match because NewBox rebuilds the Integer from elementClass_ and
    // wordKind_ alone; any difference would be lost on boxing.
    if (value->GetKind() != kKindInteger || value->GetClassField() != elementClass_ ||
        static_cast<CMInteger *>(value)->GetIntegerKind() != wordKind_) {
      return kNotBare;
    }
    word.integer = static_cast<CMInteger *>(value)->GetValue();
    return kBareInteger;
  }
  // A Number of the element class (a default) or of the one class conversions give.
  if (!reals_ || value->GetKind() != kKindNumber) return kNotBare;
  CMClass *cls = value->GetClassField();
  const bool stored = cls != elementClass_;
  if (stored) {
    // Read and set as a value word: stores from two threads meet here.
    CMClass *known = LoadValueWord(storedClass_);
    // Only one foreign class can be remembered. If the first such Number has class A, A becomes
    // storedClass_, and a later one of class B is kept as an object. A null class is refused since
    // null in storedClass_ means none met yet.
    if (cls == nullptr || (known != nullptr && cls != known)) return kNotBare;
    if (known == nullptr) StoreValueWord(storedClass_, cls);
  }
  auto *number = static_cast<CMNumber *>(value);
  // The form is part of the mark, so a Number holding integer 3 is boxed again as an integer and
  // one holding 3.0 as a double.
  if (number->IsIntegerForm()) {
    word.integer = number->GetIntegerValue();
    return stored ? kBareStoredInt32 : kBareInt32;
  }
  word.real = number->GetDoubleValue();
  return stored ? kBareStoredDouble : kBareDouble;
}

bool CMArray::StoreBare(uint32_t at, BareWord word, BareMark mark) {
  CMValueLock lock;
  if (at >= count_) {
    if (!Reserve(at + 1)) return false;
    StoreValueWord(count_, static_cast<uint32_t>(at + 1));
  }
  CMObject *element = elements_[at];
  // A position that already has its object is not turned back into a word. SetElement takes the
  // false as the sign to go on to StoreAt, which also reports a refused growth.
  if (element != nullptr && !IsBare(element)) return false;
  // Copies the union's bits through the integer member, whichever member was set. The word goes in
  // before the mark, so an empty slot does not show as bare before its word is there.
  StoreValueWord(words_[at].integer, word.integer);
  StoreValueWord(elements_[at], Mark(mark));
  return true;
}

bool CMArray::MakePosition(CMContext *ctx, uint32_t index) {
  if (TakesWords() && index < limit_ && index < SSystem::MaxScriptElements()) {
    CMObject *value = elementClass_->NewDefaultValue(ctx);
    bool stored = false;
    BareWord word{};
    if (const BareMark mark = TakesBare(value, word); mark != kNotBare) {
      CMValueLock lock;
      // The default was made outside the lock, so another thread may have filled the position
      // meanwhile; its value is then left alone and the path through GetElement below finds it.
      const bool empty = index >= count_ || elements_[index] == nullptr;
      stored = empty && StoreBare(index, word, mark);
    }
    ctx->ReleaseObject(value);
    if (stored) return true;
  }
  // Everything that cannot be made bare takes the ordinary read, whose result is dropped at once.
  // An exception it raised is cleared and becomes the false answer.
  ctx->ReleaseObject(GetElement(ctx, static_cast<int32_t>(index)));
  if (ctx->GetPendingException() == nullptr) return true;
  ctx->ClearPendingException();
  return false;
}

void CMArray::DropElements() {
  // The count goes first: a value's end may look back at this array.
  const uint32_t n = count_;
  StoreValueWord(count_, 0u);
  for (uint32_t i = 0; i < n; ++i) {
    CMObject *value = elements_[i];
    elements_[i] = nullptr;
    // A mark is not an address and owns no reference, so it must not reach ReleaseDirect. Both
    // tables and their capacity stay for the next use.
    if (!IsBare(value)) CMObject::ReleaseDirect(value);
  }
}

// Leaves count_ alone: callers raise it after success. Growth may replace both tables, so slot
// pointers taken before the call must not be used after it.
bool CMArray::Reserve(uint32_t n) {
  if (n > SSystem::MaxScriptElements()) {
    SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kElements, SSystem::ScriptLanguage::kCalmeth);
    return false;
  }
  // Runs even when n already fits the capacity. The new table covers all of capacity_, as the
  // later refund assumes both tables have that length.
  if (TakesWords() && words_ == nullptr && capacity_ != 0) {
    // An element class of bare words given to an array that has its table already.
    if (!SSystem::ChargeScriptHeap(uint64_t{capacity_} * sizeof(BareWord), SSystem::ScriptLanguage::kCalmeth)) return false;
    words_ = new BareWord[capacity_]();
  }
  if (n > capacity_) {
    const uint32_t capacity = CMScriptOwner::GrownCapacity(capacity_, n);
    const bool words = TakesWords() || words_ != nullptr;
    // The slots count against the script heap with every other value.
    const uint64_t slotBytes = uint64_t{capacity - capacity_} * (sizeof(CMObject *) + (words ? sizeof(BareWord) : 0));
    if (!SSystem::ChargeScriptHeap(slotBytes, SSystem::ScriptLanguage::kCalmeth)) return false;
    auto **grown = new CMObject *[capacity]();
    if (count_ != 0) std::memcpy(grown, elements_, sizeof(CMObject *) * count_);
    delete[] elements_;
    elements_ = grown;
    if (words) {
      auto *grownWords = new BareWord[capacity]();
      if (count_ != 0 && words_ != nullptr) std::memcpy(grownWords, words_, sizeof(BareWord) * count_);
      delete[] words_;
      words_ = grownWords;
    }
    capacity_ = capacity;
  }
  // Slots between the count and n are about to become visible and must read as empty.
  for (uint32_t i = count_; i < n; ++i) elements_[i] = nullptr;
  return true;
}

bool CMArray::SetLength(CMContext *ctx, uint32_t n) {
  std::vector<CMObject *> dropped;
  {
    CMValueLock lock;
    if (n >= count_) {
      if (!Reserve(n)) return false;
      StoreValueWord(count_, static_cast<uint32_t>(n));
      return true;
    }
    for (uint32_t i = n; i < count_; ++i) {
      // Bare slots need no release; their marks vanish with the memset below. Null slots do enter
      // the list.
      if (!IsBare(elements_[i])) dropped.push_back(elements_[i]);
    }
    std::memset(elements_ + n, 0, sizeof(CMObject *) * (count_ - n));
    StoreValueWord(count_, static_cast<uint32_t>(n));
  }
  // Let go of outside the lock: a value's end may run script code.
  for (CMObject *value : dropped) ctx->ReleaseObject(value);
  return true;
}

bool CMArray::InsertSlot(uint32_t index) {
  CMValueLock lock;
  const uint32_t p = index < count_ ? index : count_;
  if (count_ == UINT32_MAX || !Reserve(count_ + 1)) return false;
  // The pointers are read only after Reserve, which may have moved the tables. With count 3 and
  // index 1, two entries move from 1 to 2; index 9 would open position 3 and move none.
  std::memmove(elements_ + p + 1, elements_ + p, sizeof(CMObject *) * (count_ - p));
  if (words_ != nullptr) std::memmove(words_ + p + 1, words_ + p, sizeof(BareWord) * (count_ - p));
  // Clearing the pointer is enough to make the slot empty. The word left beside it is not read
  // without a mark.
  elements_[p] = nullptr;
  StoreValueWord(count_, count_ + 1);
  return true;
}

CMObject *CMArray::RemoveAt(uint32_t index) {
  CMValueLock lock;
  if (index >= count_) return nullptr;
  CMObject *value = elements_[index];
  // Boxed before the move, since the shift overwrites this position's word. The fresh box passes
  // to the caller just as the table's own reference does for an object.
  if (IsBare(value)) value = NewBox(index);
  std::memmove(elements_ + index, elements_ + index + 1, sizeof(CMObject *) * (count_ - index - 1));
  if (words_ != nullptr) std::memmove(words_ + index, words_ + index + 1, sizeof(BareWord) * (count_ - index - 1));
  StoreValueWord(count_, count_ - 1);
  // count_ is already lowered, so this is the vacated last slot. With count 4 and index 1, entries
  // 2 and 3 move down and slot 3 loses its leftover copy.
  elements_[count_] = nullptr;
  return value;
}

const wchar_t *CMArray::GetScriptClassName() { return L"Array"; }

CMObject *CMArray::IsInstanceOfName(const wchar_t *className) {
  return className != nullptr && SSystem::CompareWideText(className, L"Array") == 0 ? this : nullptr;
}

CMObject *CMArray::IsInstanceOf(CMClass *cls) {
  CMClass *own = GetClassField();
  return own != nullptr && own->IsDerivedFrom(cls) ? this : nullptr;
}

bool CMArray::IsObject() { return true; }

void CMArray::HoldElements(std::vector<CMObject *> &out) {
  // Held across the whole loop so that the list shows the array at one moment. HeldAt takes the
  // lock again inside it, so the lock has to nest.
  CMValueLock lock;
  out.resize(count_);
  for (uint32_t i = 0; i < count_; ++i) out[i] = HeldAt(i);
}

void CMArray::LetGoOf(CMContext *ctx, std::vector<CMObject *> &held) {
  for (CMObject *value : held) {
    if (ctx != nullptr) {
      ctx->ReleaseObject(value);
    } else {
      CMObject::ReleaseDirect(value);
    }
  }
  held.clear();
}

bool CMArray::ToText(SSystem::SString &out) {
  out = SSystem::SString(L"[");
  CMNestingGuard guard;
  // Ends the recursion for an array that contains itself. The enclosing ToText sees false and
  // leaves that element blank between its commas.
  if (!guard.Entered()) return false;
  std::vector<CMObject *> held;
  HoldElements(held);
  for (uint32_t i = 0; i < held.size(); ++i) {
    if (i > 0) out += L",";
    CMObject *value = held[i];
    SSystem::SString text;
    // An empty or unprintable element keeps its comma, so positions still count: 1, empty, 2 gives
    // [1,,2].
    if (value == nullptr || !value->ToText(text)) continue;
    // Quotes depend on the value behind a reference, so a reference to a string is quoted and
    // escaped like the string itself.
    CMObject *designated = value->Dereference();
    if (designated != nullptr && designated->GetKind() == kKindString) {
      SSystem::SString escaped;
      escaped.EncodeEscapeSequence(text.GetWideCharArray());
      out += L"\"";
      out += escaped;
      out += L"\"";
    } else {
      out += text;
    }
  }
  out += L"]";
  LetGoOf(nullptr, held);
  return true;
}

void CMArray::DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) {
  if (file == nullptr) return;
  SSystem::SString nested;
  if (indent != nullptr) nested += indent;
  nested += L"\t";
  for (uint32_t i = 0; i < count_; ++i) {
    // ElementAt boxes a bare position for good, so dumping an array of bare words fills its table
    // with objects. Empty positions are left out and show only as a gap in the printed indices.
    CMObject *value = ElementAt(i);
    if (value == nullptr) continue;
    SSystem::SString line(L"\r\n");
    if (indent != nullptr) line += indent;
    line += L"[";
    line += SSystem::SString(static_cast<int64_t>(i), 0, 10);
    line += L"] ";
    if (const wchar_t *name = value->GetScriptClassName()) line += name;
    line += L" : ";
    WriteUTF8(file, line);
    value->DumpText(file, depth, nested.GetWideCharArray());
  }
}

void CMArray::VisitHeld(CMHeldVisitor &visitor) {
  for (uint32_t i = 0; i < count_; ++i) {
    // Bare words hold no reference to another value, and a mark passed to the visitor would be
    // taken for an object.
    if (elements_[i] != nullptr && !IsBare(elements_[i])) visitor.Held(elements_[i]);
  }
}

void CMArray::ResetForReuse(CMContext *ctx) {
  const uint32_t n = count_;
  CMObject **elements = elements_;
  // A few slots stay with the recycled array (still counted against the heap): an argument
  // list made for every call then finds its room ready.
  constexpr uint32_t kKeptSlots = 8;
  // An array of 8 slots or fewer keeps its tables and its heap charge; one of 9 or more gives both
  // back.
  const bool keep = capacity_ <= kKeptSlots;
  if (!keep) {
    // Must come before capacity_ and words_ are cleared, because the amount is worked out from
    // them.
    SSystem::RefundScriptHeap(uint64_t{capacity_} * SlotBytes());
    capacity_ = 0;
    elements_ = nullptr;
    delete[] words_;
    words_ = nullptr;
  }
  // The count drops before the releases, so script code run by one of them finds an empty array
  // and not slots being torn down.
  StoreValueWord(count_, 0u);
  for (uint32_t i = 0; i < n; ++i) {
    CMObject *element = elements[i];
    elements[i] = nullptr;
    if (!IsBare(element)) ctx->ReleaseObject(element);
  }
  if (!keep) delete[] elements;
  CMObject::ResetForReuse(ctx);
}

CMObject *CMArray::Copied(CMContext *ctx, bool deep) {
  auto *copy = new CMArray(GetClassField(), limit_, elementClass_);
  CMNestingGuard guard;
  // Past the nesting limit the copy comes back empty, which stops an array that contains itself
  // from being copied without end.
  if (!guard.Entered()) return copy;
  std::vector<CMObject *> held;
  HoldElements(held);
  if (copy->SetLength(ctx, static_cast<uint32_t>(held.size()))) {
    for (uint32_t i = 0; i < held.size() && i < copy->count_; ++i) {
      CMObject *value = held[i];
      CMObject *element = value == nullptr ? nullptr : deep ? value->CloneDeep(ctx) : value->Clone(ctx);
      // SetElement answers with a reference for the caller, separate from the table's, so the
      // result is released here. Going through it also lets copied plain values of a typed array
      // become bare words again.
      ctx->ReleaseObject(copy->SetElement(ctx, static_cast<int32_t>(i), element));
    }
  }
  LetGoOf(ctx, held);
  return copy;
}

CMObject *CMArray::Clone(CMContext *ctx) { return Copied(ctx, false); }
CMObject *CMArray::CloneDeep(CMContext *ctx) { return Copied(ctx, true); }
CMObject *CMArray::Copy(CMContext *ctx) { return CloneDeep(ctx); }

bool CMArray::IsEmptyElement(uint32_t index) const {
  // A bare position holds its word: not empty.
  CMValueLock lock;
  return index < count_ && elements_[index] == nullptr;
}

bool CMArray::StoreIntoEmpty(uint32_t index, CMObject *value) {
  // The value's reference moves into the table, so there is no AddRef; on false it still belongs
  // to the caller.
  CMValueLock lock;
  // A typed array converts what it stores: that is SetElement's.
  if (index >= count_ || index >= limit_ || elementClass_ != nullptr || elements_[index] != nullptr) return false;
  elements_[index] = value;
  return true;
}

CMObject *CMArray::GetElement(CMContext *ctx, int32_t index) {
  // A negative index widens to beyond any limit.
  const uint64_t at = static_cast<uint64_t>(static_cast<int64_t>(index));
  {
    CMValueLock lock;
    // An element that exists is answered before the limit is looked at, so lowering the limit does
    // not hide it. The limit governs only making new positions.
    if (at < count_ && elements_[at] != nullptr) {
      // The script holds the element from here on: a bare one gets its object.
      CMObject *element = IsBare(elements_[at]) ? BoxAt(static_cast<uint32_t>(at)) : elements_[at];
      element->AddRef();
      return element;
    }
  }
  if (at >= limit_ || at >= SSystem::MaxScriptElements()) {
    // Being inside the array's own limit here means the script-wide element limit was hit, which
    // is noted separately. Both cases raise the range message and still return an empty reference.
    if (at < limit_) {
      SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kElements, SSystem::ScriptLanguage::kCalmeth);
    }
    CMObject *empty = ctx->NewReference(nullptr);
    Raise(ctx, kRangeMessage);
    return empty;
  }
  // An untyped array has no default to create, so the position stays empty and the caller gets a
  // reference object naming array and index. The AddRef is for that object.
  if (elementClass_ == nullptr) {
    AddRef();
    return new CMReferenceElement(this, index);
  }
  CMObject *value = elementClass_->NewDefaultValue(ctx);
  // Normally stays null, but another thread may have filled the position since the check above;
  // what it put there is released after StoreAt has let go of the lock.
  CMObject *old = nullptr;
  if (!StoreAt(static_cast<uint32_t>(at), value, old)) {
    ctx->ReleaseObject(value);
    CMObject *empty = ctx->NewReference(nullptr);
    Raise(ctx, kMemoryMessage);
    return empty;
  }
  ctx->ReleaseObject(old);
  return value;
}

bool CMArray::StoreAt(uint32_t at, CMObject *value, CMObject *&old) {
  CMValueLock lock;
  if (at >= count_) {
    if (!Reserve(at + 1)) return false;
    StoreValueWord(count_, static_cast<uint32_t>(at + 1));
  }
  // A replaced bare word has no reference to hand back, so old is null for it.
  old = IsBare(elements_[at]) ? nullptr : elements_[at];
  StoreValueWord(elements_[at], value);
  CMObject::AddRef(value);
  return true;
}

// Takes over the caller's reference to value and answers the stored value with one for the caller
// to release. An index beyond the limit, negative ones included, gives value back unstored and
// raises nothing, unlike GetElement.
CMObject *CMArray::SetElement(CMContext *ctx, int32_t index, CMObject *value) {
  const uint64_t at = static_cast<uint64_t>(static_cast<int64_t>(index));
  if (at >= limit_) return value;
  if (at >= SSystem::MaxScriptElements()) {
    // Past what one array may hold: stored nowhere, as beyond the limit.
    SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kElements, SSystem::ScriptLanguage::kCalmeth);
    return value;
  }
  if (elementClass_ != nullptr) {
    CMObject *converted = elementClass_->CastObject(ctx, value, false);
    ctx->ReleaseObject(value);
    // A failed conversion raises but does not return; the steps below go on with a null value.
    if (converted == nullptr) {
      SSystem::SString message(elementClass_->GetName());
      message += L" へ型変換できません";
      Raise(ctx, message.GetWideCharArray());
    }
    value = converted;
  }
  value = StoredValueOf(ctx, value);
  // A plain value into a position that holds no object stays a word; the converted value
  // goes back to the caller as a stored one does.
  BareWord word{};
  // In an array of an integer class, a plain 5 stored at an empty position leaves the word 5 and
  // kBareInteger there, while the converted object goes back to the caller without being kept.
  if (const BareMark mark = TakesBare(value, word); mark != kNotBare && StoreBare(static_cast<uint32_t>(at), word, mark)) {
    return value;
  }
  CMObject *old = nullptr;
  if (!StoreAt(static_cast<uint32_t>(at), value, old)) {
    ctx->ReleaseObject(value);
    Raise(ctx, kMemoryMessage);
    return nullptr;
  }
  ctx->ReleaseObject(old);
  return value;
}

// Read without the value lock: another script thread may be changing the array.
uint32_t CMArray::GetElementCount() { return LoadValueWord(count_); }

// Answers the limit, capped to 32 bits, and not the number of elements, which is
// GetElementCount's.
uint32_t CMArray::GetLength() { return limit_ > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(limit_); }

// Takes the element class and deep copies of the elements, while limit_ stays this array's own.
// Answers 1 when source is not an array or the length is refused, otherwise 0.
int32_t CMArray::AssignMembers(CMContext *ctx, CMObject *source) {
  auto *from = BSLCast<CMArray>(source);
  if (from == nullptr) return 1;
  SetElementClass(from->elementClass_);
  if (!SetLength(ctx, from->count_)) return 1;
  for (uint32_t i = 0; i < from->count_; ++i) {
    CMObject *value = from->HeldAt(i);
    CMObject *copy = value != nullptr ? value->CloneDeep(ctx) : nullptr;
    ctx->ReleaseObject(value);
    ctx->ReleaseObject(SetElement(ctx, static_cast<int32_t>(i), copy));
  }
  return 0;
}

// Writes the class name, limit and count, then for each position a 32-bit size followed by that
// many bytes. Only the low 32 bits of the limit are kept.
int32_t CMArray::WriteBinary(CMContext *ctx, SSystem::SFileInterface *file) {
  const SSystem::SString name = elementClass_ != nullptr ? elementClass_->GetName() : SSystem::SString();
  if (!WriteUnits(file, name)) return 1;
  if (!WriteU32(file, static_cast<uint32_t>(limit_)) || !WriteU32(file, count_)) return 1;
  int32_t result = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    const uint64_t p0 = file->GetPosition();
    // Holds the place of the size until it is known. With p0 = 100, p1 = 104 and p2 = 130, 26 is
    // written at 100 and writing goes on from 130.
    if (!WriteU32(file, 0)) return 1;
    const uint64_t p1 = file->GetPosition();
    CMObject *value = HeldAt(i);
    const int32_t written = CMContext::WriteObjectBinary(value, ctx, file);
    ctx->ReleaseObject(value);
    if (written != 0) {
      // Goes back to just after the size, which stays 0, so the next record overwrites the partial
      // one. The remaining elements are still written, but the result is 1.
      file->Seek(static_cast<int64_t>(p1), SSystem::SeekBegin);
      result = 1;
      continue;
    }
    const uint64_t p2 = file->GetPosition();
    file->Seek(static_cast<int64_t>(p0), SSystem::SeekBegin);
    WriteU32(file, static_cast<uint32_t>(p2 - p1));
    file->Seek(static_cast<int64_t>(p2), SSystem::SeekBegin);
  }
  return result;
}

int32_t CMArray::ReadBinary(CMContext *ctx, SSystem::SFileInterface *file) {
  uint32_t n = 0;
  SSystem::SString name;
  if (ReadU32(file, n) && n != 0xFFFFFFFFu && !ReadUnits(file, n, name)) {
    // A name longer than the bytes left takes them all: the limit and count after it are short.
    name = SSystem::SString();
    file->Seek(static_cast<int64_t>(file->GetLength()), SSystem::SeekBegin);
  }
  // Comes before SetLength so that Reserve knows whether a word table is needed. It also boxes old
  // elements, so the loop below finds only objects or nulls to release.
  SetElementClass(name.IsEmpty() ? nullptr : ctx->GetMachine()->FindClass(name.GetWideCharArray()));
  uint32_t limit = 0;
  uint32_t count = 0;
  if (!ReadU32(file, limit) || !ReadU32(file, count)) return 1;
  // Every position takes at least its record size: a count the bytes cannot hold is refused
  // before anything is allocated.
  if (uint64_t{count} * 4 > BytesLeft(file)) return 1;
  limit_ = limit;
  if (!SetLength(ctx, count)) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t size = 0;
    if (!ReadU32(file, size)) continue;
    const uint64_t p = file->GetPosition();
    CMObject *value = CMContext::ReadObjectBinary(ctx, file);
    // The recorded size decides where the next record starts, however many bytes the element's
    // reader took.
    file->Seek(static_cast<int64_t>(p + size), SSystem::SeekBegin);
    CMObject *old = elements_[i];
    // Stored directly, without SetElement: no conversion to the element class takes place and the
    // value stays an object.
    elements_[i] = value;
    ctx->ReleaseObject(old);
  }
  return 0;
}

int32_t CMArray::WriteXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  element->SetAttrInteger(L"limit", static_cast<int64_t>(limit_));
  if (elementClass_ != nullptr) {
    if (SSystem::SXMLDocument *prototype = element->AddElement(L"prototype")) {
      prototype->SetAttrString(L"class", elementClass_->GetWideName());
    }
  }
  SSystem::SXMLDocument *elements = element->AddElement(L"elements");
  if (elements == nullptr) return 0;
  elements->SetAttrInteger(L"length", count_);
  for (uint32_t i = 0; i < count_; ++i) {
    CMObject *value = HeldAt(i);
    // Called for empty positions too, since ReadXML matches children to positions by their order.
    CMContext::WriteObjectXML(value, ctx, elements);
    ctx->ReleaseObject(value);
  }
  return 0;
}

int32_t CMArray::ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  DropElements();
  const int64_t limit = element->GetAttrInteger(L"limit", 0);
  // Outside the 32 bits of the binary form: the nearest end.
  limit_ = limit < 0 ? 0 : limit > UINT32_MAX ? UINT32_MAX : static_cast<uint64_t>(limit);
  SSystem::SXMLDocument *prototype = element->FindElement(SSystem::SXMLDocument::xmlTag, L"prototype");
  const SSystem::SString *name = prototype != nullptr ? prototype->FindAttrText(L"class") : nullptr;
  SetElementClass(name != nullptr ? ctx->GetMachine()->FindClass(SSystem::SString(*name).GetWideCharArray()) : nullptr);
  SSystem::SXMLDocument *elements = element->FindElement(SSystem::SXMLDocument::xmlTag, L"elements");
  if (elements == nullptr) return 0;
  // The writer puts one child per position: a length the children cannot cover is refused
  // before anything is allocated.
  const int64_t length = elements->GetAttrInteger(L"length", 0);
  const uint32_t children = elements->GetChildCount();
  // A length of 10 with 3 children is refused. A length of 2 with 5 children passes, and the loop
  // below grows the array to 5.
  if (length < 0 || static_cast<uint64_t>(length) > children) return 1;
  if (!SetLength(ctx, static_cast<uint32_t>(length))) return 1;
  for (uint32_t k = 0; k < children; ++k) {
    CMObject *value = CMContext::LoadObjectFromXML(ctx, elements->GetChildAt(k));
    if (k >= count_) {
      if (!Reserve(k + 1)) {
        ctx->ReleaseObject(value);
        return 1;
      }
      StoreValueWord(count_, static_cast<uint32_t>(k + 1));
    }
    // DropElements emptied the array and SetLength added only null slots, so no mark can be here
    // to be released as an object.
    CMObject *old = elements_[k];
    elements_[k] = value;
    ctx->ReleaseObject(old);
  }
  return 0;
}

}  // namespace Calmeth
