// The construction syntax "T" and "T( arguments )" in expressions (a name the parser finds
// to be a type), and default construction: whether a new object needs its default
// constructor, and the call of it.
#include "lindrel/compiler/expressions/objects/object_support.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

using namespace BVSObjects;

namespace {

constexpr char kNotNakedClass[] = "naked モードで naked クラスでない一時オブジェクトを生成しようとしています";
constexpr char kNakedConstructionSyntax[] = "naked モードでオブジェクトの構築構文が指定されています";
constexpr char kTemporaryFailed[] = "一時オブジェクトの生成に失敗しました";
constexpr char kAbstractTail[] = " 抽象クラスを生成しようとしています。";
constexpr char kNoNativeConstructorTail[] = " 型の適合する構築関数がみつかりません。";
constexpr char kNoDefaultConstructorTail[] = " クラスのデフォルトコンストラクタは定義されていません";
constexpr std::uint32_t kAbstractClass = 0x4;
constexpr std::int32_t kTemplateNest = 54;
constexpr std::uint32_t kOwnScopeAccess = 0x100;

// Typed references, pointers and typed containers are made whole by their creation.
bool IsShapedByCreation(BVSObject* type) {
  if (type == nullptr) return false;
  switch (type->GetKind()) {
    case BVSKind::kReference: return static_cast<BVSReference*>(type)->GetTarget() != nullptr;
    case BVSKind::kPointer: return true;
    case BVSKind::kArray: return static_cast<BVSArray*>(type)->GetTemplate() != nullptr;
    case BVSKind::kHash: return static_cast<BVSHash*>(type)->GetTemplate() != nullptr;
    default: return false;
  }
}

}  // namespace

bool BVSCompiler::HasDefaultConstructor(BVSClassInfo* info) {
  if (info == nullptr || IsBasicOrNative(*info)) return false;
  Candidates found;
  return FindNoArgumentMembers(*info, info->Name.GetText(), true, NakedMode != 0, found) == 1;
}

bool BVSCompiler::NeedsDefaultConstruction(BVSObject* typeObject) {
  if (typeObject == nullptr || typeObject->GetKind() == BVSKind::kReference) return false;
  if (IsShapedByCreation(typeObject)) return false;
  return HasDefaultConstructor(GetObjectTypeInfo(typeObject));
}

const char* BVSCompiler::CallDefaultConstructor(BVSClassInfo* info, bool keepObject) {
  if (info == nullptr || IsBasicOrNative(*info)) return nullptr;
  Candidates found;
  if (FindNoArgumentMembers(*info, info->Name.GetText(), true, NakedMode != 0, found) != 1 || found.GetLength() != 1) {
    return Compose(nullptr, info->Name.GetText(), kNoDefaultConstructorTail);
  }
  if (keepObject) DuplicateValue(0);
  EObjArray<BVSTypeInfo> none;
  return ConstructObject(info, none);
}

const char* BVSCompiler::ConstructDefault(BVSTypeInfo& operand) {
  if (IsShapedByCreation(operand.TypeObject)) return nullptr;
  BVSClassInfo* info = GetObjectTypeInfo(SkipTypeReferences(operand.TypeObject));
  if (info == nullptr) return nullptr;
  if (NakedMode) {
    if (IsBasicOrNative(*info)) return nullptr;
    if (!OperandLocation::InRegister(operand)) {
      BVSTypeInfo copy(operand);
      AllocOperandRegister(copy);
      return CallDefaultConstructor(info, false);
    }
  }
  return CallDefaultConstructor(info, true);
}

const char* BVSCompiler::CompileTemporaryObject(BVSTypeInfo& operand, BVSSourceStream& stream) {
  BVSObject* type = operand.TypeObject;
  if (NakedMode) {
    if (type == nullptr) return kNotNakedClass;
    if (type->GetKind() == BVSKind::kInteger || type->GetKind() == BVSKind::kReal) {
      // A conversion written as a construction.
      if (stream.HasNextChar(L"(") == 0) return kNakedConstructionSyntax;
      BVSTypeInfo value;
      if (const char* m = ParseExpression(value, stream, 0, L")")) return m;
      if (stream.HasNextChar(L")") == 0) return kParenNotClosed;
      const BVSTypeInfo target(operand);
      return CompileCast(operand, target, value, ConvertExplicit, 0);
    }
    BVSClassInfo* info = GetObjectTypeInfo(type);
    if (info == nullptr || !info->IsNaked()) return kNotNakedClass;
    const BVSTypeInfo* temporary = MakeTemporary(operand);
    if (temporary == nullptr) return kTemporaryFailed;
    BVSTypeInfo object;
    if (TrialMode != 0) {
      // The argument trial only counts the register the address would take.
      AllocTempRegister();
      object.SetReference(operand);
      object.LocationBytes[1] = 1;
    } else {
      ConstructNakedObject(object, *temporary, false);
    }
    if (stream.HasNextChar(L"(") != 0) {
      if (const char* m = CompileConstructorCall(*this, stream, *info, object, false)) return m;
    } else if (NeedsDefaultConstruction(temporary->TypeObject)) {
      if (const char* m = CallDefaultConstructor(GetObjectTypeInfo(temporary->TypeObject), false)) return m;
    } else {
      ReleaseOperandRegisters(object);
    }
    const BVSTypeInfo kept(*temporary);
    operand.SetReference(kept);
    if (OperandLocation::IsMemory(kept)) {
      OperandLocation::SetMemory(operand, OperandLocation::BaseRegister(kept), OperandLocation::IndexRegister(kept),
                                 OperandLocation::IndexShift(kept), OperandLocation::Displacement(kept));
    }
    return nullptr;
  }

  // A number of a narrow type written as a construction is its cast: Uint8( 200 ) is what
  // static_cast<Uint8>( 200 ) and a Uint8 holding 200 are.
  if (IsNarrowIntegerType(type) && stream.HasNextChar(L"(") != 0) {
    BVSTypeInfo value;
    if (const char* m = ParseExpression(value, stream, 0, L")")) return m;
    if (stream.HasNextChar(L")") == 0) return kParenNotClosed;
    BVSObject* kind = SkipTypeReferences(value.TypeObject);
    if (kind != nullptr && (kind->GetKind() == BVSKind::kInteger || kind->GetKind() == BVSKind::kReal)) {
      const BVSTypeInfo target(operand);
      return CompileWrittenCast(operand, target, value);
    }
    // Another value (a text) is stored into a new number of the type, which converts it.
    EmitNarrowIntegerObject(type);
    EmitSwap(1);
    EmitStoreOperator(kPlainStore);
    return nullptr;
  }
  {
    BVSTypeInfo created;
    if (const char* m = LoadConstant(created, type)) return m;
  }
  if (IsShapedByCreation(type)) return nullptr;
  BVSClassInfo* info = type != nullptr && type->GetKind() == BVSKind::kByName ? GetObjectTypeInfo(type) : nullptr;
  if (info != nullptr && (info->Flags & kAbstractClass) != 0) return Compose(nullptr, info->Name.GetText(), kAbstractTail);
  if (stream.HasNextChar(L"(") == 0) {
    return info != nullptr && HasDefaultConstructor(info) ? CallDefaultConstructor(info, true) : nullptr;
  }
  if (info == nullptr || info->IsNativeClass()) {
    BVSTypeInfo value;
    if (const char* m = ParseExpression(value, stream, 0, L")")) return m;
    if (stream.HasNextChar(L")") == 0) return kParenNotClosed;
    if (info != nullptr) {
      EObjArray<BVSTypeInfo> arguments;
      arguments.Add(new BVSTypeInfo(value));
      Candidates found;
      info->FindMemberFunctions(found, info->Name.GetText(), arguments, 0, false, 0, NakedMode != 0);
      if (found.GetLength() == 0) return Compose(nullptr, info->Name.GetText(), kNoNativeConstructorTail);
    }
    EmitStoreOperator(kPlainStore);
    return nullptr;
  }
  BVSTypeInfo object(operand);
  return CompileConstructorCall(*this, stream, *info, object, true);
}

namespace {

// The scope the innermost nest opens (a class, structure or namespace); none inside a template.
EWideString OwnPrefix(const EObjArray<BVSCompiler::EControlNest>& nests) {
  for (std::uint32_t i = nests.GetLength(); i-- > 0;) {
    const BVSCompiler::EControlNest* nest = nests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->Kind == kTemplateNest) break;
    if (nest->ScopeName.GetLength() != 0) return nest->ScopeName;
  }
  return EWideString();
}

}  // namespace

const char* BVSCompiler::CompileTypeNameConstruction(BVSSourceStream& stream, BVSTypeInfo& result, bool* handled,
                                                     const EWideString& qualifier, const EWideString& name) {
  *handled = false;
  // Most names of an expression are variables and functions, which no type can be named by.
  if (!MayNameType(name)) return nullptr;
  // A type word read through a scope ("Geometry::Double") names the scope's function when
  // it has one: the conversion is reached by the word alone.
  if (qualifier.GetLength() != 0 && IsBuiltinTypeWord(name.GetText()) &&
      FindFunctionPrototype((qualifier + L"::" + name.GetText()).GetText(), false) != nullptr) {
    return nullptr;
  }
  const EWideString own = OwnPrefix(ControlNests);
  EObjArray<EWideString> prefixes;
  CollectVisibleNamespaces(prefixes);
  EQualifiedName resolved;
  bool found = false;
  for (const EWideString* prefix : prefixes) {
    if (prefix == nullptr || prefix->GetLength() == 0) continue;
    resolved.Name = name;
    resolved.Scope = qualifier.GetLength() != 0 ? *prefix + L"::" + qualifier.GetText() : *prefix;
    resolved.FullName = resolved.Scope + L"::" + name.GetText();
    const std::uint32_t access = qualifier.GetLength() == 0 && *prefix == own ? kOwnScopeAccess : 0;
    if (!ResolveTypeName(resolved, access)) {
      found = true;
      break;
    }
  }
  if (!found) {
    resolved.Set(qualifier.GetLength() != 0 ? (qualifier + L"::" + name.GetText()).GetText() : name.GetText());
    if (ResolveTypeName(resolved, 0)) return nullptr;
  }
  BVSTypeInfo type;
  if (LookupTypeName(type, resolved.FullName.GetText(), false) != nullptr) return nullptr;
  *handled = true;
  result = type;
  return CompileTemporaryObject(result, stream);
}
