// What a pointer points to (unary "*", and the first step of "->" and of element access), and
// the pointer-to-member operators ".*" and "->*" of naked code.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/front/operator_token.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_function.h"

using namespace BVSExpressions;

namespace {

constexpr char kNotPointer[] = "参照がポインタに対するものではありません";
constexpr char kVoidPointer[] = "void ポインタを参照しています";
constexpr char kVoidArray[] = "void 配列を参照しています";
constexpr char kObjectModeMemberPointer[] = "object モードで関数の間接呼び出しはできません";
constexpr char kArrowStarNotFunction[] = "'->*' 演算子の右項が関数ポインタではありません";
constexpr char kDotStarNotFunction[] = "'.*' 演算子の右項が関数ポインタではありません";
constexpr char kNotThiscall[] = "thiscall でない関数ポインタです";
constexpr char kNoThiscallClass[] = "thiscall のクラス情報を取得できませんでした";
constexpr char kThiscallMismatch[] = "thiscall のクラスが一致しません";

bool IsKind(BVSObject* type, std::int32_t kind) { return type != nullptr && type->GetKind() == kind; }

// Values that live in naked memory as bytes: what a pointer to them reads directly.
bool IsNakedPointee(BVSObject* pointee, bool nakedOperand) {
  if (pointee == nullptr) return false;
  switch (pointee->GetKind()) {
    case BVSKind::kReference:
    case BVSKind::kInteger:
    case BVSKind::kReal:
    case BVSKind::kPointer:
    case kFunctionKind: return true;
    case BVSKind::kArray: return nakedOperand;
    case BVSKind::kByName: {
      BVSClassInfo* info = pointee->GetClassInfo();
      return info != nullptr && (info->IsNaked() || info->IsIntegerClass() || info->IsRealClass());
    }
    default: return false;
  }
}

}  // namespace

const char* BVSCompiler::CompileDereference(BVSTypeInfo& dest, const BVSTypeInfo& pointer) {
  BVSTypeInfo p(pointer);
  if (NakedMode) {
    while (IsTypedReference(p.TypeObject)) LoadReference(p, -1);
  }
  BVSObject* type = SkipTypeReferences(p.TypeObject);
  if (!IsKind(type, BVSKind::kPointer)) return kNotPointer;
  auto* pointerType = static_cast<BVSPointer*>(type);
  BVSObject* pointee = pointerType->GetTarget();
  if (pointee == nullptr) return kVoidPointer;
  const std::uint32_t constBit = pointerType->GetFlag() != 0 ? BVSTypeInfo::kConst : 0;
  if (IsKind(pointee, BVSKind::kArray)) {
    // The address of an array is the address of its first element.
    BVSObject* element = static_cast<BVSArray*>(pointee)->GetTemplate();
    if (element == nullptr) Warn(kVoidArray, FileName.GetText(), LineNumber);
    const BVSTypeInfo carrier((pointer.Flags & ~(BVSTypeInfo::kNaked | BVSTypeInfo::kConst)) | constBit,
                              DuplicateTypeObject(element));
    dest.SetPointer(carrier);
    CopyStoragePart(dest, p);
    return nullptr;
  }
  const bool nakedOperand = (pointer.Flags & BVSTypeInfo::kNaked) != 0;
  const bool naked = IsNakedPointee(pointee, nakedOperand);
  BVSTypeInfo value((p.Flags & ~BVSTypeInfo::kConst) | constBit, DuplicateTypeObject(pointee));
  CopyStoragePart(value, p);
  if (naked) {
    if (!NakedMode) EmitNakedDereference(static_cast<std::uint8_t>(BVSTypeInfo::GetValueCode(pointee)));
    value.Flags |= BVSTypeInfo::kNaked;
    MakeNakedReference(value);
  } else {
    if (!NakedMode) EmitNakedDereference(0);
    value.Flags &= ~BVSTypeInfo::kNaked;
  }
  dest = value;
  return nullptr;
}

const char* BVSCompiler::CompilePointerToMember(BVSTypeInfo& dest, const BVSTypeInfo& object,
                                                std::int32_t operatorClass, BVSSourceStream& stream,
                                                std::int32_t precedence, const wchar_t* terminators) {
  if (!NakedMode) return kObjectModeMemberPointer;
  const bool arrow = operatorClass == BVSOperatorToken::kArrowPointer;
  BVSTypeInfo left;
  if (arrow) {
    if (const char* m = CompileDereference(left, object)) return m;
    ResolveNakedPointerOperand(left);
  } else {
    left = object;
  }
  if (IsTypedReference(left.TypeObject) &&
      IsTypedReference(static_cast<BVSReference*>(left.TypeObject)->GetTarget())) {
    LoadReference(left, -1);
  }
  AllocOperandRegister(left);
  const std::int32_t self = AllocTempRegister();
  ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(self),
                                       static_cast<std::uint32_t>(OperandLocation::ValueRegister(left))));

  BVSTypeInfo right;
  if (const char* m = ParseExpression(right, stream, precedence, terminators)) return m;
  while (IsTypedReference(right.TypeObject)) LoadReference(right, -1);
  AllocOperandRegister(right);
  const std::int32_t function = OperandLocation::ValueRegister(left);
  ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(function),
                                       static_cast<std::uint32_t>(OperandLocation::ValueRegister(right))));
  ReleaseTempRegister();

  BVSObject* type = SkipTypeReferences(right.TypeObject);
  if (IsKind(type, BVSKind::kPointer)) type = static_cast<BVSPointer*>(type)->GetTarget();
  if (!IsKind(type, kFunctionKind)) return arrow ? kArrowStarNotFunction : kDotStarNotFunction;
  BVSClassInfo* functionClass = static_cast<BVSFunction*>(type)->GetOwningClass();
  if (functionClass == nullptr) return kNotThiscall;
  BVSClassInfo* objectClass = GetObjectTypeInfo(SkipTypeReferences(left.TypeObject));
  if (objectClass == nullptr) return kNoThiscallClass;
  if (functionClass->FullName != objectClass->FullName) {
    const BVSClassInfo::CastInfo* entry = objectClass->FindCastInfo(functionClass->FullName.GetText());
    if (entry == nullptr) return kThiscallMismatch;
    if (entry->Offset != 0) {
      ReportEncoderResult(Output->EmitAddImmediate(static_cast<std::uint32_t>(self), static_cast<std::uint32_t>(self),
                                                   entry->Offset));
    }
  }
  dest.SetTypeObject(DuplicateTypeObject(right.TypeObject));
  dest.Flags = right.Flags;
  dest.ResetLocation();
  OperandLocation::SetInRegister(dest, function);
  dest.LocationBytes[0] = 1;
  dest.LocationRegisters[0] = self;
  return nullptr;
}
