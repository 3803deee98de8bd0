// Class, Structure, Union and Namespace blocks and their End statements: the class
// information they create or reuse, the parents, the nest their members are declared in,
// and class completion at the end of the block.
#include <cwchar>

#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/statements/declarations/statement_support.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace stmtdecl;

namespace {

using C = BVSClassInfo;

constexpr char kBadClassName[] = "クラス名に不正な文字が使用されています。";
constexpr char kBadStructureName[] = "構造体名に不正な文字が使用されています。";
constexpr char kClassRedefined[] = "既に定義されているクラスを再定義しようとしています。";
constexpr char kUnionRedefined[] = "既に定義されている共用体を再定義しようとしています。";
constexpr char kBadAccessTail[] = " は親クラスの不正なアクセススコープ指定です。";
constexpr char kUndefinedClassTail[] = " は定義されていないクラスです。";
constexpr char kUndefinedStructureTail[] = " は定義されていない構造体です。";
constexpr char kNotStructureTail[] = " は構造体ではありません。";
// Not among the statement's own messages: a class that is its own ancestor cannot be laid out,
// and an image holding one cannot be read back.
constexpr char kOwnAncestorTail[] = " を親クラスにすると、クラスが自分自身から派生します。";
constexpr char kEndClassMismatch[] = "EndClass 文が Class 文と対応していません。";
constexpr char kEndNamespaceMismatch[] = "EndNamespace 文が Namespace 文と対応していません。";
constexpr char kEndStructMismatch[] = "EndStruct 文が Structure 文と対応していません。";
constexpr char kEndUnionMismatch[] = "EndUnion 文が Union 文と対応していません。";

constexpr std::uint32_t kAbstract = 0x4;
constexpr std::uint32_t kNamespaceFlags = C::kNamespace | kAbstract;
constexpr std::uint32_t kUnionFlags = C::kUnion | C::kNakedClass;
constexpr std::uint32_t kPrivate = 0x200;
constexpr std::uint32_t kProtected = 0x100;

bool HasContents(const C& info) {
  return info.ParentClasses.GetLength() != 0 || info.MemberTypes.GetLength() != 0 ||
         info.MemberFunctions.GetLength() != 0;
}

// The class named by `fullName`: made when new, reused when empty or when a replay may
// compile it again (then `*again` is set). Null with `*refused` when it is defined already.
C* OpenClassInfo(BVSCompiler& c, const EWideString& fullName, bool* again, bool* refused) {
  *again = false;
  *refused = false;
  C* info = c.FindClassInfo(fullName.GetText());
  if (info != nullptr && c.TargetImage != nullptr && c.TargetImage->FindClassInfo(fullName.GetText()) != info) {
    info = nullptr;  // a visible class of another scope: this block declares a new one
  }
  if (info != nullptr && HasContents(*info)) {
    if ((c.PhaseMask & 1) == 0 && info->DefinitionState == 2) {
      *again = true;
      return info;
    }
    *refused = true;
    return nullptr;
  }
  if (info != nullptr) return info;
  if (c.TargetImage == nullptr) {
    *refused = true;
    return nullptr;
  }
  info = new C;
  info->DefinitionState = (c.PhaseMask & 2) == 0 ? 1 : 0;
  info->SetFullName(fullName.GetText());
  c.TargetImage->AddClassInfo(info);
  return info;
}

void NameClass(BVSCompiler& c, C& info, std::uint32_t flags, const EWideString& written, const EWideString& fullName) {
  info.Flags = flags;
  const wchar_t* angle = std::wcschr(written.GetText(), L'<');
  info.SetName(angle != nullptr ? EWideString::FromChars(written.GetText(), static_cast<std::uint32_t>(angle - written.GetText())).GetText()
                                : written.GetText());
  info.SetFullName(fullName.GetText());
  if (c.TypeNames.FindTag(fullName.GetText()) < 0) c.TypeNames.AddTag(fullName.GetText());
  if (c.DeclaredClassNames.FindTag(fullName.GetText()) < 0) c.DeclaredClassNames.AddTag(fullName.GetText());
}

void PushClassNest(BVSCompiler& c, std::int32_t kind, const EWideString& fullName, std::uint32_t access) {
  auto* nest = new BVSCompiler::EControlNest;
  nest->Kind = kind;
  nest->Name = fullName;
  nest->ScopeName = fullName;
  nest->Access = access;
  nest->SavedPhaseMask = c.PhaseMask;
  c.ControlNests.Add(nest);
  c.CurrentBlock = kind;
  c.OpenClassScope(nest);
}

// The written name (with its template arguments) and the full name in the current scope.
const char* ReadClassName(BVSCompiler& c, BVSSourceStream& stream, EWideString& written, EWideString& fullName) {
  EWideString scope;
  if (const char* m = ReadDeclarator(c, stream, written, scope, true)) return m;
  fullName = Qualify(c, written);
  if (fullName.GetLength() > BVSCompiler::kMaxScopeNameUnits) return BVSCompiler::kNestingTooDeep;
  return nullptr;
}

// The common end of a class-like block: completion of its class, then the nest closes.
const char* CloseClassBlock(BVSCompiler& c, std::int32_t kind, const char* mismatch) {
  if (c.CurrentBlock != kind) return mismatch;
  BVSCompiler::EControlNest* nest = TopNest(c);
  // An End line inside a member body replayed while this very block completes: closing the
  // block from inside its own completion would free the bodies being replayed and complete
  // again without end.
  if (nest != nullptr && nest->ClassComplete != 0) return mismatch;
  C* info = nest != nullptr ? c.FindClassInfo(nest->ScopeName.GetText()) : nullptr;
  if (nest != nullptr) nest->ClassComplete = 1;
  const char* result = info != nullptr ? c.CompleteClass(info) : nullptr;
  if (result == BVSExpressions::kFormNotAvailable && nest != nullptr) {
    // Without the full completion the class stays as declared; the member bodies written in
    // its block are compiled all the same.
    result = nullptr;
    for (BVSCompiler::EDelayImplementation* delayed : nest->DelayedImplementations) {
      if (delayed != nullptr) c.ReplayStatements(*delayed, nullptr, -1);
    }
  }
  c.CloseControlNest(nullptr);
  return result;
}

// What Class and Structure share after the name was read and checked: the class
// information, its parents (each read by `readParent`, which returns null or the message)
// and the nest.
template <typename ReadParent>
const char* OpenClassBlock(BVSCompiler& c, BVSSourceStream& stream, EWideString written, std::uint32_t flags,
                           std::int32_t kind, std::uint32_t access, ReadParent readParent) {
  EWideString fullName;
  if (const char* m = ReadClassName(c, stream, written, fullName)) return m;
  bool again = false;
  bool refused = false;
  C* info = OpenClassInfo(c, fullName, &again, &refused);
  if (refused) return kClassRedefined;
  NameClass(c, *info, flags, written, fullName);
  if (again) {
    // A replay into a completed class: its parents stand.
    stream.SetPosition(stream.GetLength());
  } else {
    if (stream.HasNextChar(L":") != 0) {
      do {
        if (const char* m = readParent(*info)) return m;
      } while (stream.HasNextChar(L",") != 0);
    }
    info->BuildInheritance();
  }
  PushClassNest(c, kind, fullName, access);
  return nullptr;
}

// Null, or the message when `parent` is `info` itself or derives from it (a class reused
// from an empty declaration may be named as a parent before its own block opens).
const char* AddParent(BVSCompiler& c, C& info, C* parent, std::uint32_t access, const EWideString& parentName) {
  auto* entry = new C::ParentClass;
  entry->Access = access;
  entry->Class = parent;
  info.AddParentClass(entry);
  if (!info.HasParentCycle()) return nullptr;
  delete info.ParentClasses.Detach(info.ParentClasses.GetLength() - 1);
  return c.Compose("", parentName.GetText(), kOwnAncestorTail);
}

}  // namespace

const char* BVSCompiler::StatementClass(BVSSourceStream& statement) {
  if (Recorded(*this, statement, kClassNest, 0)) return nullptr;
  EWideString written = statement.GetToken();
  std::uint32_t flags = (Options & kDefaultNaked) != 0 ? C::kNakedClass : 0;
  if (written.GetLength() != 0 && CompareReservedWord(L"Native", written.GetText()) == 0) {
    written = statement.GetToken();
    flags = C::kNative;
    if (!IsNameToken(written)) return kBadClassName;
  } else {
    if (written.GetLength() != 0 && CompareReservedWord(L"Naked", written.GetText()) == 0) {
      written = statement.GetToken();
      flags = C::kNakedClass;
    }
    if (!IsNameToken(written)) return kBadClassName;
    if (const char* m = CheckSymbolName(written.GetText())) return m;
  }
  return OpenClassBlock(*this, statement, written, flags, kClassNest, kPrivate, [&](C& info) -> const char* {
    const EWideString word = statement.GetToken();
    std::uint32_t access = 0;
    if (word.GetLength() != 0 && CompareReservedWord(L"Public", word.GetText()) == 0) {
      access = 0;
    } else if (word.GetLength() != 0 && CompareReservedWord(L"Protected", word.GetText()) == 0) {
      access = kProtected;
    } else if (word.GetLength() != 0 && CompareReservedWord(L"Private", word.GetText()) == 0) {
      access = kPrivate;
    } else {
      return Compose("", word.GetText(), kBadAccessTail);
    }
    EWideString parentName = statement.GetToken();
    EWideString scope;
    if (const char* m = ReadDeclarator(*this, statement, parentName, scope)) return m;
    C* parent = FindClassInfo(parentName.GetText());
    if (parent == nullptr) return Compose("", parentName.GetText(), kUndefinedClassTail);
    return AddParent(*this, info, parent, access, parentName);
  });
}

const char* BVSCompiler::StatementEndClass(BVSSourceStream& statement) {
  if (Recorded(*this, statement, kClassNest + 1, 0)) return nullptr;
  return CloseClassBlock(*this, kClassNest, kEndClassMismatch);
}

const char* BVSCompiler::StatementStructure(BVSSourceStream& statement) {
  if (Recorded(*this, statement, kStructureNest, 0)) return nullptr;
  EWideString written = statement.GetToken();
  std::uint32_t flags = C::kStructure;
  if (written.GetLength() != 0 && CompareReservedWord(L"Naked", written.GetText()) == 0) {
    const std::uint32_t at = statement.GetPosition();
    const EWideString next = statement.GetToken();
    if (next.GetLength() != 0) {
      written = next;
      flags |= C::kNakedClass;
    } else {
      statement.SetPosition(at);
    }
  }
  if ((Options & kDefaultNaked) != 0) flags |= C::kNakedClass;
  if (!IsNameToken(written)) return kBadStructureName;
  if (const char* m = CheckSymbolName(written.GetText())) return m;
  return OpenClassBlock(*this, statement, written, flags, kStructureNest, 0, [&](C& info) -> const char* {
    EWideString parentName = statement.GetToken();
    EWideString scope;
    if (const char* m = ReadDeclarator(*this, statement, parentName, scope)) return m;
    C* parent = FindClassInfo(parentName.GetText());
    if (parent == nullptr) return Compose("", parentName.GetText(), kUndefinedStructureTail);
    if ((parent->Flags & C::kStructure) == 0) return Compose("", parentName.GetText(), kNotStructureTail);
    return AddParent(*this, info, parent, 0, parentName);
  });
}

const char* BVSCompiler::StatementEndStruct(BVSSourceStream& statement) {
  if (Recorded(*this, statement, kStructureNest + 1, 0)) return nullptr;
  return CloseClassBlock(*this, kStructureNest, kEndStructMismatch);
}

const char* BVSCompiler::StatementUnion(BVSSourceStream& statement) {
  if (Recorded(*this, statement, kUnionNest, 0)) return nullptr;
  const EWideString written = statement.GetToken();
  if (const char* m = CheckSymbolName(written.GetText())) return m;
  const EWideString fullName = Qualify(*this, written);
  const bool existing = TargetImage != nullptr && TargetImage->FindClassInfo(fullName.GetText()) != nullptr;
  bool again = false;
  bool refused = false;
  C* info = OpenClassInfo(*this, fullName, &again, &refused);
  if (refused) return kUnionRedefined;
  NameClass(*this, *info, kUnionFlags, written, fullName);
  if (existing) info->BuildInheritance();
  PushClassNest(*this, kUnionNest, fullName, 0);
  return nullptr;
}

const char* BVSCompiler::StatementEndUnion(BVSSourceStream& statement) {
  if (Recorded(*this, statement, kUnionNest + 1, 0)) return nullptr;
  return CloseClassBlock(*this, kUnionNest, kEndUnionMismatch);
}

const char* BVSCompiler::StatementNamespace(BVSSourceStream& statement) {
  if (Recorded(*this, statement, kNamespaceNest, 0)) return nullptr;
  const EWideString name = statement.GetToken();
  if (const char* m = CheckSymbolName(name.GetText())) return m;
  const EWideString fullName = Qualify(*this, name);
  if (fullName.GetLength() > kMaxScopeNameUnits) return kNestingTooDeep;
  C* info = TargetImage != nullptr ? TargetImage->FindClassInfo(fullName.GetText()) : nullptr;
  if (info == nullptr) {
    if (TargetImage == nullptr) return kEndNamespaceMismatch;
    info = new C;
    info->Flags = kNamespaceFlags;
    info->SetName(name.GetText());
    info->SetFullName(fullName.GetText());
    TargetImage->AddClassInfo(info);
    info->BuildInheritance();
  } else {
    info->Flags = kNamespaceFlags;
    info->SetName(name.GetText());
    info->SetFullName(fullName.GetText());
  }
  PushClassNest(*this, kNamespaceNest, fullName, 0);
  return nullptr;
}

const char* BVSCompiler::StatementEndNamespace(BVSSourceStream& statement) {
  if (Recorded(*this, statement, kNamespaceNest + 1, 0)) return nullptr;
  return CloseClassBlock(*this, kNamespaceNest, kEndNamespaceMismatch);
}
