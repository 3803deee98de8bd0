// Comparison operators: identity tests, and value comparisons of operands without class
// information, which object mode hands to the context's dynamic Compare.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/operators/remembered_operators.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;

namespace {

constexpr char kBadComparison[] = "不正な比較演算子です。";
constexpr char kNakedComparisonNoClass[] = "naked モードでクラス情報の無い比較です";
constexpr char kIdentityWarning[] = "ポインタ比較演算子で不正な比較です。";
constexpr char kSeveralComparisons[] = "複数の適合する比較演算子オーバーロードが存在します。";

// References are looked through first, so a reference to a pointer counts as a pointer; an operand
// without a type does not.
bool IsPointer(const BVSTypeInfo& operand) {
  BVSObject* type = SkipTypeReferences(operand.TypeObject);
  return type != nullptr && type->GetKind() == BVSKind::kPointer;
}

// Only an array or hash that carries a template counts; an untemplated one goes on to the class
// lookup.
bool IsTypedContainer(const BVSTypeInfo& operand) {
  BVSObject* type = SkipTypeReferences(operand.TypeObject);
  if (type == nullptr) return false;
  if (type->GetKind() == BVSKind::kArray) return static_cast<BVSArray*>(type)->GetTemplate() != nullptr;
  if (type->GetKind() == BVSKind::kHash) return static_cast<BVSHash*>(type)->GetTemplate() != nullptr;
  return false;
}

// Clearing Flags drops whatever the result carried before, such as kConstant, so a caller marks a
// register only after this call.
void MakeBoolean(BVSTypeInfo& result) {
  result.SetTypeObject(new BVSInteger(0, BVSInteger::kBoolean));
  result.Flags = 0;
}

}  // namespace

// Returns null on success, else the message that stops the comparison. The left operand picks the
// route: identity codes first, then pointers, then the operators of the left class, with the right
// operand as their one argument.
const char* BVSCompiler::CompileComparison(BVSTypeInfo& result, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                           std::int32_t comparison) {
  if (comparison == 6 || comparison == 7) {
    // Looks at the outermost type alone, and a missing type is simply no reference: the null check
    // further down has not run yet.
    const auto isReference = [](const BVSTypeInfo& o) {
      return o.TypeObject != nullptr && o.TypeObject->GetKind() == BVSKind::kReference;
    };
    // One reference among the two operands is enough to keep this quiet. A message returned by
    // Warn ends the comparison before any code is emitted.
    if (!isReference(left) && !isReference(right) && WarningLevel > 0) {
      if (const char* stop = Warn(kIdentityWarning, FileName.GetText(), LineNumber)) return stop;
    }
    if (!NakedMode) {
      MakeBoolean(result);
      EmitCompareCode(static_cast<std::uint8_t>(comparison));
      return nullptr;
    }
    BVSTypeInfo a(left, BVSTypeInfo::kShared), b(right, BVSTypeInfo::kShared);
    // The use of a reference variable: compare what it refers to, not its own slot.
    for (BVSTypeInfo* operand : {&a, &b}) {
      if (IsReferenceToReference(operand->TypeObject)) LoadReference(*operand, -1);
      AllocOperandRegister(*operand);
    }
    const auto ra = static_cast<std::uint32_t>(OperandLocation::ValueRegister(a));
    const auto rb = static_cast<std::uint32_t>(OperandLocation::ValueRegister(b));
    // The result stays in the lower register and one temporary is given back: with left in 3 and
    // right in 2, r is 2 and s is 3. Swapping the operands is harmless because identity is
    // symmetric.
    const std::uint32_t r = ra < rb ? ra : rb;
    const std::uint32_t s = ra < rb ? rb : ra;
    ReportEncoderResult(comparison == 6 ? Output->EmitCompare(r, s) : Output->EmitCompareEqual(r, s));
    ReleaseTempRegister();
    MakeBoolean(result);
    OperandLocation::SetInRegister(result, static_cast<std::int32_t>(r));
    return nullptr;
  }
  if (left.TypeObject == nullptr || right.TypeObject == nullptr || IsTypedContainer(left)) return kBadComparison;
  if (IsPointer(left)) return EmitPointerCompare(result, left, right, comparison);
  BVSClassInfo* info = GetObjectTypeInfo(SkipTypeReferences(left.TypeObject));
  if (info == nullptr) {
    if (NakedMode) return kNakedComparisonNoClass;
    EmitCompareCode(static_cast<std::uint8_t>(comparison));
    MakeBoolean(result);
    return nullptr;
  }
  // A native class's comparison: the remembered outcome, no lists built, unless the
  // ambiguity warning needs them.
  EOperatorMatch match;
  // The match holds only a count and the first candidate, while the warning lists them all. So
  // found 0 with count 2 under kStrictType goes on to the full search; without that option the
  // first candidate is taken here.
  if (BVSRememberedOperators::MatchOperator(*this, match, info, EOperatorFamily::kComparison, comparison, right,
                                            NakedMode != 0) &&
      !(match.found == 0 && match.count > 1 && (Options & kStrictType) != 0)) {
    // A true return means the outcome is known, not that an operator exists; this test must
    // precede the use of match.first.
    if (match.count == 0) return kBadComparison;
    if (NakedMode) return EmitNakedCompare(result, left, right, comparison);
    if (const char* m = TakeNativePartOfRight(info, right)) return m;
    result = match.first->ResultType;
    EmitCompareCode(static_cast<std::uint8_t>(comparison));
    return nullptr;
  }
  EObjArray<BVSTypeInfo> arguments;
  // Declared after the list, so it is destroyed while the list still exists.
  const BorrowedOperandArgument argument(arguments, right);
  EPtrObjArray<BVSClassInfo::MemberFunction> candidates;
  // FindClassOperator consults its cache only for an empty candidate list and exactly one
  // argument, as passed here.
  const std::int32_t found =
      FindClassOperator(candidates, info, EOperatorFamily::kComparison, comparison, arguments, NakedMode != 0);
  if (candidates.GetLength() == 0) return kBadComparison;
  // The warning does not end the compilation: candidate 0 is still the one used.
  if (found == 0 && candidates.GetLength() > 1 && (Options & kStrictType) != 0) {
    WarnAmbiguousCall(kSeveralComparisons, arguments, candidates);
  }
  if (!info->IsNativeClass()) {
    const char* failure = nullptr;
    // False means the operator is called as a function; true means the native path below goes on,
    // unless failure was set.
    if (!TakeInheritedNativeOperand(failure, info, left, candidates.GetAt(0))) {
      return CallBinaryOperatorFunction(result, info, left, right, candidates.GetAt(0));
    }
    if (failure != nullptr) return failure;
  } else if (NakedMode) {
    return EmitNakedCompare(result, left, right, comparison);
  }
  // For an inherited operator, the right operand is fitted to the class that defines it, not to
  // the derived class on the left.
  BVSClassInfo* compared =
      info->IsNativeClass() ? info : FindClassInfo(candidates.GetAt(0)->DefiningClass.GetText());
  if (const char* m = TakeNativePartOfRight(compared, right)) return m;
  result = candidates.GetAt(0)->ResultType;
  EmitCompareCode(static_cast<std::uint8_t>(comparison));
  return nullptr;
}
