/*
 * Gives a script object its behaviour on top of the member table inherited from CMScriptOwner.
 * Lookups hand out a held reference or null, and the caller releases it. SetMember finds an
 * existing member and has AssignMember change it in place, while DefineMember fills a name that
 * has no value yet. Errors are raised on the context, after which the methods carry on, release
 * what they were given and return. A reset empties the table before it releases any member.
 */
#include "calmeth/values/objects/cm_generic_object.h"

#include <algorithm>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/object/cm_nesting_guard.h"
#include "calmeth/values/objects/cm_members_release.h"
#include "calmeth/values/reference/cm_reference.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMGenericObject, "Calmeth::CMGenericObject", CMObject, CMScriptOwner)

void CMGenericObject::RaiseNamed(CMContext *ctx, const wchar_t *name, const wchar_t *suffix) {
  SSystem::SString message;
  if (name != nullptr) message += name;
  message += suffix;
  ctx->ThrowException(message.GetWideCharArray(), nullptr);
}

// Replaces out rather than appending to it. A comma follows each written member, the last one too:
// a member a with text 1 and a String b with text x give {a:1,b:"x",}. If ToText answers false,
// the name and colon stand alone.
void CMGenericObject::MembersText(CMScriptOwner &table, SSystem::SString &out) {
  out = SSystem::SString(L"{");
  // A member's ToText can lead back here through nested or cyclic objects; where the guard refuses
  // entry, the object is written as {} and the descent stops.
  CMNestingGuard guard;
  if (!guard.Entered()) {
    out += L"}";
    return;
  }
  for (uint32_t i = 0; i < table.GetMemberCount(); ++i) {
    const Entry *entry = table.GetEntry(i);
    if (entry == nullptr || entry->value == nullptr) continue;
    out += entry->name;
    out += L":";
    SSystem::SString text;
    if (entry->value->ToText(text)) {
      // The kind is read under the value lock: another thread may retarget the member and
      // let go of what it designated.
      if (CMReference::KindLedTo(entry->value) == kKindString) {
        SSystem::SString escaped;
        escaped.EncodeEscapeSequence(text.GetWideCharArray());
        out += L"\"";
        out += escaped;
        out += L"\"";
      } else {
        out += text;
      }
    }
    out += L",";
  }
  out += L"}";
}

bool CMGenericObject::IsObject() { return true; }

bool CMGenericObject::ToText(SSystem::SString &out) {
  MembersText(*this, out);
  return true;
}

void CMGenericObject::DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) {
  DumpMembers(file, depth, indent);
}

void CMGenericObject::ResetForReuse(CMContext *ctx) {
  // The entries leave the table first, so a member that leads back here finds it empty. A
  // few values, as a scope holds, are gathered on the stack: recycling allocates nothing.
  // On the release path each member is simply let go (one still shared elsewhere keeps its
  // value); only a deliberate reset empties the members as well, to break cycles.
  const uint32_t n = GetMemberCount();
  // Most maps and objects go empty: nothing to gather or let go of.
  if (n == 0) {
    CMObject::ResetForReuse(ctx);
    return;
  }
  constexpr uint32_t kFew = 16;
  CMObject *few[kFew];
  std::vector<CMObject *> many;
  uint32_t gathered = 0;
  if (n > kFew) many.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    CMObject *value = GetEntry(i) != nullptr ? GetEntry(i)->value : nullptr;
    if (value == nullptr) continue;
    // The buffer is chosen by n, not by the values found: 20 entries with 3 nulls put 17 values in
    // many. The tests after the loop must use the same condition.
    if (n > kFew) {
      many.push_back(value);
    } else {
      few[gathered++] = value;
    }
  }
  // RemoveMembers drops the entries without releasing their values, so the table's references pass
  // to the gathered array and are let go once, below.
  RemoveMembers(0, n);
  CMObject **values = n > kFew ? many.data() : few;
  const size_t count = n > kFew ? many.size() : gathered;
  ReleaseMembersClassesLast(ctx, values, static_cast<uint32_t>(count), ctx->ResetsSharedMembers());
  CMObject::ResetForReuse(ctx);
}

void CMGenericObject::VisitHeld(CMHeldVisitor &visitor) {
  // The cycle collector's walk: any order, so an unsorted tail is not sorted for it.
  for (uint32_t i = 0; i < GetMemberCount(); ++i) {
    const Entry *entry = GetStoredEntry(i);
    if (entry != nullptr && entry->value != nullptr) visitor.Held(entry->value);
  }
}

// The copy is a plain CMGenericObject of the default kind, even when made from a derived object
// such as a CMNamespace, whose links and access ceiling are not carried over.
CMObject *CMGenericObject::Clone(CMContext *ctx) {
  auto *copy = new CMGenericObject(GetClassField());
  copy->CloneMembersFrom(ctx, *this);
  return copy;
}

CMObject *CMGenericObject::CloneDeep(CMContext *ctx) {
  auto *copy = new CMGenericObject(GetClassField());
  copy->DuplicateMembersFrom(ctx, *this);
  return copy;
}

CMObject *CMGenericObject::GetElement(CMContext *, int32_t index) {
  if (index < 0) return nullptr;
  return GetMemberValueAt(static_cast<uint32_t>(index));
}

const wchar_t *CMGenericObject::GetElementName(int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= GetMemberCount()) return nullptr;
  return const_cast<Entry *>(GetEntry(static_cast<uint32_t>(index)))->name.GetWideCharArray();
}

uint32_t CMGenericObject::GetElementCount() { return GetMemberCount(); }
uint32_t CMGenericObject::GetLength() { return GetMemberCount(); }

CMObject *CMGenericObject::GetMember(CMContext *, const wchar_t *name) { return GetMemberValue(name); }

CMObject *CMGenericObject::SetMember(CMContext *ctx, const wchar_t *name, CMObject *value) {
  // The lookup covers this object's own table alone, so a store through a CMNamespace does not
  // reach names it sees through its links.
  return AssignMember(ctx, name, GetMemberValue(name), value);
}

// Consumes value and passes the member's reference on to the caller. An unknown name raises and
// answers null; a null value raises too, but the member is still answered, unchanged. What Assign
// returns is a reference of its own and is released.
CMObject *CMGenericObject::AssignMember(CMContext *ctx, const wchar_t *name, CMObject *member, CMObject *value) {
  if (member == nullptr) {
    RaiseNamed(ctx, name, L" は未定義のメンバです");
    ctx->ReleaseObject(value);
    return nullptr;
  }
  if (value == nullptr) {
    ctx->ThrowException(L"null を代入しようとしています", nullptr);
    return member;
  }
  ctx->ReleaseObject(member->Assign(ctx, value));
  ctx->ReleaseObject(value);
  return member;
}

// An entry whose value is null does not count as defined and can be filled. On success the
// caller's reference comes back with the returned value; on a duplicate it is released.
CMObject *CMGenericObject::DefineMember(CMContext *ctx, const wchar_t *name, CMObject *value) {
  if (const Entry *entry = FindEntry(name); entry != nullptr && entry->value != nullptr) {
    RaiseNamed(ctx, name, L" は二重定義です");
    ctx->ReleaseObject(value);
    return nullptr;
  }
  SetMemberValue(ctx, name, value);
  return value;
}

CMObject *CMGenericObject::RemoveMember(CMContext *, const wchar_t *name) {
  uint32_t position = 0;
  if (!Search(name, position)) return nullptr;
  CMObject *value = GetEntry(position)->value;
  RemoveMembers(position, 1);
  return value;
}

CMObject *CMGenericObject::Copy(CMContext *ctx) { return CloneDeep(ctx); }

int32_t CMGenericObject::AssignMembers(CMContext *ctx, CMObject *source) {
  if (source == nullptr) return 1;
  const uint32_t count = source->GetElementCount();
  for (uint32_t i = 0; i < count; ++i) {
    CMObject *value = source->GetElement(ctx, static_cast<int32_t>(i));
    CMObject *copy = value != nullptr ? value->CloneDeep(ctx) : nullptr;
    SetMemberValue(ctx, source->GetElementName(static_cast<int32_t>(i)), copy);
    // SetMemberValue took a reference of its own, so the one from CloneDeep is dropped here, then
    // the one GetElement gave. Members that source does not name stay as they were.
    ctx->ReleaseObject(copy);
    ctx->ReleaseObject(value);
  }
  return 0;
}

int32_t CMGenericObject::WriteBinary(CMContext *ctx, SSystem::SFileInterface *file) {
  return WriteMembersBinary(ctx, file);
}

int32_t CMGenericObject::ReadBinary(CMContext *ctx, SSystem::SFileInterface *file) {
  return ReadMembersBinary(ctx, file);
}

int32_t CMGenericObject::WriteXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  WriteMembersXML(ctx, element);
  return 0;
}

int32_t CMGenericObject::ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  ReadMembersXML(ctx, element);
  return 0;
}

}  // namespace Calmeth
