/*
 * Compiles small scripts and checks the diagnostics they leave, and in two tests also what the
 * compiled code computes. CompileText moves every text after the first to a new machine, compiles
 * it as a top level and returns the codes of its errors. Warnings stay behind in Diagnostics(),
 * where the conversion tests count code 165 before the next text clears the list. The operator
 * test compiles its second text without CompileText, because it needs the declarations of the
 * first. The text-joining test goes through Run of the base fixture, which compiles a function
 * body and calls it.
 */
#include <gtest/gtest.h>

#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/l_source_file.h"
#include "statement_run_fixture.h"

namespace {

using namespace Sorvath;

// Whole texts compiled as a script's top level, for the diagnostics of object expressions.
class SorvathObjectExpressions : public sorvath_test::StatementRunTest {
 protected:
  // Each text on a machine of its own, so that declarations do not meet.
  std::vector<int> CompileText(const char32_t *text) {
    // The first text uses the machine that SetUp made. For a later one the order matters: TearDown
    // lets go of the functions and code of the old machine, m_holder then takes over the new
    // machine, and SetUp runs again on that one.
    if (m_bCompiled) {
      StatementRunTest::TearDown();
      m_holder = LObjPtr::Adopt(new LVirtualMachine());
      StatementRunTest::SetUp();
    }
    m_bCompiled = true;
    // This comes after SetUp, so that the returned codes can stem only from the text itself.
    Diagnostics().clear();
    // CompileSource is to start at the top level, not inside a function context that SetUp or an
    // earlier text left open.
    m_compiler.m_spContext.reset();
    m_source = LSourceFile(text);
    m_compiler.CompileSource(m_source);
    std::vector<int> errors;
    // Level 0 marks an error. Warnings and notices are left out of the result, so an empty list
    // means no errors, not that nothing was reported.
    for (const auto &d : Diagnostics()) {
      if (d.level == 0) errors.push_back(d.code);
    }
    return errors;
  }
  LSourceFile m_source;
  // GoogleTest builds a new fixture object for each test, so this is false again at the first text
  // of every test.
  bool m_bCompiled = false;
};

TEST_F(SorvathObjectExpressions, MalformedObjectExpressionsAreReported) {
  struct Row {
    const char *name;
    const char32_t *text;
    // The expected level 0 codes in the order they are reported; an empty list expects the text to
    // compile without errors.
    std::vector<int> errors;
  } rows[] = {
      {"no constructor for the arguments", U"class A { } A a = new A(1);", {100}},
      {"a class name constructs only with a fitting constructor",
       U"class A { public A(String s) { } } A a = A(1);", {100}},
      {"an abstract class constructed", U"class B { public abstract void f(); } B b = B();", {137}},
      {"super outside a method", U"super;", {59}},
      {"this outside a method", U"this;", {58}},
      {"Array of a primitive", U"Array a = Array<int>[];", {69}},
      {"Map without its >", U"class F { } Map m = Map<F { };", {63}},
      {"an array literal without a separator", U"Array a = [1);", {80}},
      {"a map literal without a separator", U"Map m = {a: 1);", {81}},
      {"a map key that is no name", U"Map m = {1: 2};", {71}},
      {"a map key without its colon", U"Map m = {a 1};", {71}},
      {"a quoted map key that meets a line end", U"Map m = {\"a\n: 1};", {71}},
      {"a private member from outside", U"class P { int x; } P p = new P; p.x = 1;", {51}},
      {"a const literal without a class", U"Function f = function () const { };", {31}},
      {"a capture that is an expression", U"long a = 1; Function f = function [a.b] () { };", {96}},
      {"a capture of nothing", U"Function f = function [nowhere] () { };", {56}},
      {"a literal without a body", U"Function f = function () ;", {105}},
      {"a literal without its arguments", U"Function f = function { };", {103}},
      {"a this class that is none", U"Function f = function () nothing { };", {55}},
      // A class after the arguments is the literal's this; with const, its members stay read-only.
      {"a this class reaches its members", U"class Foo { public long x; } Function f = function () Foo : long { return x; };", {}},
      {"a const this class", U"class Foo { public long x; } Function f = function () const Foo : long { x = 1; return x; };", {108}},
      {"a call of an untyped function", U"Function f = function () { }; f();", {98}},
      {"an error inside the body", U"Function f = function () : long { return 1 +; };", {67}},
  };
  for (const Row &row : rows) {
    // The whole list is compared, so a follow-on error after the expected one fails the row too:
    // "return 1 +;" must give 67 and nothing else.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CompileText(row.text), row.errors);
  }
}

TEST_F(SorvathObjectExpressions, PointerAndStructureOperatorsReportTheirErrors) {
  struct Row {
    const char *name;
    const char32_t *text;
    // The order counts here as well: in the int pointer row the copy from q gives 124 and the
    // later one from 3 gives 123.
    std::vector<int> errors;
  } rows[] = {
      {"a copy into a const structure", U"struct S { int a; } const S* p = new S; S* q = new S; p := q;", {108}},
      // Without a pointed structure ":=" stores the pointer itself.
      {"a copy into an int pointer", U"int* p = new int[2]; int* q = p; p := q; p := 3;", {124, 123}},
      {"multiplying a pointer", U"int* p = new int[2]; int* q = p * 2;", {92}},
      {"pointers ordered", U"struct S { int a; } S* p = new S; S* q = p; boolean b = p < q;", {92}},
      {"a pointer at a number that is no memory", U"long f() { uint8* p = 5; return 0; }", {119}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CompileText(row.text), row.errors);
  }
}

TEST_F(SorvathObjectExpressions, AnOperatorFunctionOfANamespaceTakesAPrimitiveAndAnObject) {
  // The class and the function have to compile first, since the lookup below needs times to exist
  // in the global namespace.
  ASSERT_TRUE(CompileText(U"class M { public long c; public M(long v) { c = v; } }\n"
                          U"long times(long k, M m) { return k * m.c; }\n").empty());
  LFunctionVariation *times = vm().GetGlobal()->GetFunctionListAs(U"times");
  ASSERT_NE(times, nullptr);
  // The same function object is registered a second time under the operator's name. Its parameters
  // are (long, M), so 3 * m can reach it with the number on the left.
  vm().GetGlobal()->AddFunctionAs(U"operator *", static_cast<LFunctionObj *>(times->m_vecFunctions[0].Get()));
  Diagnostics().clear();
  // CompileText would replace the machine and lose M and the operator, so the second text is
  // compiled directly. With k = 3 and m.c = 7 the product is 21; any other value makes the script
  // throw.
  m_source = LSourceFile(U"M m = new M(7); long r = 0; r = 3 * m; if (r != 21) throw \"r \" + r;\n");
  m_compiler.CompileSource(m_source);
  for (const auto &d : Diagnostics()) {
    if (d.level == 0) ADD_FAILURE() << d;
  }
}

TEST_F(SorvathObjectExpressions, ATypedLiteralConvertsItsElementsImplicitly) {
  // An Object element of a String literal is narrowed as an assignment narrows it: with the
  // implicit-conversion warning, whether the element is known at compile time or only at run time.
  for (const char32_t *text : {U"Object o = \"s\"; Array<String> a = Array<String>[o];",
                               U"Array<String> a = Array<String>[(Object)\"s\"];",
                               U"Object o = \"s\"; Map<String> m = Map<String>{k: o};"}) {
    // Narrows the text character by character for the trace, which works because these texts are
    // plain ASCII.
    SCOPED_TRACE(std::string(text, text + std::char_traits<char32_t>::length(text)).c_str());
    EXPECT_TRUE(CompileText(text).empty());
    int implicit = 0;
    // The conditional binds more loosely than &&, so this adds 1 for each diagnostic that is not
    // an error and has code 165. The total must be exactly one: none means a silent narrowing, two
    // a conversion reported twice.
    for (const auto &d : Diagnostics()) implicit += d.level != 0 && d.code == 165 ? 1 : 0;
    EXPECT_EQ(implicit, 1);
  }
}

TEST_F(SorvathObjectExpressions, AnUntypedLiteralIsAnArrayOfItsElementsNearestCommonClass) {
  // Assigned to a typed Array, the literal warns exactly when its own class is another.
  struct Row {
    const char32_t *text;
    // How often 165 is expected. Two B elements make an Array<B>, which fits x and gives 0; a B
    // and an A meet in A, so assigning to Array<B> gives 1, whichever of the two comes first.
    int implicit;
  } rows[] = {
      {U"class A { } class B extends A { } Array<B> x = [new B(), new B()];", 0},
      {U"class A { } class B extends A { } Array<B> x = [new B(), new A()];", 1},  // the base
      {U"class A { } class B extends A { } Array<B> x = [new A(), new B()];", 1},
      {U"class A { } class B extends A { } Array<A> x = [new A(), new B()];", 0},
      {U"class A { } Array<A> x = [new A(), \"s\"];", 1},  // no common base: Object
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char32_t>::length(row.text)).c_str());
    EXPECT_TRUE(CompileText(row.text).empty());
    int implicit = 0;
    for (const auto &d : Diagnostics()) implicit += d.level != 0 && d.code == 165 ? 1 : 0;
    EXPECT_EQ(implicit, row.implicit);
  }
}

TEST_F(SorvathObjectExpressions, ANumberJoinsATextAsItsDigits) {
  // The length 4 gives 40 and the comparison adds 1, hence 41. A wrong text of the same length
  // would give 40, so the result tells both checks apart.
  const Outcome out = Run(U"String s = 12 + \"ab\"; return s.length() * 10 + (s == \"12ab\" ? 1 : 0);");
  EXPECT_FALSE(out.threw);
  EXPECT_EQ(out.result, 41);
}

TEST_F(SorvathObjectExpressions, TypesNestedPastTheLimitAreReportedWithoutRecursingFurther) {
  // Builds 100000 nested type arguments with matching closers, so the depth is the only thing
  // wrong with the text. A parser that recursed for each level could run out of native stack here.
  std::u32string text;
  for (int i = 0; i < 100000; ++i) text += U"Array<";
  text += U"Object";
  for (int i = 0; i < 100000; ++i) text += U">";
  text += U" a;";
  const std::vector<int> errors = CompileText(text.c_str());
  // Which codes come back, and how many, is left open; the test needs an error and a normal
  // return.
  EXPECT_FALSE(errors.empty());
}

}  // namespace
