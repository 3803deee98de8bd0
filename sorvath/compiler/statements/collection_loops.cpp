// "for (name in collection)" and "for (name : collection)": a counting loop over a hidden
// index, with the element count read again at every test.
#include "sorvath/classes/l_value_classes.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/statements/statement_support.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace statements;

namespace {

// The index local when the loop variable cannot be the index itself: for elements, and for the
// keys of a map.
constexpr const char32_t *kCounterName = U"@for.i";

// An object whose class is an LMapClass, or derived from it, counts as a map too, not just the map
// type itself.
bool IsMapType(const LType &type) {
  if (type.IsMap()) return true;
  return type.m_type == LType::typeObject && dynamic_cast<LMapClass *>(type.GetClass()) != nullptr;
}

}  // namespace

// Emits the loop's head in the order start value, jump to the test, increment, test, fetch; the
// body and the jump back are not emitted here. With two elements the test sees 0 and 1 and passes,
// then sees 2 and takes the exit jump. With byIndex the variable receives the index, or the key as
// a string for a map; otherwise it receives the element.
void LCompiler::ParseCollectionLoop(LStringParser &source, const std::vector<LNamespace *> &names,
                                    const LString &name, bool byIndex) {
  CodeNest &nest = *m_spContext->m_spNest;
  auto collection = ParseExpression(source, &names, U")", 1);
  if (m_nPendingError != 0) return;
  // The collection expression is evaluated once and held in a local, which the size test and the
  // fetch then read on every round.
  std::shared_ptr<LLocalVar> held = MakeLocalVarOfValue(std::move(collection));
  if (!held || m_nPendingError != 0) return;
  const bool map = IsMapType(held->m_type);
  const LType counterType(LType::typeInt64);
  std::shared_ptr<LLocalVar> variable;
  std::shared_ptr<LLocalVar> counter;
  if (byIndex) {
    if (map) {
      LClass *string = m_pVM != nullptr ? m_pVM->m_pStringClass : nullptr;
      variable = DeclareLocalVar(name.c_str(), LType(LType::typeObject, 0, string));
      if (!variable || m_nPendingError != 0) return;
      counter = DeclareLocalVar(kCounterName, counterType);
    } else {
      // Variable and counter are one local here, so a body that assigns to the variable also moves
      // the loop.
      variable = counter = DeclareLocalVar(name.c_str(), counterType);
    }
    if (!counter || m_nPendingError != 0) return;
    StoreValue(counter, LExprValue::MakePrimitive(LType::typeUint8, 0, true), true);
  } else {
    counter = DeclareLocalVar(kCounterName, counterType);
    if (!counter || m_nPendingError != 0) return;
    StoreValue(counter, LExprValue::MakePrimitive(LType::typeUint8, 0, true), true);
    variable = DeclareLocalVar(name.c_str(), held->m_type.GetElementType());
    if (!variable || m_nPendingError != 0) return;
  }
  FlushFreeStack();
  // The first round must skip the increment, which lies at the continue point; without this jump
  // the loop would begin at index 1.
  const std::shared_ptr<CodePoint> toTest = AddJump();
  nest.m_spContinuePoint = MakeCodePoint(true);
  StoreValue(counter,
             CompileBinaryOperator(counter, FindOperatorIndex(U"+"),
                                   LExprValue::MakePrimitive(LType::typeUint8, 1, true), &names),
             false);
  // Freed before the join, so that the increment path and the first entry reach the test with the
  // same stack.
  FlushFreeStack();
  LinkJump(toTest, MakeCodePoint(true));
  auto more = CompileBinaryOperator(counter, kLessOperator, CompileSizeof(held), &names);
  if (auto exit = AddJumpIfFalse(ConvertToBoolean(std::move(more)))) nest.m_vecBreakJumps.push_back(exit);
  if (m_nPendingError != 0) return;
  if (byIndex && map) {
    auto object = PushArgumentEntry(held, false);
    auto index = PushArgumentEntry(counter, false);
    // Both offsets are read while the entries are still on the stack; they are dropped just below,
    // and the instruction gets the count to free as an operand.
    const int64_t objectDepth = GetStackOffset(object.get());
    const int64_t indexDepth = GetStackOffset(index.get());
    object.reset();
    index.reset();
    const uint64_t freed = CountFreeAtTop();
    PopStack(freed);
    if (objectDepth < 0 || objectDepth > 255 || indexDepth < 0 || indexDepth > 255) {
      OnError(kTooComplex, nullptr, nullptr);
      return;
    }
    auto fetched = MakePooled<LExprValue>();
    fetched->m_type = variable->m_type;
    AddCode(opGetElementName, static_cast<int>(objectDepth), static_cast<int>(indexDepth), 0,
            static_cast<int32_t>(freed));
    PushStack(fetched);
    RegisterObjectEntry(fetched);
    StoreValue(variable, std::move(fetched), false);
  } else if (!byIndex) {
    StoreValue(variable, CompileElementAccess(held, counter), true);
  }
  FlushFreeStack();
}

}  // namespace Sorvath
