// The context's pools of reusable temporaries, its interned names and the readers with which
// natives take their arguments.
#include <algorithm>
#include "lindrel/runtime/context/hot_code.h"
#include <cwchar>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/setup/object_link_lock.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"

// Draws on the pool alone and never allocates; a kind without a pool gives null.
BVSObject *BVSContext::TakeTemporary(int32_t kind) {
  const int32_t index = PoolIndexOfKind(kind);
  return index < 0 ? nullptr : pools[index]->Take();
}

// Prefers a pooled object and allocates only when the pool hands out none. Null means that the
// kind has no pool or no case below, or that memory ran out, so callers have to test the result.
BVSObject *BVSContext::NewTemporary(int32_t kind) {
  const int32_t index = PoolIndexOfKind(kind);
  if (index < 0) return nullptr;
  if (BVSObject *pooled = pools[index]->Take()) return pooled;
  switch (kind) {
    case BVSKind::kReference:
      return new (std::nothrow) BVSReference();
    case BVSKind::kInteger:
      return new (std::nothrow) BVSInteger();
    case BVSKind::kReal:
      return new (std::nothrow) BVSReal();
    case BVSKind::kString:
      return new (std::nothrow) BVSString();
    case BVSKind::kPointer:
      return new (std::nothrow) BVSPointer();
    case BVSKind::kPointerReference:
      return new (std::nothrow) BVSPointerReference();
    default:
      return nullptr;
  }
}

// Takes the object over: on return it lies in a pool, is kept as a spare or has been deleted, so
// the caller must not touch it again. The quick paths come first, and whatever they turn down
// falls through to the general one at the end.
RUXAL_LINDREL_HOT void BVSContext::ReleaseTemporary(BVSObject *object) {
  if (object == nullptr) return;
  // Most temporaries are operand references: emptied here without the virtual recycle.
  if (object->GetKind() == BVSKind::kReference && static_cast<BVSReference *>(object)->ClearAsOperand()) {
    ETemporaryStack &references = *pools[kReferencePool];
    if (references.IsFull()) {
      delete object;
    } else {
      references.Push(object);
    }
    return;
  }
  // Integers and Reals (no class of theirs recycles anything) nobody refers to go straight
  // back to their pool.
  const int32_t kind = object->GetKind();
  // An object that still has referrers must not take this path: the general one detaches them
  // before pooling.
  if ((kind == BVSKind::kInteger || kind == BVSKind::kReal) && object->GetReferrers() == nullptr) {
    ReleaseNumber(object, kind);
    return;
  }
  // A String nobody refers to (most joins' and members' results) goes back without the
  // virtual call and the pool's look-up; only BVSString has that kind.
  if (kind == BVSKind::kString && object->GetReferrers() == nullptr) {
    ETemporaryStack &strings = *pools[kStringPool];
    // With the pool full, the string falls through to the general path, which recycles and then
    // deletes it.
    if (!strings.IsFull()) {
      static_cast<BVSString *>(object)->RecycleText();
      strings.Push(object);
      return;
    }
  }
  // A class object that goes quietly (a call's parameter copy, a function's own object) is
  // kept for the next object of its class, as a loop body's scope keeps its own.
  if (kind == BVSKind::kByName && KeepQuietStructure(object)) return;
  object->Recycle(this);
  const int32_t index = PoolIndexOfKind(object->GetKind());
  if (index < 0) {
    // The references are notified while the object still exists, hence before the delete.
    object->NotifyReferences(this);
    delete object;
    return;
  }
  ETemporaryStack &pool = *pools[index];
  if (pool.IsFull()) {
    delete object;
    return;
  }
  // Referrers are cut off before the object is pooled; otherwise an old reference would see
  // whatever value the object's next user puts in it. The lock covers the change to the links, and
  // the qualified call picks the base class's version.
  if (object->GetReferrers() != nullptr) {
    BVSRuntime::ObjectLinkLock lock;
    object->BVSObject::DetachReferences(object);
  }
  pool.Push(object);
}

// False leaves the object with ReleaseTemporary, which goes on to recycle it. Only the two kept
// outcomes reach the cast to a structure; the second also tells the keeper that its integers were
// kept.
bool BVSContext::KeepQuietStructure(BVSObject *object) {
  const BVSStructure::QuietLeave leave = BVSStructure::QuietLeaveOf(object, true);
  if (leave != BVSStructure::QuietLeave::kKept && leave != BVSStructure::QuietLeave::kKeptIntegers) return false;
  return KeepSpareStructure(static_cast<BVSStructure *>(object), leave == BVSStructure::QuietLeave::kKeptIntegers);
}

// The new pointer aims at the source's target, not at the source itself, and copies its offsets,
// element type and flag. A null source gives a pointer with none of these set, and a failed
// allocation gives null.
BVSPointer *BVSContext::CreateTemporaryPointer(BVSPointerReference *source) {
  auto *pointer = static_cast<BVSPointer *>(NewTemporary(BVSKind::kPointer));
  if (pointer == nullptr || source == nullptr) return pointer;
  pointer->SetReference(source->GetTarget(), this, source->GetMemberOffset(),
                        source->GetMemberCount(), source->GetFunctionOffset());
  pointer->SetByteOffset(source->GetByteOffset());
  pointer->SetElementType(source->GetElementType());
  pointer->SetFlag(source->GetFlag());
  return pointer;
}

namespace {

// Position of the first entry whose key is not below the text.
template <class Entries>
auto LowerBound(Entries &entries, const wchar_t *text, size_t length) {
  // The binary search relies on the entries being sorted by key; the view lets it compare without
  // copying the text.
  const std::wstring_view key(text, length);
  return std::lower_bound(entries.begin(), entries.end(), key,
                          [](const auto &entry, std::wstring_view k) { return entry.key < k; });
}

}  // namespace

// Equal texts yield the same object for as long as its entry is not replaced, and null shares the
// entry of the empty text. The table owns the string: AddNamedString deletes it on replacement, so
// callers must not delete it.
BVSString *BVSContext::FindNamedStringObject(const wchar_t *text) {
  if (text == nullptr) text = L"";
  const size_t length = std::wcslen(text);
  auto found = LowerBound(namedStrings_, text, length);
  if (found != namedStrings_.end() && found->key == std::wstring_view(text, length)) {
    return found->string;
  }
  auto *string = new (std::nothrow) BVSString(text);
  if (string == nullptr) return nullptr;
  // Inserting at the lower bound keeps the table sorted: with "a" and "c" present, "b" goes in
  // before "c".
  namedStrings_.insert(found, NamedString{std::wstring(text, length), string});
  return string;
}

// The text belongs to the interned string, so it is no longer valid once that string is replaced
// or changed.
const wchar_t *BVSContext::FindNamedString(const wchar_t *text) {
  BVSString *string = FindNamedStringObject(text);
  return string != nullptr ? string->GetText() : nullptr;
}

// Hands the string over to the table, which deletes it when another one replaces it under the same
// key. A null key must come with length 0, because the search reads that many characters.
void BVSContext::AddNamedString(const wchar_t *key, uint32_t length, BVSString *string) {
  if (key == nullptr) key = L"";
  auto found = LowerBound(namedStrings_, key, length);
  if (found != namedStrings_.end() && found->key == std::wstring_view(key, length)) {
    // Adding the same object again must not delete it, or the entry would be left pointing at
    // freed memory. The caches are dropped only when a string is really replaced; a new key leaves
    // them alone.
    if (found->string != string) {
      delete found->string;
      ForgetCodeNames();
    }
    found->string = string;
    return;
  }
  namedStrings_.insert(found, NamedString{std::wstring(key, length), string});
}

void BVSContext::ForgetCodeNames() {
  std::fill(codeNames_.begin(), codeNames_.end(), CodeName{});
  frameRecipes_.Forget();
  numberRuns_.Forget();
  declarations_.Forget();
  scopes_.Forget();
  memberCalls_.Forget();
  DropSpareStructure();
}

namespace {

// The argument at index with references followed; null for a missing one.
BVSObject *ArgumentAt(const ObjectList &arguments, uint32_t index) {
  // A reference that resolves to null counts as a missing argument too, so the readers below then
  // use their default.
  return index < arguments.count ? FollowReferences(arguments.items[index]) : nullptr;
}

}  // namespace

// Returns null on success and a message on failure, in which case out keeps its old value. The
// default stands in for a missing argument only, not for one that cannot be converted.
const char *BVSContext::GetIntegerArgument(int32_t &out, const ObjectList &list, uint32_t index,
                                           int32_t defaultValue) {
  BVSObject *object = ArgumentAt(list, index);
  if (object == nullptr) {
    out = defaultValue;
    return nullptr;
  }
  if (object->GetKind() == BVSKind::kInteger) {
    out = static_cast<int32_t>(static_cast<BVSInteger *>(object)->GetValue());
    return nullptr;
  }
  int64_t value = 0;
  if (object->ToInteger(&value) != nullptr) return BVSMessage::kIntegerArgument;
  // Only the low 32 bits are kept: a converted value of 4294967297 arrives as 1.
  out = static_cast<int32_t>(value);
  return nullptr;
}

// Follows the same contract as GetIntegerArgument; an argument of another kind, an Integer among
// them, goes through ToReal.
const char *BVSContext::GetRealArgument(double &out, const ObjectList &list, uint32_t index,
                                        double defaultValue) {
  BVSObject *object = ArgumentAt(list, index);
  if (object == nullptr) {
    out = defaultValue;
    return nullptr;
  }
  if (object->GetKind() == BVSKind::kReal) {
    out = static_cast<BVSReal *>(object)->GetValue();
    return nullptr;
  }
  double value = 0;
  if (object->ToReal(&value) != nullptr) return kRealArgument;
  out = value;
  return nullptr;
}

const char *BVSContext::GetStringArgument(EWideString &out, const ObjectList &list, uint32_t index,
                                          const wchar_t *defaultText) {
  BVSObject *object = ArgumentAt(list, index);
  if (object == nullptr) {
    out = defaultText != nullptr ? defaultText : L"";
    return nullptr;
  }
  if (object->GetKind() == BVSKind::kString) {
    out = static_cast<BVSString *>(object)->GetText();
    return nullptr;
  }
  // Converts into a local text, so that a failed conversion leaves the caller's out untouched.
  EWideString text;
  if (object->ToString(&text) != nullptr) return kStringArgument;
  out = text;
  return nullptr;
}

// Neither converts nor reports: a missing argument and one of the wrong type both come back as
// null. The result is what IsTypeOf hands back, which callers should use in place of the list's
// item.
BVSObject *BVSContext::GetObjectArgument(const ObjectList &list, uint32_t index,
                                         const wchar_t *typeName) {
  BVSObject *object = ArgumentAt(list, index);
  return object != nullptr ? object->IsTypeOf(typeName) : nullptr;
}
