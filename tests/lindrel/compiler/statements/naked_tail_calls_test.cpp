// A naked function that returns what a call of itself returns runs that call in its own frame
// (the arguments stored into their slots, a jump back to the body). Whole programs whose values
// come out wrong when an argument lands in another's slot, a run finds a word of the run before
// it, or the first caller's stack or registers move; a tail recursion deeper than the stack
// holds; and the functions whose frame must stay for the call, whose code keeps the call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/naked_program_rows.h"

using compilertest::CountOf;
using compilertest::ExpectValues;
using compilertest::FunctionListing;
using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

namespace {

std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

}  // namespace

TEST(NakedTailCalls, ARunInTheSameFrameGivesTheCallsValue) {
  ExpectValues({
      {"Euclid: both arguments from the other's old value", LR"(
Function Integer Gcd( Integer a, Integer b ) naked
	If b == 0
		Return a
	EndIf
	Return Gcd( b, a % b )
EndFunc
Function Integer F( ) naked
	Return Gcd( 1071, 462 ) * 1000 + Gcd( 17, 5 )
EndFunc
)",
       "21001"},
      {"three arguments rotated, each slot taking another's value", LR"(
Function Integer Rot( Integer a, Integer b, Integer c, Integer n ) naked
	If n == 0
		Return a * 100 + b * 10 + c
	EndIf
	Return Rot( b, c, a, n - 1 )
EndFunc
Function Integer F( ) naked
	Return Rot( 1, 2, 3, 4 ) * 1000 + Rot( 1, 2, 3, 2 )
EndFunc
)",
       "231312"},
      {"Reals and an Integer as arguments", LR"(
Function Real Halve( Real x, Integer n ) naked
	If n == 0
		Return x
	EndIf
	Return Halve( x / 2.0, n - 1 )
EndFunc
Function Integer F( ) naked
	Real v := Halve( 1000.0, 3 ) * 8.0 + Halve( 3.0, 1 )
	Integer k := v * 10.0
	Return k
EndFunc
)",
       "10015"},
      {"a frame with locals, the call inside a loop", LR"(
Function Integer Digits( Integer n, Integer sum ) naked
	Integer d := 0
	While n > 0
		d := n % 10
		If d == 0
			Return Digits( n / 10, sum + 100 )
		EndIf
		sum += d
		n := n / 10
	EndWhile
	Return sum + d * 1000
EndFunc
Function Integer F( ) naked
	Return Digits( 10203, 0 )
EndFunc
)",
       "1206"},
      {"a function without value through a pointer, the call its last statement", LR"(
Function void Bump( Integer* p, Integer n ) naked
	If n == 0
		Return
	EndIf
	p[0] := p[0] + n
	Bump( p, n - 1 )
EndFunc
Function Integer F( ) naked
	Integer t := 0
	Integer before := 7
	Bump( &t, 10 )
	Return before * 100 + t
EndFunc
)",
       "755"},
      {"one argument, and the caller's temporaries kept across the call", LR"(
Function Integer Down( Integer n ) naked
	If n <= 0
		Return n + 50
	EndIf
	Return Down( n - 3 )
EndFunc
Function Integer F( ) naked
	Integer a := 4
	Return a * 1000 + Down( 10 ) * 10 + Down( 1 ) + a
EndFunc
)",
       "4532"},
  });
}

TEST(NakedTailCalls, ATailRecursionDeeperThanTheStackRuns) {
  const wchar_t* source = LR"(
Function Integer Count( Integer n, Integer total ) naked
	If n == 0
		Return total
	EndIf
	Return Count( n - 1, total + 3 )
EndFunc
)";
  const ProgramRun run = RunProgram(std::wstring(source) + LR"(
Function Integer main( String argument )
	Trace( Count( 4000000, 1 ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"12000001"}));
  const std::string listing = FunctionListing(Narrow(source), "Count");
  EXPECT_EQ(CountOf(listing, "call "), 0u) << listing;
  EXPECT_EQ(CountOf(listing, "store.64 [bp + 16], "), 1u) << listing;
  EXPECT_EQ(CountOf(listing, "store.64 [bp + 24], "), 1u) << listing;
}

// Each function here would read or lose something of its frame if the call ran in it: its code
// keeps the call, and the values are those of a call.
TEST(NakedTailCalls, TheFrameStaysWhereTheCallMayNeedIt) {
  const struct {
    const char* what;
    const wchar_t* source;  // F among the functions; main traces F( )
    const char* function;
    const char* value;
  } rows[] = {
      {"the address of its own parameter passed on", LR"(
Function Integer Last( Integer* p, Integer n ) naked
	If n == 0
		Return p[0]
	EndIf
	Return Last( &n, n - 1 )
EndFunc
Function Integer F( ) naked
	Integer v := 7
	Return Last( &v, 3 ) * 10 + Last( &v, 0 )
EndFunc
)",
       "Last", "17"},
      {"a pointer to a local array passed on", LR"(
Function Integer Walk( Integer* p, Integer n ) naked
	Integer g[2]
	g[0] := n * 10
	g[1] := 0
	If n == 0
		Return p[0]
	EndIf
	Return Walk( &g[0], n - 1 )
EndFunc
Function Integer F( ) naked
	Integer v := 5
	Return Walk( &v, 2 )
EndFunc
)",
       "Walk", "10"},
      {"the call inside a Try, whose Catch takes what the callee throws", LR"(
Class Naked Deep
Public
	Integer depth
EndClass
Function Integer Dig( Integer n ) naked throw( Deep )
	If n == 4
		Deep d
		d.depth := n
		Throw d
	EndIf
	Try
		Return Dig( n + 1 )
	Catch ( Deep e )
		Return e.depth * 10 + n
	EndTry
	Return -1
EndFunc
Function Integer F( ) naked throw( Deep )
	Return Dig( 0 )
EndFunc
)",
       "Dig", "43"},
      {"the call inside an If, whose end the other way jumps to", LR"(
Function void Fill( Integer* p, Integer n ) naked
	p[0] := p[0] * 10 + n
	If n > 0
		Fill( p, n - 1 )
	EndIf
EndFunc
Function Integer F( ) naked
	Integer t := 0
	Fill( &t, 3 )
	Return t
EndFunc
)",
       "Fill", "3210"},
      {"a reference parameter", LR"(
Function Integer Add( Integer& total, Integer n ) naked
	total := total + n
	If n == 0
		Return total
	EndIf
	Return Add( total, n - 1 )
EndFunc
Function Integer F( ) naked
	Integer t := 100
	Integer r := Add( t, 4 )
	Return r * 1000 + t
EndFunc
)",
       "Add", "110110"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(row.source) +
                                      L"Function Integer main( String argument )\n\tTrace( F( ).Format( ) )\n"
                                      L"\tReturn 0\nEndFunc\n");
    ASSERT_TRUE(run.Ok()) << row.what << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << row.what;
    const std::string listing = FunctionListing(Narrow(row.source), row.function);
    EXPECT_GE(CountOf(listing, "call "), 1u) << row.what << "\n" << listing;
  }
}

// An argument that is the function's own parameter passed on in its own place keeps the word
// its slot holds: only the others are stored (a loop's write-back on its way back stays).
// Where the slot no longer holds the register's value (the parameter set since, its write-back
// gone with the call), or the argument is another parameter, it is stored, and every run reads
// the values a call would pass.
TEST(NakedTailCalls, AParameterPassedOnInItsOwnPlaceIsNotStoredAgain) {
  const struct {
    const char* what;
    const wchar_t* source;  // F among the functions; main traces F( )
    const char* function;
    const char* value;
    const char* stores;  // per argument slot from bp + 16: how many stores into it the code holds
  } rows[] = {
      {"the first of three passed on, copied from its cached register", LR"(
Function Integer Sum( Integer step, Integer n, Integer total ) naked
	If n == 0
		Return total
	EndIf
	Return Sum( step, n - 1, total + step )
EndFunc
Function Integer F( ) naked
	Return Sum( 3, 10, 1 ) * 100 + Sum( 7, 2, 0 )
EndFunc
)",
       "Sum", "3114", "011"},
      {"the last passed on, loaded straight into its argument register", LR"(
Function Integer Tri( Integer x, Integer y, Integer z ) naked
	If x <= y
		Return x * 100 + y * 10 + z
	EndIf
	Return Tri( x - 1, y, z )
EndFunc
Function Integer F( ) naked
	Return Tri( 9, 4, 6 )
EndFunc
)",
       "Tri", "446", "100"},
      {"two swapped and one kept: the stores read nothing the others wrote", LR"(
Function Integer Swap( Integer a, Integer b, Integer n ) naked
	If n == 0
		Return a * 10 + b
	EndIf
	Return Swap( b, a, n - 1 )
EndFunc
Function Integer Mix( Integer a, Integer b, Integer n ) naked
	If n == 0
		Return a * 1000 + b
	EndIf
	Return Mix( a, a + b, n - 1 )
EndFunc
Function Integer F( ) naked
	Return Swap( 1, 2, 3 ) * 100000 + Mix( 2, 1, 3 )
EndFunc
)",
       "Mix", "2102007", "011"},
      {"the parameter set before the call: its write-back goes with the call", LR"(
Function Integer Up( Integer a, Integer n ) naked
	If n == 0
		Return a
	EndIf
	a := a + 2
	Return Up( a, n - 1 )
EndFunc
Function Integer F( ) naked
	Return Up( 1, 5 )
EndFunc
)",
       "Up", "11", "11"},
      {"the call inside a loop that changes the parameter: the loop keeps its slot up to date", LR"(
Function Integer Walk( Integer a, Integer n ) naked
	While n > 0
		If a > 20
			Return Walk( a, n - 1 )
		EndIf
		a := a + 7
		n -= 1
	EndWhile
	Return a * 100 + n
EndFunc
Function Integer F( ) naked
	Return Walk( 1, 8 )
EndFunc
)",
       "Walk", "2200", "12"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = RunProgram(std::wstring(row.source) +
                                      L"Function Integer main( String argument )\n\tTrace( F( ).Format( ) )\n"
                                      L"\tReturn 0\nEndFunc\n");
    ASSERT_TRUE(run.Ok()) << row.what << "\n" << run.Describe();
    EXPECT_EQ(run.trace, (Lines{row.value})) << row.what;
    const std::string listing = FunctionListing(Narrow(row.source), row.function);
    EXPECT_EQ(CountOf(listing, "call "), 0u) << row.what << "\n" << listing;
    const std::string stores = row.stores;
    for (std::size_t i = 0; i < stores.size(); ++i) {
      const std::string store = "store.64 [bp + " + std::to_string(16 + 8 * i) + "], ";
      EXPECT_EQ(CountOf(listing, store), static_cast<std::size_t>(stores[i] - '0')) << row.what << ": slot " << i << "\n"
                                                                                   << listing;
    }
  }
}
