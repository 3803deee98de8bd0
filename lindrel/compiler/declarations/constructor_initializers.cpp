// Constructor initialiser lists ("Function S::S( x ) : Base( x ), width( x + 1 )"): the parts
// named in the list and the parts that need construction are constructed at the start of
// the body, parents first in declaration order, then own members in declaration order,
// whatever order the list gives.
#include <string>
#include <vector>

#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/declarations/declaration_steps.h"
#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace {

using declarations::Report;
using C = BVSClassInfo;

constexpr char kNoElementName[] = "構築関数のパラメータに名前がありません";
constexpr char kTwiceTail[] = " が二重に指定されています";
constexpr char kNoArguments[] = "構築関数のパラメータが見つかりません";
constexpr char kNoClosingParenthesis[] = "'(' に対応する ')' が見つかりません";
constexpr char kVoidInitialised[] = "void 変数に初期値を指定しています";
constexpr char kNoClassInfoTail[] = " クラス情報が見つかりません";
constexpr char kNotAnElementTail[] = " は不正な構築要素名です";

using machine_registers::kThisRegister;
// Parts are constructed whatever the access of their constructors.
constexpr std::uint32_t kConstructionAccess = 0x300;
constexpr std::uint8_t kMembersArea = 2;
constexpr std::uint8_t kByIndex = 4;
constexpr std::uint8_t kNakedDereference = 26;

bool Holds(const std::vector<EWideString>& names, const EWideString& name) {
  for (const EWideString& held : names) {
    if (held == name) return true;
  }
  return false;
}

// The naked class under a member's array levels when that class needs its constructor run:
// a naked holder keeps such an array's elements in place, and each is built as the element
// of a local array is.
C* ConstructedArrayElementClass(BVSCompiler& c, const C& holder, BVSObject* type) {
  if (!holder.IsNaked() || type == nullptr || type->GetKind() != BVSKind::kArray) return nullptr;
  BVSObject* element = type;
  for (int level = 0; element != nullptr && element->GetKind() == BVSKind::kArray && level < 256; ++level) {
    element = static_cast<BVSArray*>(element)->GetTemplate();
  }
  C* k = element != nullptr && element->GetKind() == BVSKind::kByName ? element->GetClassInfo() : nullptr;
  return k != nullptr && k->IsNaked() && c.TypeNeedsConstruction(k) ? k : nullptr;
}

// An array member of a naked class whose elements are Strings or Hashes: naked memory holds one
// handle per element, and each element's object is made when the holder is constructed.
bool IsHandleArrayMember(const C& holder, BVSObject* type) {
  if (!holder.IsNaked() || type == nullptr || type->GetKind() != BVSKind::kArray) return false;
  BVSObject* element = type;
  for (int level = 0; element != nullptr && element->GetKind() == BVSKind::kArray && level < 256; ++level) {
    element = static_cast<BVSArray*>(element)->GetTemplate();
  }
  return element != nullptr && (element->GetKind() == BVSKind::kString || element->GetKind() == BVSKind::kHash);
}

// Object mode: the load of a member of this by index.
void LoadMember(BVSCompiler& c, std::uint32_t index) {
  std::uint8_t bytes[6] = {kMembersArea, kByIndex, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) bytes[2 + i] = static_cast<std::uint8_t>(index >> (8 * i));
  Report(c, c.Output->WriteOpcode(declarations::kLoadOpcode));
  Report(c, c.Output->WriteBytes(bytes, sizeof bytes));
}

}  // namespace

const char* BVSCompiler::CompileConstructorInitializers(BVSClassInfo* info, BVSSourceStream& stream) {
  if (info == nullptr) return nullptr;
  EWStrTagArray<EWideString> initialisers;
  std::vector<EWideString> done;

  // The list.
  if (!stream.IsAtEnd() && stream.HasNextChar(L":") != 0) {
    for (;;) {
      const EWideString token = stream.GetToken();
      if (token == L"(") return kNoElementName;
      EQualifiedName name(token.GetText());
      if (const char* m = ParseDeclaratorName(name, stream, false, false, false)) return m;
      if (initialisers.FindElement(name.FullName.GetText()) != nullptr) {
        return Compose("", name.FullName.GetText(), kTwiceTail);
      }
      if (stream.IsAtEnd() || stream.HasNextChar(L"(") == 0) return kNoArguments;
      EWideString key = name.FullName;
      if (C* named = FindClassInfo(key.GetText())) key = named->FullName;
      const std::uint32_t from = stream.GetPosition();
      stream.SkipToCharacter(L')');
      if (stream.IsAtEnd() || stream.PeekChar() != L')') return kNoClosingParenthesis;
      const std::uint32_t to = stream.GetPosition();
      stream.SetPosition(to + 1);
      initialisers.InsertElement(key.GetText(), new EWideString(EWideString::FromChars(stream.GetText() + from, to - from)));
      if (stream.HasNextChar(L",") == 0) break;
    }
  }

  // Ends one part's expression: what it left on the object stack goes, no temporary stays.
  auto endPart = [this] {
    if (NakedMode != 0) EmitObjectStackFree(-1);
    TempRegisterCount = 0;
  };
  // The call of `k`'s constructor on the part whose address was just formed.
  auto construct = [this](C* k, const EWideString* text, std::int32_t reg) -> const char* {
    if (text == nullptr) return CallDefaultConstructor(k, false);
    BVSTypeInfo object(0, new BVSStructure(k));
    if (NakedMode != 0) OperandLocation::SetInRegister(object, reg);
    EWideString arguments = *text + L" )";
    BVSSourceStream call(arguments.GetText());
    BVSPrototypeInfo* chosen = nullptr;
    return CompileMemberFunctionCall(call, k, object, k->Name.GetText(), false, &chosen, kConstructionAccess);
  };

  // Parents, in declaration order.
  for (const C::ParentClass* entry : info->ParentClasses) {
    C* parent = entry != nullptr ? entry->Class : nullptr;
    if (parent == nullptr) continue;
    const EWideString* text = initialisers.FindValue(parent->FullName.GetText());
    if (text == nullptr) {
      const wchar_t* chars = parent->FullName.GetText();
      std::uint32_t angle = 0;
      while (angle < parent->FullName.GetLength() && chars[angle] != L'<') ++angle;
      if (angle < parent->FullName.GetLength()) {
        const EWideString plain = EWideString::FromChars(chars, angle);
        text = initialisers.FindValue(plain.GetText());
        if (text != nullptr) done.push_back(plain);
      }
    }
    if (text == nullptr && !TypeNeedsConstruction(parent)) continue;
    done.push_back(parent->FullName);
    const C::CastInfo* cast = info->FindCastInfo(parent->FullName.GetText());
    if (cast == nullptr) continue;
    std::int32_t reg = -1;
    if (NakedMode != 0) {
      reg = AllocTempRegister();
      Report(*this, Output->EmitMove(static_cast<std::uint32_t>(reg), kThisRegister));
      if (cast->Offset != 0) EmitAddressOf(cast->Offset);
    } else {
      EmitLoadLocal(0);
      // This seen as the parent's part: a second parent's members do not start at the first.
      const BVSTypeInfo self(0, MakeTypeReference(new BVSStructure(info)));
      BVSTypeInfo part;
      if (const char* m = CastToParentClass(part, *cast, info, self, kConstructionAccess)) {
        endPart();
        return m;
      }
    }
    const char* m = construct(parent, text, reg);
    endPart();
    if (m != nullptr) return m;
  }

  // Own members, in declaration order.
  for (std::uint32_t m = declarations::InheritedMemberSlots(*info); m < info->MemberTypes.GetLength(); ++m) {
    const wchar_t* memberName = info->MemberNames.GetAt(m);
    const EWideString name(memberName != nullptr ? memberName : L"");
    const BVSTypeInfo* declared = info->MemberTypes.GetAt(m);
    BVSObject* type = declared != nullptr ? declared->TypeObject : nullptr;
    const EWideString* text = initialisers.FindValue(name.GetText());
    C* arrayElementClass = text == nullptr ? ConstructedArrayElementClass(*this, *info, type) : nullptr;
    const bool handles = text == nullptr && IsHandleArrayMember(*info, type);
    if (text == nullptr && arrayElementClass == nullptr && !handles && !MemberNeedsConstruction(type)) continue;
    done.push_back(name);
    const std::int32_t offset = m < info->MemberOffsets.GetLength() ? info->MemberOffsets.GetAt(m) : 0;
    // The address of the part at `at` of this: on the object stack, or in the returned register.
    auto addressOf = [&](std::int32_t at) -> std::int32_t {
      if (!info->IsNaked()) {
        LoadMember(*this, m);
      } else if (NakedMode == 0) {
        EmitLoadLocal(0);
        EmitObjectAddOffset(at);
        Report(*this, Output->WriteOpcode(kNakedDereference));
        Report(*this, Output->WriteByte(0));
      } else {
        const std::int32_t r = AllocTempRegister();
        Report(*this, Output->EmitAddImmediate(static_cast<std::uint32_t>(r), kThisRegister, at));
        return r;
      }
      return -1;
    };
    const std::int32_t reg = addressOf(offset);

    const char* result = nullptr;
    if (text != nullptr && type == nullptr) {
      result = kVoidInitialised;
    } else if (text != nullptr && BVSTypeInfo::IsPrimitiveObject(type)) {
      BVSTypeInfo member(*declared);
      member.ResetLocation();
      if (NakedMode != 0) {
        member.Flags |= BVSTypeInfo::kNaked;
        OperandLocation::SetMemory(member, reg, -1, 0, 0);
      }
      BVSSourceStream expression(text->GetText());
      BVSTypeInfo value;
      BVSTypeInfo assigned;
      result = ParseExpression(value, expression, 0, nullptr);
      if (result == nullptr) result = CompileAssignment(assigned, member, value, -1, true);
      if (NakedMode != 0) ReleaseTempRegister();
    } else if (text != nullptr) {
      C* k = GetObjectTypeInfo(type);
      if (k == nullptr) {
        EWideString typeText;
        declared->GetTypeText(typeText);
        result = Compose("", typeText.GetText(), kNoClassInfoTail);
      } else {
        result = construct(k, text, reg);
      }
    } else if ((arrayElementClass != nullptr || handles) && NakedMode != 0) {
      BVSTypeInfo elements(BVSTypeInfo::kNaked, DuplicateTypeObject(type));
      OperandLocation::SetMemory(elements, reg, -1, 0, 0);
      result = DefaultInitializeNakedVariable(elements);
    } else if (arrayElementClass != nullptr) {
      // Object-mode code has no counted loop over naked memory: one call per element.
      const BVSTypeInfo record(0, DuplicateTypeObject(type));
      const std::uint32_t count = record.GetArrayElementCount();
      for (std::uint32_t i = 0; i < count && result == nullptr; ++i) {
        if (i != 0) {
          endPart();
          addressOf(offset + static_cast<std::int32_t>(i) * arrayElementClass->InstanceSize);
        }
        result = construct(arrayElementClass, nullptr, -1);
      }
    } else {
      BVSObject* t = SkipTypeReferences(type);
      const std::int32_t kind = t != nullptr ? t->GetKind() : -1;
      const bool shaped = ((kind == BVSKind::kArray || kind == BVSKind::kHash) && !declared->HasNoElementType()) ||
                          kind == BVSKind::kPointer;
      if (!shaped) {
        if (C* k = GetObjectTypeInfo(t)) result = construct(k, nullptr, reg);
      }
    }
    endPart();
    if (result != nullptr) return result;
  }

  // Names that are neither a parent nor an own member.
  for (const auto* element : initialisers) {
    if (element != nullptr && !Holds(done, element->GetTag())) {
      return Compose("", element->GetTag().GetText(), kNotAnElementTail);
    }
  }
  return nullptr;
}
