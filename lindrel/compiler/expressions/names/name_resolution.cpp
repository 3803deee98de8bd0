// What a name in an expression stands for: a local variable, a member of this, or a name the
// run time resolves; and the code that brings its storage in.
#include <cwchar>

#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/declarators/plain_names.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/front/operator_token.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"

using namespace BVSExpressions;

namespace {

constexpr std::int32_t kFunctionNest = 26;
constexpr std::int32_t kCatchNest = 40;
constexpr std::int32_t kTemplateNest = 54;

constexpr char kUndeclaredHead[] = "定義されていない変数名 '";
constexpr char kUndeclaredTail[] = "' が指定されています。";
constexpr char kDynamicThisTail[] =
    "' が指定されていますが、動的に名前を解決します。this オブジェクトのメンバであれば明示してください。";
constexpr char kBadScope[] = "名前空間の指定が不正です";
constexpr char kNakedStatic[] = "naked モードで 未対応の static 指定です";
constexpr char kNakedDynamicMember[] = "naked モードで動的メンバ参照です";
constexpr char kNakedUntyped[] = "naked モードで型情報のない変数参照です";

// Naked code addresses a variable through its type: one declared without a type cannot be used.
bool IsUntypedInNakedCode(const BVSCompiler& c, const BVSTypeInfo* declared) {
  return c.NakedMode && (declared == nullptr || declared->TypeObject == nullptr);
}


// The frame number of the local at `position` of nests[index]: the locals of the blocks around
// it within its function come first.
std::int32_t LocalNumber(BVSCompiler::EControlNest* const* nests, std::uint32_t index, int position) {
  std::int32_t number = position;
  if (nests[index]->Kind == kFunctionNest) return number;
  for (std::uint32_t k = index; k-- > 0;) {
    const BVSCompiler::EControlNest* outer = nests[k];
    if (outer == nullptr) continue;
    number += static_cast<std::int32_t>(outer->LocalObjects.GetLength());
    if (outer->Kind == kFunctionNest) break;
  }
  return number;
}

}  // namespace

std::int32_t BVSCompiler::FindStorageClassWord(const wchar_t* word) const {
  if (word == nullptr || word[0] == 0) return 0;
  // The table holds only "stack", "this", "global", "static" and "auto" (BeginModule): most
  // words asked about are no storage class and end here.
  if (word[0] != L's' && word[0] != L't' && word[0] != L'g' && word[0] != L'a') return 0;
  // ... and they are 4 to 6 characters long (the short locals "a", "s", "t" end here).
  if (word[1] == 0 || word[2] == 0 || word[3] == 0) return 0;
  if (word[4] != 0 && word[5] != 0 && word[6] != 0) return 0;
  const int index = StorageClassNames.FindTag(word);
  return index > 0 ? index : 0;
}

std::int32_t BVSCompiler::FindLocalVariable(const wchar_t* name, BVSTypeInfo* type) {
  const BVSTypeInfo* declared = nullptr;
  const std::int32_t number = FindLocalDeclaration(name, &declared);
  if (type != nullptr && declared != nullptr) *type = *declared;
  return number;
}

std::int32_t BVSCompiler::FindLocalDeclaration(const wchar_t* name, const BVSTypeInfo** declaredType) {
  const wchar_t* key = name != nullptr ? name : L"";
  return FindLocalDeclaration(key, BVSStrBufTagArray::HashOf(key), declaredType);
}

std::int32_t BVSCompiler::FindLocalDeclaration(const wchar_t* key, std::uint32_t hash,
                                               const BVSTypeInfo** declaredType) {
  *declaredType = nullptr;
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    const int position = nest->LocalNames.FindTag(key, hash);
    if (position < 0) {
      if (nest->Kind == kFunctionNest) return -1;
      continue;
    }
    *declaredType = nest->LocalObjects.GetAt(static_cast<std::uint32_t>(position));
    return LocalNumber(ControlNests.GetData(), i, position);
  }
  return -1;
}

void BVSCompiler::EmitLoadByName(std::int32_t storageClass, const wchar_t* name) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(storageClass), 6};
  EmitOpcodeAndBytes(BVSLegacy::kOpLoad, bytes, sizeof bytes);
  ReportEncoderResult(Output->WriteSymbolReference(name));
}


namespace {

constexpr char kPrivateMember[] = "private なメンバへアクセスできません。";
constexpr char kNotParent[] = " は親クラスではありません";
constexpr char kObjectedScope[] = "objected なクラスのメンバ指定に名前空間を指定する事は出来ません";
constexpr char kPrivateParent[] = "private な親クラスへアクセスできません。";
constexpr char kMemberMissingMiddle[] = " クラスに";
constexpr char kMemberMissingTail[] = " メンバ変数が見つかりません。";
constexpr char kNakedOnly[] = " は naked モードでなければ許可されない記述です";
constexpr char kNakedObjectMember[] = "naked モードで object のメンバを参照しようとしています";
constexpr std::uint32_t kAccessField = 0x300;
constexpr auto kThisRegister = static_cast<std::int32_t>(machine_registers::kThisRegister);

// The class of `this`: through references and one pointer link.
BVSClassInfo* ThisClass(BVSCompiler& c, const BVSTypeInfo& self) {
  BVSObject* type = SkipTypeReferences(self.TypeObject);
  if (type != nullptr && type->GetKind() == BVSKind::kPointer) type = SkipTypeReferences(static_cast<BVSPointer*>(type)->GetTarget());
  if (type == nullptr || type->GetKind() != BVSKind::kByName) return nullptr;
  return c.GetObjectTypeInfo(type);
}

}  // namespace

// dest becomes a reference to the variable of `declared` type whose value lies as `where` says.
static void MakeVariableReference(BVSCompiler& c, BVSTypeInfo& dest, const BVSTypeInfo& declared,
                                  const BVSTypeInfo* where) {
  dest.SetReference(declared);
  dest.Flags = declared.Flags & ~BVSTypeInfo::kConstant;
  if (c.NakedMode && where != nullptr) {
    CopyStoragePart(dest, *where);
    dest.Flags |= BVSTypeInfo::kNaked;
  }
}

// The same for a local variable's declared record: the reference is the one kept for its uses.
static void MakeLocalReference(BVSCompiler& c, BVSTypeInfo& dest, const BVSTypeInfo& declared,
                               const BVSTypeInfo* where) {
  // A naked String or Hash variable holds the address of its object (the handle its
  // declaration made), as a variable of reference type holds the address it refers to.
  const bool holdsObject = c.NakedMode && where != nullptr && IsObjectHandleType(declared.TypeObject);
  if (c.NakedMode && where != nullptr && (IsTypedReference(declared.TypeObject) || holdsObject)) {
    // A naked variable of reference type holds an address: its use is a reference to that
    // reference, read once for the address and again for the value.
    BVSObject* held = DuplicateTypeObject(declared.TypeObject);
    if (holdsObject) held = MakeTypeReference(held);
    dest.SetTypeObject(MakeTypeReferenceToReference(held));
    dest.Flags = (declared.Flags & ~BVSTypeInfo::kConstant) | BVSTypeInfo::kNaked;
    CopyStoragePart(dest, *where);
    return;
  }
  dest.ShareTypeObjectOf(c.LocalReferences.ReferenceTo(declared));
  dest.Flags = declared.Flags & ~BVSTypeInfo::kConstant;
  dest.ResetLocation();
  if (c.NakedMode && where != nullptr) {
    CopyStoragePart(dest, *where);
    dest.Flags |= BVSTypeInfo::kNaked;
  }
}

void BVSCompiler::LoadLocalOperand(BVSTypeInfo& dest, const wchar_t* text, std::int32_t number,
                                   const BVSTypeInfo* declaredRecord) {
  LoadLocalOperand(dest, text, number, declaredRecord, !NakedMode && FindEnclosingCatch() != nullptr);
}

// Object code's usual local: its frame slot by index, and the reference kept for its uses.
static inline void LoadFrameLocal(BVSCompiler& c, BVSTypeInfo& dest, std::int32_t number,
                                  const BVSTypeInfo& declared) {
  std::uint8_t bytes[6] = {BVSLegacy::kObjectStack, BVSLegacy::kSelectIndex};
  Little32(bytes + 2, static_cast<std::uint32_t>(number));
  c.EmitOpcodeAndBytes(BVSLegacy::kOpLoad, bytes, sizeof bytes);
  MakeLocalReference(c, dest, declared, nullptr);
}

void BVSCompiler::LoadLocalOperand(BVSTypeInfo& dest, const wchar_t* text, std::int32_t number,
                                   const BVSTypeInfo* declaredRecord, bool inCatch) {
  if (!NakedMode && !inCatch && declaredRecord != nullptr) {
    LoadFrameLocal(*this, dest, number, *declaredRecord);
    return;
  }
  // Naked code addresses the variable where it lies and loads nothing here.
  if (!NakedMode) {
    if (inCatch) {
      EmitLoadByName(BVSLegacy::kObjectStack, text);
    } else {
      std::uint8_t bytes[6] = {BVSLegacy::kObjectStack, BVSLegacy::kSelectIndex};
      Little32(bytes + 2, static_cast<std::uint32_t>(number));
      EmitOpcodeAndBytes(BVSLegacy::kOpLoad, bytes, sizeof bytes);
    }
  }
  if (declaredRecord != nullptr) {
    MakeLocalReference(*this, dest, *declaredRecord, NakedMode ? declaredRecord : nullptr);
    return;
  }
  const BVSTypeInfo undeclared;
  MakeVariableReference(*this, dest, undeclared, NakedMode ? &undeclared : nullptr);
}

BVSCompiler::EPlainWord BVSCompiler::LoadPlainLocalWord(BVSTypeInfo& dest, BVSSourceStream& stream,
                                                        const wchar_t* chars, std::uint32_t length) {
  // Most words of a body are its locals. The general path copies each into a name record and
  // asks every other table about it first; here the same questions are asked of one copy on
  // the stack, and any answer but "nothing" sends the word back to that path. A word that
  // passes them all and is no local has only the look-ups beyond the locals left.
  constexpr std::uint32_t kShortWord = 63;
  if (length == 0 || length > kShortWord || chars[0] == L'@') return EPlainWord::kOther;
  if ((Options & kCStyleBasicType) != 0 || TemplateDefinitions.GetLength() != 0) return EPlainWord::kOther;
  // The copy also hashes the word as the local tables do, and finds what MayNameType would
  // count and split it by.
  wchar_t text[kShortWord + 1];
  std::uint32_t hash = BVSStrBufTagArray::kHashStart;
  for (std::uint32_t i = 0; i < length; ++i) {
    const wchar_t c = chars[i];
    if (c == 0 || c == L':') return EPlainWord::kOther;
    text[i] = c;
    hash = BVSStrBufTagArray::HashStep(hash, c);
  }
  text[length] = 0;
  hash = BVSStrBufTagArray::HashEnd(hash);
  const auto is = [&](const wchar_t* word, std::uint32_t n) {
    return length == n && std::wmemcmp(text, word, n) == 0;
  };
  if (is(L"typename", 8) || is(L"parent", 6)) return EPlainWord::kOther;
  if (MayReadAsPrefixOperator(text) || FindStorageClassWord(text) != 0) return EPlainWord::kOther;
  const EMacroBlock* macro = Macros.GetLength() != 0 ? Macros.FindValue(text) : nullptr;
  if (macro != nullptr && macro->FunctionMacro != 0) return EPlainWord::kOther;
  const std::uint32_t start = stream.GetPosition();
  stream.PassSpace();
  // A call or a scope: the general path's forms. A '<' only opens template arguments while a
  // template is defined (ruled out above): `i < n` stays on this path.
  if (stream.PeekChar() == L'(' || ScopeColonsFollow(stream)) {
    stream.SetPosition(start);
    return EPlainWord::kOther;
  }
  // One walk over the open nests, innermost first, answers what the constant search, the type
  // shortcut, the local search and the catch test would each walk them for: whether a nest
  // holds local types (a type then), whether a symbol table of the nests may hold the word,
  // the nest that declares the local, and whether a Catch block encloses the word.
  EControlNest* const* const nests = ControlNests.GetData();
  bool symbols = MacroNests.GetLength() != 0 || Symbols.GetLength() != 0;
  bool symbolsDone = false;  // the constant search stops past a template nest
  bool catchDone = false;    // the catch test at a Catch or a template nest
  bool inCatch = false;
  std::int32_t localNest = -1;
  int position = -1;
  bool localSettled = false;  // found, or missed in the function's own nest
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* nest = nests[i];
    if (nest == nullptr) continue;
    if (nest->LocalTypes.GetLength() != 0) {
      stream.SetPosition(start);
      return EPlainWord::kOther;
    }
    if (!symbolsDone && nest->LocalSymbols.GetLength() != 0) symbols = true;
    if (!catchDone && nest->Kind == kCatchNest) {
      inCatch = true;
      catchDone = true;
    }
    if (nest->Kind == kTemplateNest) symbolsDone = catchDone = true;
    if (!localSettled) {
      position = nest->LocalNames.FindTag(text, hash);
      if (position >= 0) {
        localNest = static_cast<std::int32_t>(i);
        localSettled = true;
      } else if (nest->Kind == kFunctionNest) {
        localSettled = true;
      }
    }
  }
  if ((symbols && FindConstant(text) != nullptr) || MayNameDeclaredWordType(text, length)) {
    stream.SetPosition(start);
    return EPlainWord::kOther;
  }
  if (localNest < 0) return EPlainWord::kNotLocal;
  const EControlNest* owner = nests[localNest];
  const BVSTypeInfo* declaredRecord = owner->LocalObjects.GetAt(static_cast<std::uint32_t>(position));
  if (IsUntypedInNakedCode(*this, declaredRecord)) {
    stream.SetPosition(start);
    return EPlainWord::kOther;  // the general path refuses it
  }
  const std::int32_t number = LocalNumber(nests, static_cast<std::uint32_t>(localNest), position);
  if (!NakedMode && !inCatch && declaredRecord != nullptr) [[likely]] {
    LoadFrameLocal(*this, dest, number, *declaredRecord);
  } else {
    LoadLocalOperand(dest, text, number, declaredRecord, inCatch);
  }
  return EPlainWord::kLoaded;
}

const char* BVSCompiler::ResolveName(BVSTypeInfo& dest, std::int32_t storageClass, const EQualifiedName& name,
                                     bool functionFlag) {
  // Most names of an expression are locals, which the general path below looks for first:
  // found here, they are brought in without its setup.
  if ((storageClass == 5 || storageClass == 1) && name.Scope.GetLength() == 0) {
    // The local's declared record itself, not a copy: nothing below changes the open nests
    // before the reference to it is made.
    const BVSTypeInfo* declaredRecord = nullptr;
    const std::int32_t number = FindLocalDeclaration(name.Name.GetText(), &declaredRecord);
    if (number >= 0) {
      if (IsUntypedInNakedCode(*this, declaredRecord)) return kNakedUntyped;
      LoadLocalOperand(dest, name.Name.GetText(), number, declaredRecord);
      return nullptr;
    }
    return ResolveNameBeyondLocals(dest, storageClass, name, functionFlag, true);
  }
  return ResolveNameBeyondLocals(dest, storageClass, name, functionFlag, false);
}

[[gnu::noinline]] const char* BVSCompiler::ResolveNameBeyondLocals(BVSTypeInfo& dest, std::int32_t storageClass,
                                                                   const EQualifiedName& name, bool functionFlag,
                                                                   bool localsSearched) {
  const wchar_t* text = name.Name.GetText();
  const bool scoped = name.Scope.GetLength() != 0;
  const auto undeclared = [&]() { return Compose(kUndeclaredHead, scoped ? name.FullName.GetText() : text, kUndeclaredTail); };
  // Object-mode globals and shared variables by index: storage 3 or 4, form 4.
  const auto loadByIndex = [&](std::uint8_t storage, std::int32_t index, const BVSTypeInfo& declared) {
    std::uint8_t bytes[6] = {storage, BVSLegacy::kSelectIndex};
    Little32(bytes + 2, static_cast<std::uint32_t>(index));
    EmitOpcodeAndBytes(BVSLegacy::kOpLoad, bytes, sizeof bytes);
    MakeVariableReference(*this, dest, declared, nullptr);
  };
  const auto tryGlobal = [&](const wchar_t* n) {
    if (NakedMode) return false;
    BVSTypeInfo declared;
    const std::int32_t index = FindGlobalVariable(n, Output->GetCodeSize() + 3, declared);
    if (index < 0) return false;
    loadByIndex(BVSLegacy::kGlobals, index, declared);
    return true;
  };
  const auto tryShared = [&](const wchar_t* n) {
    if (NakedMode) return false;
    BVSTypeInfo declared;
    const std::int32_t index = FindSharedVariable(n, Output->GetCodeSize() + 3, declared);
    if (index < 0) return false;
    loadByIndex(BVSLegacy::kSharedObjects, index, declared);
    return true;
  };
  const auto tryNakedGlobal = [&](const wchar_t* n) {
    BVSTypeInfo address;
    if (!FindNakedGlobal(address, n)) return false;
    // A reference to the variable, as for a local, so that it can be assigned: naked code
    // addresses its memory, object code the reference the naked dereference leaves.
    if (NakedMode && (IsObjectHandleType(address.TypeObject) || IsTypedReference(address.TypeObject))) {
      // A naked String or Hash global holds the address of its object, and one of reference
      // type the address it was bound to, as a local does.
      MakeLocalReference(*this, dest, address, &address);
      return true;
    }
    MakeVariableReference(*this, dest, address, &address);
    return true;
  };

  if (scoped) {
    if (storageClass != 2 && storageClass != 3 && storageClass != 5) return kBadScope;
    if (!functionFlag) {
      if (BVSPrototypeInfo* function = FindFunctionPrototype(name.FullName.GetText(), false)) {
        LoadFunctionAddress(dest, *function);
        return nullptr;
      }
    }
    if (tryNakedGlobal(name.FullName.GetText())) return nullptr;
    if (tryGlobal(name.FullName.GetText())) return nullptr;
    if (tryShared(name.FullName.GetText())) return nullptr;
    return ResolveThisMember(dest, name, true, false, nullptr);
  }

  switch (storageClass) {
    case 1: break;
    case 2: return ResolveThisMember(dest, name, true, false, nullptr);
    case 3: {
      if (!functionFlag) {
        BVSPrototypeInfo* function = FindFunctionPrototype(text, true);
        if (function != nullptr) {
          LoadFunctionAddress(dest, *function);
          return nullptr;
        }
      }
      if (tryNakedGlobal(text) || tryGlobal(text)) return nullptr;
      return undeclared();
    }
    case 4:
      if (NakedMode) return kNakedStatic;
      if (tryShared(text)) return nullptr;
      return undeclared();
    case 5: break;
    default: return undeclared();
  }

  if (!localsSearched) {
    const BVSTypeInfo* declaredRecord = nullptr;
    const std::int32_t number = FindLocalDeclaration(text, &declaredRecord);
    if (number >= 0) {
      if (IsUntypedInNakedCode(*this, declaredRecord)) return kNakedUntyped;
      LoadLocalOperand(dest, text, number, declaredRecord);
      return nullptr;
    }
  }
  if (storageClass == 1) return undeclared();

  if (!functionFlag && FindFunctionValue(dest, name)) return nullptr;
  if (FindLocalVariable(L"this", nullptr) >= 0) {
    bool missing = false;
    const char* m = ResolveThisMember(dest, name, false, true, &missing);
    if (!missing) return m;
  }
  if (tryNakedGlobal(text) || tryGlobal(text) || tryShared(text)) return nullptr;
  if (ExternNames.FindTag(text) >= 0) {
    if (NakedMode) return kNakedDynamicMember;
    EmitLoadByName(BVSLegacy::kGlobals, text);
    dest.SetTypeObject(MakeTypeReference(nullptr));
    dest.Flags = 0;
    return nullptr;
  }
  return undeclared();
}

const char* BVSCompiler::ResolveThisMember(BVSTypeInfo& dest, const EQualifiedName& name, bool isExplicit,
                                           bool warnDynamic, bool* missing) {
  if (missing != nullptr) *missing = false;
  const wchar_t* text = name.Name.GetText();
  BVSTypeInfo self;
  if (FindLocalVariable(L"this", &self) < 0) return kNoThisObject;
  BVSClassInfo* info = ThisClass(*this, self);
  if (info == nullptr) {
    if (warnDynamic) {
      if (const char* stop = Warn(Compose(kUndeclaredHead, text, kDynamicThisTail), FileName.GetText(),
                                           LineNumber)) {
        return stop;
      }
    }
    if (NakedMode) return kNakedDynamicMember;
    EmitLoadByName(BVSLegacy::kThisSlot, text);
    dest.SetTypeObject(MakeTypeReference(nullptr));
    dest.Flags = 0;
    return nullptr;
  }

  // A scoped name names a parent class of this one.
  BVSClassInfo* owner = info;
  std::int32_t adjustment = 0;
  const bool scoped = name.Scope.GetLength() != 0;
  if (scoped) {
    BVSClassInfo::CastInfo* cast = nullptr;
    EObjArray<EWideString> prefixes;
    CollectVisibleNamespaces(prefixes);
    for (const EWideString* prefix : prefixes) {
      if (prefix == nullptr || prefix->GetLength() == 0) continue;
      const EWideString qualified = *prefix + L"::" + name.Scope.GetText();
      if ((cast = info->FindCastInfo(qualified.GetText())) != nullptr) break;
    }
    if (cast == nullptr) cast = info->FindCastInfo(name.Scope.GetText());
    if (cast == nullptr || cast->Class == nullptr) return Compose("", name.Scope.GetText(), kNotParent);
    if (!cast->Class->IsNaked()) return kObjectedScope;
    if ((static_cast<std::uint32_t>(cast->Access) & kAccessField) > 0x200) return kPrivateParent;
    owner = cast->Class;
    adjustment = cast->Offset;
  }
  const int position = owner->MemberNames.FindTag(text);
  const BVSTypeInfo* member =
      position >= 0 ? owner->MemberTypes.GetAt(static_cast<std::uint32_t>(position)) : nullptr;
  if (member == nullptr) {
    if (!isExplicit) {
      if (missing != nullptr) *missing = true;
      return nullptr;
    }
    Message = NameToUTF8(owner->Name.GetText()) + kMemberMissingMiddle + NameToUTF8(text) + kMemberMissingTail;
    return Message.c_str();
  }
  if ((member->Flags & kAccessField) == kAccessField) return kPrivateMember;
  BVSTypeInfo type(*member);
  type.ResetLocation();
  if ((self.Flags & BVSTypeInfo::kConst) != 0) type.Flags |= BVSTypeInfo::kConst;

  if (owner->IsNaked()) {
    if (NakedMode && (isExplicit || scoped)) {
      const std::int32_t offset = static_cast<std::int32_t>(owner->MemberOffsets.GetAt(static_cast<std::uint32_t>(position)));
      dest.SetReference(type);
      dest.Flags = (type.Flags & ~BVSTypeInfo::kConstant) | BVSTypeInfo::kNaked;
      OperandLocation::SetMemory(dest, kThisRegister, -1, 0, offset + adjustment);
      return nullptr;
    }
    if (scoped) {
      Message = NameToUTF8(name.FullName.GetText()) + kNakedOnly;
      return Message.c_str();
    }
    // Through the this object: "->" on its address in naked mode, "." on the object otherwise.
    BVSTypeInfo thisValue;
    if (NakedMode) {
      MakeVariableReference(*this, thisValue, self, &self);
      LoadReference(thisValue, -1);
      return CompileArrowMemberReference(dest, thisValue, text);
    }
    const std::uint8_t load[2] = {BVSLegacy::kThisSlot, BVSLegacy::kSelectWhole};
    EmitOpcodeAndBytes(BVSLegacy::kOpLoad, load, sizeof load);
    thisValue.SetReference(self);
    return CompileMemberReference(dest, thisValue, text);
  }
  if (NakedMode) return kNakedObjectMember;
  std::uint8_t bytes[6] = {BVSLegacy::kThisSlot, BVSLegacy::kSelectIndex};
  Little32(bytes + 2, static_cast<std::uint32_t>(position));
  EmitOpcodeAndBytes(BVSLegacy::kOpLoad, bytes, sizeof bytes);
  MakeVariableReference(*this, dest, type, nullptr);
  return nullptr;
}
