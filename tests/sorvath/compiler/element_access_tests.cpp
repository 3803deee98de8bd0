/*
 * Single expressions are parsed against a fixed set of typed locals, and the tests look at the
 * words written and the diagnostics recorded. Declare creates the locals and then empties the
 * code, so what a test sees afterwards comes from its expression alone. Loops over rows call Reset
 * and Declare before each parse, which keeps one row's words and errors out of the next. The test
 * of new also runs a compiled function to check the size of the buffer it makes.
 */
#include <gtest/gtest.h>

#include <string>

#include "machine_codegen_fixture.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;
using sorvath_test::Line;

// Locals a: Array, s: String, b: StringBuf, m: Map, x: String, i: int, o: Object, c: const Array.
class SorvathElementAccess : public sorvath_test::MachineCodegenTest {
 protected:
  void SetUp() override {
    MachineCodegenTest::SetUp();
    Declare();
  }
  // Call this again after each Reset when the next expression uses the locals.
  void Declare() {
    auto locals = m_compiler.OpenNest(LCompiler::nestFunction)->GetLocalVarArray();
    auto add = [&](const char32_t *name, LType type) { locals->AddVarName(name, *locals->AllocVar(type)); };
    add(U"a", ClassType(vm().m_pArrayClass));
    add(U"s", ClassType(vm().m_pStringClass));
    add(U"b", ClassType(vm().m_pStringBufClass));
    add(U"m", ClassType(vm().m_pMapClass));
    add(U"x", ClassType(vm().m_pStringClass));
    add(U"i", LType(LType::typeInt32));
    add(U"o", ClassType(vm().m_pObjectClass));
    LType constant = ClassType(vm().m_pArrayClass);
    // The const flag is added to the modifiers of the ordinary Array type, so c differs from a
    // only in that flag.
    constant.m_accMod |= LType::modConst;
    add(U"c", constant);
    // Words written while the variables were allocated are dropped, which lets tests expect empty
    // code or check the first word.
    Code().clear();
  }
  std::shared_ptr<LExprValue> Parse(const char32_t *text) {
    // The parser sits in a member and so outlives this call, but the next Parse replaces it. The
    // current-compiler guard below ends when the function returns.
    m_source = LStringParser(text);
    LCurrentCompiler current(&m_compiler);
    return m_compiler.ParseExpression(m_source, nullptr, U";", 1);
  }
  LStringParser m_source;
};

TEST_F(SorvathElementAccess, SubscriptsStoreAndLoadElementsOfContainers) {
  struct Row {
    const char32_t *text;
    // The opcode only has to occur somewhere in the words; it need not be the final one.
    int lastOpcode;
    std::vector<Diagnostic> diagnostics;
  };
  // The type of the index picks the opcode, not the container: a Map indexed by an integer uses
  // the same words as an Array, while a String index uses the As forms. The fractional index is
  // reported, yet its store is still written.
  const Row rows[] = {
      {U"a[1] = x", opSetElement, {}},
      {U"a[i]", opGetElement, {}},
      {U"m[x] = s", opSetElementAs, {}},
      {U"m[x]", opGetElementAs, {}},
      {U"m[1] = s", opSetElement, {}},
      {U"a[1.5] = x", opSetElement, {{160, 3}}},
      {U"m[i]", opGetElement, {}},
  };
  for (const Row &row : rows) {
    Reset();
    Declare();
    auto value = Parse(row.text);
    // A subscript that is read can still be an unloaded reference after parsing; loading it is
    // what brings out the get word.
    value = m_compiler.LoadReferenceValue(std::move(value));
    const std::u32string text = row.text;
    const std::string name(text.begin(), text.end());
    EXPECT_EQ(Diagnostics(), row.diagnostics) << name;
    ASSERT_FALSE(Code().empty()) << name;
    std::vector<int> opcodes;
    for (const auto &w : Code()) opcodes.push_back(w.opcode);
    EXPECT_NE(std::find(opcodes.begin(), opcodes.end(), row.lastOpcode), opcodes.end()) << name;
  }

  // The index of a[1.5] is the long 1.
  Reset();
  Declare();
  Parse(U"a[1.5] = x");
  bool one = false;
  // The fraction is cut off at compile time: 1.5 is pushed as the 64-bit immediate 1, with no
  // conversion left for run time.
  for (const auto &w : Words()) one = one || w == Line{opPushImmediate, 0, 0, LType::typeInt64, 0, 1};
  EXPECT_TRUE(one);
}

TEST_F(SorvathElementAccess, SubscriptsThatCannotApplyAreReported) {
  struct Row {
    const char32_t *text;
    Diagnostic first;
  };
  // Only the first diagnostic of each row is compared, so later ones may follow it. A number and a
  // plain Object give the same report, naming the [] operator, since neither has elements to
  // reach.
  const Row rows[] = {
      {U"s[0] = x", {108, 0}},
      {U"m[1.5]", {161, 3}},
      {U"i[0]", {48, 0, U"", U"[]"}},
      {U"o[0]", {48, 0, U"", U"[]"}},
      {U"a[1", {61, 0}},
  };
  for (const Row &row : rows) {
    Reset();
    Declare();
    Parse(row.text);
    const std::u32string text = row.text;
    ASSERT_FALSE(Diagnostics().empty()) << std::string(text.begin(), text.end());
    EXPECT_EQ(Diagnostics()[0], row.first) << std::string(text.begin(), text.end());
  }

  // The stores themselves: a const container is refused before its element is looked at, and
  // a primitive element is refused (the literals box theirs first); neither writes a store.
  const struct {
    const char32_t *object, *value;
    Diagnostic first;
  } stores[] = {{U"c", U"i", {110, 0}}, {U"a", U"i", {123, 0}}, {U"c", U"x", {110, 0}}};
  for (const auto &row : stores) {
    Reset();
    Declare();
    // The three operands are parsed separately and handed straight to StoreArrayElement, so the
    // checks seen are those of the store and not those of a parsed assignment.
    auto object = Parse(row.object);
    auto index = Parse(U"0");
    auto value = Parse(row.value);
    m_compiler.StoreArrayElement(object, index, value);
    const std::u32string text = row.object + std::u32string(U"[0] = ") + row.value;
    ASSERT_FALSE(Diagnostics().empty()) << std::string(text.begin(), text.end());
    EXPECT_EQ(Diagnostics()[0], row.first) << std::string(text.begin(), text.end());
    bool stored = false;
    for (const auto &w : Code()) stored = stored || w.opcode == opSetElement;
    EXPECT_FALSE(stored) << std::string(text.begin(), text.end());
  }
}

}  // namespace

namespace {

TEST_F(SorvathElementAccess, MethodsOfObjectsAreCalledThroughTheirClass) {
  // A method call on a literal is folded: the length 4 comes back as a constant and no word is
  // written.
  auto constant = Parse(U"\"abcd\".length()");
  ASSERT_TRUE(constant->IsConstExpr());
  EXPECT_EQ(constant->GetInt(), 4);
  EXPECT_TRUE(Code().empty());
  EXPECT_TRUE(Diagnostics().empty());

  auto length = Parse(U"s.length()");
  ASSERT_FALSE(Code().empty());
  const auto words = Words();
  // The call leaves its answer in the result register, so a final word has to push it before it
  // can be used as an operand.
  EXPECT_EQ(words.back(), (Line{opPushResult}));
  bool virtualCall = false;
  for (const auto &w : words) {
    virtualCall = virtualCall || (w.opcode == opCallVirtual &&
                                  w.imm64 == static_cast<int64_t>(reinterpret_cast<uintptr_t>(vm().m_pStringClass)));
  }
  EXPECT_TRUE(virtualCall);
  EXPECT_EQ(words.front().opcode, opLoadLocal);
  // Offset 0 places the value at the top of the stack, where the last word pushed it.
  EXPECT_EQ(m_compiler.GetStackOffset(length.get()), 0);
  EXPECT_TRUE(Diagnostics().empty());

  struct Row {
    const char32_t *text;
    Diagnostic first;
  };
  // The literal 1 has the small type uint8, and that is the argument type the report lists. A
  // method called on a number is reported like an unknown method on an object.
  const Row rows[] = {
      {U"s.nothing()", {51, 0, U"nothing"}},
      {U"s.length(1)", {101, 0, U"length", U"uint8"}},
      {U"i.length()", {51, 0, U"length"}},
  };
  for (const Row &row : rows) {
    Reset();
    Declare();
    Parse(row.text);
    const std::u32string text = row.text;
    ASSERT_FALSE(Diagnostics().empty()) << std::string(text.begin(), text.end());
    EXPECT_EQ(Diagnostics()[0], row.first) << std::string(text.begin(), text.end());
  }
}

}  // namespace

namespace {

TEST_F(SorvathElementAccess, NewMakesAPointerOverABufferOfTheElements) {
  auto pointer = Parse(U"new int[10]");
  LClass *intPointer = vm().GetPointerClassAs(LType(LType::typeInt32));
  const auto cls = static_cast<int64_t>(reinterpret_cast<uintptr_t>(intPointer));
  // The object of the pointer class is made first, and then its buffer. The size is worked out at
  // compile time in bytes, 10 elements of 4 bytes giving 40, which fits a uint8 immediate.
  EXPECT_EQ(Words(), (std::vector<Line>{{opNewObject, 0, 0, 0, 0, cls},
                                        {opLinkTopObject},
                                        {opPushImmediate, 0, 0, LType::typeUint8, 0, 40},
                                        {opAllocBuffer, 2, 0, 0, 0, 0}}));
  EXPECT_EQ(pointer->m_type.GetClass(), intPointer);
  EXPECT_TRUE(Diagnostics().empty());

  struct Row {
    const char32_t *text;
    int code;
  };
  // A count must be a whole-number type, so even 2.0 is refused. The largest long is a valid
  // number, but multiplied by 8 bytes per element it no longer fits 64 bits. With byte elements
  // the size equals the count, so -1 is tested there without any scaling. The rows with an open
  // bracket expect 61 instead.
  const Row rows[] = {{U"new int[-1]", 68}, {U"new byte[-1]", 68}, {U"new int[2.0]", 68}, {U"new int[1", 61},
                      {U"new long[9223372036854775807]", 68}, {U"new String[", 61}, {U"new String[][", 61}};
  for (const Row &row : rows) {
    Reset();
    Declare();
    Parse(row.text);
    const std::u32string text = row.text;
    ASSERT_FALSE(Diagnostics().empty()) << std::string(text.begin(), text.end());
    EXPECT_EQ(Diagnostics()[0].code, row.code) << std::string(text.begin(), text.end());
  }

  // Made at run time, the buffer holds the bytes asked for.
  m_compiler.m_spContext.reset();
  LString output;
  // The handle adopts the returned function. If compilation fails it is null, and the text
  // gathered in output explains why in the assertion below.
  LObjPtr compiled = LObjPtr::Adopt(LCompiler::CompileExpressionAsFunc(vm(), U"sizeof (new int[5])", nullptr,
                                                                       &output, nullptr));
  ASSERT_NE(compiled.Get(), nullptr) << std::string(output.Text().begin(), output.Text().end());
  auto result = m_context->SyncCallFunction(static_cast<LFunctionObj *>(compiled.Get()), nullptr, 0);
  EXPECT_EQ(result.m_pException.Get(), nullptr);
  // Five elements of 4 bytes make 20, so sizeof sees the whole buffer and not the size of a
  // pointer.
  EXPECT_EQ(result.m_valResult.AsInteger(-1), 20);
}

}  // namespace
