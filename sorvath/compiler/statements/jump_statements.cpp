// "break", "continue", "goto" and "return": jumps left open for the nest or the function end
// to link, and the unwinding of the try blocks a return leaves.
#include <algorithm>

#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/message_table.h"
#include "sorvath/compiler/statements/statement_support.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_opcode.h"

namespace Sorvath {

using namespace statements;

namespace {

// Number of the message that ParseReturn raises at run time when it could not compile the result
// expression.
constexpr uint32_t kExpressionFailed = 35;

// Void is stored as an object type with a null class, so the type code alone can't tell it from a
// real object type.
bool IsVoidType(const LType &type) { return type.m_type == LType::typeObject && type.m_pClass == nullptr; }

// Walks inward along m_spFirst. The flag is tested before the form, so the value that starts the
// chain is checked too: for a.b.c the steps are c, b and then a, where the walk stops.
bool ReturnsThroughFetchAddr(const LExprValue &value) {
  for (const LExprValue *v = &value; v != nullptr; v = v->m_spFirst.get()) {
    if (v->m_type.m_type >= LType::typeObject && (v->m_type.m_accMod & LType::modFetchAddr) != 0) {
      return true;
    }
    if (v->m_exprForm != LExprValue::exprMember && v->m_exprForm != LExprValue::exprPointerElement) break;
  }
  return false;
}

// Searches outward from the given nest and returns the innermost match, or null. Both bounds are
// included, so callers rely on the numeric order of the nest kinds.
LCompiler::CodeNest *FindNest(LCompiler::CodeNest *nest, int32_t first, int32_t last) {
  for (; nest != nullptr; nest = nest->m_spParent.get()) {
    if (nest->m_nestType >= first && nest->m_nestType <= last) return nest;
  }
  return nullptr;
}

}  // namespace

void LCompiler::ParseBreak(LStringParser &source, int word, const std::vector<LNamespace *> &names) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassToChars(U";", U"}");
    return;
  }
  // TakeChar has taken the semicolon when this passes, so the plain form needs no ExpectSemicolon
  // later.
  if (!TakeChar(source, U';')) {
    // "break" with a name is a goto.
    ParseGoto(source, word, names);
    return;
  }
  CodeNest *loop = FindNest(m_spContext->m_spNest.get(), nestSwitch, nestFor);
  if (loop == nullptr) {
    OnError(kCannotBreak, nullptr, nullptr);
    return;
  }
  // The end of the loop or switch isn't known yet, so the jump is kept on the nest without a
  // target.
  loop->m_vecBreakJumps.push_back(AddJump());
}

void LCompiler::ParseContinue(LStringParser &source, int, const std::vector<LNamespace *> &) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassToChars(U";", U"}");
    return;
  }
  // The range starts at nestWhile, not nestSwitch, so a continue inside a switch reaches the loop
  // around it.
  CodeNest *loop = FindNest(m_spContext->m_spNest.get(), nestWhile, nestFor);
  if (loop == nullptr) {
    OnError(kCannotContinue, nullptr, nullptr);
  } else if (loop->m_spContinuePoint) {
    AddJump(loop->m_spContinuePoint);
  } else {
    // A "do" body is parsed before its continue point exists, so the jump has to wait on the nest.
    loop->m_vecContinueJumps.push_back(AddJump());
  }
  ExpectSemicolon(source);
}

void LCompiler::ParseGoto(LStringParser &source, int, const std::vector<LNamespace *> &) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassToChars(U";", U"}");
    return;
  }
  LString label;
  source.NextToken(label);
  if (!IsUserDefinedName(label)) {
    OnError(kBadName, label.c_str(), nullptr);
    // If the bad token was the semicolon itself, it has already been read; skipping on would
    // swallow the next statement.
    if (label.Text() != U";") source.PassToChars(U";", U"}");
    return;
  }
  if (source.HasNextChars(U";") == 0) {
    OnError(kNoSemicolon, nullptr, nullptr);
    source.PassToChars(U";", U"}");
  }
  // A label already met gives a backward jump with a known target. Otherwise the jump is stored
  // with the label's name, to be matched once the label turns up.
  auto known = m_spContext->m_mapLabels.find(label.Text());
  if (known != m_spContext->m_mapLabels.end()) {
    AddJump(known->second.m_spPoint);
    return;
  }
  m_spContext->m_vecForwardJumps.emplace_back(AddJump(), label.c_str());
}

// Loads the result, if there is one, then unwinds the try blocks from the inside out and leaves
// the function. The exit code is emitted even after an error in the expression, so control never
// runs on past the return.
void LCompiler::ParseReturn(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassToChars(U";", U"}");
    return;
  }
  Context &context = *m_spContext;
  context.m_spNest->m_bFlowEnded = true;
  const LType result = context.m_spPrototype ? context.m_spPrototype->m_typeReturn : LType();
  if (!IsVoidType(result)) {
    auto value = CastExprTo(ParseExpression(source, &names, U";", 1), result, false);
    value = EvaluateToStack(std::move(value));
    if (value && ReturnsThroughFetchAddr(*value)) OnError(kFetchAddrResult, nullptr, nullptr);
    if (m_nPendingError == 0 && value) {
      // The offset counts down from the stack top (0 is the top entry) and needs the live value,
      // so it is taken before the reset and the pop. With three entries and the value on top,
      // depth is 0; if the reset frees just that entry, freed is 1 and the model keeps two.
      const int64_t depth = GetStackOffset(value.get());
      const int32_t kind = value->m_type.m_type;
      // The result register takes a reference of its own, which keeps the object alive after
      // the frame's entries are released.
      value.reset();
      const uint64_t freed = CountFreeAtTop();
      PopStack(freed);
      AddCode(opLoadResult, static_cast<int>(depth), 0, kind,
              static_cast<int32_t>(std::min<uint64_t>(freed, INT32_MAX)));
    } else {
      // No result was loaded: returning would hand the caller whatever the register last held.
      AddRaise(context, MessageText(kExpressionFailed), m_iStatementSource);
    }
    // On the error path the value is still held here; letting go of it allows the flush below to
    // release its entry.
    value.reset();
    ExpectSemicolon(source);
  } else if (source.HasNextChars(U";") == 0) {
    OnError(kNoVoidSemicolon, nullptr, nullptr);
    source.PassToChars(U";", U"}");
  }
  FlushFreeStack();
  // Each enclosing try needs one leaving instruction. A return inside a finally block whose try
  // sits in another try emits opAbandonFinally for the inner pair, then opLeaveTry for the outer
  // one.
  for (const CodeNest *nest = context.m_spNest.get(); nest != nullptr; nest = nest->m_spParent.get()) {
    if (nest->m_nestType == nestFinally) {
      AddCode(opAbandonFinally);
      // The finally block sits in its try nest: both are left at once.
      if (nest->m_spParent) nest = nest->m_spParent.get();
    } else if (nest->m_nestType == nestTry) {
      AddCode(opLeaveTry);
    }
  }
  const auto captures = static_cast<int32_t>(
      context.m_spPrototype ? context.m_spPrototype->m_captureList.m_vecArgTypes.size() : 0);
  AddCode(opLeaveFunction);
  AddCode(opReturn, 0, 0, 0, captures);
}

}  // namespace Sorvath
