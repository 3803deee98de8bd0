// Expression cases of the compiler's own edges: operands used through their address, an index
// converted on its way into an element store, failed creations and literals, an abstract
// construction, and names in nested scopes as a whole program sees them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_codegen_fixture.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"
#include "tools/sorvath_runner/sorvath_runner.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;
using sorvath_test::Line;

// No locals are declared here. Tests either parse texts that need none, or build their operands
// directly with Push and LExprValue to reach cases that are awkward to write as source.
class SorvathExpressionCases : public sorvath_test::MachineCodegenTest {
 protected:
  std::shared_ptr<LExprValue> Parse(const char32_t *text) {
    m_source = LStringParser(text);
    LCurrentCompiler current(&m_compiler);
    return m_compiler.ParseExpression(m_source, nullptr, U";", 1);
  }
  // Each code point is narrowed to one char, which is enough for the ASCII texts used as labels in
  // failure messages.
  static std::string Name(const char32_t *text) {
    const std::u32string wide = text;
    return std::string(wide.begin(), wide.end());
  }
  LStringParser m_source;
};

TEST_F(SorvathExpressionCases, AStructureLocalIsUsedThroughItsAddressWithoutALoad) {
  auto locals = m_compiler.OpenNest(LCompiler::nestFunction)->GetLocalVarArray();
  locals->AllocVar(LType(LType::typeInt32));
  auto structure = locals->AllocVar(LType(LType::typeStructure));
  // Allocation may write words of its own; they are cleared so that the empty check covers the
  // load alone.
  Code().clear();
  auto used = m_compiler.LoadReferenceValue(structure);
  // The very same value must come back, not a copy: a structure stays a reference to its storage.
  EXPECT_EQ(used.get(), structure.get());
  EXPECT_TRUE(Code().empty());
  EXPECT_TRUE(Diagnostics().empty());
}

// A reference that names no loadable storage is reported and still gives the statement
// something to go on with: the object of an element, the loaded kind of a read, the address of
// a pointer to an object class. None of them writes a load.
TEST_F(SorvathExpressionCases, ReferencesThatCannotBeLoadedAreReported) {
  struct Row {
    const char *name;
    int32_t form;     // the reference's form
    int32_t type;     // the type it reads
    int32_t base;     // the kind of the value it reads from
    uint32_t code;
    bool givesBase;   // the result is the base (the element's object)
  } rows[] = {
      {"an element of a number", LExprValue::exprIndexedElement, LType::typeObject, LType::typeInt32, 122, true},
      {"an element by name of a number", LExprValue::exprKeyedElement, LType::typeObject, LType::typeInt64, 122, true},
      {"memory read through a number", LExprValue::exprPointerElement, LType::typeInt32, LType::typeInt32, 121, false},
      {"an object read through a pointer", LExprValue::exprPointerElement, LType::typeString, LType::typePointer, 89, false},
  };
  for (const Row &row : rows) {
    Reset();
    auto base = Push(true, row.base);
    // The words that pushed the base are removed, so the loop at the end of the row sees only what
    // the attempted load wrote.
    Code().clear();
    auto reference = std::make_shared<LExprValue>();
    reference->m_type = LType(row.type);
    // The second operand is the integer constant 0 unless the form is a keyed element, which takes
    // a String. That key gets only a type and the constant flag, because the report concerns the
    // base and not the key.
    auto second = LExprValue::MakePrimitive(LType::typeInt64, 0, true);
    if (row.form == LExprValue::exprKeyedElement) {
      second = std::make_shared<LExprValue>();
      second->m_type = ClassType(vm().m_pStringClass);
      second->m_bConstExpr = true;
    }
    // The base is shared with the reference rather than moved into it, because the result may have
    // to be compared with it below.
    if (row.form == LExprValue::exprIndexedElement) reference->SetIndexedElement(base, second);
    if (row.form == LExprValue::exprKeyedElement) reference->SetKeyedElement(base, second);
    if (row.form == LExprValue::exprPointerElement) reference->SetPointerElement(base, second);
    auto result = m_compiler.LoadReferenceValue(std::move(reference));
    // A row that reports nothing is recorded and skipped, so the remaining rows still run; the
    // checks below need both a diagnostic and a result.
    if (Diagnostics().empty() || result == nullptr) {
      ADD_FAILURE() << row.name << ": nothing reported";
      continue;
    }
    EXPECT_EQ(Diagnostics()[0].code, static_cast<int>(row.code)) << row.name;
    if (row.givesBase) {
      EXPECT_EQ(result.get(), base.get()) << row.name;
    }
    if (row.code == 121) {
      EXPECT_EQ(result->m_type.m_type, row.type) << row.name;
      EXPECT_LT(m_compiler.GetStackOffset(result.get()), 0) << row.name;
    }
    for (const auto &w : Code()) {
      EXPECT_NE(w.opcode, opGetElement) << row.name;
      EXPECT_NE(w.opcode, opGetElementAs) << row.name;
      EXPECT_NE(w.opcode, opLoadPointer) << row.name;
      EXPECT_NE(w.opcode, opLoadAddress) << row.name;
    }
  }
}

TEST_F(SorvathExpressionCases, AFractionalIndexIsStoredAtItsWholePartWithAWarning) {
  auto container = Push(true, LType::typeObject);
  // Push is given only the general object kind; the class is set afterwards, so that the store
  // sees an Array and, below, a String element.
  container->m_type = ClassType(vm().m_pArrayClass);
  auto element = Push(true, LType::typeObject);
  element->m_type = ClassType(vm().m_pStringClass);
  // Calling the store directly leaves the conversion of the index to the store itself, which
  // reports it as double to long. The index 1.5 becomes the immediate 1, and the element is then
  // stored there.
  m_compiler.StoreArrayElement(std::move(container), LExprValue::MakeDouble(1.5), std::move(element));
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{165, 2, U"double", U"long"}}));
  EXPECT_EQ(Words(), (std::vector<Line>{{opPushImmediate, 0, 0, LType::typeInt64, 0, 1},
                                        {opSetElement, 2, 0, 1, 3}}));
}

TEST_F(SorvathExpressionCases, FailedCreationsAndLiteralsReportWhatTheyLack) {
  struct Row {
    const char32_t *text;
    Diagnostic first;
  };
  // Both literal arguments are listed by their type uint8. The const function is named in the
  // report without the spaces of its source text.
  const Row rows[] = {
      {U"new int[2](1, 2)", {100, 0, U"", U"uint8,uint8"}},
      {U"function () const { }", {31, 0, U"function()const"}},
  };
  for (const Row &row : rows) {
    Reset();
    Parse(row.text);
    ASSERT_FALSE(Diagnostics().empty()) << Name(row.text);
    EXPECT_EQ(Diagnostics()[0], row.first) << Name(row.text);
  }

  // The size of a type left open is still the constant 0.
  Reset();
  m_compiler.m_spContext.reset();
  // The closing parenthesis is absent. The error is reported, but a constant still comes back, so
  // whatever uses the size has a value to work with.
  auto size = Parse(U"sizeof(int");
  ASSERT_FALSE(Diagnostics().empty());
  EXPECT_EQ(Diagnostics()[0].code, 60);
  ASSERT_NE(size, nullptr);
  EXPECT_TRUE(size->IsConstExpr());
  EXPECT_EQ(size->GetInt(), 0);
}

// The error lines are joined without separators, so an empty string means that none was written.
struct ProgramRun {
  int exitCode;
  std::string errors;
};

ProgramRun RunProgramText(const std::string &text) {
  SorvathRunner::Options options;
  options.file = "cases.sv";
  ProgramRun ran{0, {}};
  SorvathRunner::Sinks sinks;
  // The sink writes into ran by reference and the source is passed by address, so both have to
  // live until RunSource returns, as they do here.
  sinks.err = [&](const std::string &line) { ran.errors += line; };
  ran.exitCode = SorvathRunner::RunSource(options, &text, sinks);
  return ran;
}

TEST(SorvathExpressionPrograms, ALocalHidesAMemberWhichHidesAGlobalThatTheScopeOperatorReaches) {
  // The program checks itself: the global is 1, the member 2 and the local 3, and a lookup that
  // finds the wrong one throws a message with the case and the value it got. The last check shows
  // that the member and the local left the global alone. Success is therefore exit code 0 with no
  // error text.
  const ProgramRun ran = RunProgramText(
      "long v = 1;\n"
      "class C {\n"
      "  public long v = 2;\n"
      "  public long member() { return v; }\n"
      "  public long local() { long v = 3; return v; }\n"
      "  public long outer() { return ::v; }\n"
      "}\n"
      "C c = new C;\n"
      "if (c.member() != 2) throw \"member \" + c.member();\n"
      "if (c.local() != 3) throw \"local \" + c.local();\n"
      "if (c.outer() != 1) throw \"outer \" + c.outer();\n"
      "if (v != 1) throw \"top level \" + v;\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.errors;
  EXPECT_EQ(ran.errors, "");
}

// The statement's error drops its words at the top level, so the construction is watched in
// the words of the expression itself.
TEST_F(SorvathExpressionCases, AnAbstractClassConstructedIsReportedAndStillConstructs) {
  m_compiler.m_spContext.reset();
  LSourceFile declarations(U"class Foo { public Foo(long v) { } public abstract void f(); }\n");
  m_compiler.CompileSource(declarations);
  ASSERT_TRUE(Diagnostics().empty());
  // The class stays known to the compiler after this, while the words of its declaration go, so
  // the counts below belong to the one expression.
  Reset();
  Parse(U"Foo(4)");
  ASSERT_FALSE(Diagnostics().empty());
  EXPECT_EQ(Diagnostics()[0], (Diagnostic{137, 0, U"Foo"}));
  EXPECT_EQ(Diagnostics().size(), 1u);
  int made = 0, calls = 0;
  for (const Line &w : Words()) {
    made += w.opcode == opNewObject ? 1 : 0;
    // The conditional binds more loosely than the || before it, so either kind of call adds one.
    // The single call expected is the constructor's, made on the single new object.
    calls += w.opcode == opCall || w.opcode == opCallVirtual ? 1 : 0;
  }
  EXPECT_EQ(made, 1);
  EXPECT_EQ(calls, 1);
}

TEST_F(SorvathExpressionCases, NewStructuresWithArgumentsNeedAFittingConstructor) {
  m_compiler.m_spContext.reset();
  LSourceFile declarations(U"struct S { int a; public S(String s) { } }\n");
  m_compiler.CompileSource(declarations);
  ASSERT_TRUE(Diagnostics().empty());
  Reset();
  // The only declared constructor takes a String, and the literal 1 is a uint8, so nothing fits.
  // The report names the structure, while the same code for int elements carries an empty name.
  Parse(U"new S[2](1)");
  ASSERT_FALSE(Diagnostics().empty());
  EXPECT_EQ(Diagnostics()[0], (Diagnostic{100, 0, U"S", U"uint8"}));
}

}  // namespace
