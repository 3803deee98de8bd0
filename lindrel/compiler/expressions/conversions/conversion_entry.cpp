// The one entry of every conversion (casts, assignments, arguments, initialisers and
// conditions): identity and widenings that need no code, refusals, the few object-mode codes
// of simple conversions, and the hand-over to the conversion workers.
#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/conversions/conversion_support.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;
using namespace BVSConversions;

namespace {

constexpr std::uint32_t kTypeAccess = 0x300;
constexpr std::uint8_t kToBoolean = 1;
constexpr std::uint8_t kDynamicCast = 5;
constexpr std::uint8_t kTakeValue = 6;

constexpr char kToVoid[] = "void 型へは型変換できません";
constexpr char kFromVoid[] = "void 型から型変換できません";
constexpr char kNakedAbstract[] = "naked モードで抽象型へ変換出来ません";
constexpr char kDynamicNeedsReference[] = "dynamic_cast は参照型で受け取らなければなりません。";
constexpr char kDynamicToArray[] = "配列型へ dynamic_cast することは出来ません。";
constexpr char kDynamicFromArray[] = "配列型を dynamic_cast することは出来ません。";
constexpr char kNakedDynamic[] = "naked モードで dynamic_cast することは出来ません";
constexpr char kIntegerToPointer[] = "整数からポインタ型へ変換できません";
constexpr char kConstArrayToPointer[] = "const な配列をポインタに変換出来ません";
constexpr char kNakedConstruction[] = "naked モードでの型変換でオブジェクトの構築は出来ません";
constexpr char kEnumValue[] = " 列挙型へ適合しない値の変換です";
constexpr char kEnumObject[] = " 列挙型へ定数値でないオブジェクトの変換です";

// An Array or Hash that names its element type.
BVSObject* TypedContainer(BVSObject* type) {
  BVSObject* s = SkipTypeReferences(type);
  if (IsKind(s, BVSKind::kArray) && static_cast<BVSArray*>(s)->GetTemplate() != nullptr) return s;
  if (IsKind(s, BVSKind::kHash) && static_cast<BVSHash*>(s)->GetTemplate() != nullptr) return s;
  return nullptr;
}

std::string TypeText(const BVSTypeInfo& type) {
  EWideString text;
  type.GetTypeText(text);
  return NameToUTF8(text.GetText());
}

// Whether the class has an "operator :=" whose one parameter takes exactly `element`.
bool HasExactAssignOperator(const BVSClassInfo* info, BVSObject* element) {
  for (const BVSClassInfo::MemberFunction* f : info->MemberFunctions) {
    if (f == nullptr || f->Name != L"operator :=" || f->ArgumentTypes.GetLength() != 1) continue;
    const BVSTypeInfo* parameter = f->ArgumentTypes.GetAt(0);
    if (parameter != nullptr && BVSTypeInfo::IsSameType(SkipTypeReferences(parameter->TypeObject), element)) {
      return true;
    }
  }
  return false;
}

// Both objects are of one of the kinds whose class the compiler finds by the kind alone.
bool SameValueKind(BVSObject* a, BVSObject* b) {
  if (a == nullptr || b == nullptr || a->GetKind() != b->GetKind()) return false;
  switch (a->GetKind()) {
    case BVSKind::kArray:
    case BVSKind::kHash:
    case BVSKind::kInteger:
    case BVSKind::kReal:
    case BVSKind::kString: return true;
    default: return false;
  }
}

// Both objects are Integer, Real or String values of one kind.
bool SameScalarKind(BVSObject* a, BVSObject* b) {
  if (a == nullptr || b == nullptr || a->GetKind() != b->GetKind()) return false;
  const std::int32_t kind = a->GetKind();
  return kind == BVSKind::kInteger || kind == BVSKind::kReal || kind == BVSKind::kString;
}

bool IsEnumeration(const BVSClassInfo* info) {
  return info != nullptr && (info->IsIntegerClass() || info->IsRealClass());
}

BVSClassInfo::CastInfo* FindCastEntry(const BVSClassInfo* from, const BVSClassInfo* to) {
  if (from == nullptr || to == nullptr) return nullptr;
  if (BVSClassInfo::CastInfo* entry = from->FindCastInfo(to->FullName.GetText())) return entry;
  return to->Name.GetLength() != 0 ? from->FindCastInfo(to->Name.GetText()) : nullptr;
}

}  // namespace

const char* BVSCompiler::CompileCast(BVSTypeInfo& result, const BVSTypeInfo& target, const BVSTypeInfo& source,
                                     std::uint32_t options, std::uint32_t access) {
  if ((source.Flags & kTypeAccess) > access) access = source.Flags & kTypeAccess;
  const bool isExplicit = (options & ConvertExplicit) != 0;
  const bool asReference = (options & ConvertAsReference) != 0;

  // The source is an operand of ours and may be shared; the target may be an image's record,
  // which is duplicated, unless it shares its type object already: then it is one of ours,
  // and a further holder changes nothing in it but the share's count.
  BVSTypeInfo w(source, BVSTypeInfo::kShared);
  BVSTypeInfo v = target.IsTypeObjectShared() ? BVSTypeInfo(target, BVSTypeInfo::kShared) : BVSTypeInfo(target);
  if ((options & ConvertToValue) != 0 && NakedMode) {
    v.SetTypeObject(DuplicateTypeObject(SkipTypeReferences(target.TypeObject)));
    v.ResetLocation();
  }
  if (NakedMode) {
    if (IsKind(SkipTypeReferences(w.TypeObject), BVSKind::kPointer)) w.Flags |= BVSTypeInfo::kNaked;
    if (IsKind(SkipTypeReferences(v.TypeObject), BVSKind::kPointer)) v.Flags |= BVSTypeInfo::kNaked;
  }
  result.Flags = v.Flags;
  result.ShareTypeObjectOf(v);
  CopyStoragePart(result, w);

  // The pass-through text lives in Message, which a warning on the way may reuse: it is kept
  // here and put back when it becomes the answer. A cast written in the source accepts what
  // only the fit refused.
  std::string passText;
  bool hasPass = false;
  const auto pass = [&]() -> const char* {
    if (!hasPass || isExplicit) return nullptr;
    Message = passText;
    return Message.c_str();
  };

  // 1-3: void and the abstract Reference.
  if (v.TypeObject == nullptr) {
    if (w.TypeObject == nullptr) {
      result.SetTypeObject(nullptr);
      result.Flags = v.Flags;
      CopyStoragePart(result, v);
      return nullptr;
    }
    if (!isExplicit) return kToVoid;
    result.SetTypeObject(nullptr);
    ReleaseOperandRegisters(w);
    return nullptr;
  }
  if (w.TypeObject == nullptr) return kFromVoid;
  if (IsUntypedReference(v.TypeObject)) {
    if (NakedMode) return kNakedAbstract;
    CopyStoragePart(result, v);
    return nullptr;
  }

  // 4: dynamic_cast, checked at run time.
  if ((options & ConvertDynamic) != 0) {
    if (!asReference && !IsTypedReference(v.TypeObject)) return kDynamicNeedsReference;
    if (IsKind(TypedContainer(v.TypeObject), BVSKind::kArray)) return kDynamicToArray;
    if (IsKind(TypedContainer(w.TypeObject), BVSKind::kArray)) return kDynamicFromArray;
    if (NakedMode) return kNakedDynamic;
    if (BVSObject* innermost = v.GetInnermostType()) {
      BVSClassInfo* info = innermost->GetClassInfo();
      const wchar_t* name = info != nullptr ? info->FullName.GetText() : innermost->GetTypeName();
      EmitOpcodeAndByte(BVSLegacy::kOpSpecialOperate, kDynamicCast);
      ReportEncoderResult(Output->WriteSymbolReference(name));
    }
    return nullptr;
  }

  // 5: a value of any kind (null among them).
  if (IsUntypedReference(w.TypeObject)) {
    const bool constant = (w.Flags & BVSTypeInfo::kConstant) != 0;
    if (constant && (IsKind(v.TypeObject, BVSKind::kReference) ||
                     IsKind(SkipTypeReferences(v.TypeObject), BVSKind::kPointer))) {
      return nullptr;
    }
    if (!NakedMode && (isExplicit || (Options & kStrictType) == 0)) return nullptr;
    Message = "純粋 Reference 型から" + TypeText(v) + " へ変換しています。";
    return Message.c_str();
  }

  // 6: how well the source fits.
  const std::int32_t level = BVSTypeInfo::MatchArgument(v, w, 4);
  if (level >= 4) {
    passText = FormatConversionError(v, w);
    hasPass = true;
  } else if (level == 3 && !isExplicit && (Options & kStrictType) != 0 && WarningLevel > 1) {
    Message = TypeText(w) + " から " + TypeText(v) + " への型変換はルーズな型変換です。";
    if (const char* stop = Warn(Message.c_str(), FileName.GetText(), LineNumber)) return stop;
  }

  // 7: nothing to convert.
  const std::uint32_t shape = BVSTypeInfo::kNaked | BVSTypeInfo::kConst;
  if ((v.Flags & shape) == (w.Flags & shape) && BVSTypeInfo::IsSameType(v.TypeObject, w.TypeObject)) {
    if (!NakedMode || (w.Flags & BVSTypeInfo::kConstant) == 0) return nullptr;
    bool handled = false;
    return ConvertNakedBasicType(&handled, pass(), result, v, w, options);
  }

  // Values of one built-in scalar kind in object mode are neither containers nor pointers,
  // and the naked numbers do not apply: steps 8 to 11 have nothing to do for them but take
  // up the pass-through text.
  BVSObject* targetStripped = SkipTypeReferences(v.TypeObject);
  BVSObject* sourceStripped = SkipTypeReferences(w.TypeObject);
  BVSObject* targetContainer = nullptr;
  if (NakedMode || !SameScalarKind(targetStripped, sourceStripped)) {
    // 8: containers of object mode.
    targetContainer = TypedContainer(v.TypeObject);
    BVSObject* sourceContainer = TypedContainer(w.TypeObject);
    if (!NakedMode && ((v.Flags | w.Flags) & BVSTypeInfo::kNaked) == 0) {
      BVSObject* targetStripped = SkipTypeReferences(v.TypeObject);
      BVSObject* sourceStripped = SkipTypeReferences(w.TypeObject);
      const bool targetIsReference = IsTypedReference(v.TypeObject);
      const bool takeValue = IsTypedReference(w.TypeObject) && !asReference && !targetIsReference;
      if (targetContainer != nullptr && sourceContainer != nullptr &&
          targetContainer->GetKind() == sourceContainer->GetKind()) {
        if (!isExplicit && !BVSTypeInfo::IsSameType(targetContainer, sourceContainer)) {
          return FormatConversionError(v, w);
        }
        if (!isExplicit && !targetIsReference) {
          // The container is copied: so must its elements be.
          BVSObject* targetElement = v.GetElementType();
          BVSObject* sourceElement = w.GetElementType();
          const BVSClassInfo* targetClass = v.GetInnermostClass();
          const BVSClassInfo* sourceClass = w.GetInnermostClass();
          bool copyable =
              (IsKind(targetElement, BVSKind::kReference) && IsKind(sourceElement, BVSKind::kReference)) ||
              v.GetInnermostType() == nullptr || w.GetInnermostType() == nullptr || targetClass == nullptr ||
              sourceClass == nullptr;
          if (!copyable) {
            const bool exact = HasExactAssignOperator(targetClass, SkipTypeReferences(w.GetInnermostType()));
            const bool bothNative = targetClass->IsNativeClass() && sourceClass->IsNativeClass();
            const bool bothStructures = (targetClass->Flags & BVSClassInfo::kStructure) != 0 &&
                                        (sourceClass->Flags & BVSClassInfo::kStructure) != 0;
            copyable = (bothNative && exact) || (bothStructures && !exact);
          }
          if (!copyable) return FormatConversionError(v, w);
        }
        if (takeValue) {
          EmitOpcodeAndByte(BVSLegacy::kOpSpecialOperate, kTakeValue);
        }
        return pass();
      }
      if (sourceContainer != nullptr) return FormatConversionError(v, w);
      if (targetContainer != nullptr && IsKind(sourceStripped, targetStripped->GetKind())) {
        if (takeValue && IsTypedReference(w.TypeObject)) {
          EmitOpcodeAndByte(BVSLegacy::kOpSpecialOperate, kTakeValue);
        }
        return pass();
      }
    }

    // 9, 10: pointers.
    const auto fromPointer = [&]() -> const char* {
      BVSTypeInfo value(w);
      for (std::int32_t guard = 0; guard < 4 && IsTypedReference(value.TypeObject); ++guard) LoadReference(value, -1);
      return ConvertFromPointer(result, v, value, options, access);
    };
    if (IsKind(targetStripped, BVSKind::kPointer)) {
      auto* pointer = static_cast<BVSPointer*>(targetStripped);
      if (IsKind(sourceStripped, BVSKind::kInteger)) {
        const bool constant = (w.Flags & BVSTypeInfo::kConstant) != 0 && !IsTypedReference(w.TypeObject);
        if (constant && static_cast<BVSInteger*>(sourceStripped)->GetValue() == 0) {
          if (NakedMode && !OperandLocation::InRegister(result)) {
            const std::int32_t reg = AllocTempRegister();
            ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(reg), kZero));
            SetRegisterForm(result, reg);
          }
          return nullptr;
        }
        if (!isExplicit) return kIntegerToPointer;
        if (!NakedMode) {
          if ((v.Flags & BVSTypeInfo::kNaked) == 0) {
            ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpPointerFromAddress));
          }
          return pass();
        }
        // The pointer is the loaded integer value, in a register of its own.
        BVSTypeInfo value(w);
        LoadReference(value, -1);
        AllocOperandRegister(value);
        CopyStoragePart(result, value);
        return pass();
      }
      if (NakedMode && (w.Flags & BVSTypeInfo::kNaked) != 0 && IsKind(TypedContainer(w.TypeObject), BVSKind::kArray)) {
        if ((w.Flags & BVSTypeInfo::kConst) != 0 && pointer->GetFlag() == 0) return kConstArrayToPointer;
        BVSObject* pointee = pointer->GetTarget();
        if (pointee == nullptr) return pass();
        for (BVSObject* level = sourceStripped; level != nullptr;) {
          if (BVSTypeInfo::IsSameType(pointee, level)) return pass();
          level = IsKind(level, BVSKind::kArray) ? SkipTypeReferences(static_cast<BVSArray*>(level)->GetTemplate())
                                                 : nullptr;
        }
        return fromPointer();
      }
      if (IsKind(sourceStripped, BVSKind::kPointer)) return fromPointer();
      return ConvertByOperator(result, v, w, options, access);
    }
    if (IsKind(sourceStripped, BVSKind::kPointer)) return fromPointer();

    // 11: numbers of naked mode.
    {
      bool handled = false;
      const char* m = ConvertNakedBasicType(&handled, pass(), result, v, w, options);
      if (m != nullptr || handled) return m;
    }
  } else {
    pass();
  }

  // 12: classes.
  // A value kind's class is the same for every object of that kind: one lookup serves both
  // sides when they are of one such kind.
  BVSClassInfo* sourceClass = GetObjectTypeInfo(sourceStripped);
  BVSClassInfo* targetClass = nullptr;
  if (targetContainer == nullptr) {
    targetClass = SameValueKind(targetStripped, sourceStripped) ? sourceClass : GetObjectTypeInfo(targetStripped);
  }
  if (IsEnumeration(targetClass)) {
    if ((w.Flags & BVSTypeInfo::kConstant) != 0) {
      if (!targetClass->HasConstantValue(sourceStripped)) {
        Warn(Compose("", targetClass->Name.GetText(), kEnumValue), FileName.GetText(), LineNumber);
      }
    } else if (sourceClass != targetClass) {
      Warn(Compose("", targetClass->Name.GetText(), kEnumObject), FileName.GetText(), LineNumber);
    }
  }
  // An enumeration's values are numbers of its base kind: made a number, one is taken as a
  // number is (a cast to its Integer or Real parent would build a parent object instead).
  const bool enumerationToNumber = IsEnumeration(sourceClass) && targetClass != nullptr &&
                                   (targetClass->GetPrimitiveKind() == 4 || targetClass->GetPrimitiveKind() == 5);
  if (!NakedMode && (sourceClass == nullptr || sourceClass->GetPrimitiveKind() != 0 || enumerationToNumber)) {
    const bool needsValue = !IsTypedReference(v.TypeObject) && IsTypedReference(w.TypeObject) && !asReference;
    if (level != 0 || needsValue) {
      if (IsBooleanType(targetStripped)) {
        EmitOpcodeAndByte(BVSLegacy::kOpSpecialOperate, kToBoolean);
      } else if (targetClass != nullptr && !targetClass->IsNativeClass()) {
        if (const char* m = ConvertByConstructor(targetClass, w)) return m;
      } else {
        // Built-in value classes copy the value; the store converts it (a cast written in the
        // source converts it there and then, CompileWrittenCast).
        EmitOpcodeAndByte(BVSLegacy::kOpSpecialOperate, kTakeValue);
      }
    }
    return isExplicit ? nullptr : pass();
  }
  // An object of the target's own class held by a reference (a named local, a parameter, a
  // member) becomes a value of its own: a copy of the object, taken before its owner can go.
  if (!NakedMode && sourceClass != nullptr && sourceClass == targetClass && IsTypedReference(w.TypeObject) &&
      !IsTypedReference(v.TypeObject)) {
    if (!asReference) {
      EmitOpcodeAndByte(BVSLegacy::kOpSpecialOperate, kTakeValue);
    }
    return isExplicit ? nullptr : pass();
  }
  if (BVSClassInfo::CastInfo* entry = FindCastEntry(sourceClass, targetClass)) {
    BVSTypeInfo parent;
    if (const char* m = CastToParentClass(parent, *entry, sourceClass, w, access)) return m;
    CopyStoragePart(result, parent);
    if (asReference || IsTypedReference(v.TypeObject)) return isExplicit && !NakedMode ? nullptr : pass();
    if (NakedMode) return kNakedConstruction;
    BVSTypeInfo part(0, MakeTypeReference(new BVSStructure(targetClass)));
    if (const char* m = ConvertByConstructor(targetClass, part)) return m;
    return isExplicit ? nullptr : pass();
  }
  return ConvertByOperator(result, v, w, options, access);
}
