// Names through the scope records, new variables in the innermost one, and the report of a
// pending exception at its source place.
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/objects/cm_namespace.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string.h"

#include <memory>

namespace Calmeth {

namespace {

// The member's own access bits against the record's level.
bool Reachable(CMObject *member, int32_t access) {
  return static_cast<int32_t>(member->GetDeclarationFlags() & kDeclAccessMask) <= (access & 3);
}

SSystem::SString Joined(const wchar_t *name, const wchar_t *suffix) {
  SSystem::SString text(name);
  text += suffix;
  return text;
}

// A block's namespace with nothing in it yet: no member, no link to look through and no class
// with methods, so no name is found there. Only plain namespaces have this kind (the
// machine's and the classes' have others), so its own table and links are all it looks at.
bool FindsNothing(CMObject *scope) {
  if (scope->GetKind() != kKindNamespace) return false;
  auto *space = static_cast<CMNamespace *>(scope);
  return space->GetMemberCount() == 0 && space->GetScopeObject() == nullptr &&
         space->GetOuterNamespace() == nullptr && space->GetClassField() == nullptr;
}

// A namespace whose own table a lookup there searches first, before its one link outwards (a
// run's top level before the machine's members): a name found in that table is that entry
// whatever lies outside. Plain scopes are such; null for records that see anything else first.
CMNamespace *OwnTableFirst(const CMContext::SScope &record) {
  if (record.plain != nullptr) return record.plain;
  if (record.thisObject != nullptr || record.scope == nullptr || record.scope->GetKind() != kKindNamespace) {
    return nullptr;
  }
  auto *space = static_cast<CMNamespace *>(record.scope);
  return space->GetScopeObject() == nullptr && space->GetClassField() == nullptr ? space : nullptr;
}

// A record no name is found in: nothing at all, or a plain namespace holding nothing.
bool HoldsNothing(const CMContext::SScope &record) {
  if (record.plain != nullptr) return record.plain->GetMemberCount() == 0;
  return record.scope == nullptr && record.thisObject == nullptr;
}

// Whether an entry's name is the key, as CompareName's 0 but without its order: the first
// unit usually tells.
inline bool SameName(const SSystem::SString &entryName, const wchar_t *key) {
  const uint32_t n = entryName.GetLength();
  const char16_t *units = entryName.GetText();
  if (n == 0 || units == nullptr) return key[0] == 0;
  for (uint32_t i = 0; i < n; ++i) {
    // The key ends first, also against a 0 unit a saved name may hold.
    if (key[i] == 0 || static_cast<int32_t>(static_cast<uint16_t>(units[i])) != static_cast<int32_t>(key[i])) {
      return false;
    }
  }
  return key[n] == 0;
}

// Each use of a name in the code has its own name text, and a loop's body holds many of them
// close together in memory: the address is mixed so that they spread over the memo table.
size_t MemoHash(const wchar_t *name) {
  const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name));
  return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 40);
}

// A plain scope's table small enough to read through: a name missing from it is seen to be
// missing by comparing the few names it holds, whichever push made the scope, so a block
// scope made anew on every loop round is passed as cheaply as one that stays.
bool ScannedWithout(const CMNamespace &space, uint32_t count, const wchar_t *name) {
  for (uint32_t i = 0; i < count; ++i) {
    if (SameName(space.GetEntry(i)->name, name)) return false;
  }
  return true;
}

}  // namespace

CMObject *CMContext::PeekMemoizedSymbol(const wchar_t *name) {
  if (name == nullptr || lookupMemos_ == nullptr) return nullptr;
  SLookupMemo &memo = lookupMemos_[MemoHash(name) % kMemoCount];
  return memo.name == name ? FindMemoized(memo, name, false) : nullptr;
}

CMObject *CMContext::FindMemoized(SLookupMemo &memo, const wchar_t *name, bool counted) {
  if (memo.hops >= scopeCount_) return nullptr;
  const uint32_t foundAt = scopeCount_ - 1 - memo.hops;
  uint32_t large = 0;
  for (uint32_t i = scopeCount_ - 1; i > foundAt; --i) {
    const SScope &record = scopes_[i];
    if (record.boundary != 0) return nullptr;
    CMNamespace *space = record.plain;
    if (space == nullptr) {
      if (record.scope == nullptr && record.thisObject == nullptr) continue;
      return nullptr;
    }
    // No entry of the table can have the name.
    if ((space->GetNameBits() & memo.bit) == 0) continue;
    const uint32_t count = space->GetMemberCount();
    if (count <= kMemoScanLimit) {
      if (!ScannedWithout(*space, count, name)) return nullptr;
      continue;
    }
    // A larger table: the same push at the same version is the table searched before.
    if (large == memo.passedCount || record.stamp != memo.passedStamp[large] ||
        space->GetMemberVersion() != memo.passedVersion[large]) {
      return nullptr;
    }
    ++large;
  }
  const SScope &record = scopes_[foundAt];
  if (memo.inMachine) {
    // Only with a reference: other threads may replace the machine's members.
    if (!counted || large != memo.passedCount || record.scope != machine_ || machine_ == nullptr) return nullptr;
    CMObject *found = machine_->GetOwnMemberAt(memo.position, name);
    if (found != nullptr && !Reachable(found, record.access)) {
      ReleaseObject(found);
      return nullptr;
    }
    return found;
  }
  CMNamespace *space = OwnTableFirst(record);
  if (space == nullptr || large != memo.passedCount) return nullptr;
  const CMScriptOwner::Entry *entry = space->GetEntry(memo.position);
  // The name at the entry: a table changed since, or another name that came at the same
  // address, misses.
  if (entry == nullptr || entry->value == nullptr || !SameName(entry->name, name) ||
      !Reachable(entry->value, record.access)) {
    return nullptr;
  }
  if (counted) CMObject::AddRef(entry->value);
  return entry->value;
}

CMObject *CMContext::FindSymbol(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (lookupMemos_ == nullptr) lookupMemos_ = std::make_unique<SLookupMemo[]>(kMemoCount);
  SLookupMemo &memo = lookupMemos_[MemoHash(name) % kMemoCount];
  if (memo.name == name) {
    if (CMObject *found = FindMemoized(memo, name, true)) return found;
  }
  // The walk notes the larger plain tables it passes, to memoize a name found in a plain one.
  SLookupMemo seen;
  // Worked out only when a memo is made or a larger table passed.
  auto nameBit = [&seen, name] {
    if (seen.bit == 0) seen.bit = CMScriptOwner::NameBit(name);
    return seen.bit;
  };
  bool plain = true;
  for (uint32_t i = scopeCount_; i > 0; --i) {
    const SScope &record = scopes_[i - 1];
    const bool plainAbove = plain;  // every record passed so far is memoized past
    bool searched = false;  // a plain scope's table, all it holds, was searched
    CMNamespace *passedSpace = nullptr;
    if (plain && !HoldsNothing(record)) {
      CMNamespace *space = OwnTableFirst(record);
      // Past a table with a link outwards no name is memoized: the link is no record.
      if (space != record.plain) plain = false;
      if (space != nullptr) {
        if (space == record.plain) passedSpace = space;
        // Its own table is all a plain scope holds: the entry found is the one memoized. A
        // name missing there is looked for the general way, through the link too.
        uint32_t position = 0;
        searched = space == record.plain;
        const CMScriptOwner::Entry *entry = space->Search(name, position) ? space->GetEntry(position) : nullptr;
        if (entry != nullptr && entry->value != nullptr) {
          CMObject *found = entry->value;
          if (!Reachable(found, record.access)) {
            ThrowException(Joined(name, L" はプライベートなメンバ参照です").GetWideCharArray(), nullptr);
            return nullptr;
          }
          CMObject::AddRef(found);
          nameBit();
          seen.name = name;
          seen.hops = scopeCount_ - i;
          seen.position = position;
          memo = seen;
          return found;
        }
      }
    }
    if (!searched && plainAbove && record.scope != nullptr && record.scope == machine_) {
      // The machine's own table first, as its GetMember looks: a name found there is
      // memoized by its place, read again under the machine's lock.
      uint32_t position = 0;
      if (CMObject *found = machine_->FindOwnMember(name, position)) {
        if (!Reachable(found, record.access)) {
          ReleaseObject(found);
          ThrowException(Joined(name, L" はプライベートなメンバ参照です").GetWideCharArray(), nullptr);
          return nullptr;
        }
        nameBit();
        seen.name = name;
        seen.hops = scopeCount_ - i;
        seen.position = position;
        seen.inMachine = true;
        memo = seen;
        return found;
      }
    }
    if (!searched && record.scope != nullptr && !FindsNothing(record.scope)) {
      if (CMObject *found = record.scope->GetMember(this, name)) {
        if (Reachable(found, record.access)) return found;
        ReleaseObject(found);
        ThrowException(Joined(name, L" はプライベートなメンバ参照です").GetWideCharArray(), nullptr);
        return nullptr;
      }
      CMClass *cls = record.scope->GetClass();
      if (CMFunctionObject *method = cls != nullptr ? cls->FindMethodFunction(name) : nullptr) {
        if (Reachable(method, record.access)) {
          SetBoundObject(record.scope);
          return method;
        }
        ReleaseObject(method);
        ThrowException(Joined(name, L" はプライベートなメソッド参照です").GetWideCharArray(), nullptr);
        return nullptr;
      }
    }
    if (record.thisObject != nullptr) {
      if (CMObject *found = record.thisObject->GetMember(this, name)) return found;
      CMClass *cls = record.thisObject->GetClass();
      if (CMFunctionObject *method = cls != nullptr ? cls->FindMethodFunction(name) : nullptr) {
        SetBoundObject(record.thisObject);
        return method;
      }
    }
    if (record.boundary != 0) break;
    // A larger plain table passed that may hold the name by its bits: the name must still be
    // missing there, which the push and its table's version tell without a search. One
    // without the bit is passed on the bits alone while they stay so.
    if (plain && passedSpace != nullptr && passedSpace->GetMemberCount() > kMemoScanLimit &&
        (passedSpace->GetNameBits() & nameBit()) != 0) {
      if (seen.passedCount == kMemoPassed) {
        plain = false;
      } else {
        seen.passedStamp[seen.passedCount] = record.stamp;
        seen.passedVersion[seen.passedCount] = passedSpace->GetMemberVersion();
        ++seen.passedCount;
      }
    }
  }
  return nullptr;
}

void CMContext::DefineVariable(const wchar_t *name, CMObject *value) {
  if (scopeCount_ == 0 || scopes_[scopeCount_ - 1].scope == nullptr) {
    ThrowException(L"名前空間が存在しない為、変数を作成できません", nullptr);
    ReleaseObject(value);
    return;
  }
  ReleaseObject(scopes_[scopeCount_ - 1].scope->DefineMember(this, name, value));
}

void CMContext::ReportPendingExceptionTo(SSystem::SParserErrorInterface *tracer, const wchar_t *sourceText) {
  if (pendingException_ == nullptr) return;
  SSystem::SString text;
  if (!pendingException_->ToText(text)) text = SSystem::SString(pendingException_->GetScriptClassName());
  CMParenthesis *group = exceptionGroup_;
  while (group != nullptr && group->GetParent() != nullptr) group = group->GetParent();
  CMSourceParser parser;
  if (auto *script = BSLCast<CMScript>(group)) {
    const SSystem::SString &source = script->GetSourceText();
    parser.AttachText(source.GetText(), source.GetLength());
    SSystem::SString name = script->GetSourceName();
    if (!name.IsEmpty()) parser.SetSourcePath(name.GetWideCharArray());
    parser.SetPosition(exceptionIndex_ < source.GetLength() ? exceptionIndex_ : source.GetLength());
  } else if (sourceText != nullptr) {
    parser.SetText(sourceText);
  }
  if (tracer != nullptr) tracer->ReportError(&parser, text.GetWideCharArray());
  ClearPendingException();
}

}  // namespace Calmeth
