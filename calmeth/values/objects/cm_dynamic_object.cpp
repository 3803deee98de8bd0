/*
 * Keeps a table of named script values that can grow and shrink at run time, with an optional
 * default value and an optional class that stored values are converted to. A store by name is
 * converted first, then checked against the change mode, then written. A read falls back from the
 * member to a copy of the default and then to a placeholder. Copying and text conversion take the
 * entries out under the value lock, each with its own reference, and call into the values after
 * the lock is let go.
 */
#include "calmeth/values/objects/cm_dynamic_object.h"

#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/object/cm_nesting_guard.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "calmeth/values/reference/cm_placeholder.h"
#include "calmeth/values/reference/cm_reference.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMDynamicObject, "Calmeth::CMDynamicObject", CMGenericObject)

CMDynamicObject::~CMDynamicObject() {
  // No context is at hand here, so the default goes through ReleaseDirect. The field is cleared
  // first, so the aside never points at a released value.
  CMObject *value = DefaultValue();
  if (value != nullptr) FindAside()->defaultValue = nullptr;
  CMObject::ReleaseDirect(value);
  LockedClearMembers();
}

void CMDynamicObject::SetDefaultMemberValue(CMContext *ctx, CMObject *value) {
  // Clearing a default that was never set must not create an aside just to hold null.
  if (value == nullptr && FindAside() == nullptr) return;
  Aside &aside = MakeAside();
  CMObject *old = aside.defaultValue;
  aside.defaultValue = value;
  // The old value is released last, once the field already holds its successor.
  ctx->ReleaseObject(old);
}

bool CMDynamicObject::ToText(SSystem::SString &out) {
  // The entries are taken out under the lock; their texts are asked for outside it.
  CMScriptOwner snapshot;
  {
    CMValueLock hold;
    for (uint32_t i = 0; i < GetMemberCount(); ++i) {
      const Entry *entry = GetEntry(i);
      CMObject::AddRef(entry->value);
      snapshot.InsertMember(SSystem::SString(entry->name).GetWideCharArray(), entry->value);
    }
  }
  MembersText(snapshot, out);
  return true;
}

void CMDynamicObject::VisitHeld(CMHeldVisitor &visitor) {
  CMGenericObject::VisitHeld(visitor);
  // The default is a counted reference outside the member table, so it is reported separately.
  if (CMObject *value = DefaultValue()) visitor.Held(value);
}

void CMDynamicObject::ResetForReuse(CMContext *ctx) {
  SetDefaultMemberValue(ctx, nullptr);
  CMGenericObject::ResetForReuse(ctx);
  LockedClearMembers();
}

// The shared start of Clone and CloneDeep: same class, own deep copy of the default, no members
// yet.
CMDynamicObject *CMDynamicObject::NewCopy(CMContext *ctx) {
  auto *copy = new CMDynamicObject(GetClassField());
  if (CMObject *value = DefaultValue()) copy->MakeAside().defaultValue = value->CloneDeep(ctx);
  return copy;
}

CMObject *CMDynamicObject::Clone(CMContext *ctx) {
  CMDynamicObject *copy = NewCopy(ctx);
  copy->LockedCloneMembersFrom(ctx, *this);
  return copy;
}

CMObject *CMDynamicObject::CloneDeep(CMContext *ctx) {
  CMDynamicObject *copy = NewCopy(ctx);
  CMNestingGuard guard;
  // When the guard refuses entry, the copy goes back without members, which ends the descent
  // through nested values.
  if (!guard.Entered()) return copy;
  // Each value is copied outside the lock, held by a reference of its own meanwhile.
  std::vector<std::pair<SSystem::SString, CMObject *>> entries;
  {
    CMValueLock hold;
    for (uint32_t i = 0; i < GetMemberCount(); ++i) {
      const Entry *entry = GetEntry(i);
      CMObject::AddRef(entry->value);
      // The name is copied too, since the entry may be gone once the lock is released.
      entries.emplace_back(entry->name, entry->value);
    }
  }
  for (auto &entry : entries) {
    CMObject *value = entry.second;
    CMObject *duplicate = value != nullptr ? value->CloneDeep(ctx) : nullptr;
    CMObject::ReleaseDirect(value);
    // The table takes over the duplicate's only reference; a null member stays a null member.
    copy->InsertMember(entry.first.GetWideCharArray(), duplicate);
  }
  return copy;
}

CMObject *CMDynamicObject::GetElement(CMContext *ctx, int32_t index) {
  CMValueLock hold;
  return CMGenericObject::GetElement(ctx, index);
}

const wchar_t *CMDynamicObject::GetElementName(int32_t index) {
  CMValueLock hold;
  return CMGenericObject::GetElementName(index);
}

uint32_t CMDynamicObject::GetElementCount() {
  CMValueLock hold;
  return GetMemberCount();
}

uint32_t CMDynamicObject::GetLength() { return GetElementCount(); }

CMObject *CMDynamicObject::GetMember(CMContext *ctx, const wchar_t *name) {
  if (CMObject *found = LockedGetMemberValue(name)) {
    // A store through a typed map's member converts as a store of a new member does.
    if (CMClass *memberClass = MemberClass()) {
      if (auto *pointer = BSLCast<CMPointer>(found)) pointer->ConvertAssignedValuesTo(memberClass);
    }
    return found;
  }
  // An absent name yields null unless the mode is open, because both fallbacks below can lead to a
  // new member.
  if (GetChangeMode() != kOpen) return nullptr;
  // Reading creates the member: with a default of 0, the first read of "x" in an empty object
  // stores a copy and the count becomes 1; the second read finds that member.
  if (CMObject *value = DefaultValue()) return LockedSetMemberPointer(ctx, name, value->CloneDeep(ctx));
  // This reference is for the placeholder, which points back at this object.
  AddRef();
  return new CMReferenceMember(this, name);
}

CMObject *CMDynamicObject::ConvertForMember(CMContext *ctx, CMObject *value, bool &refused) {
  refused = false;
  CMClass *memberClass = MemberClass();
  if (memberClass == nullptr) return value;
  CMObject *converted = memberClass->CastObject(ctx, value, false);
  // A null result is a refusal only if the value designates something; a reference to null
  // converts to null and is stored. The refused flag lets callers tell the two apart.
  if (value != nullptr && converted == nullptr && value->Dereference() != nullptr) {
    SSystem::SString message(memberClass->GetName());
    message += L" へ型変換できません";
    Raise(ctx, message.GetWideCharArray());
    ctx->ReleaseObject(value);
    refused = true;
    return nullptr;
  }
  ctx->ReleaseObject(value);
  return converted;
}

// Takes over the caller's reference on every path. Conversion precedes the mode check, so an
// unconvertible value raises the conversion error even when the object is frozen.
CMObject *CMDynamicObject::SetMember(CMContext *ctx, const wchar_t *name, CMObject *value) {
  bool refused = false;
  value = ConvertForMember(ctx, value, refused);
  if (refused) return nullptr;
  if (GetChangeMode() == kOpen) return LockedSetMemberPointer(ctx, name, value);
  if (GetChangeMode() == kFrozen) {
    // With only "a" present, a frozen object accepts a store to "a" and raises for "b".
    if (LockedHasMember(name)) return LockedSetMemberPointer(ctx, name, value);
    ctx->ReleaseObject(value);
    Raise(ctx, L"メンバの追加は禁止されています");
    return nullptr;
  }
  ctx->ReleaseObject(value);
  Raise(ctx, L"メンバの変更は禁止されています");
  return nullptr;
}

CMObject *CMDynamicObject::DefineMember(CMContext *ctx, const wchar_t *name, CMObject *value) {
  return SetMember(ctx, name, value);
}

CMObject *CMDynamicObject::RemoveMember(CMContext *ctx, const wchar_t *name) {
  CMValueLock hold;
  return CMGenericObject::RemoveMember(ctx, name);
}

int32_t CMDynamicObject::AssignMembers(CMContext *ctx, CMObject *source) {
  // A null source answers 1 and leaves the present members untouched.
  if (source == nullptr) return 1;
  LockedClearMembers();
  const uint32_t count = source->GetElementCount();
  for (uint32_t i = 0; i < count; ++i) {
    CMObject *value = source->GetElement(ctx, static_cast<int32_t>(i));
    const wchar_t *name = source->GetElementName(static_cast<int32_t>(i));
    SSystem::SString kept(name);
    CMObject *copy = value != nullptr ? value->CloneDeep(ctx) : nullptr;
    // The store hands back a reference that is not needed here, so it is released. An element
    // without a name is passed on as null, not as an empty string.
    ctx->ReleaseObject(LockedSetMemberPointer(ctx, name != nullptr ? kept.GetWideCharArray() : nullptr, copy));
    ctx->ReleaseObject(value);
  }
  return 0;
}

int32_t CMDynamicObject::ReadBinary(CMContext *ctx, SSystem::SFileInterface *file) {
  // Clearing first makes a load replace the members instead of merging with them.
  LockedClearMembers();
  return ReadMembersBinary(ctx, file);
}

int32_t CMDynamicObject::ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  LockedClearMembers();
  ReadMembersXML(ctx, element);
  return 0;
}

}  // namespace Calmeth
