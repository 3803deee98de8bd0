// Programs with compile errors still run what compiled: what a failed declaration leaves
// reachable must raise, never hand an object operand a word that is not an object. Under the
// sanitizer build these also show that the failed bodies' code goes when the machine does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorvath/objects/sorvath_limits.h"
#include "tools/sorvath_runner/sorvath_runner.h"

namespace {

struct ErrorRun {
  int exitCode;
  std::string errors;
  std::string out;
};

ErrorRun RunErrorProgram(const std::string &text) {
  SorvathRunner::Options options;
  options.file = "errors.sv";
  // The engine runs what compiled, as a host may ask it to.
  options.runAfterErrors = true;
  ErrorRun ran;
  SorvathRunner::Sinks sinks;
  sinks.err = [&](const std::string &line) { ran.errors += line + "\n"; };
  sinks.out = [&](const std::string &bytes) { ran.out += bytes; };
  ran.exitCode = SorvathRunner::RunSource(options, &text, sinks);
  return ran;
}

constexpr char kNoReturnText[] = "関数に return 文が存在しないパスが存在します";

// The runner itself runs nothing of a program whose compile failed.
TEST(SorvathCompileErrorPrograms, TheRunnerDoesNotRunAProgramWithCompileErrors) {
  const std::string text = "Console.print(\"ran\");\nlong a = ;\nwhile (true) {}\n";
  SorvathRunner::Options options;
  options.file = "errors.sv";
  std::string errors;
  std::string out;
  SorvathRunner::Sinks sinks;
  sinks.err = [&](const std::string &line) { errors += line; };
  sinks.out = [&](const std::string &bytes) { out += bytes; };
  EXPECT_EQ(SorvathRunner::RunSource(options, &text, sinks), 1);
  EXPECT_EQ(errors, "errors.sv(2:9):error: 'a' : 初期値式の構文エラーです\n");
  EXPECT_EQ(out, "");
  // Asked to, the same program runs its top level (and is stopped by its limit).
  options.runAfterErrors = true;
  options.timeMs = 50;
  errors.clear();
  EXPECT_EQ(SorvathRunner::RunSource(options, &text, sinks), 124);
  EXPECT_EQ(out, "ran");
}

TEST(SorvathCompileErrorPrograms, FailedCodeRaisesOrIsLeftOut) {
  const auto FailedReturn = [](const char *statement) {
    return "class Vec {}\nlong three() { return 3; }\nVec make() {\n  " + std::string(statement) +
           "\n}\nvoid run() {\n  long k = three();\n  Vec v = make();\n  v.toString();\n}\nrun();\n";
  };
  const std::string raised = "errors.sv:4: Exception: 数式コンパイル中にエラーが発生しました";
  struct Row {
    const char *name;
    std::string text;
    std::vector<std::string> errors;  // each somewhere in the error lines
  };
  const Row rows[] = {
      // The call of a function whose declaration failed once took the last call's integer
      // result as the object to store.
      {"result of a body cut short",
       "long twice(long x{return x;}namespace y{long side=3;long perimeter=side;long d=twice(perimeter);}"
       "class Vec{{}}Vec operator+(Vec a,Vec{{}}Vec m=Vec()+new Vec();",
       {"'operator +' : " + std::string(kNoReturnText), std::string("Exception: ") + kNoReturnText}},
      {"path without a return",
       "class Vec {}\nlong three() { return 3; }\nVec make(long a) {\n  if (a > 0) return new Vec();\n}\n"
       "void run() {\n  long k = three();\n  Vec v = make(0);\n  v.toString();\n}\nrun();\n",
       {"errors.sv(5:1):error: 'make' : " + std::string(kNoReturnText),
        "errors.sv:4: Exception: " + std::string(kNoReturnText)}},
      {"empty body of a String function", "String f() {}\nString s = f();\ns.length();\n",
       {"'f' : " + std::string(kNoReturnText), std::string("Exception: ") + kNoReturnText}},
      {"constructor calling itself, class not closed",
       "/\";\nne  \"a nam r\";\n\nclass Vec{public Vec(long a) { x = a;  Vec(5)in\";",
       {"未定義シンボルです (x)", "'in' の前に演算子が記述されていません"}},
      // A failed return value loaded nothing, so the caller took the last call's integer.
      {"return without its value", FailedReturn("return;"), {"数式が記述されていないか途切れています", raised}},
      {"return of an integer for an object", FailedReturn("return 3;"), {"'uint8' を 'Vec' に変換できません", raised}},
      {"return of an unknown name", FailedReturn("return missing;"), {"未定義シンボルです (missing)", raised}},
      {"value of the wrong type", "class Vec {}\nVec m = 3;\nm.toString();\n",
       {"'uint8' を 'Vec' に変換できません"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const ErrorRun ran = RunErrorProgram(row.text);
    EXPECT_EQ(ran.exitCode, 1) << ran.errors;
    for (const std::string &error : row.errors) {
      EXPECT_NE(ran.errors.find(error), std::string::npos) << error << "\n" << ran.errors;
    }
  }
}

// A conditional whose second branch fails: the path through the first branch reaches the raise
// holding that branch's object before the join would have put it where an unwind sees it, and
// the path through the failed branch has no value for the result. Both paths raise; under the
// sanitizer build nothing either one made may be left behind.
TEST(SorvathCompileErrorPrograms, FailedConditionalBranchesRaiseAndReleaseTheirObjects) {
  struct Row {
    const char *name;
    const char *function;  // long f(long a), failing to compile
  };
  const Row rows[] = {
      {"local initial value", "long f(long a) { Box b = a == 0 ? new Box(1) : boom(a); return 1; }"},
      {"borrowed then fresh inside a try",
       "long f(long a) { try { Box b = a == 0 ? new Box(1) : Box(boom(a).length()); } return 1; }"},
      {"caught inside the function",
       "long f(long a) { try { Box b = a == 0 ? new Box(1) : boom(a); } catch (Exception e) { throw e; }"
       " return 1; }"},
      {"operand of a call", "long f(long a) { return (a == 0 ? new Box(1) : boom(a)).get(); }"},
      {"nested in the first branch",
       "long f(long a) { Box b = a == 0 ? (a == 0 ? new Box(1) : new Box(2)) : boom(a); return 1; }"},
      {"string result", "long f(long a) { String s = a == 0 ? \"x\" + a : boom(a); return 1; }"},
      {"second branch missing", "long f(long a) { Box b = a == 0 ? new Box(1) : ; return 1; }"},
      // The failed cast left a boolean where the place's object was expected.
      {"second branch of another type", "long f(long a) { Box b = a == 0 ? new Box(1) : a == 1; return 1; }"},
      {"explicit cast of the result",
       "long f(long a) { Box b = (Box) (a == 0 ? new Box(1) : boom()); return 1; }"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const ErrorRun ran = RunErrorProgram(
        "class Box { public Box(long v) { } public long get() { return 1; } }\n" + std::string(row.function) +
        "\nlong raised = 0;\n"
        "try { f(0); } catch (Exception e) { raised++; }\n"
        "try { f(1); } catch (Exception e) { raised++; }\n"
        "if (raised != 2) throw \"raised \" + raised;\n");
    EXPECT_EQ(ran.exitCode, 1) << ran.errors;
    EXPECT_NE(ran.errors.find("error"), std::string::npos) << ran.errors;
    EXPECT_EQ(ran.errors.find("raised"), std::string::npos) << ran.errors;
    EXPECT_EQ(ran.errors.find("Exception"), std::string::npos) << ran.errors;
  }
}

// A constructor whose body makes an object of its own class calls itself; that call must not
// keep its own code alive (the sanitizer build reports the leak).
TEST(SorvathCompileErrorPrograms, ARecursiveConstructorRunsAndGoes) {
  const ErrorRun ran = RunErrorProgram(
      "long made = 0;\n"
      "class Node { public Node(long depth) { made++; if (depth > 0) Node(depth - 1); } }\n"
      "Node n = new Node(3);\n"
      "if (made != 4) throw \"made \" + made;\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.errors;
  EXPECT_EQ(ran.errors, "");
}

// Constructors that make each other: each one's code holds the other's function, and only the
// classes' teardown can end that cycle (the leak checker of the sanitizer build sees it).
TEST(SorvathCompileErrorPrograms, MutuallyRecursiveConstructorsRunAndGo) {
  const ErrorRun ran = RunErrorProgram(
      "long made = 0;\n"
      "class A { public A(long n) { made++; if (n > 0) new B(n - 1); } }\n"
      "class B { public B(long n) { made++; if (n > 0) new A(n - 1); } }\n"
      "A a = new A(3);\n"
      "if (made != 4) throw \"made \" + made;\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.errors;
  EXPECT_EQ(ran.errors, "");
}

// Data variables get their bytes while compiling: one declaration, or many together, may not
// take more than a script's buffer may; the variable is refused and the rest still runs.
TEST(SorvathCompileErrorPrograms, DataVariablesKeepWithinTheBufferLimit) {
  const Sorvath::SorvathLimits saved = Sorvath::GetSorvathLimits();
  Sorvath::SorvathLimits small = saved;
  small.maxBufferBytes = 1 << 20;
  struct Row {
    const char *name;
    const char *declarations;
    std::vector<std::string> refused;
  };
  const Row rows[] = {
      {"one past every size", "int huge[24444444444444];\n", {"huge"}},
      {"one past the limit", "int big[300000];\n", {"big"}},
      {"together in one scope", "int a[200000];\nint b[100000];\n", {"b"}},
      {"together across scopes and classes",
       "int a[100000];\nnamespace n { int b[100000]; }\nclass K { int c[100000]; }\n", {"c"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The runner gives the process-wide limits back after every run.
    Sorvath::SetSorvathLimits(small);
    const ErrorRun ran = RunErrorProgram(std::string(row.declarations) +
                                         "int kept[4];\nkept[1] = 7;\nif (kept[1] != 7) throw \"kept\";\n");
    EXPECT_EQ(ran.exitCode, 1);
    for (const std::string &name : row.refused) {
      EXPECT_NE(ran.errors.find("'" + name + "' : 変数を定義できません"), std::string::npos) << ran.errors;
    }
    EXPECT_EQ(ran.errors.find("kept"), std::string::npos) << ran.errors;
    EXPECT_EQ(ran.errors.find("Exception"), std::string::npos) << ran.errors;
  }
  Sorvath::SetSorvathLimits(saved);
}

// Calls through a value the compile-time fold does not reach must refuse a method that is not
// const on a const object too: the cast to the method's this type drops the flag, and the
// call once ran with a mere conversion warning.
TEST(SorvathCompileErrorPrograms, AMethodThatIsNotConstIsRefusedOnAConstObject) {
  const std::string klass =
      "class K {\n  public long n = 1;\n  public long bump() { n = n + 1; return n; }\n"
      "  public long peek() const { return n; }\n";
  const std::string refused = "const なオブジェクトに対して const でないメソッドを呼び出すことはできません";
  struct Row {
    const char *name;
    std::string text;
    int exitCode;
    std::string line;  // expected among the error lines; empty: none reported
  };
  const Row rows[] = {
      {"const argument", klass + "}\nlong f(const K k) { return k.bump(); }\nf(new K);\n", 1,
       "errors.sv(6:35):error: " + refused},
      {"this of a const method", klass + "  public long sneak() const { return bump(); }\n}\n(new K).sneak();\n", 1,
       "errors.sv(5:43):error: " + refused},
      {"const method on a const argument", klass + "}\nlong f(const K k) { return k.peek(); }\nf(new K);\n", 0, ""},
      {"method on an object that is not const", klass + "}\nlong f(K k) { return k.bump(); }\nf(new K);\n", 0, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const ErrorRun ran = RunErrorProgram(row.text);
    EXPECT_EQ(ran.exitCode, row.exitCode) << ran.errors;
    if (row.line.empty()) {
      EXPECT_EQ(ran.errors.find("error"), std::string::npos) << ran.errors;
    } else {
      EXPECT_NE(ran.errors.find(row.line), std::string::npos) << ran.errors;
    }
  }
}

// A loop never counts as a path that returned, even one whose condition is constantly true: a
// function with a value that ends in such a loop is told it has a path without a return. A block
// that returns does count.
TEST(SorvathCompileErrorPrograms, AFunctionEndingInALoopHasAPathWithoutAReturn) {
  struct Row {
    const char *loop;
    bool reported;
  } rows[] = {
      {"while (true) { return 1; }", true},
      {"for (;;) { return 1; }", true},
      {"forever { return 1; }", true},
      {"do { return 1; } while (true);", true},
      {"{ return 1; }", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.loop);
    const ErrorRun ran = RunErrorProgram("long f() { " + std::string(row.loop) + " }\nConsole.print(\"\" + f());\n");
    EXPECT_EQ(ran.errors.find("'f' : " + std::string(kNoReturnText)) != std::string::npos, row.reported)
        << ran.errors;
    EXPECT_EQ(ran.out, "1");
  }
}

// A try statement returns on every path only when its body and each of its catch clauses do
// (a throw ends a path too); what its finally block does is not counted.
TEST(SorvathCompileErrorPrograms, ATryReturnsWhenItsBodyAndEveryClauseDo) {
  struct Row {
    const char *statement;
    bool reported;
  } rows[] = {
      {"try { return 1; } catch { return 2; }", false},
      {"try { return 1; } catch (String s) { throw s; }", false},
      {"try { return 1; } finally { long z = 0; }", false},
      {"try { return 1; } catch { long q = 0; }", true},
      {"try { return 1; } catch (String s) { return 2; } catch { long q = 0; }", true},
      {"try { long z = 0; } finally { return 1; }", true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.statement);
    const ErrorRun ran = RunErrorProgram("long f() { " + std::string(row.statement) + " }\nConsole.print(\"\" + f());\n");
    EXPECT_EQ(ran.errors.find("'f' : " + std::string(kNoReturnText)) != std::string::npos, row.reported)
        << ran.errors;
    EXPECT_EQ(ran.out, "1");
  }
}

}  // namespace
