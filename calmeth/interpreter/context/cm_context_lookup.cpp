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

// A namespace whose own table is all a lookup there sees: no link, no class with methods, on
// a record with no this. Null for any other record.
CMNamespace *PlainScope(const CMContext::SScope &record) {
  if (record.thisObject != nullptr || record.scope == nullptr || record.scope->GetKind() != kKindNamespace) {
    return nullptr;
  }
  auto *space = static_cast<CMNamespace *>(record.scope);
  if (space->GetScopeObject() != nullptr || space->GetOuterNamespace() != nullptr ||
      space->GetClassField() != nullptr) {
    return nullptr;
  }
  return space;
}

// A record no name is found in: nothing at all, or a plain namespace holding nothing.
bool HoldsNothing(const CMContext::SScope &record) {
  if (record.scope == nullptr) return record.thisObject == nullptr;
  CMNamespace *space = PlainScope(record);
  return space != nullptr && space->GetMemberCount() == 0;
}

size_t MemoHash(const wchar_t *name) {
  const auto bits = reinterpret_cast<uintptr_t>(name);
  return (bits >> 3) ^ (bits >> 9);
}

}  // namespace

CMObject *CMContext::FindMemoized(SLookupMemo &memo, const wchar_t *name) {
  uint32_t passed = 0;
  for (uint32_t i = scopeCount_; i > 0; --i) {
    const SScope &record = scopes_[i - 1];
    if (record.stamp == memo.foundStamp) {
      CMNamespace *space = PlainScope(record);
      if (space == nullptr || passed != memo.passedCount || space->GetMemberVersion() != memo.foundVersion) {
        return nullptr;
      }
      const CMScriptOwner::Entry *entry = space->GetEntry(memo.position);
      // The same text at the entry: another name that came at the same address misses.
      if (entry == nullptr || entry->value == nullptr || CMScriptOwner::CompareName(entry->name, name) != 0 ||
          !Reachable(entry->value, record.access)) {
        return nullptr;
      }
      CMObject::AddRef(entry->value);
      return entry->value;
    }
    if (record.boundary != 0) return nullptr;
    if (HoldsNothing(record)) continue;
    if (passed == memo.passedCount || record.stamp != memo.passedStamp[passed]) return nullptr;
    CMNamespace *space = PlainScope(record);
    if (space == nullptr || space->GetMemberVersion() != memo.passedVersion[passed]) return nullptr;
    ++passed;
  }
  return nullptr;
}

CMObject *CMContext::FindSymbol(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (lookupMemos_ == nullptr) lookupMemos_ = std::make_unique<SLookupMemo[]>(kMemoCount);
  SLookupMemo &memo = lookupMemos_[MemoHash(name) % kMemoCount];
  if (memo.name == name) {
    if (CMObject *found = FindMemoized(memo, name)) return found;
  }
  // The walk notes the plain records it passes, to memoize a name found in one.
  SLookupMemo seen;
  bool plain = true;
  for (uint32_t i = scopeCount_; i > 0; --i) {
    const SScope &record = scopes_[i - 1];
    bool searched = false;  // a plain scope's table, all it holds, was searched
    if (plain && !HoldsNothing(record)) {
      CMNamespace *space = PlainScope(record);
      if (space == nullptr) {
        plain = false;
      } else {
        seen.foundStamp = record.stamp;
        seen.foundVersion = space->GetMemberVersion();
        // Its own table is all a plain scope holds: the entry found is the one memoized.
        uint32_t position = 0;
        searched = true;
        const CMScriptOwner::Entry *entry = space->Search(name, position) ? space->GetEntry(position) : nullptr;
        if (entry != nullptr && entry->value != nullptr) {
          CMObject *found = entry->value;
          if (!Reachable(found, record.access)) {
            ThrowException(Joined(name, L" はプライベートなメンバ参照です").GetWideCharArray(), nullptr);
            return nullptr;
          }
          CMObject::AddRef(found);
          seen.name = name;
          seen.position = position;
          memo = seen;
          return found;
        }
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
    // A plain record passed with members in it: the name must still be missing there.
    if (plain && !HoldsNothing(record)) {
      if (seen.passedCount == kMemoPassed) {
        plain = false;
      } else {
        seen.passedStamp[seen.passedCount] = seen.foundStamp;
        seen.passedVersion[seen.passedCount] = seen.foundVersion;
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
