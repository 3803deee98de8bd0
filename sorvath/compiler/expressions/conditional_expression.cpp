// "c ? a : b". Two numeric branches give the kind the usual arithmetic conversion gives them,
// so "x < 0 ? 1 : -1" is -1 and "f ? 1 : 2.5" a double, whether the condition is a constant
// (only the chosen branch is compiled, the other only typed) or is tested when the code runs.
#include "sorvath/compiler/codegen/operand_forms.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

namespace {

constexpr uint32_t kConditionalColon = 82;

bool IsNumberKind(const LType &type) { return type.IsIntegerKind() || type.IsFloatKind(); }

// Whether a value of the kind needs conversion words to be read as the common kind: integers
// keep their word whatever their width, and a float is held as a double already.
bool IsNarrowUnsigned(int32_t kind) {
  return kind == LType::typeUint8 || kind == LType::typeUint16 || kind == LType::typeUint32;
}

bool IsSignedInteger(int32_t kind) {
  return kind == LType::typeInt8 || kind == LType::typeInt16 || kind == LType::typeInt32 || kind == LType::typeInt64;
}

// An integer met in a real; or a signed run-time value met in a narrow unsigned kind, which is
// cut to it (a constant keeps its word, as PromoteToKind keeps it).
bool ChangesWord(int32_t from, int32_t to, bool constant) {
  return (LType(from).IsIntegerKind() && LType(to).IsFloatKind()) ||
         (!constant && IsSignedInteger(from) && IsNarrowUnsigned(to));
}

}  // namespace

std::shared_ptr<LExprValue> LCompiler::CompileConditional(std::shared_ptr<LExprValue> condition,
                                                          LStringParser &source,
                                                          const std::vector<LNamespace *> *extra,
                                                          const char32_t *terminators) {
  if (condition->IsConstExpr()) {
    const bool truth = condition->m_value != 0;
    std::shared_ptr<LExprValue> chosen;
    LType other;
    if (truth) chosen = ParseExpression(source, extra, terminators, 4);
    else other = SkipExpression(source, extra, terminators, 4);
    if (m_nPendingError != 0) return chosen ? chosen : LExprValue::MakeVoid();
    if (source.CheckNextChars(U":") == 0) {
      OnError(kConditionalColon, nullptr, nullptr);
      source.PassToChars(U":", U";}");
      return LExprValue::MakeVoid();
    }
    source.SkipIndex(1);
    if (truth) other = SkipExpression(source, extra, terminators, 4);
    else chosen = ParseExpression(source, extra, terminators, 4);
    if (chosen && m_nPendingError == 0 && IsNumberKind(chosen->m_type) && IsNumberKind(other)) {
      // The kind first: the argument moved from `chosen` may be made before the other is read.
      const int32_t kind = ArithmeticResultKind(chosen->m_type.m_type, other.m_type);
      chosen = PromoteToKind(std::move(chosen), kind);
    }
    return chosen;
  }
  condition = EvaluateToStack(std::move(condition));
  auto place = PushPrimitiveConst(LType::typeInt64, 0);
  auto skipFirst = AddJumpIfFalse(std::move(condition));
  auto first = ParseExpression(source, extra, terminators, 4);
  if (m_nPendingError != 0) return LExprValue::MakeVoid();
  const bool firstConstant = first && IsConstant(*first);
  first = EvaluateToStack(std::move(first));
  place->m_type = first->m_type;
  MoveOwnReference(place, std::move(first));
  FlushFreeStack();
  auto overSecond = AddJump();
  // Until the join, the first branch's reference in the place is in no unwind list.
  HoldAcrossJump(overSecond, *place);
  auto second = MakeCodePoint(true);
  if (skipFirst) LinkJump(skipFirst, second);
  if (source.CheckNextChars(U":") == 0) {
    OnError(kConditionalColon, nullptr, nullptr);
    source.PassToChars(U":", U";}");
    return LExprValue::MakeVoid();
  }
  source.SkipIndex(1);
  auto other = ParseExpression(source, extra, terminators, 4);
  const LType firstType = place->m_type;
  int32_t common = -1;
  if (other && m_nPendingError == 0 && IsNumberKind(firstType) && IsNumberKind(other->m_type)) {
    common = ArithmeticResultKind(firstType.m_type, other->m_type.m_type);
    other = PromoteToKind(std::move(other), common);
  } else if (other && m_nPendingError == 0) {
    other = CastExprTo(std::move(other), firstType, false);
  }
  if (m_nPendingError != 0 || !other) {
    // What a failed branch leaves is no value of the place's type, and linking the place
    // would hand an unwind a word that is not an object: this path raises like the other.
    if (m_spContext && m_spContext->m_spCode) AddJump();
    return LExprValue::MakeVoid();
  }
  if (common >= 0) place->m_type = LType(common);
  MoveOwnReference(place, std::move(other));
  if (common >= 0 && ChangesWord(firstType.m_type, common, firstConstant)) {
    // The first branch left its own kind in the place: it is converted on its way to the
    // join, after the second branch, which jumps over the conversion.
    FlushFreeStack();
    auto overConversion = AddJump();
    LinkJump(overSecond, MakeCodePoint(true));
    place->m_type = firstType;
    auto converted = PromoteToKind(place, common);
    place->m_type = LType(common);
    if (converted != place) MoveOwnReference(place, std::move(converted));
    FlushFreeStack();
    overSecond = overConversion;
  }
  LinkJump(overSecond, MakeCodePoint(true));
  // Both branches arrive here holding their own reference in the place; linked only now, so
  // an unwind before the join never releases the zero the place starts with.
  if (place->IsCountedObject()) RegisterObjectEntry(place);
  return place;
}

}  // namespace Sorvath
