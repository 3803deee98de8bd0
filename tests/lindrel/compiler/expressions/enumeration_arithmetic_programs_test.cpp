// Arithmetic on values of an enumeration over Integer or Real: a variable of the enumeration and
// its enumerators are numbers of the base kind, in naked code as in object code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

// `%` stands for the word that makes Work naked (or nothing).
std::wstring Program(const wchar_t* base, const wchar_t* values, const wchar_t* body, bool naked) {
  // Green is the starting value of c in each row, so every values text has to declare it. Work
  // returns a Real whatever the base, which is why an Integer row also prints with a point: 10 - c
  // with Green 2 traces as "8.".
  std::wstring work = std::wstring(L"Function Real Work( ) %\n\tColor c := Green\n") + body + L"EndFunc\n";
  // The header's mark comes before the body, so find stops there and a remainder operator in a
  // body would stay as written.
  work.replace(work.find(L'%'), 1, naked ? L"naked" : L"");
  return std::wstring(L"Enumerator Color<") + base + L">\n\t" + values + L"\nEndEnum\n" + work +
         L"Function Integer main( )\n\tTrace( String( Work( ) ) )\n\tReturn 0\nEndFunc\n";
}

}  // namespace

TEST(EnumerationArithmeticPrograms, AVariableWorksAsItsEnumeratorsDo) {
  const struct {
    const char* name;
    const wchar_t* base;
    const wchar_t* values;
    // EndFunc is appended directly after this text, so it must end with a newline and return on
    // its own.
    const wchar_t* body;
    const char* expected;
  } rows[] = {
      {"Integer: variable + 1", L"Integer", L"Red := 1, Green := 2", L"\tReturn c + 1\n", "3."},
      {"Integer: 1 + variable", L"Integer", L"Red := 1, Green := 2", L"\tReturn 10 - c\n", "8."},
      {"Integer: enumerator + 1", L"Integer", L"Red := 1, Green := 2", L"\tReturn Green + 1\n", "3."},
      {"Integer: enumerator * variable", L"Integer", L"Red := 1, Green := 2",
       L"\tInteger k := Green * c\n\tReturn k\n", "4."},
      {"Integer: variable / 2", L"Integer", L"Red := 1, Green := 7", L"\tInteger k := c / 2\n\tReturn k\n", "3."},
      {"Real: variable * 2", L"Real", L"Red := 1.5, Green := 2.5", L"\tReturn c * 2\n", "5."},
      {"Real: variable + enumerator", L"Real", L"Red := 1.5, Green := 2.5", L"\tReturn c + Red\n", "4."},
      {"Real: variable == enumerator", L"Real", L"Red := 1.5, Green := 2.5",
       L"\tIf c == Green\n\t\tReturn 1\n\tEndIf\n\tReturn 0\n", "1."},
  };
  // Each row runs in both forms against one expected text, so a difference between naked and
  // object code fails even where one of them is right.
  for (const auto& row : rows) {
    for (const bool naked : {true, false}) {
      const ProgramRun run = RunProgram(Program(row.base, row.values, row.body, naked));
      const char* form = naked ? "naked" : "object";
      // A failed compile or run ends the whole test here, while a wrong value below still lets the
      // remaining forms and rows run.
      ASSERT_TRUE(run.Ok()) << row.name << " (" << form << ")\n" << run.Describe();
      EXPECT_EQ(run.trace, (Lines{row.expected})) << row.name << " (" << form << ")";
    }
  }
}
