/*
 * Compiles small scripts, runs their top-level code, and reads every line the compiler hands back
 * as a finding. The scripts check themselves: a wrong result makes them throw, and the uncaught
 * exception arrives as a line of text, so a table row passes only when nothing at all is written.
 * Faulty declarations take the same path, and their lines are searched for a fragment of the
 * expected message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_codegen_fixture.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_context.h"

namespace {

using namespace Sorvath;

// Whole scripts: functions declared at the top level, called by the top-level code, which
// checks the results by throwing.
class SorvathFunctionDeclarations : public sorvath_test::MachineCodegenTest {
 protected:
  // The base set-up runs first, then m_compiler loses its context. The scripts go through a
  // compiler of their own, which is given the same machine.
  void SetUp() override {
    MachineCodegenTest::SetUp();
    m_compiler.m_spContext.reset();
  }
  // The diagnostic lines of compiling and running the script.
  std::vector<std::u32string> CompileAndRun(const char32_t *text) {
    // A fresh list and a fresh compiler for each call keep one script's lines apart from
    // another's. The callback holds the list by reference, so it must not be called after this
    // method returns.
    std::vector<std::u32string> lines;
    LCompilerToReceiveOutput compiler(&vm(), nullptr, [&](const LString &line) { lines.push_back(line.Text()); });
    LSourceFile source(text);
    compiler.CompileSource(source);
    return lines;
  }
};

TEST_F(SorvathFunctionDeclarations, ScriptsCallTheFunctionsTheyDeclare) {
  struct Row {
    const char *name;
    const char32_t *text;
  };
  // The last row keeps one running count: D() reaches B() for 1, D(3) names B(3) for 100 more, F()
  // leaves it at 101 because E needs an argument, and H() reaches G with a = 5, adding 50000 for
  // 50101. In the exceptions row "deep" has length 4 and the finally adds 10, giving 14.
  const Row rows[] = {
      {"recursion", U"long fib(long n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
                    U"if (fib(20) != 6765) throw \"fib\";\n"},
      {"a later function", U"long twice(long n) { return plus(n, n); }\n"
                           U"long plus(long a, long b) { return a + b; }\n"
                           U"if (twice(21) != 42) throw \"twice\";\n"},
      {"void and loops", U"void check(long got, long want) { if (got != want) throw \"check\"; }\n"
                         U"long sum(long n) { long s = 0; for (long i = 1; i <= n; i++) s += i; return s; }\n"
                         U"check(sum(100), 5050);\n"},
      {"exceptions across calls", U"long fail(long n) { if (n > 0) throw \"deep\"; return 0; }\n"
                                  U"{ long r = 0;\n"
                                  U"try { fail(3); } catch (String s) { r = s.length(); } finally { r += 10; }\n"
                                  U"if (r != 14) throw \"r\"; }\n"},
      // A constructor that names no base in its list calls the base's constructor for no
      // arguments; one whose parameters all have defaults counts; one that needs arguments
      // is not called.
      {"implicit base constructors",
       U"long count = 0;\n"
       U"class B { public B() { count = count + 1; } public B(long a) { count = count + 100; } }\n"
       U"class D extends B { public D() { } public D(long x) : B(x) { } }\n"
       U"class E { public E(long a) { count = count + 1000; } }\n"
       U"class F extends E { public F() { } }\n"
       U"class G { public G(long a = 5) { count = count + a * 10000; } }\n"
       U"class H extends G { public H() { } }\n"
       U"D d1 = new D();\nif (count != 1) throw \"implicit\";\n"
       U"D d2 = new D(3);\nif (count != 101) throw \"named\";\n"
       U"F f = new F();\nif (count != 101) throw \"arguments needed\";\n"
       U"H h = new H();\nif (count != 50101) throw \"defaults\";\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto lines = CompileAndRun(row.text);
    // Narrows each char32_t to a char, which keeps ASCII messages readable in the failure text.
    for (const auto &line : lines) ADD_FAILURE() << std::string(line.begin(), line.end());
  }
}

TEST_F(SorvathFunctionDeclarations, AFailingCheckIsReportedWithItsMessage) {
  const auto lines = CompileAndRun(U"long one() { return 1; }\nif (one() != 2) throw \"one is not two\";\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(U"one is not two"), std::u32string::npos);
}

TEST_F(SorvathFunctionDeclarations, DeclarationsWithoutBodiesOrScopeAreRefused) {
  // True when at least one line contains the text; an empty list gives false, so a script that
  // compiled silently fails the expectation.
  auto has = [](const std::vector<std::u32string> &lines, const char32_t *text) {
    for (const auto &line : lines) {
      if (line.find(text) != std::u32string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(CompileAndRun(U"void f();\n"), U"関数の実装がありません"));
  EXPECT_TRUE(has(CompileAndRun(U"void f(long a { }\n"), U"error"));
  // A function body names no function of its own.
  EXPECT_TRUE(has(CompileAndRun(U"void f() { { long g(long a) { return a; } } }\n"), U"error"));
}

}  // namespace
