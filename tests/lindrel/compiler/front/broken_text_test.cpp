// Source text decoded from broken UTF-8 can hold codes that are no characters (beyond U+10FFFF);
// a program naming things with them still compiles to an image that can be written.
#include <gtest/gtest.h>

#include <string>

#include "tests/lindrel/compiler/support/whole_program.h"

TEST(BrokenText, NamesWithCodesBeyondUnicodeStillMakeAWritableImage) {
  const wchar_t beyond = static_cast<wchar_t>(0x110041);
  // Rows found by the fuzz targets: a parameter name and a function name.
  const std::wstring rows[] = {
      std::wstring(L"Function Integer twice( Integer a") + beyond + L" )\nReturn 2\nEndFunc\n",
      std::wstring(L"Function void f") + beyond + L"( )\nEndFunc\n",
  };
  for (const std::wstring& row : rows) {
    const compilertest::ProgramRun run =
        compilertest::RunProgram(row + L"Function Integer main( )\nTrace( \"ok\" )\nReturn 0\nEndFunc\n");
    EXPECT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (std::vector<std::string>{"ok"})) << run.Describe();
  }
}
