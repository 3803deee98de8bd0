/*
 * Lets scripts assign, merge, index, save, load and dump a keyed collection of objects it owns.
 * Subscripts work in two steps: a name or number is resolved to a position, then GetElementAt or
 * SetElementAt uses that position, so no entry may come or go ahead of it in between. entries_
 * owns the entries with their elements; template_, when set, supplies elements for empty entries
 * and steers assignment. Operations that can fail return null for success, otherwise a message
 * text. Elements may change this hash while they are assigned, saved, dumped or released, so those
 * loops read the count afresh.
 */
#include "lindrel/runtime/containers/bvs_hash.h"

#include <cwchar>
#include <new>
#include <vector>

#include "base/bsl_file_object.h"
#include "base/e_stream_buffer.h"
#include "base/e_string.h"
#include "base/text_encoding.h"
#include "lindrel/runtime/containers/element_copy.h"
#include "lindrel/runtime/files/checked_state_file.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/objects/script_type_part.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSHash, "BVSHash", BVSObject)

namespace {
using Entry = BVSWStrTagArray::Element;

// The order of the entry list's bisection.
int CompareKeys(const EWideString &a, const EWideString &b) {
  return EWideString::Compare(a.GetText(), b.GetText());
}
}  // namespace

BVSHash::BVSHash() : BVSObject(BVSKind::kHash) {}

BVSHash::~BVSHash() {
  // The template pointer is cleared before the entries go, because an element's end may still look
  // at this hash and must not meet a deleted template.
  delete template_;
  template_ = nullptr;
  DeleteEntries();
}

void BVSHash::SetTemplate(BVSObject *elementTemplate) {
  // Setting the template already held must do nothing: the delete below would otherwise free the
  // object that is then kept. Null is accepted and makes the hash untyped; elements already stored
  // stay as they are.
  if (template_ == elementTemplate) return;
  delete template_;
  template_ = elementTemplate;
}

void BVSHash::DeleteEntries() { entries_.RemoveAll(); }

int32_t BVSHash::SetAt(const wchar_t *key, BVSObject *element) {
  int position = -1;
  Entry *entry = entries_.FindOrInsertElement(key, &position);
  if (entry == nullptr) {
    // The element belongs to the hash from the call on, even on failure, so a caller must not
    // touch it after a -1.
    delete element;
    return -1;
  }
  entry->SetValue(element);
  return position;
}

BVSObject *BVSHash::Find(const wchar_t *key, int32_t *position) const {
  int at = -1;
  // The position is worked out only when asked for (it is not where the entry lies).
  Entry *entry = entries_.FindElement(key, position != nullptr ? &at : nullptr);
  // An absent key leaves *position untouched, while an entry without an element sets it and still
  // returns null. A caller that must tell the two apart presets the position to -1.
  if (entry == nullptr) return nullptr;
  if (position != nullptr) *position = at;
  return entry->GetValue();
}

BVSObject *BVSHash::DetachByKey(const wchar_t *key) {
  int at = -1;
  Entry *entry = entries_.FindElement(key, &at);
  if (entry == nullptr || entry->GetValue() == nullptr) return nullptr;
  // Detached before the removal, since RemoveAt deletes the entry together with whatever element
  // it still holds.
  BVSObject *element = entry->DetachValue();
  entries_.RemoveAt(static_cast<uint32_t>(at));
  return element;
}

void BVSHash::CopyFrom(BVSHash *source) {
  // Copies are taken first: adding to this hash while walking it (h += h) would otherwise
  // see its own new entries.
  std::vector<std::pair<EWideString, BVSObject *>> copies;
  for (uint32_t i = 0; i < source->GetCount(); ++i) {
    Entry *entry = source->entries_.GetAt(i);
    // Entries without an element are not carried over, so a copy can be shorter than its source:
    // a, b (empty), c gives two entries.
    if (entry == nullptr || entry->GetValue() == nullptr) continue;
    copies.emplace_back(entry->GetTag(), BVSElements::CopyElement(entry->GetValue()));
  }
  for (auto &[key, element] : copies) SetAt(key.GetText(), element);
}

void BVSHash::SetIntegerAt(const wchar_t *key, int32_t value) {
  // An integer already under the key is changed in place, so pointers to that object stay good; an
  // element of another kind is replaced by a new one.
  BVSObject *held = Find(key);
  if (held != nullptr && held->GetKind() == BVSKind::kInteger) {
    static_cast<BVSInteger *>(held)->SetValue(value);
    return;
  }
  SetAt(key, new BVSInteger(value));
}

void BVSHash::SetStringAt(const wchar_t *key, const wchar_t *text) {
  BVSObject *held = Find(key);
  if (held != nullptr && held->GetKind() == BVSKind::kString) {
    auto *s = static_cast<BVSString *>(held);
    // Compares pointers, not characters: a caller may hand in the string's own text, which must
    // not be written over itself. The position goes back to the start in either case.
    if (s->GetText() != text) s->Stream() = text;
    s->Stream().SetPosition(0);
    return;
  }
  SetAt(key, new BVSString(text));
}

// Walks both lists in key order, with j the place here that the current source entry belongs to.
// Entries before j already match the source. Example: a, c, d here and b, c in the source.
// Trimming to two entries drops d; a sorts before b and is removed; b is inserted at 0 before c;
// then c matches and only its value is assigned. A failure returns midway, with the places before
// j already updated.
const char *BVSHash::AssignElements(BVSContextServices *context, BVSHash *source) {
  if (source == this) return nullptr;
  while (entries_.GetLength() > source->GetCount()) entries_.RemoveAt(entries_.GetLength() - 1);
  uint32_t j = 0;
  for (uint32_t i = 0; i < source->GetCount(); ++i) {
    Entry *from = source->entries_.GetAt(i);
    if (from == nullptr) continue;
    bool equal = false;
    while (j < entries_.GetLength()) {
      const int c = CompareKeys(entries_.GetAt(j)->GetTag(), from->GetTag());
      if (c < 0) {
        entries_.RemoveAt(j);
        continue;
      }
      // The entry at j sorts at or after the source key. When it sorts after, inserting at j keeps
      // the order, as everything before j is smaller.
      equal = c == 0;
      break;
    }
    if (!equal) {
      auto *fresh = new (std::nothrow)
          Entry(from->GetTag().GetText(), from->GetTag().GetLength(), nullptr);
      if (fresh == nullptr || entries_.InsertAt(j, fresh) == nullptr) {
        // InsertAt does not keep an entry it failed to place, so it is still ours to delete.
        delete fresh;
        return "メモリが不足しています。";
      }
    }
    Entry *to = entries_.GetAt(j);
    if (from->GetValue() != nullptr) {
      BVSObject *slot = to->GetValue();
      // The slot is passed by address because the assignment may put another object in it; a newly
      // made entry starts with a null slot.
      if (const char *message =
              BVSElements::AssignContainerElement(context, &slot, from->GetValue(), template_)) {
        return message;
      }
      // The element's assignment may have changed this hash: store only into an entry
      // that is still at its place.
      if (j < entries_.GetLength() && entries_.GetAt(j) == to) {
        to->SetValue(slot);
      } else if (slot != nullptr && slot != to->GetValue()) {
        delete slot;
      }
    } else {
      to->SetValue(nullptr);
    }
    ++j;
  }
  while (entries_.GetLength() > j) entries_.RemoveAt(entries_.GetLength() - 1);
  return nullptr;
}

const wchar_t *BVSHash::GetTypeName() const { return L"Hash"; }

BVSObject *BVSHash::Duplicate() {
  auto *copy = new (std::nothrow) BVSHash();
  if (copy == nullptr) return nullptr;
  // Entries without an element do not reach the duplicate. The template can be set directly
  // afterwards, as a new hash has none to delete.
  copy->CopyFrom(this);
  copy->template_ = BVSElements::DuplicateTemplate(template_);
  return copy;
}

// A typed hash keeps its entries where keys match and assigns through the template; an untyped one
// is refilled with copies. The source's own template is not taken over in either case. Only a
// successful assignment reaches the release of the source.
const char *BVSHash::Assign(BVSContextServices *context, BVSObject *source) {
  BVSObject *object = FollowReferences(source);
  if (object == nullptr) return BVSMessage::kNoSource;
  // An instance of a script class derived from Hash gives its Hash part.
  if (BVSObject *typed = AsScriptType(object, L"Hash")) object = typed;
  if (object->GetKind() != BVSKind::kHash) return "定義されていない Hash 型への代入です。";
  auto *from = static_cast<BVSHash *>(object);
  if (template_ != nullptr) {
    if (const char *message = AssignElements(context, from)) return message;
  } else if (from != this) {
    // Copies are made before the old entries go: the source may live inside this hash.
    BVSHash fresh;
    fresh.CopyFrom(from);
    DeleteEntries();
    // Copies once more out of the temporary hash, which deletes its own elements when it leaves
    // the scope.
    CopyFrom(&fresh);
  }
  // Tests the operand as passed, not the object it led to: a reference to this hash may be
  // released, the hash itself may not.
  if (context != nullptr && source != this) context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSHash::UnaryOperation(BVSContextServices *, uint32_t) {
  return "定義されていない Hash 型の単項演算子です。";
}

const char *BVSHash::BinaryOperation(BVSContextServices *context, uint32_t code,
                                     BVSObject *operand) {
  BVSObject *object = FollowReferences(operand);
  if (object == nullptr) return BVSMessage::kNoSource;
  if (code != BVSOp::kAdd || object->GetKind() != BVSKind::kHash) {
    return "定義されていない Hash 型への演算です。";
  }
  // Merges in place, the operand winning where keys meet: {a:1, b:2} plus {b:5, c:7} gives {a:1,
  // b:5, c:7}. The template is not consulted, so the copies go in as they are.
  CopyFrom(static_cast<BVSHash *>(object));
  if (context != nullptr && operand != this) context->ReleaseTemporary(operand);
  return nullptr;
}

const char *BVSHash::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) {
  return "定義されていない Hash 型の比較です。";
}

const char *BVSHash::ResolveElementIndex(int32_t *elementIndex, int32_t subscript) {
  // The cast turns a negative subscript into a huge one, so one test covers both ends: -1 becomes
  // 4294967295. An empty hash refuses every subscript.
  if (static_cast<uint32_t>(subscript) >= GetCount()) return "Hash 型の指標が範囲外です。";
  *elementIndex = subscript;
  return nullptr;
}

// Naming a missing key adds an entry without an element, so even a lookup can raise the count. The
// position holds only until the list changes: with "b" at 0, adding "a" moves "b" to 1.
const char *BVSHash::ResolveElementName(int32_t *elementIndex, const wchar_t *name) {
  int at = -1;
  if (entries_.FindOrInsertElement(name, &at) == nullptr) return "メモリが不足しています。";
  *elementIndex = at;
  return nullptr;
}

const char *BVSHash::ResolveKeyedElement(BVSObject **element, int32_t *elementIndex, const wchar_t *name) {
  *element = nullptr;
  Entry *entry = entries_.FindOrInsertElement(name, nullptr);
  if (entry == nullptr) return "メモリが不足しています。";
  // Typed elements are made on first access, so an entry can stay empty until someone asks for it.
  if (entry->GetValue() == nullptr && template_ != nullptr) {
    entry->SetValue(BVSElements::DuplicateTemplate(template_));
  }
  *element = entry->GetValue();
  // Worked out only when there is no element to return, as finding a position can mean searching
  // the entry's chunk.
  if (*element == nullptr) *elementIndex = static_cast<int32_t>(entries_.PositionOf(entry));
  return nullptr;
}

// Not a pure read: an empty entry of a typed hash gets its element here. A negative or too large
// index finds no entry and gives null.
BVSObject *BVSHash::GetElementAt(int32_t elementIndex) {
  Entry *entry = entries_.GetAt(static_cast<uint32_t>(elementIndex));
  if (entry == nullptr) return nullptr;
  if (entry->GetValue() == nullptr && template_ != nullptr) {
    entry->SetValue(BVSElements::DuplicateTemplate(template_));
  }
  return entry->GetValue();
}

BVSObject *BVSHash::SetElementAt(int32_t elementIndex, BVSObject *value) {
  Entry *entry = entries_.GetAt(static_cast<uint32_t>(elementIndex));
  // Without an entry the value is neither stored nor deleted, unlike in SetAt, which deletes what
  // it cannot store.
  if (entry == nullptr) return nullptr;
  entry->SetValue(value);
  return value;
}

const char *BVSHash::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                           const wchar_t *name) {
  // The containers word a missing member without "メンバ".
  return BVSRuntime::ResolveMember(BVSRuntime::MemberTable::kHash, name, functionIndex,
                                   "定義されていない関数を呼び出しています。");
}

const char *BVSHash::SizeOf(int64_t *size) {
  *size = GetCount();
  return nullptr;
}

void BVSHash::LinkChildren() {
  for (uint32_t i = 0; i < GetCount(); ++i) {
    Entry *entry = entries_.GetAt(i);
    if (entry == nullptr || entry->GetValue() == nullptr) continue;
    entry->GetValue()->SetParent(this, static_cast<int32_t>(i));
    entry->GetValue()->LinkChildren();
  }
}

// Covers the elements and then the hash itself, but not the template; Deserialize notifies that
// one separately.
void BVSHash::NotifyReferences(BVSContextServices *context) {
  for (uint32_t i = 0; i < GetCount(); ++i) {
    Entry *entry = entries_.GetAt(i);
    if (entry != nullptr && entry->GetValue() != nullptr) entry->GetValue()->NotifyReferences(context);
  }
  BVSObject::NotifyReferences(context);
}

const char *BVSHash::ResolveLoadedReferences(BVSContextServices *context) {
  for (uint32_t i = 0; i < GetCount(); ++i) {
    Entry *entry = entries_.GetAt(i);
    BVSObject *element = entry != nullptr ? entry->GetValue() : nullptr;
    if (element != nullptr) BVSElements::ResolveChild(this, i, element, context);
  }
  // Only the template's message can reach the caller.
  return template_ != nullptr ? template_->ResolveLoadedReferences(context) : nullptr;
}

// Writes the count, then a key and an object per entry, and the template last. Load reads in
// exactly this order, so the two must change together.
const char *BVSHash::Serialize(BSLFileObject *file, BVSContextServices *context) {
  KestrinVantleLegacy::CheckedStateFile checked(file);
  const uint32_t count = GetCount();
  if (file->Write(&count, 4) != 4) checked.MarkFailed();
  // The count is read again on every step: an element's saving may change this hash.
  for (uint32_t i = 0; i < GetCount(); ++i) {
    Entry *entry = entries_.GetAt(i);
    if (entry == nullptr) {
      // Stands where Load expects a key's length, and Load refuses it.
      const uint32_t none = 0xFFFFFFFF;
      if (!checked.Failed() && file->Write(&none, 4) != 4) checked.MarkFailed();
      continue;
    }
    if (checked.Failed() || !file->WriteWideString(entry->GetTag())) return BVSRuntime::LegacyCodeMessage(1);
    if (const char *message = context->WriteObject(&checked, entry->GetValue())) return message;
    if (checked.Failed()) return BVSRuntime::LegacyCodeMessage(1);
  }
  if (const char *message = context->WriteObject(&checked, template_)) return message;
  return checked.Failed() ? BVSRuntime::LegacyCodeMessage(1) : nullptr;
}

// Expects an empty hash without a template, which Deserialize provides: template_ is overwritten
// without a delete, and the order check reads back entries from the list. A failure may leave some
// entries behind for the caller to clear.
const char *BVSHash::Load(BSLFileObject *file, BVSContextServices *context) {
  KestrinVantleLegacy::CheckedStateFile checked(file);
  uint32_t count = 0;
  if (file->Read(&count, 4) != 4) checked.MarkFailed();
  const uint64_t length = file->GetLargeLength();
  uint64_t position = file->GetLargePosition();
  // Each entry takes at least the 4 bytes of its key length, so 100 bytes left allow a count of 25
  // at most and 26 is refused. Testing length against position first keeps the subtraction from
  // wrapping.
  if (length < position || count > 0x3FFFFFFF || checked.Failed() ||
      (length - position) / 4 < count) {
    return BVSRuntime::LegacyCodeMessage(1);
  }
  if (!entries_.Reserve(count)) return BVSRuntime::LegacyCodeMessage(1);
  std::vector<char16_t> units;
  for (uint32_t i = 0; i < count; ++i) {
    if (checked.Failed()) return BVSRuntime::LegacyCodeMessage(1);
    uint32_t n = 0;
    if (file->Read(&n, 4) != 4) return BVSRuntime::LegacyCodeMessage(1);
    // A place without entry would break the key order every lookup relies on: refused, as
    // is a key that does not sort after the one before it.
    if (n == 0xFFFFFFFF || n > kMaxSavedKeyUnits) return BVSRuntime::LegacyCodeMessage(1);
    position = file->GetLargePosition();
    // Checked before the buffer is sized, so a length beyond the end of the file allocates
    // nothing. With 9 bytes left, n may be 4 at most.
    if (length < position || (length - position) / 2 < n) return BVSRuntime::LegacyCodeMessage(1);
    units.resize(n);
    if (n != 0 && file->Read(units.data(), uint64_t{n} * 2) != uint64_t{n} * 2) {
      return BVSRuntime::LegacyCodeMessage(1);
    }
    EWideString key;
    if (!DecodeUTF16ToWide(units.data(), n, key)) return BVSRuntime::LegacyCodeMessage(1);
    // Equal keys are refused too: after "a", neither a second "a" nor anything sorting before it
    // is accepted.
    if (i > 0 && CompareKeys(entries_.GetAt(i - 1)->GetTag(), key) >= 0) return BVSRuntime::LegacyCodeMessage(1);
    BVSObject *element = nullptr;
    // Until an Entry holds it, the element belongs to this loop, so both early returns below must
    // release it.
    if (const char *message = context->ReadObject(&checked, &element)) {
      context->ReleaseTemporary(element);
      return message;
    }
    if (checked.Failed()) {
      context->ReleaseTemporary(element);
      return BVSRuntime::LegacyCodeMessage(1);
    }
    auto *entry = new (std::nothrow) Entry(key.GetText(), key.GetLength(), element);
    if (entry == nullptr || entries_.Add(entry) == nullptr) {
      delete entry;
      return BVSRuntime::LegacyCodeMessage(1);
    }
  }
  BVSObject *elementTemplate = nullptr;
  if (const char *message = context->ReadObject(&checked, &elementTemplate)) return message;
  template_ = elementTemplate;
  return checked.Failed() ? BVSRuntime::LegacyCodeMessage(1) : nullptr;
}

const char *BVSHash::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  // The notification walks the entries, so it has to come before they are deleted; the same goes
  // for the template.
  auto empty = [&] {
    NotifyReferences(context);
    DeleteEntries();
    if (template_ != nullptr) template_->NotifyReferences(context);
    SetTemplate(nullptr);
  };
  // The old contents go before anything is read, so a failed load does not bring them back: the
  // hash ends up empty and untyped.
  empty();
  const char *result = Load(file, context);
  if (result != nullptr) empty();
  return result;
}

// Writes a count line, then one line per entry, indented one tab deeper than level. An entry "a"
// without an element at level 0 gives a tab and [0] "a" : <nothing>.
const char *BVSHash::DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) {
  EString header = EString::ConcatSuffix(
      EString::ConcatPrefix("要素数 = ", EString(static_cast<int>(GetCount()), 0)), "\r\n");
  out->Write(header.GetText(), header.GetLength());
  const EString indent = EString::Repeat(EString("\t"), static_cast<int>(level));
  // Count and entries are read again on every step: a dump may change the hash.
  for (uint32_t i = 0; i < GetCount(); ++i) {
    EString line = EString::ConcatSuffix(indent, "\t[");
    line = EString::Concatenate(line, EString(static_cast<int>(i), 0));
    line = EString::ConcatSuffix(line, "] ");
    Entry *entry = entries_.GetAt(i);
    if (entry != nullptr) {
      line = EString::ConcatSuffix(line, "\"");
      line = EString::Concatenate(line, EString(entry->GetTag().GetText()));
      line = EString::ConcatSuffix(line, "\" : ");
      out->Write(line.GetText(), line.GetLength());
      BVSObject *element = entry->GetValue();
      if (element != nullptr) {
        EString type = EString::ConcatSuffix(EString(element->GetTypeName()), " : ");
        out->Write(type.GetText(), type.GetLength());
        if (const char *message = element->DumpObject(out, level + 1, context)) return message;
        // The start of the line is already written; emptied so that only the line break, if any,
        // follows the element's dump.
        line = EString();
      } else {
        line = EString("<nothing>");
      }
    } else {
      line = EString::ConcatSuffix(line, ": <nothing>");
    }
    // Breaks separate entries and do not end the dump: the last one gets none.
    if (i + 1 < GetCount()) line = EString::ConcatSuffix(line, "\r\n");
    out->Write(line.GetText(), line.GetLength());
  }
  return nullptr;
}

void BVSHash::Recycle(BVSContextServices *context) {
  // Each element leaves its entry before it goes back: a release that changes this hash
  // finds no element twice, and the walk rereads the count.
  for (uint32_t i = 0; i < GetCount(); ++i) {
    Entry *entry = entries_.GetAt(i);
    BVSElements::Release(context, entry != nullptr ? entry->DetachValue() : nullptr);
  }
  // The entries are empty by now, so this removes just the keys. The template stays, and the hash
  // remains typed.
  DeleteEntries();
}

void *BVSHash::QueryInterface(const wchar_t *id) {
  if (id != nullptr && std::wcscmp(id, L"BVS_HASH_INTERFACE") == 0) {
    // The returned table lies inside this object, so it is good only as long as the hash lives. It
    // is filled again on each request.
    interface_.owner = this;
    BVSHashInterface::Fill(interface_.functions);
    return interface_.functions;
  }
  return BVSObject::QueryInterface(id);
}
