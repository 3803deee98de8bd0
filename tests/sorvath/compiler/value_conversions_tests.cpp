/*
 * Pins down what the compiler emits and reports when it converts or stores a value. Each test
 * makes typed values, either constants or stack entries from Push, hands them to CastExprTo,
 * StoreValue or StoreArrayElement, and compares the resulting words and diagnostics with exact
 * expected lists. The lists gather up in the fixture's compiler, so cases that share a test clear
 * them with Reset or by hand before the next one runs. Whether the test itself still holds a value
 * also matters: the compiler may reuse what it alone owns, but must leave a shared value intact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "machine_codegen_fixture.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;
using sorvath_test::Line;

using SorvathValueConversions = sorvath_test::MachineCodegenTest;

// Constants are converted during compilation: the result is still a constant expression and no
// instruction is emitted. The rows cover narrowing, truncation of doubles, saturation and the one
// implicit conversion that warns.
TEST_F(SorvathValueConversions, ConstantsAreCutToTheTargetsWidth) {
  struct Row {
    const char *name;
    std::shared_ptr<LExprValue> value;
    int32_t kind;
    bool explicitCast;
    // The whole 64-bit word after conversion. Signed results are sign-extended, so 255 as int8 is
    // -1 with all 64 bits set, while unsigned ones are zero-extended, so -1 as uint16 is 65535. A
    // double is held as its bit pattern, which makes 2.0 0x4000000000000000.
    uint64_t word;
    std::vector<Diagnostic> diagnostics;
  };
  auto integer = [](int32_t kind, uint64_t w) { return LExprValue::MakePrimitive(kind, w, true); };
  // Integers keep their low bits: 300 is 256 + 44, so uint8 leaves 44, and 2^32 has nothing in its
  // low 32 bits. Doubles drop the fraction towards zero, so -3.9 gives -3 and not -4. The two 3.5
  // rows differ in the cast flag alone: an explicit cast silences warning 165.
  const Row rows[] = {
      {"300 to uint8", integer(LType::typeInt32, 300), LType::typeUint8, true, 44, {}},
      {"-1 to uint16", integer(LType::typeInt32, static_cast<uint64_t>(-1)), LType::typeUint16, true, 65535, {}},
      {"255 to int8", integer(LType::typeInt32, 255), LType::typeInt8, true, static_cast<uint64_t>(-1), {}},
      {"2^32 to int32", integer(LType::typeInt64, 1ull << 32), LType::typeInt32, true, 0, {}},
      {"3.5 to int warns", LExprValue::MakeDouble(3.5), LType::typeInt32, false, 3,
       {{165, 2, U"double", U"int"}}},
      {"(int)3.5 does not", LExprValue::MakeDouble(3.5), LType::typeInt32, true, 3, {}},
      {"-3.9 to long", LExprValue::MakeDouble(-3.9), LType::typeInt64, true, static_cast<uint64_t>(-3), {}},
      {"NaN to int", LExprValue::MakeDouble(std::nan("")), LType::typeInt32, true, 0, {}},
      {"1e300 to long saturates", LExprValue::MakeDouble(1e300), LType::typeInt64, true,
       static_cast<uint64_t>(std::numeric_limits<int64_t>::max()), {}},
      {"2 to double", integer(LType::typeInt32, 2), LType::typeDouble, false, 0x4000000000000000ull, {}},
  };
  for (const Row &row : rows) {
    // The lists are compared whole, so without this the warning of the implicit 3.5 row would also
    // turn up in the explicit row after it.
    Reset();
    auto result = m_compiler.CastExprTo(row.value, LType(row.kind), row.explicitCast);
    EXPECT_TRUE(result->m_bConstExpr) << row.name;
    EXPECT_EQ(result->m_type.m_type, row.kind) << row.name;
    EXPECT_EQ(result->m_value, row.word) << row.name;
    EXPECT_EQ(Diagnostics(), row.diagnostics) << row.name;
    EXPECT_TRUE(Code().empty()) << row.name;
  }

  // A constant someone else still holds (a named one, an operand kept) is left as it was.
  Reset();
  // This variable is a second holder, so the casts below have to put their result in another
  // object instead of rewriting this one.
  auto kept = integer(LType::typeInt32, 300);
  auto cut = m_compiler.CastExprTo(kept, LType(LType::typeUint8), true);
  EXPECT_EQ(cut->m_value, 44u);
  EXPECT_EQ(kept->m_type.m_type, LType::typeInt32);
  EXPECT_EQ(kept->m_value, 300u);
  // Casting the same object again shows that the first cast did not touch it: the word is the
  // pattern of 300.0 (1.171875 times 2^8), not of 44.0.
  auto widened = m_compiler.CastExprTo(kept, LType(LType::typeDouble), true);
  EXPECT_EQ(widened->m_value, 0x4072C00000000000ull);
  EXPECT_EQ(kept->m_type.m_type, LType::typeInt32);
}

// A value known only at run time is converted where it lies on the stack, and its expression
// object is retyped and returned instead of being replaced.
TEST_F(SorvathValueConversions, RunTimeNumbersConvertInTheirEntry) {
  struct Row {
    const char *name;
    int32_t from;
    int32_t to;
    std::vector<Line> words;
  };
  // The 1, 1 in the words is the value's distance from the top, as source and as target. Signed
  // and unsigned kinds need different instructions, and int to long changes the type alone.
  const Row rows[] = {
      {"int to double", LType::typeInt32, LType::typeDouble, {{opIntToDouble, 1, 1}}},
      {"uint to double", LType::typeUint32, LType::typeDouble, {{opUIntToDouble, 1, 1}}},
      {"double to ulong", LType::typeDouble, LType::typeUint64, {{opDoubleToUInt, 1, 1}}},
      {"double to long", LType::typeDouble, LType::typeInt64, {{opDoubleToInt, 1, 1}}},
      {"int to long needs nothing", LType::typeInt32, LType::typeInt64, {}},
  };
  for (const Row &row : rows) {
    Reset();
    auto value = Push(true, row.from);
    // Stays alive for the whole row so that the value is not the top entry. A conversion that
    // simply worked on the top would give 0 here instead of 1.
    auto above = Push();
    auto result = m_compiler.CastExprTo(value, LType(row.to), true);
    EXPECT_EQ(result, value) << row.name;
    EXPECT_EQ(result->m_type.m_type, row.to) << row.name;
    EXPECT_EQ(Words(), row.words) << row.name;
  }
}

// An implicit cast from base to derived is accepted with a warning, because whether the object
// fits is known only when the program runs.
TEST_F(SorvathValueConversions, ABaseObjectBecomesDerivedThroughARunTimeCast) {
  LClass *object = vm().m_pObjectClass;
  LClass *exception = vm().m_pExceptionClass;
  ASSERT_NE(exception, nullptr);
  auto value = Push(true, LType::typeObject);
  value->m_type = ClassType(object);
  auto result = m_compiler.CastExprTo(value, ClassType(exception), false);
  // The target class travels inside the instruction as its address, so the expected word has to be
  // computed from the live class pointer.
  const auto target = static_cast<int64_t>(reinterpret_cast<uintptr_t>(exception));
  // The cast leaves its result above the operand. The operand is then entry 1, which is released,
  // and the move brings the result down into its place, so the stack is as deep as before.
  EXPECT_EQ(Words(), (std::vector<Line>{{opCastObject, 0, 0, 0, 0, target}, {opRelease, 1}, {opMove, 0, 1, 0, 1}}));
  // This has to be an ASSERT: an EXPECT would carry on after a failure and index an empty list
  // below.
  ASSERT_EQ(Diagnostics().size(), 1u);
  EXPECT_EQ(Diagnostics()[0].code, 165);
  EXPECT_EQ(Diagnostics()[0].level, 2);
  EXPECT_EQ(result->m_type.GetClass(), exception);

  // Derived to base is a plain retyping.
  Reset();
  auto derived = Push(true, LType::typeObject);
  derived->m_type = ClassType(exception);
  m_compiler.CastExprTo(derived, ClassType(object), false);
  EXPECT_TRUE(Code().empty());
  EXPECT_TRUE(Diagnostics().empty());
}

// Even an explicit cast cannot force these conversions. The caller gets the very object it passed
// in, with one diagnostic 124.
TEST_F(SorvathValueConversions, WhatCannotConvertIsRefusedAndComesBackUnchanged) {
  auto text = Push(true, LType::typeObject);
  text->m_type = ClassType(vm().m_pStringClass);
  // Made directly instead of by Push, so no stack entry belongs to it.
  auto raw = std::make_shared<LExprValue>();
  raw->m_type = ClassType(vm().m_pStringClass, LType::modFetchAddr);
  struct Row {
    const char *name;
    std::shared_ptr<LExprValue> value;
    LType type;
  };
  auto structure = Push(true, LType::typeStructure);
  auto exception = Push(true, LType::typeObject);
  exception->m_type = ClassType(vm().GetExceptionClassAs(nullptr));
  const Row rows[] = {
      {"a structure to int", structure, LType(LType::typeInt32)},
      {"fetch_addr to a counted String", raw, ClassType(vm().m_pStringClass)},
      // Text is made of numbers only, and numbers are not read from text, by a conversion.
      {"an unrelated object to String", exception, ClassType(vm().m_pStringClass)},
      {"a String to int", text, LType(LType::typeInt32)},
  };
  for (const Row &row : rows) {
    // The rows share values pushed before the loop, so the two error states are cleared by hand
    // and the stack is left alone.
    Diagnostics().clear();
    m_compiler.m_nPendingError = 0;
    auto result = m_compiler.CastExprTo(row.value, row.type, true);
    EXPECT_EQ(result, row.value) << row.name;
    ASSERT_EQ(Diagnostics().size(), 1u) << row.name;
    EXPECT_EQ(Diagnostics()[0].code, 124) << row.name;
  }
  // The loop does not clear the code, so this one check covers the four rows together.
  EXPECT_TRUE(Code().empty());
}

// Adds an open function nest to the fixture, giving the tests a local variable array in which to
// allocate the targets of their stores.
class SorvathStores : public sorvath_test::MachineCodegenTest {
 protected:
  // The base set-up goes first because the nest is opened on its compiler. The code is cleared
  // last, so that words from opening the nest cannot appear in the expected lists.
  void SetUp() override {
    MachineCodegenTest::SetUp();
    m_locals = m_compiler.OpenNest(LCompiler::nestFunction)->GetLocalVarArray();
    Code().clear();
  }
  std::shared_ptr<LLocalVarArray> m_locals;
};

TEST_F(SorvathStores, AnObjectVariableTakesAFreshValueByExchange) {
  LClass *string = vm().m_pStringClass;
  // Takes position 0 and thereby moves the next variable to 1, the last number in the expected
  // words. A store that ignored the position would go unnoticed at 0.
  m_locals->AllocVar(LType(LType::typeInt32));
  auto text = m_locals->AllocVar(ClassType(string));
  auto fresh = Push(true, LType::typeObject);
  fresh->m_type = ClassType(string);
  // Moving the pointer in leaves the compiler as the sole holder, so the entry's reference can
  // pass to the variable by a swap, without touching any count.
  m_compiler.StoreValue(text, std::move(fresh), false);
  EXPECT_EQ(Words(), (std::vector<Line>{{opExchangeLocal, 0, 0, LType::typeObject, 1, 1}}));

  // A value someone else still holds keeps its reference and gives the variable one of its own.
  Code().clear();
  auto shared = Push(true, LType::typeObject);
  shared->m_type = ClassType(string);
  m_compiler.StoreValue(text, shared, false);
  // The variable's old object is released, the count of the top entry is raised, and then the
  // store is made. Without the raise, the variable and the remaining stack entry would both live
  // on one reference.
  EXPECT_EQ(Words(), (std::vector<Line>{{opReleaseLocal, 0, 0, LType::typeObject, 0, 1},
                                        {opAddRef, 0},
                                        {opStoreLocal, 0, 0, LType::typeObject, 0, 1}}));
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SorvathStores, APointerVariableAlsoClearsItsHiddenOffset) {
  LClass *pointer = vm().GetPointerClassAs(LType(LType::typeInt32));
  ASSERT_NE(pointer, nullptr);
  auto p = m_locals->AllocVar(ClassType(pointer));
  auto value = Push(true, LType::typeObject);
  value->m_type = ClassType(pointer);
  m_compiler.StoreValue(p, std::move(value), false);
  // The second instruction writes a 64-bit zero, so an offset left from the previous pointer
  // cannot be applied to the new one.
  EXPECT_EQ(Words(), (std::vector<Line>{{opExchangeLocal, 0, 0, LType::typeObject, 1, 0},
                                        {opStoreLocalImmediate, 0, 0, LType::typeInt64, 2, 0}}));
}

// The last argument of StoreValue marks an initialisation. With true the constant 5 is pushed and
// stored; with false the same call gives error 108 and emits nothing.
TEST_F(SorvathStores, OnlyAnInitialisationWritesAConstVariable) {
  auto fixed = m_locals->AllocVar(LType(LType::typeInt32, LType::modConst));
  m_compiler.StoreValue(fixed, LExprValue::MakePrimitive(LType::typeInt32, 5, true), true);
  EXPECT_EQ(Words(), (std::vector<Line>{{opPushImmediate, 0, 0, LType::typeInt32, 0, 5},
                                        {opStoreLocal, 0, 0, LType::typeInt32, 1, 0}}));
  EXPECT_TRUE(Diagnostics().empty());
  // Drops the two words of the initialisation, so that the empty list checked below speaks for the
  // refused store alone.
  Code().clear();
  m_compiler.StoreValue(fixed, LExprValue::MakePrimitive(LType::typeInt32, 5, true), false);
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{108, 0}}));
  EXPECT_TRUE(Code().empty());
}

TEST_F(SorvathStores, ElementsTakeObjectsOfContainersThatMayChange) {
  LClass *array = vm().m_pArrayClass;
  auto container = Push(true, LType::typeObject);
  container->m_type = ClassType(array);
  auto element = Push(true, LType::typeObject);
  element->m_type = ClassType(vm().m_pStringClass);
  m_compiler.StoreArrayElement(std::move(container), LExprValue::MakePrimitive(LType::typeInt32, 1, true),
                               std::move(element));
  // The int index is widened to 64 bits and pushed last. From the top the index is therefore entry
  // 0, the element 1 and the container 2, which are the positions opSetElement names.
  EXPECT_EQ(Words(), (std::vector<Line>{{opPushImmediate, 0, 0, LType::typeInt64, 0, 1},
                                        {opSetElement, 2, 0, 1, 3}}));
  // The store uses up its three entries, so the compiler's record of the stack must be empty again
  // as well.
  EXPECT_TRUE(Ctx().m_vecStack.empty());

  struct Row {
    const char *name;
    uint32_t containerModifiers;
    int32_t elementKind;
    int code;
  };
  // Each row breaks one rule: the element has to be an object, and the container must not be
  // const. The second row passes a proper object, so its error comes from the modifier.
  const Row rows[] = {
      {"an int into an Array", 0, LType::typeInt32, 123},
      {"into a const Array", LType::modConst, LType::typeObject, 110},
  };
  for (const Row &row : rows) {
    Reset();
    auto target = Push(true, LType::typeObject);
    target->m_type = ClassType(array, row.containerModifiers);
    m_compiler.StoreArrayElement(target, LExprValue::MakePrimitive(LType::typeInt32, 0, true),
                                 Push(true, row.elementKind));
    EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{row.code, 0}})) << row.name;
    // Not even the index may have been pushed: the refusal has to come before the first word is
    // emitted.
    EXPECT_TRUE(Code().empty()) << row.name;
  }
}

}  // namespace
