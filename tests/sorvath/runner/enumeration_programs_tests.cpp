// Enumerations in whole programs: declaring one warns about nothing, and a value converted to
// one warns exactly when it is not among its enumerators.
#include <gtest/gtest.h>

#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

constexpr char kEnums[] =
    "enum Num { A = 1, B = 2 }\n"
    "enum Plain { P, Q, R }\n"
    "enum Speed<double> { Slow = 0.5, Fast = 2.0 }\n"
    "enum Word<String> { Hi = \"hi\", Bye = \"bye\" }\n"
    "void f(Num k) {}\n";  // the statement under test is on line 6

TEST(SorvathEnumerationPrograms, DeclarationsAndMembersCompileSilently) {
  const auto ran = RunScript(std::string(kEnums) +
                             "Num n = Num.B; Plain p = Plain.R; Speed s = Speed.Fast; Word w = Word.Bye;\n"
                             "f(Num.A);\n"
                             "if (n != 2 || p != 2 || s != 2.0 || w != \"bye\" || Plain.Q != 1) throw \"values\";\n");
  EXPECT_EQ(ran.exitCode, 0);
  EXPECT_EQ(ran.AllErrors(), "");
}

TEST(SorvathEnumerationPrograms, ValuesOutsideTheEnumerationWarn) {
  const std::string warning = "warning: '";
  struct Row {
    const char *statement;
    std::string expected;  // every diagnostic, in full
  } rows[] = {
      // Constants that are enumerators (or, for integers, combine their bits) pass silently.
      {"Num n = 2;", ""},
      {"Num n = 3;", ""},
      {"Plain p = 0;", ""},
      {"Speed t = 0.5;", ""},
      {"Word w = \"hi\";", ""},
      {"Num n = 5;", "script.sv(6:9):warning: 'uint8' を 'Num' に暗黙に変換しています\n"},
      {"Speed t = 0.7;", "script.sv(6:13):warning: 'double' を 'Speed' に暗黙に変換しています\n"},
      {"Word w = \"other\";", "script.sv(6:16):warning: 'String' を 'Word' に暗黙に変換しています\n"},
      {"f(9);", "script.sv(6:4):warning: 'uint8' を 'Num' に暗黙に変換しています\n"},
      // A variable of the underlying type may hold anything.
      {"int k = 1; Num n = k;", "script.sv(6:20):warning: 'int' を 'Num' に暗黙に変換しています\n"},
      {"double d = 0.5; Speed t = d;", "script.sv(6:27):warning: 'double' を 'Speed' に暗黙に変換しています\n"},
      {"String s = \"hi\"; Word w = s;", "script.sv(6:27):warning: 'String' を 'Word' に暗黙に変換しています\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.statement);
    const auto ran = RunScript(std::string(kEnums) + row.statement + "\n");
    EXPECT_EQ(ran.exitCode, 0);
    EXPECT_EQ(ran.AllErrors(), row.expected);
  }
}

TEST(SorvathEnumerationPrograms, EnumerationsOfRealsNeedTheirValues) {
  const auto ran = RunScript("enum Speed<double> { Slow = 0.5, Fast }\n");
  EXPECT_EQ(ran.exitCode, 1);
  EXPECT_EQ(ran.AllErrors(), "script.sv(1:38):error: 'Fast' : 列挙子に値が定義されません\n");
}

}  // namespace
