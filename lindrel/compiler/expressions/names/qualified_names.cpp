// Scoped names: the split of a written name, whether it names a type, and the function a
// (scoped) name calls.
#include <cwchar>
#include <set>
#include <string_view>

#include "lindrel/compiler/expressions/names/prefix_set.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace {

constexpr std::int32_t kTemplateNest = 54;
constexpr std::uint32_t kAccessField = 0x300;

}  // namespace

void BVSCompiler::EQualifiedName::Set(const wchar_t* text) {
  if (text == nullptr) {
    FullName = EWideString();
    Name = EWideString();
    Scope = EWideString();
    return;
  }
  std::uint32_t length = 0;
  while (text[length] != 0) ++length;
  std::uint32_t split = 0;
  std::int32_t depth = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    const wchar_t c = text[i];
    if (c == L'<') {
      ++depth;
    } else if (c == L'>') {
      if (depth > 0) --depth;
    } else if (c == L':' && depth == 0 && i + 1 < length && text[i + 1] == L':') {
      split = i + 2;
      ++i;
    }
  }
  FullName = EWideString::FromChars(text, length);
  Name = EWideString::FromChars(text + split, length - split);
  Scope = split > 1 ? EWideString::FromChars(text, split - 2) : EWideString();
}

namespace {

// Each class is visited once over a whole resolution: re-opened classes or merged images can
// make the parent graph cyclic.
bool Resolve(BVSCompiler& compiler, BVSCompiler::EQualifiedName& name, std::uint32_t access,
             std::set<const BVSClassInfo*>& visited) {
  if (name.Scope.GetLength() != 0) {
    name.FullName = name.Scope + L"::" + name.Name.GetText();
    if (compiler.DeclaredClassNames.FindTag(name.FullName.GetText()) >= 0) return false;
    BVSClassInfo* info = compiler.FindClassInfo(name.Scope.GetText());
    if (info != nullptr && visited.insert(info).second) {
      for (const BVSClassInfo::ParentClass* parent : info->ParentClasses) {
        if (parent == nullptr || parent->Class == nullptr || (parent->Access & kAccessField) > access) continue;
        const EWideString& parentName =
            parent->Class->FullName.GetLength() != 0 ? parent->Class->FullName : parent->Class->Name;
        BVSCompiler::EQualifiedName candidate;
        candidate.Scope = parentName;
        candidate.Name = name.Name;
        candidate.FullName = parentName + L"::" + name.Name.GetText();
        if (!Resolve(compiler, candidate, access, visited)) {
          name = candidate;
          return false;
        }
      }
    }
  }
  if (name.Name.GetLength() != 0) {
    if (compiler.IsBuiltinTypeWord(name.Name.GetText())) {
      name.Scope = EWideString();
      name.FullName = name.Name;
      return false;
    }
  }
  if (compiler.DeclaredClassNames.FindTag(name.Name.GetText()) >= 0) {
    name.Scope = EWideString();
    name.FullName = name.Name;
    return false;
  }
  for (std::uint32_t i = compiler.ControlNests.GetLength(); i-- > 0;) {
    const BVSCompiler::EControlNest* nest = compiler.ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->LocalTypes.FindValue(name.FullName.GetText()) != nullptr) return false;
    if (nest->LocalTypes.FindValue(name.Name.GetText()) != nullptr) {
      name.Scope = EWideString();
      name.FullName = name.Name;
      return false;
    }
    if (nest->Kind == kTemplateNest) return true;
  }
  return true;
}

}  // namespace

bool BVSCompiler::ResolveTypeName(EQualifiedName& name, std::uint32_t access) {
  std::set<const BVSClassInfo*> visited;
  return Resolve(*this, name, access, visited);
}

// Every way Resolve finds a type ends in one of three tests on the name's last part (the
// scoped forms and the parents' scopes keep that part): a built-in type word, a declared class
// name (whole or as its last part), or a local type of an open nest.
namespace {

// Brings the last parts up to the declared class names (out of line: nearly every call finds
// them up to date).
[[gnu::noinline]] void CatchUpDeclaredTypeLastParts(BVSCompiler& c, std::uint32_t declared) {
  if (declared < c.DeclaredTypeLastPartsCount) {
    c.DeclaredTypeLastParts.clear();
    for (std::uint64_t& bits : c.DeclaredTypeLastPartShapes) bits = 0;
    c.DeclaredTypeLastPartsCount = 0;
  }
  for (; c.DeclaredTypeLastPartsCount < declared; ++c.DeclaredTypeLastPartsCount) {
    const wchar_t* full = c.DeclaredClassNames.GetAt(c.DeclaredTypeLastPartsCount);
    BVSCompiler::EQualifiedName split;
    split.Set(full != nullptr ? full : L"");
    c.AddDeclaredTypeLastPart(split.Name.GetText());
    c.AddDeclaredTypeLastPart(split.FullName.GetText());
  }
}

}  // namespace

bool BVSCompiler::MayNameType(const wchar_t* name) {
  const wchar_t* text = name != nullptr ? name : L"";
  // The text up to its first zero, as the tables hold it. A name that still holds a scope
  // part is not split the way the tables are: no shortcut.
  std::size_t length = 0;
  for (; text[length] != 0; ++length) {
    if (text[length] == L':') return true;
  }
  return MayNameWordType(text, length);
}

bool BVSCompiler::MayNameWordType(const wchar_t* text, std::size_t length) {
  for (const EControlNest* nest : ControlNests) {
    if (nest != nullptr && nest->LocalTypes.GetLength() != 0) return true;
  }
  return MayNameDeclaredWordType(text, length);
}

bool BVSCompiler::MayNameDeclaredWordTypeInTables(const wchar_t* text, std::size_t length) {
  const std::uint32_t declared = static_cast<std::uint32_t>(DeclaredClassNames.GetLength());
  if (declared != DeclaredTypeLastPartsCount) CatchUpDeclaredTypeLastParts(*this, declared);
  const std::wstring_view view(text, length);
  const std::uint32_t shape = TextShape(text, length);
  if ((DeclaredTypeLastPartShapes[shape >> 6] >> (shape & 63) & 1) != 0 &&
      DeclaredTypeLastParts.find(view) != DeclaredTypeLastParts.end()) {
    return true;
  }
  // Without the C words, built-in type words have 4 to 9 characters.
  if ((Options & kCStyleBasicType) == 0 && (length < 4 || length > 9)) return false;
  return FindBuiltinTypeRow(text, length) != nullptr;
}

void BVSCompiler::AddDeclaredTypeLastPart(const wchar_t* text) {
  const std::wstring_view view(text != nullptr ? text : L"");
  const std::uint32_t shape = TextShape(view.data(), view.size());
  DeclaredTypeLastPartShapes[shape >> 6] |= std::uint64_t{1} << (shape & 63);
  DeclaredTypeLastParts.emplace(view);
}

namespace {

BVSPrototypeInfo* FindMemberFunction(BVSCompiler& compiler, const EWideString& className, const EWideString& name) {
  BVSClassInfo* info = compiler.FindClassInfo(className.GetText());
  if (info == nullptr) return nullptr;
  const int position = info->MemberFunctionNames.FindTag(name.GetText());
  if (position < 0) return nullptr;
  return info->MemberFunctions.GetAt(static_cast<std::uint32_t>(position));
}

// The member function `name` (no scope part) of the first visible prefix's class that has
// one: the prefixes in CollectVisibleNamespaces' order, read in place, repeats skipped (a
// prefix that missed once misses again).
BVSPrototypeInfo* FindVisibleMemberFunction(BVSCompiler& compiler, const wchar_t* name) {
  bool kept = false;
  const std::vector<const EWideString*> prefixes = compiler.VisiblePrefixes(&kept);
  for (const EWideString* prefix : prefixes) {
    BVSClassInfo* info = kept ? compiler.FindKeptClassInfo(prefix->GetText()) : compiler.FindClassInfo(prefix->GetText());
    if (info == nullptr) continue;
    const int position = info->MemberFunctionNames.FindTag(name);
    if (position < 0) continue;
    // A name whose function is not there yet leaves the search to the next prefix.
    if (BVSPrototypeInfo* found = info->MemberFunctions.GetAt(static_cast<std::uint32_t>(position))) return found;
  }
  return nullptr;
}

}  // namespace

BVSPrototypeInfo* BVSCompiler::FindFunctionPrototype(const wchar_t* name, bool globalOnly) {
  const wchar_t* text = name != nullptr ? name : L"";
  // A name without a colon has no scope part: its prefixes are tried without building them.
  if (!globalOnly && std::wcschr(text, L':') == nullptr) {
    if (BVSPrototypeInfo* found = FindVisibleMemberFunction(*this, text)) return found;
  } else if (!globalOnly) {
    EQualifiedName q;
    q.Set(text);
    EObjArray<EWideString> prefixes;
    CollectVisibleNamespaces(prefixes);
    for (const EWideString* prefix : prefixes) {
      if (prefix == nullptr || prefix->GetLength() == 0) continue;
      const EWideString className = q.Scope.GetLength() != 0 ? *prefix + L"::" + q.Scope.GetText() : *prefix;
      if (BVSPrototypeInfo* found = FindMemberFunction(*this, className, q.Name)) return found;
    }
    if (q.Scope.GetLength() != 0) {
      if (BVSPrototypeInfo* found = FindMemberFunction(*this, q.Scope, q.Name)) return found;
    }
  }
  EWStrTagArray<BVSPrototypeInfo>& first = NakedMode ? NakedFunctions : ObjectFunctions;
  EWStrTagArray<BVSPrototypeInfo>& second = NakedMode ? ObjectFunctions : NakedFunctions;
  if (BVSPrototypeInfo* found = first.FindValue(text)) return found;
  return second.FindValue(text);
}
