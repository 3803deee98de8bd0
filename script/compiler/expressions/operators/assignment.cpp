// Assignments: containers, dynamic targets and the built-in value classes. The left operand
// is the storage (a reference); the value of the expression is the left operand.
#include "script/compiler/encoder/operand_location.h"
#include "script/compiler/expressions/expression_common.h"
#include "script/compiler/front/bvs_compiler.h"
#include "script/runtime/containers/bvs_array.h"
#include "script/runtime/containers/bvs_hash.h"
#include "script/runtime/objects/bvs_object.h"
#include "script/runtime/references/bvs_reference.h"
#include "script/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;

namespace {

constexpr char kVoidRight[] = "右辺式に void が指定されています。";
constexpr char kConstTarget[] = "不変オブジェクトへ変更を加えようとしています。";
constexpr char kBadAssignment[] = "不正な代入演算子です。";
constexpr char kBadLeft[] = "不正な左辺式です。";
constexpr char kArrayMismatch[] = "配列への代入で型が一致しません。";
constexpr char kArrayOperation[] = "配列への不正な演算です。";
constexpr char kHashMismatch[] = "ハッシュ配列への代入で型が一致しません。";
constexpr char kHashOperation[] = "ハッシュ配列への不正な演算です。";
constexpr char kNoConstructor[] = "適合する構築関数が見つかりません";

constexpr std::uint8_t kPlainStore = 0xFF;

bool IsReference(BVSObject* type) { return type != nullptr && type->GetKind() == BVSKind::kReference; }

BVSObject* ReferenceTarget(BVSObject* type) {
  return IsReference(type) ? static_cast<BVSReference*>(type)->GetTarget() : nullptr;
}

// Objects of the same primitive kind: an Integer of any range appends as an Integer.
bool SameValueKind(BVSObject* a, BVSObject* b) {
  if (BVSTypeInfo::IsSameType(a, b)) return true;
  if (a == nullptr || b == nullptr || a->GetKind() != b->GetKind()) return false;
  const std::int32_t kind = a->GetKind();
  return kind == BVSKind::kInteger || kind == BVSKind::kReal || kind == BVSKind::kString;
}

}  // namespace

void BVSCompiler::EmitStore(std::int32_t reg, const BVSTypeInfo& target, std::int32_t extraDisplacement, bool uncached) {
  ReportEncoderResult(Output->EmitStoreInstruction(reg, target, false, extraDisplacement, uncached));
}

const char* BVSCompiler::CompileAssignment(BVSTypeInfo& dest, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                           std::int32_t operation, bool initialise) {
  if (right.TypeObject == nullptr) return kVoidRight;
  if ((left.Flags & BVSTypeInfo::kConst) != 0 && !initialise) return kConstTarget;
  if (left.TypeObject == nullptr) return kBadAssignment;
  BVSObject* leftType = SkipTypeReferences(left.TypeObject);
  BVSObject* rightType = SkipTypeReferences(right.TypeObject);
  const auto storeByte = static_cast<std::uint8_t>(operation < 0 ? kPlainStore : operation);
  if (leftType != nullptr && leftType->GetKind() == BVSKind::kPointer) return kFormNotAvailable;
  if (!initialise && !IsReference(left.TypeObject)) return kBadLeft;
  if (initialise && ReferenceTarget(left.TypeObject) != nullptr) {
    if (!BVSTypeInfo::IsSameType(leftType, rightType)) return kFormNotAvailable;  // needs a conversion
    if (NakedMode) return kFormNotAvailable;
    EmitStoreOperator(kPlainStore);
    dest = left;
    return nullptr;
  }

  if (!NakedMode && leftType != nullptr) {
    const std::int32_t kind = leftType->GetKind();
    BVSObject* element = kind == BVSKind::kArray  ? static_cast<BVSArray*>(leftType)->GetTemplate()
                         : kind == BVSKind::kHash ? static_cast<BVSHash*>(leftType)->GetTemplate()
                                                  : nullptr;
    if (element != nullptr) {
      const bool array = kind == BVSKind::kArray;
      if (operation < 0) {
        if (!BVSTypeInfo::IsSameType(leftType, rightType)) return array ? kArrayMismatch : kHashMismatch;
        EmitStoreOperator(kPlainStore);
      } else if (array && operation == 0) {
        if (!SameValueKind(element, rightType)) return kFormNotAvailable;  // needs a conversion
        EmitStoreOperator(0);
      } else {
        return array ? kArrayOperation : kHashOperation;
      }
      dest = left;
      return nullptr;
    }
  }

  BVSClassInfo* info = GetObjectTypeInfo(leftType);
  if (info == nullptr) {
    const bool untyped = ReferenceTarget(left.TypeObject) == nullptr;
    if (!NakedMode && ((Options & kStrictType) == 0 || untyped)) {
      EmitStoreOperator(storeByte);
      dest = left;
      return nullptr;
    }
    return initialise ? kNoConstructor : kBadAssignment;
  }
  if ((info->Flags & BVSClassInfo::kNative) == 0) return kFormNotAvailable;  // operator functions of script classes

  EPtrObjArray<BVSClassInfo::MemberFunction> candidates;
  EObjArray<BVSTypeInfo> arguments;
  arguments.Add(new BVSTypeInfo(right));
  info->FindAssignmentOperator(candidates, operation, arguments, NakedMode != 0, 0);
  if (candidates.GetLength() == 0) return initialise ? kNoConstructor : kBadAssignment;

  if (!NakedMode) {
    EmitStoreOperator(storeByte);
    dest = left;
    return nullptr;
  }
  if (operation >= 0) return kFormNotAvailable;  // naked compound assignment
  BVSTypeInfo value(right);
  while (ReferenceTarget(value.TypeObject) != nullptr) LoadReference(value, -1);
  AllocOperandRegister(value);
  EmitStore(OperandLocation::ValueRegister(value), left, 0, false);
  ReleaseOperandRegisters(value);
  dest = left;
  return nullptr;
}
