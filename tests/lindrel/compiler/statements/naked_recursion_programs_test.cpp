// Naked recursion as whole programs: calls nested in their own arguments, tail and non-tail
// self-calls, mutual recursion, a recursion deep enough to make the stack grow many times, one
// without end that must stop at the stack's limit, and throws from deep inside a recursion
// caught at its top. Each value comes out wrong if a call, a frame's entry or exit, an
// argument's load or a return the machine runs as one step left a register, a stack word or sp
// other than its instructions one by one would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/naked_program_rows.h"

using compilertest::ExpectValues;
using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

TEST(NakedRecursionPrograms, RecursionsOfEveryShapeGiveTheirValues) {
  ExpectValues({
      {"Tak: three calls in the arguments of a fourth", LR"(
Function Integer Tak( Integer x, Integer y, Integer z ) naked
	If y < x
		Return Tak( Tak( x - 1, y, z ), Tak( y - 1, z, x ), Tak( z - 1, x, y ) )
	EndIf
	Return z
EndFunc
Function Integer F( ) naked
	Return Tak( 12, 8, 4 ) * 100 + Tak( 18, 12, 6 )
EndFunc
)",
       "507"},
      {"Ackermann: a call in its own argument, two of three in tail position", LR"(
Function Integer Ack( Integer m, Integer n ) naked
	If m == 0
		Return n + 1
	EndIf
	If n == 0
		Return Ack( m - 1, 1 )
	EndIf
	Return Ack( m - 1, Ack( m, n - 1 ) )
EndFunc
Function Integer F( ) naked
	Return Ack( 2, 3 ) * 1000 + Ack( 3, 4 )
EndFunc
)",
       "9125"},
      {"a flood fill through a pointer, four calls a cell", LR"(
Function Integer Fill( Integer* g, Integer x, Integer y, Integer w, Integer h ) naked
	If x < 0 || y < 0 || x >= w || y >= h
		Return 0
	EndIf
	Integer at := y * w + x
	If g[at] != 0
		Return 0
	EndIf
	g[at] := 2
	Return 1 + Fill( g, x + 1, y, w, h ) + Fill( g, x - 1, y, w, h ) + Fill( g, x, y + 1, w, h ) + Fill( g, x, y - 1, w, h )
EndFunc
Function Integer F( ) naked
	Integer g[30]
	Integer i := 0
	While i < 30
		g[i] := 0
		If i % 7 == 3
			g[i] := 1
		EndIf
		i += 1
	EndWhile
	Integer first := Fill( &g[0], 0, 0, 6, 5 )
	Return first * 100 + Fill( &g[0], 5, 4, 6, 5 )
EndFunc
)",
       "2300"},
      {"mutual recursion through a function defined after its caller", LR"(
Prototype Integer Even( Integer n ) naked
Function Integer Odd( Integer n ) naked
	If n == 0
		Return 0
	EndIf
	Return Even( n - 1 )
EndFunc
Function Integer Even( Integer n ) naked
	If n == 0
		Return 1
	EndIf
	Return Odd( n - 1 )
EndFunc
Function Integer F( ) naked
	Return Even( 1000 ) * 100 + Odd( 777 ) * 10 + Even( 5 )
EndFunc
)",
       "110"},
      {"a recursion 20,000 deep, the stack grown under it", LR"(
Function Integer Sum( Integer n ) naked
	If n == 0
		Return 0
	EndIf
	Return n + Sum( n - 1 )
EndFunc
Function Integer F( ) naked
	Return Sum( 20000 ) + Sum( 3 )
EndFunc
)",
       "200010006"},
  });
}

TEST(NakedRecursionPrograms, RecursionWithoutEndStopsAtTheStacksLimit) {
  const ProgramRun run = RunProgram(LR"(
Function Integer Down( Integer n, Integer m ) naked
	Return Down( n + 1, m ) + 1
EndFunc
Function Integer main( )
	Trace( Down( 0, 1 ).Format( ) )
	Return 0
EndFunc
)");
  EXPECT_NE(run.failure.find("スタックオーバーフロー例外が発生しました"), std::string::npos) << run.Describe();
  EXPECT_TRUE(run.trace.empty());
}

TEST(NakedRecursionPrograms, AThrowDeepInARecursionIsCaughtAtItsTop) {
  // The Catch reads what the frames left before the throw; the recursion after it starts on the
  // stack the Try began with.
  const ProgramRun run = RunProgram(LR"(
Class Naked Deep
Public
	Integer depth
EndClass
Function Integer Dig( Integer n, Integer limit ) naked throw( Deep )
	If n == limit
		Deep d
		d.depth := n
		Throw d
	EndIf
	Return Dig( n + 1, limit ) + 1
EndFunc
Function Integer Probe( Integer limit ) naked throw( Deep )
	Integer tries := 0
	Try
		tries += 1
		Return Dig( 0, limit )
	Catch ( Deep e )
		Return e.depth * 10 + tries
	EndTry
	Return -1
EndFunc
Function Integer main( )
	Trace( Probe( 500 ).Format( ) )
	Trace( Probe( 3 ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"5001", "31"})) << run.Describe();
}
