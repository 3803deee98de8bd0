// Programs that check themselves: each throws, and so exits with 1, at its first wrong value.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/sorvath_runner/sorvath_runner.h"

namespace {

struct Ran {
  int exitCode;
  std::vector<std::string> errors;
};

// runAfterErrors: as a host may, what did compile runs after compile errors.
Ran RunProgram(const char *name, std::vector<std::string> arguments = {}, bool runAfterErrors = false) {
  SorvathRunner::Options options;
  options.runAfterErrors = runAfterErrors;
  options.file = std::string(RUXAL_FIXTURE_DIR) + "/sorvath/" + name;
  options.arguments = std::move(arguments);
  Ran ran;
  SorvathRunner::Sinks sinks;
  sinks.err = [&](const std::string &line) { ran.errors.push_back(line); };
  ran.exitCode = SorvathRunner::RunFile(options, sinks);
  return ran;
}

TEST(SorvathPrograms, ObjectsAndTheirMembersBehave) {
  for (const char *name : {"objects.sv", "literals.sv", "structures.sv", "functions.sv", "pointers.sv", "operators.sv", "conversions.sv",
                           "globals_and_labels.sv", "generics.sv", "local_arrays.sv", "new_fills.sv",
                           "conditional_objects.sv", "map_loops.sv", "top_level_loops.sv", "with_scopes.sv"}) {
    SCOPED_TRACE(name);
    const Ran ran = RunProgram(name, {"one", "three"});
    EXPECT_EQ(ran.exitCode, 0);
    for (const auto &line : ran.errors) ADD_FAILURE() << line;
  }
}

TEST(SorvathPrograms, TasksRunTheirBodies) {
  for (const char *name : {"task_bodies.sv", "stepped_tasks.sv"}) {
    SCOPED_TRACE(name);
    const Ran ran = RunProgram(name);
    EXPECT_EQ(ran.exitCode, 0);
    for (const auto &line : ran.errors) ADD_FAILURE() << line;
  }
}

// A program after a thread program runs on a new machine, while the old machine's threads may
// still be letting go of their objects.
TEST(SorvathPrograms, ThreadsRunTheirBodiesAndTheNextProgramRunsAfterThem) {
  for (const char *name : {"thread_body.sv", "synchronized_threads.sv", "objects.sv"}) {
    SCOPED_TRACE(name);
    const Ran ran = RunProgram(name, {"one", "three"});
    EXPECT_EQ(ran.exitCode, 0);
    for (const auto &line : ran.errors) ADD_FAILURE() << line;
  }
}

TEST(SorvathPrograms, AFailedStatementLeavesNoCodeAndTheRestRuns) {
  const Ran ran = RunProgram("failed_statement.sv", {}, true);
  EXPECT_EQ(ran.exitCode, 1);
  std::string all;
  for (const auto &line : ran.errors) all += line + "\n";
  EXPECT_NE(all.find("failed_statement.sv(6:"), std::string::npos) << all;
  EXPECT_NE(all.find("the others ran"), std::string::npos) << all;
  EXPECT_EQ(all.find("the failed statement ran"), std::string::npos) << all;
}

// Cut-off declarations leave half-built functions and namespaces behind: the program is refused
// and everything it made is let go (the sanitizer build watches for leaks).
TEST(SorvathPrograms, TextCutOffInsideDeclarationsIsRefused) {
  const std::string text =
      "namespace Geometry{long perimeter(long{}String dayName(long d{switch(d){default:return\"other\";}}"
      "String=dayName(10)+perimeter(3)";
  SorvathRunner::Options options;
  options.file = "cut.sv";
  std::vector<std::string> errors;
  SorvathRunner::Sinks sinks;
  sinks.err = [&](const std::string &line) { errors.push_back(line); };
  EXPECT_EQ(SorvathRunner::RunSource(options, &text, sinks), 1);
  EXPECT_FALSE(errors.empty());
}

// A body whose last statement fails reads up to its own "}" and no further: the statements
// after the declaration run once, at the top level, and not inside the function.
TEST(SorvathPrograms, AFailedBodyKeepsToItsOwnText) {
  for (const char *body : {"{ count = }", "{ long x = }", "{ with (count) }", "{ goto }", "{ do }"}) {
    SCOPED_TRACE(body);
    const std::string text = std::string("long count = 0;\nvoid f() ") + body +
                             "\ncount = count + 10;\nf();\nif (count != 10) throw \"count \" + count;\n";
    SorvathRunner::Options options;
    options.file = "body.sv";
    options.runAfterErrors = true;
    std::string all;
    SorvathRunner::Sinks sinks;
    sinks.err = [&](const std::string &line) { all += line + "\n"; };
    EXPECT_EQ(SorvathRunner::RunSource(options, &text, sinks), 1);
    // Errors only, all in the body's line; the run itself raised nothing.
    EXPECT_NE(all.find("body.sv(2:"), std::string::npos) << all;
    EXPECT_EQ(all.find("body.sv:"), std::string::npos) << all;
    EXPECT_EQ(all.find("Exception"), std::string::npos) << all;
  }
}

// Pointer comparisons, inside a function and at the top level: a null pointer's address is 0,
// so every side leaves its entry and the frame unwinds what it pushed.
TEST(SorvathPrograms, PointersCompareWithNullAndWithEachOther) {
  struct Row {
    const char *test;
    bool want;
  };
  const Row rows[] = {
      {"n == null", true},
      {"null != n", false},
      {"a == null", false},
      {"a != null", true},
      {"n == m", true},
      {"a == n", false},
      {"n != a", true},
      {"a + 1 == b", true},
      {"a + 2 != b", true},
      {"a == b - 1", true},
      {"s == null", false},
      {"sn == null", true},
      {"sn != s", true},
      {"!(n == null)", false},
      {"(n == null ? a : n) == a", true},
      {"n ? false : true", true},
      {"isNull(n) && !isNull(a)", true},
  };
  const std::string prelude =
      "struct S { int x; }\n"
      "boolean isNull(int* p) { return p == null; }\n"
      "boolean test() {\n"
      "  int* a = new int[4]; int* b = a + 1; int* n = null; int* m = null;\n"
      "  S* s = new S; S* sn = null;\n";
  for (const Row &row : rows) {
    SCOPED_TRACE(row.test);
    const std::string want = row.want ? "true" : "false";
    const std::string text = prelude + "  boolean r = " + row.test + ";\n  return r;\n}\n" +
                             "if (test() != " + want + ") throw \"in a function\";\n" +
                             "int* a = new int[4]; int* b = a + 1; int* n = null; int* m = null;\n" +
                             "S* s = new S; S* sn = null;\n" + "boolean r = " + row.test + ";\n" +
                             "if (r != " + want + ") throw \"at the top level\";\n";
    SorvathRunner::Options options;
    options.file = "compare.sv";
    std::string all;
    SorvathRunner::Sinks sinks;
    sinks.err = [&](const std::string &line) { all += line + "\n"; };
    EXPECT_EQ(SorvathRunner::RunSource(options, &text, sinks), 0) << all;
  }
  // Two null literals fold an operator on null; no pointer class defines "!".
  const std::pair<const char *, const char *> refused[] = {
      {"null == null", "null ポインタを参照しています"},
      {"!n", "'int*' : '!' は定義されていない演算子です"},
  };
  for (const auto &[test, error] : refused) {
    SCOPED_TRACE(test);
    const std::string text = std::string("int* n = null;\nboolean r = ") + test + ";\n";
    SorvathRunner::Options options;
    options.file = "refused.sv";
    std::string all;
    SorvathRunner::Sinks sinks;
    sinks.err = [&](const std::string &line) { all += line + "\n"; };
    EXPECT_EQ(SorvathRunner::RunSource(options, &text, sinks), 1);
    EXPECT_NE(all.find(error), std::string::npos) << all;
    EXPECT_EQ(all.find("Exception"), std::string::npos) << all;
  }
}

// A failed statement that is the body of another leaves that statement's jump unlinked: the
// jump raises instead of going to word 0, which re-entered the function until the stack ran out.
TEST(SorvathPrograms, AJumpOfAFailedStatementRaises) {
  struct Row {
    const char *construct;
    const char *body;
    bool raises;
  };
  const Row rows[] = {
      {"if", "if (count > 0) count = ;", true},
      {"else", "if (count == 0) count = 1; else count = ;", true},
      {"while", "while (count < 3) count = ;", true},
      {"for", "for (long i = 0; i < 3; i++) count = ;", true},
      {"for step", "for (long i = 0; i < 3; i += ) count++;", true},
      {"do", "do { count++; if (count < 3) count = ; } while (count < 3);", true},
      {"catch", "try { count++; } catch (Exception e) count = ;", true},
      {"finally", "String s = \"a\"; try { String t = s + \"b\"; } finally count = ;", true},
      {"caught by the function itself",
       "try { if (count > 0) count = ; } catch { count = 5; } if (count != 5) throw \"not caught\";", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.construct);
    const std::string text = std::string("long count = 0;\nvoid f() {\n  ") + row.body + "\n}\nf();\n";
    SorvathRunner::Options options;
    options.file = "body.sv";
    options.runAfterErrors = true;
    std::string all;
    SorvathRunner::Sinks sinks;
    sinks.err = [&](const std::string &line) { all += line + "\n"; };
    EXPECT_EQ(SorvathRunner::RunSource(options, &text, sinks), 1);
    EXPECT_NE(all.find("body.sv(3:"), std::string::npos) << all;
    EXPECT_EQ(all.find("StackOverflowException"), std::string::npos) << all;
    const bool raised = all.find("body.sv:3: Exception: コンパイルに失敗した文の飛び先に到達しました") != std::string::npos;
    EXPECT_EQ(raised, row.raises) << all;
    if (!row.raises) {
      EXPECT_EQ(all.find("body.sv:"), std::string::npos) << all;
    }
  }
}

}  // namespace
