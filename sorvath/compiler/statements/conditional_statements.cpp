// "if" with its "else", and "switch" as a chain of comparisons, one per "case" label.
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/statements/statement_support.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"

namespace Sorvath {

using namespace statements;

void LCompiler::AddHeaderSourceRange(uint64_t sourceBegin, const LStringParser &source) {
  AddStatementSourceRange(sourceBegin, m_spContext.get(), source.m_index);
}

// A false condition leaves through the pending jump, which is linked to the else branch or,
// without one, to the end. Both branches share one nest and so one m_bFlowEnded, which is why the
// flag is saved and merged by hand.
void LCompiler::ParseIfElse(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  const uint64_t start = m_iStatementSource;
  NestGuard nest(*this, nestIf);
  if (!nest.IsOpen()) {
    source.PassStatement();
    return;
  }
  if (!TakeChar(source, U'(')) {
    OnError(kNotFound, U"(", nullptr);
    source.PassStatement();
    return;
  }
  auto condition = ConvertToBoolean(ParseExpression(source, &names, U")", 1));
  if (m_nPendingError != 0) return;
  std::shared_ptr<CodePoint> pending = AddJumpIfFalse(std::move(condition));
  if (!TakeChar(source, U')')) {
    OnError(kParenNotClosed, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  FlushFreeStack();
  // Recorded before the branch is parsed, because ParseStatement overwrites the start marks that
  // still belong to the "if".
  AddHeaderSourceRange(start, source);
  ParseStatement(source, &names);
  if (source.HasNextToken(U"else")) {
    // This jump closes the first branch and must come before the else point is made, or the first
    // branch would run on into the else.
    std::shared_ptr<CodePoint> end = AddJump();
    LinkJump(pending, MakeCodePoint(true));
    const bool thenEnded = nest->m_bFlowEnded;
    nest->m_bFlowEnded = false;
    ParseStatement(source, &names);
    // Ended only if both branches end: a return in the first and a plain call in the second leave
    // the code behind reachable.
    nest->m_bFlowEnded = nest->m_bFlowEnded && thenEnded;
    pending = end;
  } else {
    // Without an else, a false condition passes straight to the end, whatever the branch did.
    nest->m_bFlowEnded = false;
  }
  LinkJump(pending, MakeCodePoint(true));
  nest.Close();
}

// The labels are handled by ParseCase and ParseDefault, reached through ParseStatement. They share
// the nest's state: m_spNextCase is the jump of the last failed comparison still without a target,
// and m_spNextFallCase the same for the path behind a default.
void LCompiler::ParseSwitch(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  NestGuard nest(*this, nestSwitch);
  if (!nest.IsOpen()) {
    source.PassStatement();
    return;
  }
  if (!TakeChar(source, U'(')) {
    OnError(kNotFound, U"(", nullptr);
    source.PassStatement();
    return;
  }
  auto value = ParseExpression(source, &names, U")", 1);
  if (m_nPendingError != 0) {
    source.PassStatement();
    return;
  }
  if (!TakeChar(source, U')')) {
    OnError(kParenNotClosed, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  // Held in a local so the switch expression is evaluated once, however many labels compare with
  // it.
  nest->m_spSelector = MakeLocalVarOfValue(std::move(value));
  // Leads from the head to the first label's comparison, past statements that stand before it.
  nest->m_spNextCase = AddJump();
  if (!TakeChar(source, U'{')) {
    OnError(kNotFound, U"{", nullptr);
    source.PassStatement();
    return;
  }
  while (source.SkipSpace() && source.CurrentChar() != U'}') {
    const uint64_t before = source.m_index;
    ParseStatement(source, &names);
    m_nPendingError = 0;
    if (source.m_index == before) source.SkipIndex(1);
  }
  if (!TakeChar(source, U'}')) {
    OnError(kBraceNotClosed, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  // The flow ends only when every path does: a default catches the values no label takes,
  // and no break leads past the last statement.
  nest->m_bFlowEnded = nest->m_bFlowEnded && nest->m_spDefaultPoint && nest->m_vecBreakJumps.empty();
  // Added after the flow test above, which requires the list of break jumps to be empty.
  nest->m_vecBreakJumps.push_back(AddJump());
  // The last failed comparison goes to the default wherever that stands. With "case 1", "default",
  // "case 2" and the value 5, both comparisons fail first and then the default runs.
  if (nest->m_spDefaultPoint) {
    LinkJump(nest->m_spNextCase, nest->m_spDefaultPoint);
  } else if (nest->m_spNextCase) {
    nest->m_vecBreakJumps.push_back(nest->m_spNextCase);
  }
  if (nest->m_spNextFallCase) nest->m_vecBreakJumps.push_back(nest->m_spNextFallCase);
  nest->m_spNextCase.reset();
  nest->m_spNextFallCase.reset();
  nest.Close();
}

// The label value "==" the switch value, and the jump taken when they differ.
std::shared_ptr<LCompiler::CodePoint> LCompiler::AddCaseComparison(LStringParser &source,
                                                                  const std::vector<LNamespace *> &names,
                                                                  CodeNest &nest) {
  auto label = ParseExpression(source, &names, U":", 1);
  // The label is the left operand: its class chooses the "==".
  auto equal = CompileBinaryOperator(std::move(label), kEqualsOperator, nest.m_spSelector, &names);
  return AddJumpIfFalse(ConvertToBoolean(std::move(equal)));
}

void LCompiler::ParseCase(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassToChars(U":", U";}");
    return;
  }
  CodeNest &nest = *m_spContext->m_spNest;
  nest.m_bFlowEnded = false;
  // The innermost nest must be the switch itself, so a label inside a braced block within the
  // switch is refused.
  if (nest.m_nestType != nestSwitch) {
    OnError(kCaseOutside, nullptr, nullptr);
    source.PassToChars(U":", U";}");
    return;
  }
  // Behind the default, control falling in from above has been through the default already:
  // a failed comparison there must not lead back to it (that would loop for ever), so the
  // label gets a second comparison for that path whose failure ends the switch.
  const bool behindDefault = static_cast<bool>(nest.m_spDefaultPoint);
  std::shared_ptr<CodePoint> fallingIn = behindDefault ? AddJump() : nullptr;
  LinkJump(nest.m_spNextCase, MakeCodePoint(true));
  nest.m_spNextCase.reset();
  const uint64_t labelStart = source.m_index;
  nest.m_spNextCase = AddCaseComparison(source, names, nest);
  if (behindDefault && m_nPendingError == 0) {
    // A match in the first comparison jumps over the second one, straight to the statements.
    std::shared_ptr<CodePoint> toStatements = AddJump();
    std::shared_ptr<CodePoint> fallPoint = MakeCodePoint(true);
    LinkJump(fallingIn, fallPoint);
    // The failed fall-through comparison of the previous label behind the default goes on to this
    // label's, in a chain of its own.
    LinkJump(nest.m_spNextFallCase, fallPoint);
    // The label's text is read a second time, since the second comparison needs its own code for
    // the same expression.
    source.m_index = labelStart;
    nest.m_spNextFallCase = AddCaseComparison(source, names, nest);
    LinkJump(toStatements, MakeCodePoint(true));
  }
  if (!TakeChar(source, U':')) OnError(kNotFound, U":", nullptr);
  if (m_nPendingError != 0) {
    source.PassToChars(U":", U";}");
  } else {
    FlushFreeStack();
  }
}

// Marks a position and compares nothing. The open jump in m_spNextCase is left alone, so labels
// behind the default are still tested before it is taken.
void LCompiler::ParseDefault(LStringParser &source, int, const std::vector<LNamespace *> &) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassToChars(U":", U";}");
    return;
  }
  CodeNest &nest = *m_spContext->m_spNest;
  nest.m_bFlowEnded = false;
  if (nest.m_nestType != nestSwitch) {
    OnError(kDefaultOutside, nullptr, nullptr);
    source.PassToChars(U":", U";}");
    return;
  }
  // A second default is reported and the first keeps its position.
  if (nest.m_spDefaultPoint) {
    OnError(kLabelTwice, U"default", nullptr);
  } else {
    nest.m_spDefaultPoint = MakeCodePoint(true);
  }
  if (!TakeChar(source, U':')) {
    OnError(kNotFound, U":", nullptr);
    source.PassToChars(U":", U";}");
  }
}

}  // namespace Sorvath
