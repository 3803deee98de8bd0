// "try" as a record of catch and finally positions on the stack with a chain of class tests
// behind it, and "throw".
#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/statements/statement_support.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace statements;

namespace {

// The try record: catch position, finally position, and the three words the machine adds.
constexpr uint64_t kTryRecordSlots = 5;
// Inside the finally block the machine's return record lies on top of it.
constexpr uint64_t kFinallySlots = 10;
constexpr int kKindLong = 7;

void PatchPosition(LCompiler &compiler, const std::shared_ptr<LCompiler::CodePoint> &word,
                   const std::shared_ptr<LCompiler::CodePoint> &clause) {
  LCompiler::Context &context = *compiler.m_spContext;
  auto &code = context.m_spCode->m_code;
  if (!word || word->m_iCode < 0 || static_cast<uint64_t>(word->m_iCode) >= code.size()) return;
  code[static_cast<size_t>(word->m_iCode)].imm64 = clause->m_iCode;
  // Registered, so that inserted words move the position with the clause.
  context.AddJumpPoint(word, clause);
}

}  // namespace

bool LCompiler::IsLockableType(const LType &type) const {
  if (type.IsPrimitive() || type.m_type <= LType::typeDouble) return false;
  if (type.IsDataArray()) return false;
  if ((type.m_accMod & LType::modFetchAddr) != 0) return false;
  if (type.m_type == LType::typeObject && dynamic_cast<LDataArrayClass *>(type.GetClass()) != nullptr) {
    return false;
  }
  return true;
}

void LCompiler::ParseTryCatch(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  FlushFreeStack();
  NestGuard tryNest(*this, nestTry);
  if (!tryNest.IsOpen()) {
    source.PassStatement();
    return;
  }
  const int64_t none = -1;
  tryNest->m_spCatchPosition = MakeCodePoint(false);
  AddCode(opPushImmediate, 0, 0, kKindLong, 0, &none);
  tryNest->m_spFinallyPosition = MakeCodePoint(false);
  AddCode(opPushImmediate, 0, 0, kKindLong, 0, &none);
  AddCode(opEnterTry);
  auto record = tryNest->GetLocalVarArray();
  record->m_nSlots += kTryRecordSlots;

  ParseStatement(source, &names);
  tryNest->m_vecBreakJumps.push_back(AddJump());
  bool ended = tryNest->m_bFlowEnded;

  std::shared_ptr<CodePoint> notThisClass;
  bool catchPatched = false;
  while (source.HasNextToken(U"catch")) {
    const std::shared_ptr<CodePoint> clause = MakeCodePoint(true);
    if (notThisClass) {
      LinkJump(notThisClass, clause);
      notThisClass.reset();
    } else if (!catchPatched) {
      // Only the first clause starts the chain; a typed clause behind a catch-all is reached
      // by no test and must not take the record's position from the clauses before it.
      PatchPosition(*this, tryNest->m_spCatchPosition, clause);
      catchPatched = true;
    }
    record->RestoreSize(kTryRecordSlots);
    NestGuard catchNest(*this, nestCatch);
    if (!catchNest.IsOpen()) {
      source.PassStatement();
      break;
    }
    m_nPendingError = 0;
    if (TakeChar(source, U'(')) {
      LType type;
      const std::vector<LObjPtr> scopes(names.begin(), names.end());
      source.ParseTypeExpr(type, true, m_pVM, &scopes, 0, true, true);
      type = ReferenceTypeOf(type, false);
      if (m_nPendingError == 0 && !IsLockableType(type)) {
        OnError(kCannotCatch, type.GetTypeName().c_str(), nullptr);
      }
      if (m_nPendingError != 0) {
        source.PassToChars(U")", U"{}");
      } else {
        LClass *cls = type.GetClass();
        if (cls == nullptr && m_pVM != nullptr) cls = m_pVM->m_pObjectClass;
        // The caught exception as the clause's class. A cast may also convert (to a String,
        // a number): the clause takes the exception only when the cast gives it back itself.
        auto caught = MakePooled<LExprValue>();
        caught->m_type = LType(LType::typeObject, 0, cls);
        PushStack(caught);
        AddCode(opPushException);
        const auto address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(cls));
        AddCode(opCastObject, 0, 0, 0, 1, &address);
        RegisterObjectEntry(caught);
        AddCode(opPushException);
        const auto identical = static_cast<int64_t>(reinterpret_cast<uintptr_t>(&OpObjectIdentical));
        AddCode(opBinaryOperator, 0, 2, kEqualsOperator, 1, &identical);  // the exception and the cast, below its link
        // Taken, it also releases the cast's entries.
        notThisClass = MakeCodePoint(false);
        const int64_t open = 0;
        AddCode(opJumpIfZero, 0, 0, 0, 1, &open);
        AddCode(opClearException);
        LString name;
        if (!TakeChar(source, U')')) {
          source.NextToken(name);
          if (!TakeChar(source, U')')) {
            OnError(kParenNotClosed, nullptr, nullptr);
            source.PassToChars(U")", U"{}");
          }
          if (!IsUserDefinedName(name)) OnError(kBadName, name.c_str(), nullptr);
        }
        DeclareLocalVarOfValue(name, caught);
      }
    } else {
      AddCode(opClearException);
    }
    const bool before = tryNest->m_bFlowEnded;
    tryNest->m_bFlowEnded = false;
    ParseStatement(source, &names);
    tryNest->m_vecBreakJumps.push_back(AddJump());
    catchNest.Close();
    ended = ended && tryNest->m_bFlowEnded;
    tryNest->m_bFlowEnded = before;
  }
  if (notThisClass) {
    // No clause took it: thrown on with the record still left by the machine.
    LinkJump(notThisClass, MakeCodePoint(true));
    AddCode(opPushException);
    AddCode(opAddRef, 0);
    AddCode(opThrow);
  }
  if (source.HasNextToken(U"finally")) {
    const std::shared_ptr<CodePoint> block = MakeCodePoint(true);
    PatchPosition(*this, tryNest->m_spFinallyPosition, block);
    record->RestoreSize(kTryRecordSlots);
    record->m_nSlots = kFinallySlots;
    NestGuard finallyNest(*this, nestFinally);
    if (finallyNest.IsOpen()) {
      m_nPendingError = 0;
      ParseStatement(source, &names);
      FlushFreeStack();
      if (finallyNest->m_spLocals && finallyNest->m_spLocals->m_nSlots != 0) {
        AddCode(opFreeStack, 0, 0, 0, static_cast<int32_t>(finallyNest->m_spLocals->m_nSlots));
        finallyNest->m_spLocals->m_nSlots = 0;
      }
      AddCode(opEndFinally);
      tryNest->m_vecBreakJumps.push_back(AddJump());
      finallyNest.Close();
    } else {
      source.PassStatement();
    }
  }
  tryNest->m_bFlowEnded = ended;
  tryNest.Close();
}

void LCompiler::ParseThrow(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  if (!HasCodeContext(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    source.PassToChars(U";", U"}");
    return;
  }
  m_spContext->m_spNest->m_bFlowEnded = true;
  if (TakeChar(source, U';')) {
    const int64_t null = 0;
    AddCode(opPushImmediate, 0, 0, LType::typeObject, 0, &null);
    AddCode(opThrow);
    return;
  }
  auto value = ParseExpression(source, &names, U";", 1);
  if (!TakeChar(source, U';')) {
    OnError(kNoSemicolon, nullptr, nullptr);
    source.PassToChars(U";", U"}");
  }
  if (!value) return;
  if (value->m_type.m_type <= LType::typeDouble) {
    OnError(kCannotThrow, value->m_type.GetTypeName().c_str(), nullptr);
  }
  // One entry with a reference of its own, which the throw takes over.
  value = PushArgumentEntry(PrepareArgument(std::move(value), false), true);
  AddCode(opThrow);
  if (value && GetStackOffset(value.get()) == 0) {
    value.reset();
    PopStack(1);
  }
}

}  // namespace Sorvath
