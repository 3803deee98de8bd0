// Two conversion workers: a class value through its "operator <type>" member function, and
// every conversion from a pointer (to Boolean, to a linear address, between pointer types, up
// and down the class tree).
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;

namespace {

constexpr char kNakedObjectCast[] = "naked モードで object クラスに対するキャストです";
constexpr char kSeveralConversions[] = "適合する型変換オーバーロード関数が複数あります。";
constexpr char kNoConversionFunction[] = "内部エラー：型変換オーバーロード関数が見つかりません。";
constexpr char kNativeNeedsDynamic[] = "ネイティブ型の型変換は dynamic_cast でなければなりません。";
constexpr char kFromPointer[] = "ポインタ型から変換出来ません";
constexpr char kToLinearAddress[] = "ポインタをリニアアドレスに変換出来ません";
constexpr char kPointerMismatch[] = "ポインタを変換できません";
constexpr char kNakedAndObject[] = "naked なポインタと object ポインタを相互に変換することはできません";
constexpr char kObjectDerived[] = "naked でない派生クラスへのポインタ変換はできません";

// Operand bytes of kOpSpecialOperate. kToBoolean stands alone, while kDynamicCast is followed by
// the name of the target type.
constexpr std::uint8_t kToBoolean = 1;
constexpr std::uint8_t kDynamicCast = 5;

bool IsKind(BVSObject* type, std::int32_t kind) { return type != nullptr && type->GetKind() == kind; }

BVSObject* PointeeOf(BVSObject* pointer) {
  return IsKind(pointer, BVSKind::kPointer) ? static_cast<BVSReference*>(pointer)->GetTarget() : nullptr;
}

bool PointsToConst(BVSObject* pointer) {
  return IsKind(pointer, BVSKind::kPointer) && static_cast<BVSPointer*>(pointer)->GetFlag() != 0;
}

// Whether a pointer to `from` may stand for a pointer to `to` without a class adjustment.
bool PointeesAgree(BVSObject* to, BVSObject* from) {
  // Each round peels one level off the types, an array or a pointer. The cap bounds the walk, and
  // types nested deeper than 256 levels count as not agreeing.
  for (int steps = 0; steps < 256; ++steps) {
    // An untyped source pointee agrees with whatever the target points to.
    if (from == nullptr || BVSTypeInfo::IsSameType(to, from)) return true;
    // A pointer to an array may serve as a pointer to its element, so the source array is replaced
    // by its element type and compared again. An array without an element type is left as it is.
    if (IsKind(from, BVSKind::kArray) && static_cast<BVSArray*>(from)->GetTemplate() != nullptr) {
      from = static_cast<BVSArray*>(from)->GetTemplate();
      continue;
    }
    if (IsKind(to, BVSKind::kPointer) && IsKind(from, BVSKind::kPointer)) {
      // Inner constness may be added but not lost: a pointer to a pointer to const T must not
      // become a pointer to a pointer to T, or the const object could be written through it.
      if (!PointsToConst(to) && PointsToConst(from)) return false;
      BVSObject* a = PointeeOf(to);
      BVSObject* b = PointeeOf(from);
      if (a == nullptr && b == nullptr) return true;
      if (a == nullptr || b == nullptr) return false;
      to = a;
      from = b;
      continue;
    }
    return false;
  }
  return false;
}

// Null for a type that is not a structure, which keeps such pointees out of both searches of the
// class tree.
BVSClassInfo* StructureClass(BVSObject* type) {
  return IsKind(type, BVSKind::kByName) ? type->GetClassInfo() : nullptr;
}

// The key for FindCastInfo: the full class name for a structure, the plain type name for the rest.
// The type must not be null, which the callers test first.
const wchar_t* ClassName(BVSObject* type) {
  BVSClassInfo* info = StructureClass(type);
  return info != nullptr ? info->FullName.GetText() : type->GetTypeName();
}

}  // namespace

// Pointers are handed to ConvertFromPointer. Otherwise the operator is found by spelling out its
// name from the target type, then either called or, for a native class in object mode, replaced by
// a conversion instruction.
const char* BVSCompiler::ConvertByOperator(BVSTypeInfo& result, const BVSTypeInfo& target, const BVSTypeInfo& source,
                                           std::uint32_t options, std::uint32_t access) {
  BVSObject* sourceType = SkipTypeReferences(source.TypeObject);
  if (IsKind(sourceType, BVSKind::kPointer)) return ConvertFromPointer(result, target, source, options, access);
  BVSClassInfo* info = GetObjectTypeInfo(sourceType);
  if (NakedMode && (info == nullptr || !info->IsNaked())) return kNakedObjectCast;
  if (info == nullptr) return FormatConversionError(target, source);

  EWideString targetName;
  BVSTypeInfo::GetObjectTypeText(targetName, target.TypeObject);
  EWideString name(L"operator ");
  name += targetName;
  const EObjArray<BVSTypeInfo> none;
  const std::uint32_t constCall = (source.Flags & BVSTypeInfo::kConst) != 0 ? 1 : 0;
  EPtrObjArray<BVSClassInfo::MemberFunction> candidates;
  std::int32_t found = info->FindMemberFunctions(candidates, name.GetText(), none, constCall, false, 0, NakedMode != 0);
  // The second search adds "&" to the name, so for target T it looks for "operator T&" after
  // "operator T" has failed. It is tried when the caller accepts a reference and the target is not
  // one already.
  if (candidates.GetLength() == 0 && (options & ConvertAsReference) != 0 && !IsTypedReference(target.TypeObject)) {
    name += L"&";
    found = info->FindMemberFunctions(candidates, name.GetText(), none, constCall, false, 0, NakedMode != 0);
  }
  if (candidates.GetLength() == 0) {
    if (info->IsNativeClass() && (options & ConvertAsReference) == 0) return kNoConversionFunction;
    return FormatConversionError(target, source);
  }
  // More than one candidate is an error only if the search returned 0; with another result the
  // first one is used.
  if (found == 0 && candidates.GetLength() > 1) return kSeveralConversions;
  BVSClassInfo::MemberFunction* chosen = candidates.GetAt(0);
  if (chosen == nullptr) return kNoConversionFunction;
  result = chosen->ResultType;
  if (NakedMode || !info->IsNativeClass()) {
    EObjArray<BVSTypeInfo> arguments;
    return CallOperatorFunction(result, info, source, chosen, arguments, access);
  }
  // A native class has no script function to call, so the conversion happens at run time and must
  // have been asked for as a dynamic one.
  if ((options & ConvertDynamic) == 0) return kNativeNeedsDynamic;
  ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpSpecialOperate));
  if (IsKind(target.TypeObject, BVSKind::kInteger) &&
      static_cast<BVSInteger*>(target.TypeObject)->GetMask() == BVSInteger::kBoolean) {
    ReportEncoderResult(Output->WriteByte(kToBoolean));
  } else {
    ReportEncoderResult(Output->WriteByte(kDynamicCast));
    ReportEncoderResult(Output->WriteSymbolReference(targetName.GetText()));
  }
  return nullptr;
}

// Targets that are not pointers come first and need an explicit cast. Between pointers, result is
// filled with the target type and the source's location before the class tree is looked at, so a
// return of null further down is already complete and the class cases just adjust the location.
const char* BVSCompiler::ConvertFromPointer(BVSTypeInfo& result, const BVSTypeInfo& target, const BVSTypeInfo& source,
                                            std::uint32_t options, std::uint32_t access) {
  const bool explicitCast = (options & ConvertExplicit) != 0;
  BVSObject* targetType = SkipTypeReferences(target.TypeObject);
  BVSTypeInfo w(source);

  if (!IsKind(targetType, BVSKind::kPointer)) {
    if (!explicitCast) return kFromPointer;
    if (IsKind(target.TypeObject, BVSKind::kInteger) &&
        static_cast<BVSInteger*>(target.TypeObject)->GetMask() == BVSInteger::kBoolean) {
      if (NakedMode) {
        LoadReference(w, -1);
        AllocOperandRegister(w);
        const std::int32_t reg = OperandLocation::ValueRegister(w);
        // The comparison leaves -1 in the register for a non-null pointer and 0 for null, the same
        // mask that EmitNullPreservingOffset relies on. The pointer value itself is gone
        // afterwards.
        ReportEncoderResult(Output->EmitCompare(static_cast<std::uint32_t>(reg), BVSExecutionImageCompiler::kZeroRegister));
        result.SetTypeObject(new BVSInteger(0, BVSInteger::kBoolean));
        result.Flags = 0;
        result.ResetLocation();
        OperandLocation::SetInRegister(result, reg);
        return nullptr;
      }
      ResolveNakedPointerOperand(w);
      EmitOpcodeAndByte(BVSLegacy::kOpSpecialOperate, kToBoolean);
      result = target;
      return nullptr;
    }
    if (IsKind(targetType, BVSKind::kInteger)) {
      // Only a naked pointer holds a machine address that can be read as a number. In naked mode
      // the flag is not required.
      if ((w.Flags & BVSTypeInfo::kNaked) == 0 && !NakedMode) return kToLinearAddress;
      LoadReference(w, -1);
      AllocOperandRegister(w);
      result = target;
      // The integer has the same bits as the pointer, so no conversion is written: the registers
      // that w occupies simply pass to the result.
      if (OperandLocation::HoldsExtraRegister(w)) {
        result.LocationBytes[0] = 1;
        result.LocationRegisters[0] = OperandLocation::ExtraRegister(w);
      }
      if (OperandLocation::InRegister(w)) OperandLocation::SetInRegister(result, OperandLocation::ValueRegister(w));
      return nullptr;
    }
    return kFromPointer;
  }

  std::uint32_t flags = target.Flags;
  if ((target.Flags & BVSTypeInfo::kNaked) == 0) ResolveNakedPointerOperand(w);
  // A pointer to a script object cannot pass as a naked one. The exception is an object pointer
  // argument, where the result loses the naked flag so that it is not later taken for an address.
  if ((target.Flags & BVSTypeInfo::kNaked) != 0 && (w.Flags & BVSTypeInfo::kNaked) == 0 && !NakedMode) {
    if ((options & ConvertObjectPointerArgument) == 0) return kToLinearAddress;
    flags &= ~BVSTypeInfo::kNaked;
  }
  LoadReference(w, -1);
  result.SetTypeObject(DuplicateTypeObject(target.TypeObject));
  result.Flags = flags;
  result.ResetLocation();
  CopyStoragePart(result, w);

  BVSObject* to = PointeeOf(targetType);
  BVSObject* from = PointeeOf(SkipTypeReferences(w.TypeObject));
  if (PointeesAgree(to, from)) return nullptr;

  // Up the class tree: the target's pointee is a parent of the source's.
  BVSClassInfo* sourceClass = StructureClass(from);
  BVSClassInfo* targetClass = StructureClass(to);
  // The cast entry is looked up in the class of the source, so it describes the way from the
  // source to its parent.
  const BVSClassInfo::CastInfo* up =
      sourceClass != nullptr && to != nullptr ? sourceClass->FindCastInfo(ClassName(to)) : nullptr;
  if (up != nullptr && up->Class != nullptr) {
    const bool sourceNaked = sourceClass->IsNaked();
    const bool parentNaked = up->Class->IsNaked();
    if (sourceNaked && parentNaked) return MovePointer(result, w, up->Offset);
    // A naked class is addressed by bytes and an object class through the runtime, so no offset
    // leads from one to the other.
    if (sourceNaked != parentNaked) return kNakedAndObject;
    BVSTypeInfo object;
    object.SetReference(BVSTypeInfo(0, DuplicateTypeObject(from)));
    CopyStoragePart(object, w);
    // The cast works on an object, not on a pointer. Object mode therefore goes to the pointee
    // first and takes the address again after the cast; the two steps belong together, and without
    // the second the result would be an object typed as a pointer.
    if (!NakedMode) ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpReferencePointee));
    BVSTypeInfo cast;
    if (const char* m = CastToParentClass(cast, *up, sourceClass, object, access)) return m;
    if (!NakedMode) EmitAddressOf(0);
    CopyStoragePart(result, cast);
    return nullptr;
  }

  // Down the class tree: the source's pointee is a parent of the target's.
  const char* fallback = explicitCast ? nullptr : kPointerMismatch;
  const BVSClassInfo::CastInfo* down =
      targetClass != nullptr && from != nullptr ? targetClass->FindCastInfo(ClassName(from)) : nullptr;
  if (down == nullptr || down->Class == nullptr) return fallback;
  const bool targetNaked = targetClass->IsNaked();
  const bool parentNaked = down->Class->IsNaked();
  // The entry now belongs to the target class and gives the way up, so its offset is negated. With
  // a parent part at offset 16, an object at 4096 is seen as its parent at 4112, and the way down
  // takes 16 off again.
  if (targetNaked && parentNaked) return MovePointer(result, w, -down->Offset);
  if (targetNaked != parentNaked) return kNakedAndObject;
  // Between object classes the way down is open to an explicit cast in naked mode. Nothing is
  // written then: the pointer keeps its value and just changes type.
  if (!explicitCast || !NakedMode) return kObjectDerived;
  return nullptr;
}

// Adds a byte offset, negative on the way down the class tree, to a pointer value. The result's
// type is already set by the caller, so this changes the location alone.
const char* BVSCompiler::MovePointer(BVSTypeInfo& result, const BVSTypeInfo& pointer, std::int32_t offset) {
  if (!NakedMode) {
    EmitIntegerConstant(offset);
    EmitOperate(0);
    return nullptr;
  }
  if (OperandLocation::IsMemory(pointer)) {
    // A memory-form pointer is the address of an object in place, never null.
    CopyStoragePart(result, pointer);
    // The offset goes into the displacement without an instruction, after the copy that would
    // otherwise overwrite it.
    result.Displacement[1] += offset;
    return nullptr;
  }
  // A copy, since putting the pointer in a register changes the operand's location and the
  // parameter is const.
  BVSTypeInfo value(pointer);
  AllocOperandRegister(value);
  const std::int32_t reg = OperandLocation::ValueRegister(value);
  // A null pointer stays null: moving it would give a pointer near 0 that tests as valid.
  EmitNullPreservingOffset(reg, offset);
  result.ResetLocation();
  OperandLocation::SetInRegister(result, reg);
  return nullptr;
}
