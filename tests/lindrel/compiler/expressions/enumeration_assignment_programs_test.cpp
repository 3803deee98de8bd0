// Assignments to a variable of an enumeration: only the plain one compiles, and a value that
// may be none of the enumerators warns without stopping the store. Enumerations over Integer
// and over String alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using Lines = std::vector<std::string>;

// The warning depends on what is known while compiling, not on the value stored: with enumerators
// 1 and 2, c := 2 is silent and c := 7 warns, but c := k warns even though k holds 2.
TEST(EnumerationAssignmentPrograms, OnlyPlainStoresAndValuesThatMayFitNoneWarn) {
  struct Row {
    const char* name;
    // Continues the line "Enumerator Color ", so it starts with the base in angle brackets and
    // ends with a newline before EndEnum. It must declare Red, the first value of c.
    const wchar_t* enumeration;
    const wchar_t* body;
    const char* error;    // null: compiles
    // Compared with the full list of warnings, so the declaration c := Red has to stay silent too.
    const char* warning;  // null: none
  } rows[] = {
      {"Integer: an enumerator", L"<Integer>\n\tRed := 1, Green := 2\n", L"\tc := Green\n", nullptr, nullptr},
      {"Integer: one of its values", L"<Integer>\n\tRed := 1, Green := 2\n", L"\tc := 2\n", nullptr, nullptr},
      {"Integer: none of its values", L"<Integer>\n\tRed := 1, Green := 2\n", L"\tc := 7\n", nullptr,
       "Color 列挙型へ適合しない値の代入です"},
      {"Integer: a variable", L"<Integer>\n\tRed := 1, Green := 2\n", L"\tInteger k := 2\n\tc := k\n", nullptr,
       "Color 列挙型へ定数値でないオブジェクトの代入です"},
      {"Integer: a compound operator", L"<Integer>\n\tRed := 1, Green := 2\n", L"\tc += 1\n",
       "列挙型への不正な代入演算子です。", nullptr},
      {"String: an enumerator", L"<String>\n\tRed := \"r\", Green := \"g\"\n", L"\tc := Green\n", nullptr, nullptr},
      {"String: one of its texts", L"<String>\n\tRed := \"r\", Green := \"g\"\n", L"\tc := \"g\"\n", nullptr, nullptr},
      {"String: none of its texts", L"<String>\n\tRed := \"r\", Green := \"g\"\n", L"\tc := \"zz\"\n", nullptr,
       "Color 列挙型へ適合しない値の代入です"},
      {"String: a variable", L"<String>\n\tRed := \"r\", Green := \"g\"\n", L"\tString k := \"g\"\n\tc := k\n", nullptr,
       "Color 列挙型へ定数値でないオブジェクトの代入です"},
      {"String: a compound operator", L"<String>\n\tRed := \"r\", Green := \"g\"\n", L"\tc += \"x\"\n",
       "列挙型への不正な代入演算子です。", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = compilertest::RunProgram(std::wstring(L"Enumerator Color ") + row.enumeration +
                                                    L"EndEnum\nFunction Integer main( String argument )\n"
                                                    L"\tColor c := Red\n" +
                                                    row.body + L"\tReturn 0\nEndFunc\n");
    // A refused row is settled by its first error alone; later errors and any warnings are not
    // compared.
    if (row.error != nullptr) {
      // Stops the test before errors[0] is read from an empty list.
      ASSERT_FALSE(run.errors.empty()) << run.Describe();
      EXPECT_EQ(run.errors[0].message, row.error) << run.Describe();
      continue;
    }
    // Rows that expect a warning pass through here as well, which is what shows that the store
    // still compiles and runs.
    ASSERT_TRUE(run.Ok()) << run.Describe();
    Lines warnings;
    for (const auto& w : run.warnings) warnings.push_back(w.message);
    // A null warning becomes an empty list, so an unexpected warning fails just as a missing or
    // repeated one does.
    EXPECT_EQ(warnings, row.warning != nullptr ? Lines{row.warning} : Lines{}) << run.Describe();
  }
}
