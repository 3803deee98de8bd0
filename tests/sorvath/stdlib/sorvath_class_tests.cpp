// The "Sorvath" class as scripts use it: further machines, files included into them, texts
// compiled into functions, expression text out and constant text in.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/sorvath/stdlib/scratch_folder.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;
using SorvathTest::ScriptRun;

class SorvathMachineClass : public sorvath_library_test::ScratchFolder {
 protected:
  std::string Rooted(std::string text) const {
    for (size_t at; (at = text.find("ROOT")) != std::string::npos;) text.replace(at, 4, m_folder);
    return text;
  }
  ScriptRun Run(const std::string &source) { return RunScript(Rooted(source)); }
  void Spit(const std::string &name, const std::string &text) {
    std::ofstream(m_folder + "/" + name, std::ios::binary) << Rooted(text);
  }
};

TEST_F(SorvathMachineClass, IncludeScriptCountsErrorsAndCompilesAFileOnce) {
  Spit("inc.sv", "Console.print(\"compiled \");\n");
  const auto ran = Run(
      "Sorvath vm = new Sorvath(); StringBuf err = new StringBuf();"
      "int missing = vm.includeScript(\"ROOT/nothere.sv\", err);"
      "Console.print(missing + \" [\" + err + \"] \");"
      "int first = vm.includeScript(\"ROOT/inc.sv\"); int second = vm.includeScript(\"ROOT/inc.sv\");"
      "Console.print(first + \" \" + second);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, Rooted("1 [error: 'ROOT/nothere.sv' : ソースファイルが見つかりません\n] compiled 0 0"));
}

TEST_F(SorvathMachineClass, CompiledTextsBecomeFunctionsOrNullWithTheirErrors) {
  const auto ran = Run(
      "Sorvath vm = new Sorvath(); Function<long()> sum = vm.compileAsInteger(\"1+2\");"
      "Function<double()> root = vm.compileAsNumber(\"Math.sqrt(2.25)\");"
      "Function<Object()> list = vm.compileAsObject(\"[1, 2]\");"
      "Function<void()> both = vm.compileAsVoid(\"Console.print(\\\"a\\\"); Console.print(\\\"b\\\");\");"
      "both(); Console.print(\" \" + sum() + \" \" + root() + \" \" + Sorvath.express(list()) + \"\\n\");"
      "StringBuf err = new StringBuf(); boolean none = vm.compileAsInteger(\"\", err) == null;"
      "StringBuf two = new StringBuf(); boolean broken = vm.compileAsVoid(\"long a = ; long b = ;\", two) == null;"
      "Console.print(none + \"[\" + err + \"]\" + broken + \"[\" + two + \"]\");");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out.substr(0, ran.out.find('\n') + 1), "ab 3 1.5 [ 1, 2 ]\n");
  const std::string rest = ran.out.substr(ran.out.find('\n') + 1);
  EXPECT_EQ(rest.rfind("1[error: ", 0), 0u) << rest;
  // Each faulty statement reports its own first error.
  const size_t brokenAt = rest.find("]1[");
  ASSERT_NE(brokenAt, std::string::npos) << rest;
  const std::string second = rest.substr(brokenAt + 3);
  EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 2) << second;
}

// A machine built from another shares its globals and functions, and keeps that machine's classes
// while it lives, whatever the script does with the other machine.
TEST_F(SorvathMachineClass, AMachineBuiltFromAnotherSharesItsGlobalsAndOutlivesIt) {
  Spit("inc.sv", "long shared = 41;\nlong twice(long x) { return x * 2; }\n");
  const struct {
    const char *name;
    const char *letGo;
  } rows[] = {
      {"reference kept", ""},
      {"reference dropped", "a = null;"},
      {"reference released", "a.release();"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = Run(std::string(
        "Sorvath a = new Sorvath(); int n = a.includeScript(\"ROOT/inc.sv\");"
        "Sorvath b = new Sorvath(a);") + row.letGo +
        "StringBuf e = new StringBuf(); Function<long()> f = b.compileAsInteger(\"twice(shared) + 1\", e);"
        "Function<void()> g = b.compileAsVoid(\"shared = 5;\");"
        "g(); Console.print(\"\" + n + \" \" + f() + \" [\" + e + \"] \");"
        "Sorvath fresh = new Sorvath(); Console.print(\"\" + (fresh.compileAsInteger(\"shared\") == null));");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "0 11 [] 1");
  }
}

// A fresh machine looks for script files where the machine that made it looks: the tool's
// include folders reach it.
TEST_F(SorvathMachineClass, AFreshMachineSearchesTheFoldersOfItsMaker) {
  ASSERT_EQ(mkdir((m_folder + "/lib").c_str(), 0700), 0);
  Spit("lib/found.sv", "Console.print(\"found \");\n");
  Spit("main.sv",
       "Sorvath vm = new Sorvath(); StringBuf e = new StringBuf();"
       "int n = vm.includeScript(\"found.sv\", e); Console.print(\"\" + n + \" [\" + e + \"]\");\n");
  const std::string command = "SORVATH_INCLUDE_PATH='" + m_folder + "/lib' " + RUXAL_SORVATH_TOOL + " '" + m_folder +
                              "/main.sv' </dev/null 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char chunk[256];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  EXPECT_EQ(pclose(pipe), 0) << out;
  EXPECT_EQ(out, "found 0 []");
}

TEST_F(SorvathMachineClass, MachinesThatIncludeThemselvesStopSixteenDeep) {
  Spit("self.sv",
       "Console.print(\".\"); Sorvath m = new Sorvath(); StringBuf e = new StringBuf();"
       "int n = m.includeScript(\"ROOT/self.sv\", e); if (n != 0) Console.print(\"[\" + n + \"]\");\n");
  const auto ran = Run("Sorvath top = new Sorvath(); int n = top.includeScript(\"ROOT/self.sv\");");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, std::string(16, '.') + "[1]");
}

// The parameters and the body's locals are one scope: they print in name order.
TEST(SorvathMachineStatics, TraceLocalVarsPrintsThePlaceAndTheLiveLocals) {
  const auto ran = RunScript(
      "long f(long n) {\n"
      "  String s = \"t\";\n"
      "  Object none = null;\n"
      "  double d = 2.5;\n"
      "  Sorvath.traceLocalVars();\n"
      "  return n;\n"
      "}\n"
      "f(7);\n",
      "trace.sv");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "'trace.sv' at line 5\nd: double: 2.5\nn: long: 7\nnone: Object: null\ns: String: \"t\"\n");
}

// Structures and data arrays live in the frame's own slots: they print as their contents;
// pointers print what they point at, whatever pointer class the slot's object has.
TEST(SorvathMachineStatics, TraceLocalVarsPrintsStructuresAndArraysHeldInTheFrame) {
  const auto ran = RunScript(
      "struct S { int a; int b; }\n"
      "void f() {\n"
      "  int[4] q; q[1] = 5;\n"
      "  S s; s.a = 3; s.b = 9;\n"
      // A pointer into the array, cast from another pointer type, reads where it points.
      "  int* p = (int*)(void*) q; int* r = p + 1;\n"
      "  Sorvath.traceLocalVars();\n"
      "}\n"
      "f();\n",
      "frame.sv");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "'frame.sv' at line 6\np: int*: 0\nq: int[4]: [ 0, 5, 0, 0 ]\nr: int*: 5\ns: S: { a: 3, b: 9 }\n");
}

TEST(SorvathMachineStatics, ExpressAndEvalConstExprTurnObjectsIntoTextAndBack) {
  struct Row {
    const char *expression;
    const char *printed;
  } rows[] = {
      {"Sorvath.express([1, 2])", "[ 1, 2 ]"},
      {"Sorvath.express([1, 2], Sorvath.expressJSON)", "[1,2]"},
      {"Sorvath.express(null)", "null"},
      {"Sorvath.express(\"a\\\"b\")", "\"a\\\"b\""},
      {"Sorvath.evalConstExpr(\"true\").getClass().toString() + Sorvath.evalConstExpr(\"true\")", "Integer1"},
      {"Sorvath.evalConstExpr(\"2.5\").getClass().toString() + Sorvath.evalConstExpr(\"2.5\")", "Double2.5"},
      {"Sorvath.evalConstExpr(\"3 * 7\")", "21"},
      {"(Sorvath.evalConstExpr(\"1 +\") == null)", "1"},
      {"(Sorvath.evalConstExpr(\"\") == null)", "1"},
      {"(Sorvath.getCurrent() != null)", "1"},
      // A constant of the program is folded; a call folds when the compiler may run it.
      {"Sorvath.evalConstExpr(\"N\")", "40"},
      {"Sorvath.evalConstExpr(\"Math.abs(-3)\")", "3"},
      {"(Sorvath.evalConstExpr(\"g\") == null)", "1"},
      {"Sorvath.evalConstExpr(\"\\\"ab\\\"\").getClass().toString() + Sorvath.evalConstExpr(\"\\\"ab\\\"\")", "Stringab"},
  };
  for (const Row &row : rows) {
    const auto ran = RunScript(std::string("const int N = 40;\nint g = 7;\nConsole.print(\"\" + ") + row.expression + ");");
    EXPECT_EQ(ran.exitCode, 0) << row.expression << ran.AllErrors();
    EXPECT_EQ(ran.out, row.printed) << row.expression;
  }
}

// The declared results name the function classes, so a variable of that type takes them as
// they are, without a conversion warning.
TEST(SorvathMachineStatics, CompiledFunctionsHaveTheirDeclaredFunctionClasses) {
  const auto ran = RunScript(
      "Sorvath vm = new Sorvath(); Function<long()> a = vm.compileAsInteger(\"1\");"
      "Function<double()> b = vm.compileAsNumber(\"1.0\"); Function<void()> c = vm.compileAsVoid(\"\");");
  EXPECT_EQ(ran.exitCode, 0);
  EXPECT_TRUE(ran.errors.empty()) << ran.AllErrors();
}

// Functions compiled into a second machine keep it until they go: their constants are objects
// of its classes.
TEST(SorvathMachineStatics, AFunctionOutlivesTheVariableOfItsMachine) {
  const auto ran = RunScript(
      "Function<void()> keep() { Sorvath vm = new Sorvath(); return vm.compileAsVoid(\"Console.print(\\\"kept\\\");\"); }"
      "Function<void()> f = keep(); f();");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "kept");
}

// Releasing a machine while functions compiled into it live elsewhere keeps its classes for
// them; the machine goes with the last of them.
TEST(SorvathMachineStatics, ReleasingAMachineLeavesItsCompiledFunctionsWorking) {
  const auto ran = RunScript(
      "Sorvath vm = new Sorvath(); Function<void()> f = vm.compileAsVoid(\"Console.print(\\\"x\\\");\");"
      "vm.release(); f(); vm = null; f(); f = null; Console.print(\"done\");");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "xxdone");
}

}  // namespace
