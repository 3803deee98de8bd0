// "while", "do", "forever" and the three-part "for": conditional and plain jumps around the
// body, with the loop's nest collecting its breaks and continues.
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/statements/statement_support.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

using namespace statements;

namespace {

// Expects a condition already converted to boolean; a constant of another type doesn't count. Null
// is accepted and gives false.
bool IsTrueConstant(const LExprValue *condition) {
  return condition != nullptr && condition->IsConstExpr() &&
         condition->m_type.m_type == LType::typeBoolean && condition->m_value != 0;
}

}  // namespace

// The test comes first and the body ends with a jump back to it, so a body that runs three times
// has its condition evaluated four times.
void LCompiler::ParseWhile(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  const uint64_t start = m_iStatementSource;
  NestGuard nest(*this, nestWhile);
  if (!nest.IsOpen()) {
    source.PassStatement();
    return;
  }
  // Set before the condition is parsed, so a continue in the body jumps straight back and
  // evaluates the condition again.
  nest->m_spContinuePoint = MakeCodePoint(true);
  if (!TakeChar(source, U'(')) {
    OnError(kNotFound, U"(", nullptr);
    source.PassStatement();
    return;
  }
  auto condition = ConvertToBoolean(ParseExpression(source, &names, U")", 1));
  if (m_nPendingError != 0) return;
  // A failed test leaves the loop the same way a break does, so both share one list. No jump may
  // come back, and then nothing is recorded.
  if (auto exit = AddJumpIfFalse(std::move(condition))) nest->m_vecBreakJumps.push_back(exit);
  if (!TakeChar(source, U')')) {
    OnError(kParenNotClosed, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  FlushFreeStack();
  AddHeaderSourceRange(start, source);
  ParseStatement(source, &names);
  AddJump(nest->m_spContinuePoint);
  // A return in the body can mark this nest as ended, yet the loop may run zero times, so code
  // after it must still count as reachable.
  nest->m_bFlowEnded = false;
}

// The body must be in braces. It is compiled before the condition, which jumps back to the top
// when true and otherwise falls through to the code after the loop.
void LCompiler::ParseDoWhile(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  NestGuard nest(*this, nestDo);
  if (!nest.IsOpen()) {
    source.PassStatement();
    return;
  }
  const std::shared_ptr<CodePoint> top = MakeCodePoint(true);
  if (!TakeChar(source, U'{')) {
    OnError(kNotFound, U"{", nullptr);
    source.PassStatement();
    return;
  }
  while (source.SkipSpace() && source.CurrentChar() != U'}') {
    const uint64_t before = source.m_index;
    ParseStatement(source, &names);
    // Cleared after each statement so that one faulty statement doesn't stop the rest of the body
    // from being parsed.
    m_nPendingError = 0;
    // A statement that consumed nothing would be parsed again forever; skipping one character
    // guarantees progress.
    if (source.m_index == before) source.SkipIndex(1);
  }
  if (!TakeChar(source, U'}')) {
    OnError(kBraceNotClosed, nullptr, nullptr);
    return;
  }
  // Continues in the body were stored on the nest, since this point lies behind them: they must
  // reach the condition, not the top.
  nest->m_spContinuePoint = MakeCodePoint(true);
  // With a semicolon in place of "while" no jump back is emitted, so the body runs once.
  if (TakeChar(source, U';')) {
    nest->m_bFlowEnded = false;
    return;
  }
  if (source.HasNextToken(U"while")) {
    // The condition maps back to its own text.
    m_iStatementSource = source.m_index;
    const uint64_t conditionStart = source.m_index;
    // Moves the start of the statement's code to here, so the range added below covers the
    // condition's instructions and not the body's.
    m_spContext->m_iStatementCode = m_spContext->m_spCode->m_code.size();
    auto condition = ConvertToBoolean(ParseExpression(source, &names, U";", 1));
    if (m_nPendingError != 0) return;
    AddJumpIfTrue(std::move(condition), top);
    FlushFreeStack();
    AddStatementSourceRange(conditionStart, m_spContext.get(), source.m_index);
    ExpectSemicolon(source);
    nest->m_bFlowEnded = false;
    return;
  }
  OnError(kNotFound, U"while", nullptr);
  nest->m_bFlowEnded = false;
}

// Opens a nestFor, which lets break and continue find it like any other loop. No condition is
// emitted, so the jump at the end is unconditional.
void LCompiler::ParseForever(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  NestGuard nest(*this, nestFor);
  if (!nest.IsOpen()) {
    source.PassStatement();
    return;
  }
  nest->m_spContinuePoint = MakeCodePoint(true);
  if (TakeChar(source, U';')) {
    OnWarning(kEmptyBody, 3, nullptr, nullptr);
  } else {
    ParseStatement(source, &names);
  }
  AddJump(nest->m_spContinuePoint);
  nest->m_bFlowEnded = false;
}

// The step is compiled before the body, as it stands in the source, so jumps restore the running
// order: initializer, test, body, step, test. For "i = 0; i < 2; i++" the test runs with 0, 1 and
// 2, and the body with 0 and 1.
void LCompiler::ParseFor(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  const uint64_t start = m_iStatementSource;
  NestGuard nest(*this, nestFor);
  if (!nest.IsOpen()) {
    source.PassStatement();
    return;
  }
  if (!TakeChar(source, U'(')) {
    OnError(kNotFound, U"(", nullptr);
    source.PassStatement();
    return;
  }
  // Telling the loop forms apart consumes a token or more; the three-part form goes back here to
  // parse its initializer from the start.
  const uint64_t header = source.m_index;
  LString name;
  const int kind = source.NextToken(name);
  if (kind == LStringParser::tokenWord) {
    // A single colon marks a collection loop, while a double one belongs to a qualified name and
    // is left for the initializer.
    if (source.SkipSpace() && source.CurrentChar() == U':' && source.CurrentAt(1) != U':') {
      source.SkipIndex(1);
      ParseCollectionLoop(source, names, name, false);
      FinishForStatement(source, names, nest.Get(), start);
      return;
    }
    if (source.HasNextToken(U"in")) {
      ParseCollectionLoop(source, names, name, true);
      FinishForStatement(source, names, nest.Get(), start);
      return;
    }
  }
  source.m_index = header;
  ParseDeclarationOrExpression(source, names);
  if (m_nPendingError == 0) {
    FlushFreeStack();
    const std::shared_ptr<CodePoint> test = MakeCodePoint(true);
    if (!TakeChar(source, U';')) {
      auto condition = ConvertToBoolean(ParseExpression(source, &names, U";", 1));
      if (m_nPendingError == 0 && !TakeChar(source, U';')) OnError(kNotFound, U";", nullptr);
      if (m_nPendingError == 0) {
        // Must come before the next line, which moves the condition away. A constant true sets the
        // flag, a constant false clears it.
        if (condition && condition->IsConstExpr()) nest->m_bLoopForever = IsTrueConstant(condition.get());
        if (auto exit = AddJumpIfFalse(std::move(condition))) nest->m_vecBreakJumps.push_back(exit);
      }
    } else {
      nest->m_bLoopForever = true;
    }
    if (m_nPendingError == 0) {
      // Carries the first pass over the step's code, which comes next.
      const std::shared_ptr<CodePoint> toBody = AddJump();
      if (source.SkipSpace() && source.CurrentChar() == U')') {
        // Without a step, a continue and the end of the body go straight to the test.
        nest->m_spContinuePoint = test;
      } else {
        nest->m_spContinuePoint = MakeCodePoint(true);
        ParseExpression(source, &names, U")", 1).reset();
        FlushFreeStack();
        // An endless loop has nothing to test again, so the step simply falls through into the
        // body behind it.
        if (!nest->m_bLoopForever) AddJump(test);
      }
      LinkJump(toBody, MakeCodePoint(true));
    }
  }
  FinishForStatement(source, names, nest.Get(), start);
}

// Shared end of the three-part and collection loops. The continue point must be set by now, as the
// closing jump goes there. With an error pending, the rest of the statement is skipped and no body
// is compiled.
void LCompiler::FinishForStatement(LStringParser &source, const std::vector<LNamespace *> &names,
                                   const std::shared_ptr<CodeNest> &nest, uint64_t start) {
  if (m_nPendingError != 0) {
    source.PassStatement();
    return;
  }
  if (!TakeChar(source, U')')) {
    OnError(kParenNotClosed, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  FlushFreeStack();
  AddHeaderSourceRange(start, source);
  if (TakeChar(source, U';')) {
    OnWarning(kEmptyBody, 3, nullptr, nullptr);
  } else {
    ParseStatement(source, &names);
  }
  AddJump(nest->m_spContinuePoint);
  nest->m_bFlowEnded = false;
}

}  // namespace Sorvath
