// Objects built by constructors: from one value (a conversion), from an argument list already
// written, and the object-mode creation of a declared variable.
#include <string>

#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/objects/object_support.h"
#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

using namespace BVSExpressions;
using namespace BVSObjects;

namespace {

constexpr char kNoMatchMiddle[] = " クラスには ";
constexpr char kNoMatchTail[] = " に一致する構築関数が見つかりませんでした。";
constexpr char kNoFitTail[] = " クラスに適合する構築関数が見つかりませんでした。";
constexpr char kCandidateMissing[] = "内部エラー：適合する構築関数が見つかりません。";
constexpr char kConstructorMissing[] = "内部エラー：構築関数が見つかりません。";
constexpr char kClassNotInImage[] = "内部エラー：構築するオブジェクトのクラス情報が見つかりません。";
constexpr char kNotCreatable[] = "内部エラー：生成できない基本型です";
constexpr char kNativeArguments[] = "Native なクラスの構築関数の引数が複数指定されています。";
constexpr char kArgumentRegister[] = "内部エラー：関数の引数に割り当てるレジスタ番号が一致しません";
constexpr char kDefaultConstructorResult[] = "デフォルトの構築関数に返り値が定義されています。";
constexpr std::uint8_t kClassSymbolForm = 9;

// A `this` operand: a reference to a fresh structure of the class (it carries the type only).
BVSTypeInfo ThisOperand(BVSClassInfo* info) { return BVSTypeInfo(0, MakeTypeReference(new BVSStructure(info))); }

bool HasVirtualMember(const BVSClassInfo& info) {
  for (const BVSClassInfo::MemberFunction* f : info.MemberFunctions) {
    if (f != nullptr && (f->Flags & BVSPrototypeInfo::kVirtual) != 0) return true;
  }
  return false;
}

// The class an argument stands for with references and one pointer level taken off.
BVSClassInfo* ArgumentClass(BVSObject* type) {
  type = SkipTypeReferences(type);
  if (type != nullptr && type->GetKind() == BVSKind::kPointer) {
    type = SkipTypeReferences(static_cast<BVSReference*>(type)->GetTarget());
  }
  return type != nullptr && type->GetKind() == BVSKind::kByName ? type->GetClassInfo() : nullptr;
}

}  // namespace

const char* BVSCompiler::ConvertByConstructor(BVSClassInfo* target, const BVSTypeInfo& source) {
  if (target == nullptr) return kClassNotInImage;
  EObjArray<BVSTypeInfo> arguments;
  if (source.TypeObject != nullptr) arguments.Add(new BVSTypeInfo(source));
  Candidates found;
  const std::int32_t fit =
      target->FindMemberFunctions(found, target->Name.GetText(), arguments, 0, true, 0, NakedMode != 0);
  const BVSPrototypeInfo* constructor = nullptr;
  if (fit == 0 || (found.GetLength() > 1 && !target->IsNativeClass())) {
    if (source.TypeObject != nullptr) {
      EWideString sourceName;
      source.GetTypeText(sourceName);
      Message = NameToUTF8(target->Name.GetText()) + kNoMatchMiddle + NameToUTF8(sourceName.GetText()) + kNoMatchTail;
      return Message.c_str();
    }
  } else {
    if (found.GetLength() == 0 || found.GetAt(0) == nullptr) return kCandidateMissing;
    constructor = found.GetAt(0);
  }

  switch (target->GetPrimitiveKind()) {
    case 0: {
      const std::uint32_t index = TargetImage != nullptr ? TargetImage->FindSymbol(target->FullName.GetText()) : 0xFFFFFFFFu;
      if (static_cast<std::int32_t>(index) < 0) return kClassNotInImage;
      const std::uint8_t form[2] = {BVSLegacy::kImmediate, kClassSymbolForm};
      EmitOpcodeAndBytes(BVSLegacy::kOpLoad, form, 2);
      ReportEncoderResult(Output->WriteRelocatedDword(index));
      break;
    }
    case 4: EmitIntegerConstant(0); break;
    case 5: EmitRealConstant(0.0); break;
    case 6: EmitStringConstant(L""); break;
    default: return kNotCreatable;
  }
  if (constructor == nullptr) return nullptr;
  EmitSwap(1);
  if (target->IsNativeClass()) {
    EmitStoreOperator(kPlainStore);
    return nullptr;
  }
  DuplicateValue(static_cast<std::int32_t>(arguments.GetLength()));
  if (arguments.GetLength() != 0) EmitSwap(1);
  const BVSTypeInfo self = ThisOperand(target);
  return EmitMemberFunctionCall(target, self, constructor, arguments, static_cast<std::int32_t>(arguments.GetLength()),
                                0, true);
}

const char* BVSCompiler::ConstructObject(BVSClassInfo* info, EObjArray<BVSTypeInfo>& arguments) {
  if (info == nullptr) return kClassNotInImage;
  Candidates found;
  const std::int32_t fit = info->FindMemberFunctions(found, info->Name.GetText(), arguments, 0, true, 0, NakedMode != 0);
  if (fit == 0 || (found.GetLength() > 1 && !info->IsNativeClass())) {
    BVSTypeInfo* argument = arguments.GetLength() == 1 ? arguments.GetAt(0) : nullptr;
    BVSClassInfo* argumentClass = argument != nullptr ? ArgumentClass(argument->TypeObject) : nullptr;
    if (NakedMode && info->IsNaked() && !HasVirtualMember(*info) && argumentClass != nullptr &&
        argumentClass->Name == info->Name) {
      // Copy construction of a plain naked class: the bytes of the other object. A variable of
      // reference type holds the object's address: copy from there, not from the variable.
      while (IsReferenceToReference(argument->TypeObject)) LoadReference(*argument, -1);
      EmitIntegerConstant(info->InstanceSize);
      EmitNativeCall(L"memmove", 3);
      return nullptr;
    }
    return Compose(nullptr, info->Name.GetText(), kNoFitTail);
  }
  const BVSClassInfo::MemberFunction* constructor = found.GetAt(0);
  if (constructor == nullptr) return kConstructorMissing;
  if (info->IsNativeClass()) return arguments.GetLength() != 0 ? kNativeArguments : nullptr;

  const BVSTypeInfo self = ThisOperand(info);
  std::int32_t count = static_cast<std::int32_t>(arguments.GetLength());
  EObjArray<BVSTypeInfo> passed;
  if (NakedMode) {
    const std::int32_t first = kFirstTempRegister + TempRegisterCount - count;
    // Puts one converted argument into register first + i.
    auto place = [&](std::int32_t i, const BVSTypeInfo& value) -> const char* {
      const BVSTypeInfo* parameter = constructor->ArgumentTypes.GetAt(static_cast<std::uint32_t>(i));
      BVSTypeInfo target;
      if (parameter != nullptr) {
        target = *parameter;
        if (HoldsObjectValue(parameter->TypeObject)) target.SetReference(*parameter);
      }
      BVSTypeInfo converted;
      if (const char* m = CompileCast(converted, target, value, 0, 0)) return m;
      AllocOperandRegister(converted);
      const std::int32_t expected = first + i;
      if (OperandLocation::ValueRegister(converted) != expected) {
        Warn(kArgumentRegister, FileName.GetText(), LineNumber);
        ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(expected),
                                             static_cast<std::uint32_t>(OperandLocation::ValueRegister(converted))));
        ReleaseOperandRegisters(converted);
        OperandLocation::SetInRegister(converted, expected);
      }
      passed.Add(new BVSTypeInfo(converted));
      return nullptr;
    };
    for (std::int32_t i = 0; i < count; ++i) {
      if (const char* m = place(i, *arguments.GetAt(static_cast<std::uint32_t>(i)))) return m;
    }
    const auto parameters = static_cast<std::int32_t>(constructor->ArgumentTypes.GetLength());
    for (std::int32_t i = count; i < parameters; ++i) {
      BVSObject* value = constructor->DefaultValues.GetAt(static_cast<std::uint32_t>(i));
      const BVSTypeInfo* parameter = constructor->ArgumentTypes.GetAt(static_cast<std::uint32_t>(i));
      if (value == nullptr && parameter != nullptr && (parameter->Flags & BVSTypeInfo::kConstant) != 0) {
        value = SkipTypeReferences(parameter->TypeObject);
      }
      if (value == nullptr) break;
      BVSTypeInfo loaded;
      if (const char* m = LoadConstant(loaded, value)) return m;
      if (const char* m = place(i, loaded)) return m;
      ++count;
    }
  } else {
    passed.Assign(arguments);
  }
  const char* m = EmitMemberFunctionCall(info, self, constructor, passed, count, 0, true);
  if (m != nullptr || constructor->ResultType.TypeObject == nullptr) return m;
  if (!NakedMode) PopValue();
  return Warn(kDefaultConstructorResult, FileName.GetText(), LineNumber);
}

const char* BVSCompiler::EmitNewVariable(std::uint8_t storage, const wchar_t* name, BVSObject* type) {
  const wchar_t* variable = name != nullptr ? name : L"";
  const std::int32_t kind = type != nullptr ? type->GetKind() : BVSKind::kNone;
  std::uint8_t code = static_cast<std::uint8_t>(kind);
  std::uint32_t classIndex = 0xFFFFFFFFu;
  // The integer type codes have no uint64 (code 4 makes a full 64-bit integer, which goes
  // negative): such a variable is created by its type name, which keeps the 63-bit range.
  const bool uint64 = kind == BVSKind::kInteger && static_cast<BVSInteger*>(type)->GetMask() == BVSInteger::kUInt64;
  if (uint64) {
    code = BVSLegacy::kTypeByName;
  } else if (kind == BVSKind::kInteger) {
    code = static_cast<std::uint8_t>(BVSTypeInfo::GetValueCode(type));
  } else if (kind == BVSKind::kByName) {
    if (TargetImage != nullptr) classIndex = TargetImage->FindSymbol(type->GetTypeName());
    code = static_cast<std::int32_t>(classIndex) >= 0 ? BVSLegacy::kTypeClass : BVSLegacy::kTypeByName;
  }
  ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpCreateVariable));
  const std::uint8_t head[2] = {storage, code};
  ReportEncoderResult(Output->WriteBytes(head, 2));
  if (kind == BVSKind::kByName) {
    if (static_cast<std::int32_t>(classIndex) >= 0) {
      ReportEncoderResult(Output->WriteRelocatedDword(classIndex));
      ReportEncoderResult(Output->WriteSymbolReference(variable));
      return nullptr;
    }
    ReportEncoderResult(Output->WriteSymbolReference(type->GetTypeName()));
  } else if (uint64) {
    ReportEncoderResult(Output->WriteSymbolReference(L"Uint64"));
  }
  ReportEncoderResult(Output->WriteSymbolReference(variable));
  if (storage == BVSLegacy::kObjectStack) {
    if (kind == BVSKind::kHash) return EmitHashSetup(type);
    if (kind == BVSKind::kArray) return EmitArraySetup(type);
  }
  return nullptr;
}
