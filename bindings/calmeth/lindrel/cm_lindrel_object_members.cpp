// Elements and members of a wrapped Lindrel object: reading gives new wrappers, storing takes
// wrappers only, member functions become function values.
#include "bindings/calmeth/lindrel/cm_lindrel_func_object.h"
#include "bindings/calmeth/lindrel/cm_lindrel_nesting.h"
#include "bindings/calmeth/lindrel/cm_lindrel_new_key.h"
#include "bindings/calmeth/lindrel/cm_lindrel_object.h"
#include "bindings/calmeth/lindrel/cm_lindrel_text.h"
#include "calmeth/interpreter/cm_context.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"

namespace Calmeth {

namespace {

// Raised by StoreInto when the value, once dereferenced, is not a Lindrel wrapper; a null value
// counts as that too.
constexpr const wchar_t *kNotStorable = L"配列要素に代入できません";

void Release(CMContext *ctx, CMObject *value) {
  if (ctx != nullptr) {
    ctx->ReleaseObject(value);
  } else {
    CMObject::ReleaseDirect(value);
  }
}

// A hash makes an entry for every name it resolves: a name it does not hold is not looked up
// there, so that reading (or a refused store) never grows it.
BVSHash *HashAtEnd(BVSObject *object) {
  // The object may itself be a reference, so the cast is tried on what the chain ends at.
  BVSObject *target = FollowReferences(object);
  return target != nullptr ? static_cast<BVSHash *>(target->DynamicCast(BSL_RUNTIME_CLASS(BVSHash))) : nullptr;
}

// True only for a hash without an entry of this name. Anything that is not a hash gives false, so
// callers go on to the ordinary name resolution.
bool MissingHashKey(BVSObject *object, const wchar_t *name) {
  BVSHash *hash = HashAtEnd(object);
  int at = -1;
  return hash != nullptr && hash->Entries().FindElement(name, &at) == nullptr;
}

// Removes the key's entry when it holds nothing: what a refused first store leaves.
void DropEmptyEntry(BVSHash *hash, const wchar_t *name) {
  const auto *entry = hash->Entries().FindElement(name);
  // An entry that already has a value is kept, so a failed store never removes an existing
  // element.
  if (entry != nullptr && entry->GetValue() == nullptr) hash->Entries().RemoveElement(name);
}

}  // namespace

CMObject *CMLindrelObject::GetElement(CMContext *ctx, int32_t index) {
  if (!Usable(ctx) || object_ == nullptr) return nullptr;
  int32_t at = 0;
  // The Resolve calls report failure with a non-null text; null means that the slot in `at` can be
  // used. A failure here answers null without raising.
  if (object_->ResolveElementIndex(&at, index) != nullptr) return nullptr;
  BVSObject *element = object_->GetElementAt(at);
  return element != nullptr ? WrapObject(element) : nullptr;
}

const wchar_t *CMLindrelObject::GetElementName(int32_t index) {
  if (object_ == nullptr || !OnOwnThread()) return nullptr;
  int32_t at = 0;
  // The test for a negative slot protects the unsigned conversion below, where -1 would become
  // 4294967295.
  if (object_->ResolveElementIndex(&at, index) != nullptr || at < 0) return nullptr;
  // The names belong to the object at the end of the chain, not to the reference.
  BVSObject *target = FollowReferences(object_);
  if (target == nullptr) return nullptr;
  const auto slot = static_cast<uint32_t>(at);
  if (auto *hash = static_cast<BVSHash *>(target->DynamicCast(BSL_RUNTIME_CLASS(BVSHash)))) {
    const auto *entry = hash->Entries().GetAt(slot);
    return entry != nullptr ? entry->GetTag().GetText() : nullptr;
  }
  if (auto *global = static_cast<BVSGlobal *>(target->DynamicCast(BSL_RUNTIME_CLASS(BVSGlobal)))) {
    return global->GetElementName(slot);
  }
  if (auto *structure = static_cast<BVSStructure *>(target->DynamicCast(BSL_RUNTIME_CLASS(BVSStructure)))) {
    const BVSStrTagArray &names = structure->GetNameTable();
    // The bound is checked here for the name table: with 3 names, slots 0 to 2 answer and slot 3
    // gives null.
    return slot < names.GetLength() ? names.GetAt(slot) : nullptr;
  }
  return nullptr;
}

// The common end of SetElement and SetMember. `resolved` is the outcome of the name or index
// lookup: null means that elementIndex is valid. A value that is not a wrapper raises; a failed
// lookup or a refused assignment just answers null. On success the result is a new wrapper of the
// element, not the value passed in.
CMObject *CMLindrelObject::StoreInto(CMContext *ctx, const char *resolved, int32_t elementIndex, CMObject *value) {
  CMObject *stored = value != nullptr ? value->Dereference() : nullptr;
  auto *wrapper = stored != nullptr ? BSLCast<CMLindrelObject>(stored) : nullptr;
  CMObject *result = nullptr;
  if (wrapper == nullptr) {
    Raise(ctx, kNotStorable);
  } else if (resolved == nullptr) {
    BVSObject *element = object_->GetElementAt(elementIndex);
    // The nesting test comes before the temporary is made, so a refusal here has no temporary to
    // clean up.
    if (element != nullptr && LindrelNestingWithin(wrapper->object_, kMaxNesting)) {
      BVSReference *source = AimedLindrelTemporary(context_, wrapper->object_);
      // The assignment takes the temporary over when it succeeds.
      if (source != nullptr && element->Assign(context_, source) == nullptr) {
        result = WrapObject(element);
      } else {
        context_->ReleaseTemporary(source);
      }
    }
  }
  // Released last, on success and failure alike: `stored` was reached through value, and its
  // object is read until the assignment is over.
  Release(ctx, value);
  return result;
}

CMObject *CMLindrelObject::SetElement(CMContext *ctx, int32_t index, CMObject *value) {
  if (!Usable(ctx) || object_ == nullptr) {
    // StoreInto would release the value, but it is not reached from here.
    Release(ctx, value);
    return nullptr;
  }
  int32_t at = 0;
  const char *resolved = object_->ResolveElementIndex(&at, index);
  return StoreInto(ctx, resolved, at, value);
}

uint32_t CMLindrelObject::GetElementCount() {
  if (object_ == nullptr || !OnOwnThread()) return 0;
  int64_t size = 0;
  if (object_->SizeOf(&size) != nullptr || size < 0) return 0;
  // The size is 64 bits wide and is capped: 4294967296 elements answer 4294967295.
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

// Only an array has a declared size. Everything else, a null object or a call on another thread
// included, answers 0x7FFFFFFF, where GetElementCount would answer 0 for the last two.
uint32_t CMLindrelObject::GetLength() {
  BVSObject *target = object_ != nullptr && OnOwnThread() ? FollowReferences(object_) : nullptr;
  auto *array = target != nullptr ? static_cast<BVSArray *>(target->DynamicCast(BSL_RUNTIME_CLASS(BVSArray)))
                                  : nullptr;
  return array != nullptr ? array->GetDeclaredSize() : 0x7FFFFFFFu;
}

CMObject *CMLindrelObject::GetMember(CMContext *ctx, const wchar_t *units) {
  if (!Usable(ctx) || object_ == nullptr || units == nullptr) return nullptr;
  const CMLindrelText characters(units);
  const wchar_t *name = characters.Get();
  int32_t at = 0;
  // Elements are tried before member functions, so an element hides a function of the same name. A
  // key the hash lacks skips the resolution, which would create it, and falls through to the
  // functions.
  if (!MissingHashKey(object_, name) && object_->ResolveElementName(&at, name) == nullptr) {
    BVSObject *element = object_->GetElementAt(at);
    return element != nullptr ? WrapObject(element) : nullptr;
  }
  int32_t function = 0;
  // The function index only proves that the function exists; the function value is made from the
  // name.
  if (object_->ResolveMemberFunction(context_, &function, name) != nullptr) return nullptr;
  return CMLindrelFuncObject::Make(ctx, this, name);
}

CMObject *CMLindrelObject::SetMember(CMContext *ctx, const wchar_t *units, CMObject *value) {
  if (!Usable(ctx) || object_ == nullptr || units == nullptr) {
    Release(ctx, value);
    return nullptr;
  }
  const CMLindrelText characters(units);
  const wchar_t *name = characters.Get();
  CMObject *stored = value != nullptr ? value->Dereference() : nullptr;
  // Only a wrapper may create a key. Any other value goes on to StoreInto, which raises, and the
  // hash does not grow.
  if (stored != nullptr && BSLCast<CMLindrelObject>(stored) != nullptr && MissingHashKey(object_, name)) {
    CMObject *added = AddHashKey(ctx, name, value);
    // AddHashKey has no release of the value on any of its paths, so it is done here for both
    // outcomes.
    Release(ctx, value);
    return added;
  }
  int32_t at = 0;
  // The empty text is not null and so counts as a failed lookup. It is reached only with a value
  // that is not a wrapper, for which StoreInto raises before looking at it.
  const char *resolved = MissingHashKey(object_, name) ? "" : object_->ResolveElementName(&at, name);
  return StoreInto(ctx, resolved, at, value);
}

// Answers an object only when a hash lacks the name; null covers an existing key and an object
// that is not a hash.
CMObject *CMLindrelObject::GetMemberToStore(CMContext *ctx, const wchar_t *name) {
  if (!Usable(ctx) || object_ == nullptr || name == nullptr) return nullptr;
  if (!MissingHashKey(object_, CMLindrelText(name).Get())) return nullptr;
  // This reference is taken for the new key object, which is given `this`.
  AddRef();
  return new CMLindrelNewKey(this, name);
}

CMObject *CMLindrelObject::AddHashKey(CMContext *ctx, const wchar_t *units, CMObject *value) {
  BVSHash *hash = Usable(ctx) && units != nullptr ? HashAtEnd(object_) : nullptr;
  if (hash == nullptr) return nullptr;
  const CMLindrelText characters(units);
  const wchar_t *name = characters.Get();
  int32_t at = 0;
  // Here the resolution is wanted for its side effect: it makes the entry that the later failure
  // paths must remove again if it stays empty.
  if (const char *failure = hash->ResolveElementName(&at, name)) {
    RaiseLindrelFailure(ctx, failure);
    return nullptr;
  }
  // A reference at the entry: assigning through it stores into the hash the way the game's
  // own store does (a hash with an element template has made the element already).
  BVSReference *slot = AimedLindrelTemporary(context_, nullptr);
  if (slot == nullptr) {
    DropEmptyEntry(hash, name);
    return nullptr;
  }
  if (BVSObject *element = hash->GetElementAt(at)) {
    slot->SetReference(element, context_);
  } else {
    // With no element yet, the reference is aimed at the hash and the slot instead of at an
    // object.
    slot->SetReference(nullptr, context_, 0, -1, 0, hash, at);
  }
  auto *entry = new CMLindrelObject(GetClassField(), context_, slot);
  CMObject *result = entry->Assign(ctx, value);
  // The wrapper goes first, so that its reference is released before the entry it points at may be
  // removed.
  Release(ctx, entry);
  if (result == nullptr) DropEmptyEntry(hash, name);
  return result;
}

// Declaring a member is refused with a message, yet the value is still released. New hash keys
// come in through SetMember.
CMObject *CMLindrelObject::DefineMember(CMContext *ctx, const wchar_t *, CMObject *value) {
  Release(ctx, value);
  Raise(ctx, L"メンバの作成は禁止されています");
  return nullptr;
}

CMObject *CMLindrelObject::RemoveMember(CMContext *ctx, const wchar_t *) {
  Raise(ctx, L"メンバの削除は禁止されています");
  return nullptr;
}

// Finds member functions only, not elements. `out` is filled just on success and its address
// returned; on null it is untouched.
CMMethodBinding *CMLindrelObject::FindMethod(const wchar_t *units, CMMethodBinding &out) {
  if (object_ == nullptr || units == nullptr || !OnOwnThread()) return nullptr;
  const CMLindrelText characters(units);
  const wchar_t *name = characters.Get();
  int32_t function = 0;
  if (object_->ResolveMemberFunction(context_, &function, name) != nullptr) return nullptr;
  CMLindrelFuncObject *value = CMLindrelFuncObject::Make(nullptr, this, name);
  if (value == nullptr) return nullptr;
  out.invoke = &CMContext::InvokeBinding;
  out.function = value;
  return &out;
}

}  // namespace Calmeth
