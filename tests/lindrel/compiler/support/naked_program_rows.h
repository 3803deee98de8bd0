// Whole naked programs checked by the value main traces, and the listing of one naked function:
// the helpers of the tests on what a naked call or access leaves in the registers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/lindrelc_run.h"
#include "tests/lindrel/compiler/support/whole_program.h"

namespace compilertest {

struct ProgramRow {
  const char* what;
  const wchar_t* functions;  // F among them; main traces F( )
  const char* value;
};

inline void ExpectValues(const std::vector<ProgramRow>& rows) {
  for (const ProgramRow& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(row.functions) +
                                      L"Function Integer main( String argument )\n\tTrace( F( ).Format( ) )\n"
                                      L"\tReturn 0\nEndFunc\n");
    ASSERT_TRUE(run.Ok()) << row.what << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (std::vector<std::string>{row.value})) << row.what;
  }
}

// The code of naked function `name` in the listing of `source`.
inline std::string FunctionListing(const std::string& source, const std::string& name) {
  std::string failure;
  const std::string listing = NakedListingOf("Include \"lindrel_prelude.lin\"\n" + source, &failure);
  EXPECT_FALSE(listing.empty()) << failure;
  const std::size_t from = listing.find("naked " + name + ":");
  EXPECT_NE(from, std::string::npos) << listing;
  if (from == std::string::npos) return std::string();
  const std::size_t to = listing.find("naked ", from + 6);
  return listing.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

inline std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace compilertest
