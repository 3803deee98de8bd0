// A naked function without locals whose every way to an exit has popped what it pushed leaves
// by "pop bp; ret" alone; one whose stack the compiler cannot follow to the exit (an Assembler
// block's own pushes, a Try) keeps "move sp, bp" before them. Whole programs check the values:
// an exit that lost its move with words still pushed would return to one of those words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/lindrelc_run.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

constexpr char kFunctions[] = R"(Include "lindrel_prelude.lin"
Function Integer Fib( Integer n ) naked
	If n < 2
		Return n
	EndIf
	Return Fib( n - 1 ) + Fib( n - 2 )
EndFunc
Function Integer Tak( Integer x, Integer y, Integer z ) naked
	If y < x
		Return Tak( Tak( x - 1, y, z ), Tak( y - 1, z, x ), Tak( z - 1, x, y ) )
	EndIf
	Return z
EndFunc
Function Integer Doubled( Integer n ) naked
	If n <= 0
		Return 0
	EndIf
	Return n + Doubled( n - 1 ) * 2
EndFunc
Function Integer Down( Integer n, Integer s ) naked
	While n > 0
		s += n
		n -= 1
	EndWhile
	Return s
EndFunc
Function Integer Pushed( Integer n ) naked
	Assembler
		push r1
		push r1
	EndAssembler
	Return n + 1
EndFunc
Function Integer Caught( Integer n ) naked
	Try
		Return 100 / n
	Catch ( Uint16 * text )
		Return -1
	EndTry
	Return 0
EndFunc
)";

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

TEST(NakedFrameExits, FunctionsWithoutLocalsKeepTheirValues) {
  const ProgramRun run = RunProgram(
      Wide(std::string(kFunctions).substr(std::string(kFunctions).find('\n') + 1)) +
      L"Function Integer main( String argument )\n"
      L"\tTrace( Fib( 15 ).Format( ) + \" \" + Tak( 12, 8, 4 ).Format( ) + \" \" + Doubled( 10 ).Format( ) )\n"
      L"\tTrace( Down( 10, 5 ).Format( ) + \" \" + Pushed( 41 ).Format( ) + \" \" + Caught( 0 ).Format( ) + \" \" + "
      L"Caught( 4 ).Format( ) )\n"
      L"\tReturn 0\nEndFunc\n");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"610 5 2036", "60 42 -1 25"}));
}

TEST(NakedFrameExits, ListingKeepsTheMoveOnlyWhereSpMayLieBelowBp) {
  std::string failure;
  const std::string listing = compilertest::NakedListingOf(kFunctions, &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  const auto function = [&](const std::string& name) {
    const std::size_t at = listing.find("naked " + name + ":");
    EXPECT_NE(at, std::string::npos) << listing;
    const std::size_t next = listing.find("naked ", at + 1);
    return at == std::string::npos ? std::string() : listing.substr(at, next - at);
  };
  for (const char* name : {"Fib", "Tak", "Doubled", "Down"}) {
    const std::string code = function(name);
    EXPECT_EQ(code.find("move sp, bp"), std::string::npos) << code;
    EXPECT_NE(code.find("pop bp"), std::string::npos) << code;
  }
  for (const char* name : {"Pushed", "Caught"}) {
    const std::string code = function(name);
    EXPECT_NE(code.find("move sp, bp"), std::string::npos) << code;
  }
}

TEST(NakedFrameExits, AReturnedSumIsMadeInTheResultRegister) {
  // "Return n + 1": the addition writes the result register; no temporary and copy before the
  // exit (the values above read 42 from it).
  std::string failure;
  const std::string listing = compilertest::NakedListingOf(kFunctions, &failure);
  ASSERT_FALSE(listing.empty()) << failure;
  const std::size_t at = listing.find("naked Pushed:");
  ASSERT_NE(at, std::string::npos) << listing;
  const std::string code = listing.substr(at, listing.find("naked ", at + 1) - at);
  EXPECT_NE(code.find("add acc, r"), std::string::npos) << code;
  EXPECT_EQ(code.find("move acc, r"), std::string::npos) << code;
}
