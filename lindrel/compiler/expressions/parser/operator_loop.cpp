// Precedence climbing over the operators after a primary form: each operator whose
// precedence is above the caller's minimum is applied at once, its right operand read by a
// nested ParseExpression. The short-circuit and conditional operators write their branches here.
#include <string>

#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"

using namespace BVSExpressions;

namespace {

using T = BVSOperatorToken;

constexpr char kNotOperatorHead[] = "「";
constexpr char kNotOperatorTail[] = "」は有効な演算子ではありません。";
constexpr char kBadOperator[] = "不正な演算子です。";
constexpr char kBadPostfix[] = "不正な後置単項演算子です。";
constexpr char kArrayOperator[] = "配列への不正な演算子です。";
constexpr char kColonMissing[] = "'?' に対応する ':' が見つかりません";
constexpr char kConditionalMismatch[] = " ? : 演算子で型が一致しません";
constexpr char kConditionalRegisters[] = "内部エラー： ? : 演算子でレジスタが一致しません";
constexpr char kBadSpecial[] = "内部エラー：不正な特殊演算子です。";
constexpr char kNotReferenceVariable[] = "::= の左辺式が参照型変数ではありません。";
constexpr char kShortCircuitRegisters[] = "内部エラー： && 又は || 演算子でレジスタが一致しません";
constexpr char kTemporaryInBranch[] = "分岐式の中で一時オブジェクトが生成されています";
constexpr char kNotStorageToBind[] = "naked モードで参照型へ変換出来ません";


// An Array whose elements have a type (after references).
bool IsTypedArray(const BVSTypeInfo& operand) {
  BVSObject* type = SkipTypeReferences(operand.TypeObject);
  return type != nullptr && type->GetKind() == BVSKind::kArray &&
         static_cast<BVSArray*>(type)->GetTemplate() != nullptr;
}



// The left operand of a binary form as the record held so far: every field, and its type
// object, which the record gives up instead of being copied. The forms write the record
// before they read it; one that fails without writing it gets the type object back.
void TakeOperand(BVSTypeInfo& left, BVSTypeInfo& result) { left = static_cast<BVSTypeInfo&&>(result); }

const char* RestoreOnFailure(const char* m, BVSTypeInfo& result, const BVSTypeInfo& left) {
  if (m != nullptr && result.TypeObject == nullptr) result.SetTypeObject(DuplicateTypeObject(left.TypeObject));
  return m;
}

}  // namespace

std::int32_t BVSCompiler::OperatorPrecedence(const BVSOperatorToken& token) {
  switch (token.Class) {
    case T::kComma: return 1;
    case T::kAssignment:
    case T::kSpecial: return 2;
    case T::kConditional: return 3;
    case T::kComparison: return 6;
    case T::kBinary:
      switch (token.Arithmetic) {
        case 9: return 4;
        case 8: return 5;
        case 10:
        case 11: return 7;
        case 7: return 8;
        case 6: return 9;
        case 5: return 10;
        case 0:
        case 1: return 12;
        default: return 13;
      }
    case T::kUnary: return token.Unary < 8 ? 14 : 0;
    case T::kNew:
    case T::kKeyword: return 14;
    case T::kMember:
    case T::kArrow:
    case T::kMemberPointer:
    case T::kArrowPointer:
    case T::kElement: return 15;
    case T::kCall: return 16;
    default: return 0;
  }
}

const char* BVSCompiler::ParseRightOperand(BVSTypeInfo& right, const BVSTypeInfo& left, BVSSourceStream& stream,
                                           std::int32_t precedence, const wchar_t* terminators) {
  const std::int32_t outer = RightOperandAt;
  const bool topTemporary = NakedMode != 0 && TempRegisterCount > 0 && OperandLocation::InRegister(left) &&
                            !OperandLocation::IsMemory(left) &&
                            OperandLocation::ValueRegister(left) == kFirstTempRegister + TempRegisterCount - 1;
  RightOperandAt = topTemporary ? TempRegisterCount : -1;
  const char* m = ParseExpression(right, stream, precedence, terminators);
  RightOperandAt = outer;
  return m;
}

const char* BVSCompiler::RunOperatorLoop(BVSTypeInfo& result, BVSSourceStream& stream, std::int32_t minimumPrecedence,
                                         const wchar_t* terminators) {
  for (;;) {
    const std::uint32_t before = stream.GetPosition();
    stream.PassSpace();
    if (stream.IsAtEnd()) return nullptr;
    if (IsTerminator(terminators, stream.PeekChar())) {
      stream.SetPosition(before);
      return nullptr;
    }
    // The operator is read where it stands in the stream: nothing is copied unless it is
    // quoted in a refusal.
    const std::uint32_t start = stream.GetPosition();
    stream.PassToken();
    const std::uint32_t end = stream.GetPosition() < stream.GetLength() ? stream.GetPosition() : stream.GetLength();
    BVSOperatorToken token;
    if (ParseOperator(token, stream.GetText() + start, end - start, 0) != nullptr) {
      const std::wstring text(stream.GetText() + start, end - start);
      stream.SetPosition(before);
      return Compose(kNotOperatorHead, text.c_str(), kNotOperatorTail);
    }
    const std::int32_t precedence = OperatorPrecedence(token);
    if (precedence <= minimumPrecedence) {
      stream.SetPosition(before);
      return nullptr;
    }
    const char* m = nullptr;
    switch (token.Class) {
      case T::kComma: {
        DiscardOperand(result);
        BVSTypeInfo right;
        m = ParseExpression(right, stream, 1, terminators);
        if (m == nullptr) result = static_cast<BVSTypeInfo&&>(right);
        break;
      }
      case T::kComparison: {
        BVSTypeInfo right;
        if ((m = ParseRightOperand(right, result, stream, precedence, terminators)) != nullptr) break;
        BVSTypeInfo left;
        TakeOperand(left, result);
        m = RestoreOnFailure(CompileComparison(result, left, right, token.Comparison), result, left);
        break;
      }
      case T::kBinary: {
        // Only an operand marked naked outside naked mode has a pointer to resolve.
        if (!NakedMode && (result.Flags & BVSTypeInfo::kNaked) != 0) ResolveNakedPointerOperand(result);
        if (IsTypedArray(result)) return kArrayOperator;
        if (token.Arithmetic == 8 || token.Arithmetic == 9) {
          m = CompileShortCircuit(result, stream, token.Arithmetic, terminators);
          break;
        }
        BVSTypeInfo right;
        if ((m = ParseRightOperand(right, result, stream, precedence, terminators)) != nullptr) break;
        if (!NakedMode && (right.Flags & BVSTypeInfo::kNaked) != 0) ResolveNakedPointerOperand(right);
        BVSTypeInfo left;
        TakeOperand(left, result);
        m = RestoreOnFailure(CompileBinaryOperator(result, left, right, token.Arithmetic), result, left);
        break;
      }
      case T::kConditional:
        m = token.Conditional == 0 ? CompileConditional(result, stream, terminators) : kBadOperator;
        break;
      case T::kUnary: {
        if (token.Unary != 4 && token.Unary != 5) return kBadPostfix;
        const BVSTypeInfo operand(result, BVSTypeInfo::kShared);
        m = CompileUnaryOperator(result, operand, token.Unary + 2);
        break;
      }
      case T::kAssignment: {
        BVSTypeInfo right;
        if ((m = ParseExpression(right, stream, precedence - 1, terminators)) != nullptr) break;
        BVSTypeInfo left;
        TakeOperand(left, result);
        m = RestoreOnFailure(CompileAssignment(result, left, right, token.Arithmetic, false), result, left);
        break;
      }
      case T::kMember:
      case T::kArrow: m = CompileMemberOperator(result, stream, token.Class == T::kArrow); break;
      case T::kMemberPointer:
      case T::kArrowPointer: {
        const BVSTypeInfo object(result, BVSTypeInfo::kShared);
        m = CompilePointerToMember(result, object, token.Class, stream, 14, terminators);
        break;
      }
      case T::kElement: m = CompileElementOperator(result, stream); break;
      case T::kSpecial:
        m = token.Special == 2 ? CompileReferenceBinding(result, stream, terminators) : kBadSpecial;
        break;
      case T::kCall: {
        BVSTypeInfo function(result, BVSTypeInfo::kShared);
        m = CompileCallOnValue(stream, result, function);
        break;
      }
      default: m = kBadOperator; break;
    }
    if (m != nullptr) return m;
  }
}

const char* BVSCompiler::CompileShortCircuit(BVSTypeInfo& result, BVSSourceStream& stream, std::int32_t operation,
                                             const wchar_t* terminators) {
  BVSTypeInfo left;
  if (const char* m = CompileSpecialOperator(left, result, 1)) return m;
  AllocOperandRegister(left);
  ReportEncoderResult(NakedMode ? Output->WriteBackChangedRegisters() : Output->WriteBackRegisters());
  // A left operand that is an inner && or || whose right operand alone brings the value that
  // goes on here (false for ||, true for &&): the right operand starts with what that one bound.
  BVSExecutionImageCompiler::RegisterCache innerWay{};
  const bool throughInner =
      NakedMode && ShortCircuitWay(static_cast<std::uint32_t>(OperandLocation::ValueRegister(left)), operation != 9, innerWay);
  // The left Boolean is kept when the jump is taken: it is the value at the join.
  const std::uint32_t branch = EmitConditionalBranch(operation == 9, true);
  // Every register binding is written back at the branch: the join keeps those that the right
  // operand left as they were.
  const BVSExecutionImageCompiler::RegisterCache atBranch = Output->GetRegisterCache();
  if (throughInner) Output->AddBindingsOf(innerWay);
  const std::uint32_t temporaries = TemporaryObjectCount;
  const std::size_t made = MadeResults.size();
  BVSTypeInfo right;
  if (const char* m = ParseExpression(right, stream, operation == 9 ? 4 : 5, terminators)) return m;
  ResolveNakedPointerOperand(right);
  BVSTypeInfo rightBoolean;
  if (const char* m = CompileSpecialOperator(rightBoolean, right, 1)) return m;
  AllocOperandRegister(rightBoolean);
  // Only this path made them: given back before the paths meet.
  ReleaseMadeResults(made, OperandLocation::ValueRegister(rightBoolean));
  BVSExecutionImageCompiler::RegisterCache rightWay{};
  if (NakedMode) {
    ReportEncoderResult(Output->WriteBackChangedRegisters());
    rightWay = Output->GetRegisterCache();
  }
  ReportEncoderResult(NakedMode ? Output->JoinShortCircuit(atBranch) : Output->FlushRegisterCache());
  PinnedCacheRegisters.clear();
  PatchBranch(branch);
  if (NakedMode) {
    LastShortCircuitJoin = {Output->GetCodeLength(), Output->JoinCount(),
                            static_cast<std::uint32_t>(OperandLocation::ValueRegister(left)),
                            operation != 9, rightWay};
  }
  if (NakedMode && OperandLocation::ValueRegister(left) != OperandLocation::ValueRegister(rightBoolean)) {
    return kShortCircuitRegisters;
  }
  result = left;
  if (TemporaryObjectCount != temporaries) return kTemporaryInBranch;
  return nullptr;
}

bool BVSCompiler::ShortCircuitWay(std::uint32_t reg, bool value, BVSExecutionImageCompiler::RegisterCache& way) const {
  const EShortCircuitJoin& join = LastShortCircuitJoin;
  // Nothing written and no position handed out since the join: the branch is its next instruction.
  if (join.CodeEnd != Output->GetCodeLength() || join.Joins != Output->JoinCount() || join.Register != reg ||
      join.Value != value) {
    return false;
  }
  way = join.Cache;
  return true;
}

namespace {

// Objects a branch of "? :" made are given back at the branch's end, as the other path never
// made them; a branch whose value may lie in one (an address, a reference) cannot let it go.
const char* ReleaseBranchResults(BVSCompiler& c, const BVSTypeInfo& value, std::size_t made) {
  if (c.MadeResults.size() <= made) return nullptr;
  BVSObject* type = value.TypeObject;
  const std::int32_t kind = type != nullptr ? type->GetKind() : BVSKind::kNone;
  if (kind != BVSKind::kInteger && kind != BVSKind::kReal) return kTemporaryInBranch;
  c.ReleaseMadeResults(made, OperandLocation::ValueRegister(value));
  return nullptr;
}

}  // namespace

const char* BVSCompiler::CompileConditional(BVSTypeInfo& result, BVSSourceStream& stream, const wchar_t* terminators) {
  ResolveNakedPointerOperand(result);
  if (const char* m = CheckBooleanOperand(result, false)) return m;
  AllocOperandRegister(result);
  const std::uint32_t skipFirst = EmitConditionalBranch(false, false);
  const BVSExecutionImageCompiler::RegisterCache cache = Output->GetRegisterCache();
  const std::uint32_t temporaries = TemporaryObjectCount;
  const std::size_t made = MadeResults.size();
  BVSTypeInfo first;
  if (const char* m = ParseExpression(first, stream, 3, terminators)) return m;
  AllocOperandRegister(first);
  if (const char* m = ReleaseBranchResults(*this, first, made)) return m;
  ReleaseOperandRegisters(first);
  if (stream.HasNextChar(L":") == 0) return kColonMissing;
  const std::uint32_t skipSecond = EmitBranch();
  PatchBranch(skipFirst);
  Output->RestoreRegisterCache(cache);
  BVSTypeInfo second;
  if (const char* m = ParseExpression(second, stream, 3, terminators)) return m;
  AllocOperandRegister(second);
  if (const char* m = ReleaseBranchResults(*this, second, made)) return m;
  ReportEncoderResult(Output->FlushRegisterCache());
  PinnedCacheRegisters.clear();
  PatchBranch(skipSecond);

  const std::uint32_t bits = BVSTypeInfo::kNaked | BVSTypeInfo::kConst;
  BVSObject* a = first.TypeObject;
  BVSObject* b = second.TypeObject;
  if ((first.Flags & bits) == (second.Flags & bits) && BVSTypeInfo::IsSameType(a, b)) {
    result = first;
  } else if (a != nullptr && b != nullptr && a->GetKind() == b->GetKind() && IsPlainType(a) && IsPlainType(b)) {
    result = first;
  } else if (!NakedMode) {
    if (WarningLevel > 0) Warn(kConditionalMismatch, FileName.GetText(), LineNumber);
    result.SetTypeObject(MakeTypeReference(nullptr));
    result.Flags = 0;
    return TemporaryObjectCount != temporaries ? kTemporaryInBranch : nullptr;
  } else {
    BVSObject* x = SkipTypeReferences(a);
    BVSObject* y = SkipTypeReferences(b);
    const bool numbers = x != nullptr && y != nullptr && !IsTypedReference(a) && !IsTypedReference(b) &&
                         x->GetKind() == y->GetKind() &&
                         (x->GetKind() == BVSKind::kInteger || x->GetKind() == BVSKind::kReal);
    if (!numbers) return kConditionalMismatch;
    std::int32_t sizeFirst = 0, sizeSecond = 0, slots = 0;
    BVSTypeInfo::GetNakedLayout(x, &sizeFirst, &slots);
    BVSTypeInfo::GetNakedLayout(y, &sizeSecond, &slots);
    result = sizeSecond > sizeFirst ? second : first;
  }
  if (NakedMode && OperandLocation::ValueRegister(first) != OperandLocation::ValueRegister(second)) {
    return kConditionalRegisters;
  }
  if (TemporaryObjectCount != temporaries) return kTemporaryInBranch;
  return nullptr;
}

namespace {

// A naked local of a block around the innermost one, which is not the function's own: its slot
// lies above the innermost block's locals, and it outlasts what that block holds.
bool OutlastsInnermostBlock(const BVSCompiler& c, const BVSTypeInfo& variable) {
  const std::uint32_t nests = c.ControlNests.GetLength();
  if (nests == 0 || !OperandLocation::IsMemory(variable) ||
      OperandLocation::BaseRegister(variable) != static_cast<std::int32_t>(machine_registers::kFrameBase)) {
    return false;
  }
  const BVSCompiler::EControlNest* innermost = c.ControlNests.GetAt(nests - 1);
  if (innermost == nullptr || c.FindFunctionNestIndex() == static_cast<std::int32_t>(nests - 1)) return false;
  return OperandLocation::Displacement(variable) >= innermost->FrameBase;
}

// A naked variable of reference type that lies outside the frame (a global): it outlives every
// frame and block, so nothing but its declaration binds it.
bool OutlivesEveryFrame(const BVSTypeInfo& variable) {
  return OperandLocation::IsMemory(variable) &&
         OperandLocation::BaseRegister(variable) != static_cast<std::int32_t>(machine_registers::kFrameBase);
}

}  // namespace

const char* BVSCompiler::CompileReferenceBinding(BVSTypeInfo& result, BVSSourceStream& stream,
                                                 const wchar_t* terminators) {
  BVSObject* type = result.TypeObject;
  BVSObject* target = type != nullptr && type->GetKind() == BVSKind::kReference
                          ? static_cast<BVSReference*>(type)->GetTarget()
                          : nullptr;
  // Object code names a local of reference type by a reference to what it refers to (as
  // every local's use is a reference to its value); the variable behind it is the reference.
  const bool objectReferenceVariable = !NakedMode && LocalReferences.IsReferenceVariableUse(type);
  if (type == nullptr || type->GetKind() != BVSKind::kReference ||
      (target != nullptr && target->GetKind() != BVSKind::kReference && !objectReferenceVariable) ||
      (NakedMode && OutlivesEveryFrame(result))) {
    return kNotReferenceVariable;
  }
  BVSTypeInfo right;
  const std::size_t made = MadeResults.size();
  const std::uint32_t temporaries = TemporaryObjectCount;
  if (const char* m = ParseExpression(right, stream, 1, terminators)) return m;
  // The statement gives back what it made before the variable goes.
  if (BindsStatementObject(made)) return kNotStorageToBind;
  // A naked object made for the statement lasts as long as the innermost block, whose end the
  // variable of an enclosing block outlives.
  if (NakedMode && TemporaryObjectCount != temporaries && OutlastsInnermostBlock(*this, result)) {
    return kNotStorageToBind;
  }
  const BVSTypeInfo bound(result.Flags, MakeTypeReference(DuplicateTypeObject(SkipTypeReferences(type))));
  BVSTypeInfo converted;
  if (const char* m = CompileCast(converted, bound, right, 0)) return m;
  if (NakedMode) {
    AllocOperandRegister(converted);
    const std::int32_t reg =
        OperandLocation::InRegister(converted) ? OperandLocation::ValueRegister(converted) : GetTempRegister(0);
    EmitStore(reg, result, 0, false);
    ReleaseOperandRegisters(converted);
    return nullptr;
  }
  EmitOpcodeAndByte(BVSLegacy::kOpContainerOperate, 2);
  return nullptr;
}

bool BVSExpressions::IsPlainType(BVSObject* type) {
  if (type == nullptr) return false;
  switch (type->GetKind()) {
    case BVSKind::kPointer: return false;
    case BVSKind::kReference: return static_cast<BVSReference*>(type)->GetTarget() == nullptr;
    case BVSKind::kArray: return static_cast<BVSArray*>(type)->GetTemplate() == nullptr;
    case BVSKind::kHash: return static_cast<BVSHash*>(type)->GetTemplate() == nullptr;
    default: return true;
  }
}
