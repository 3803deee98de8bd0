// Calls from object code into naked code, many times over in an object-code loop: Integer and
// Real arguments and results cross through the object stack's natives, which let the run go
// on without mapping its code and stack again; a reference argument crosses as another
// object. Every value is checked against the same sum worked out in object code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using Lines = std::vector<std::string>;

TEST(NakedEntryPrograms, NumbersAndReferencesCrossEveryCallOfAnObjectLoop) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Mix( Integer a, Integer b, Integer c ) naked
	If a < 2
		Return a * 7 + b - c
	EndIf
	Return Mix( a / 2, b + 1, c ) + a % 3
EndFunc
Function Real Scale( Real x, Integer k ) naked
	Return x * k + 0.5
EndFunc
Function Integer Bump( Integer& r, Integer by ) naked
	r := r + by
	Return r * 2
EndFunc
Function Integer MixHere( Integer a, Integer b, Integer c )
	If a < 2
		Return a * 7 + b - c
	EndIf
	Return MixHere( a / 2, b + 1, c ) + a % 3
EndFunc
Function Integer main( String argument )
	Integer crossed := 0
	Integer here := 0
	Real scaled := 0.0
	Integer kept := 5
	Integer bumped := 0
	Integer n := 0
	While n < 3000
		crossed := ( crossed * 31 + Mix( n, n % 17, -n ) ) % 1000003
		here := ( here * 31 + MixHere( n, n % 17, -n ) ) % 1000003
		scaled := scaled + Scale( n * 0.25, n % 5 )
		bumped := bumped + Bump( kept, n % 4 )
		n += 1
	EndWhile
	Trace( String( crossed == here ) + " " + String( crossed ) )
	Trace( String( scaled ) + " " + String( kept ) + " " + String( bumped ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // True is -1; the sums were worked out apart (the same loop in another language).
  EXPECT_EQ(run.trace, (Lines{"-1 909375", "2252250. 4505 13527000"})) << run.Describe();
}

// The stack grows inside a call from object code (deep recursion) and the code runs on in the
// grown stack; later calls, entered without mapping again while nothing moved, must find it
// where it is now.
TEST(NakedEntryPrograms, CallsAfterTheStackGrewAndBetweenOtherCrossings) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Depth( Integer n, Integer acc ) naked
	If n == 0
		Return acc
	EndIf
	Integer below := Depth( n - 1, ( acc * 3 + n ) % 1000003 )
	Return below + n % 2
EndFunc
Function Integer DepthHere( Integer n, Integer acc )
	Integer odd := 0
	While n > 0
		acc := ( acc * 3 + n ) % 1000003
		odd += n % 2
		n -= 1
	EndWhile
	Return acc + odd
EndFunc
Function Integer Twice( Integer n ) naked
	Return n * 2
EndFunc
Function Real Half( Real x ) naked
	Return x / 2.0
EndFunc
Function Integer main( String argument )
	Integer crossed := 0
	Integer here := 0
	Real r := 7.75
	Integer n := 0
	While n < 40
		Integer deep := 20 + n * n * 40
		crossed := ( crossed * 31 + Depth( deep, n ) + Twice( 21 ) ) % 1000003
		here := ( here * 31 + DepthHere( deep, n ) + 42 ) % 1000003
		r := Half( r ) + 3.0
		n += 1
	EndWhile
	Trace( String( crossed == here ) + " " + String( crossed ) + " " + String( r ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), 1u) << run.Describe();
  EXPECT_EQ(run.trace[0].substr(0, 3), "-1 ") << run.Describe();
}
