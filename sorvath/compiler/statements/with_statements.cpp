// "with" names members of a value kept for its statement; "synchronized (value)" holds the
// value's monitor for its statement through the locker entry the machine pushes.
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/statements/statement_support.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"

namespace Sorvath {

using namespace statements;

namespace {

// The monitor's locker object and its link.
constexpr uint64_t kLockerSlots = 2;

}  // namespace

// Parses the parenthesised value, stores it as the nest's subject, then parses the body while that
// nest is open. The guard closes the nest on return, so the subject must be set before
// ParseStatement.
void LCompiler::ParseWith(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  FlushFreeStack();
  NestGuard nest(*this, nestWith);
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
  if (!TakeChar(source, U')')) {
    OnError(kParenNotClosed, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  // After a failed expression no subject is set and the body is not parsed here.
  if (m_nPendingError != 0 || !value) return;
  // A constant can be the subject as it stands; any other value is first put in a local variable,
  // so the body refers to that one stored result.
  if (value->IsConstExpr()) {
    nest->m_spSubject = std::move(value);
  } else {
    nest->m_spSubject = MakeLocalVarOfValue(std::move(value));
  }
  ParseStatement(source, &names);
}

void LCompiler::ParseSynchronized(LStringParser &source, int word,
                                  const std::vector<LNamespace *> &names) {
  // Tested before the code context, so the word still works as a modifier where there is no code
  // buffer or nest.
  if (!(source.SkipSpace() && source.CurrentChar() == U'(')) {
    // The modifier of a declaration.
    ParseModifierWord(source, word, names);
    return;
  }
  source.SkipIndex(1);
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  FlushFreeStack();
  NestGuard nest(*this, nestSynchronized);
  if (!nest.IsOpen()) {
    source.PassStatement();
    return;
  }
  auto value = ParseExpression(source, &names, U")", 1);
  if (!TakeChar(source, U')')) {
    OnError(kParenNotClosed, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  if (m_nPendingError != 0 || !value) return;
  // The value gets a local variable because opSynchronize names its operand by slot.
  std::shared_ptr<LLocalVar> held = MakeLocalVarOfValue(std::move(value));
  nest->m_spSubject = held;
  if (held && m_nPendingError == 0) {
    if (!IsLockableType(held->m_type)) {
      OnError(kCannotLock, held->m_type.GetTypeName().c_str(), nullptr);
    } else {
      const int64_t slot = held->m_iSlot;
      AddCode(opSynchronize, 0, 0, 0, 0, &slot);
      // Reserves the slots of the pushed locker entry, so the array's count matches the machine's
      // stack: a count of 5 becomes 7. Without this, locals declared in the body would be given
      // slots the locker occupies.
      nest->GetLocalVarArray()->m_nSlots += kLockerSlots;
    }
  }
  // The body is parsed even when the type was refused; in that case no opSynchronize was emitted
  // and no slots were reserved.
  ParseStatement(source, &names);
}

}  // namespace Sorvath
