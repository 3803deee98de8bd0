// Whole programs that enter the same functions many times: the first entry of a function reads
// its parameter list from the code, later ones take what was read then. Every entry must bind
// the same arguments to the same names, in a frame whose names a lookup by name finds (locals
// load by name inside a Catch), whatever the kinds of the parameters and of the arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/memory/script_limits.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;

TEST(FunctionEntryPrograms, RepeatedEntriesBindTheSameParametersByPositionAndByName) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Tak( Integer x, Integer y, Integer z )
	If y < x
		Return Tak( Tak( x - 1, y, z ), Tak( y - 1, z, x ), Tak( z - 1, x, y ) )
	EndIf
	Return z
EndFunc
; Names out of their sorted order, read by name inside the Catch.
Function Integer Mix( Integer zeta, String mid, Real alpha, Integer beta )
	Integer local := zeta * 2
	Try
		Throw( 1 )
	Catch ( Integer caught )
		Integer scaled := alpha * 4.0
		Trace( mid + " " + String( zeta + beta + local + caught ) + " " + String( scaled ) )
	EndTry
	Return zeta - beta
EndFunc
Class Counter
Public
	Integer count
	Function Integer Bump( Integer by, Integer times )
		Integer k := 0
		While k < times
			count := count + by
			k += 1
		EndWhile
		Return count
	EndFunc
EndClass
Function Integer main( )
	Trace( String( Tak( 12, 8, 4 ) ) )
	Integer k := 0
	Integer ten := 10
	Real half := 0.5
	While k < 3
		Trace( String( Mix( k, "m", half * k, ten ) ) )
		k += 1
	EndWhile
	Counter a
	Counter b
	a.Bump( 2, 3 )
	b.Bump( 5, 1 )
	Trace( String( a.Bump( 1, 1 ) ) + " " + String( b.Bump( 10, 2 ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"5", "m 11 0", "-10", "m 14 2", "-9", "m 17 4", "-8", "7 25"}));
}

// A recursion without end still meets the call-depth limit, on every entry after the first.
TEST(FunctionEntryPrograms, EndlessRecursionStopsAtTheDepthLimit) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Down( Integer n, Integer m )
	Return Down( n + 1, m ) + 1
EndFunc
Function Integer main( )
	Trace( String( Down( 0, 1 ) ) )
	Return 0
EndFunc
)");
  EXPECT_NE(run.failure.find("スタックオーバーフロー例外が発生しました"), std::string::npos) << run.Describe();
  EXPECT_TRUE(run.trace.empty());
}

// The depth limit the host sets is the one every way of calling meets, read when the call is
// made: a function and a method, each given Integers and given a Real, recurse 60 deep under a
// limit of 300 namespaces and fail past it.
TEST(FunctionEntryPrograms, RecursionMeetsTheDepthLimitTheHostSet) {
  const std::wstring program = LR"(
Function Integer Down( Integer n )
	If n == 0
		Return 0
	EndIf
	Return Down( n - 1 ) + 1
EndFunc
Function Integer DownReal( Real x, Integer n )
	If n == 0
		Return 0
	EndIf
	Return DownReal( x * 0.5, n - 1 ) + 1
EndFunc
Class Walker
Public
	Function Integer Down( Integer n, Integer step )
		If n == 0
			Return 0
		EndIf
		Walker other
		Return other.Down( n - step, step ) + 1
	EndFunc
	Function Integer DownReal( Real x, Integer n )
		If n == 0
			Return 0
		EndIf
		Walker other
		Return other.DownReal( x * 0.5, n - 1 ) + 1
	EndFunc
EndClass
Function Integer main( )
	Walker w
	Trace( String( CALL ) )
	Return 0
EndFunc
)";
  struct Case {
    const wchar_t *call;
    const char *deep;
  };
  const Case cases[] = {
      {L"Down( DEPTH )", "function of an Integer"},
      {L"DownReal( 1.5, DEPTH )", "function of a Real"},
      {L"w.Down( DEPTH, 1 )", "method of Integers"},
      {L"w.DownReal( 1.5, DEPTH )", "method of a Real"},
  };
  SSystem::ScriptLimits limits;
  limits.maxCallDepth = 300;
  SSystem::SetScriptLimits(limits);
  for (const Case &one : cases) {
    for (const bool past : {false, true}) {
      std::wstring call = one.call;
      call.replace(call.find(L"DEPTH"), 5, past ? L"400" : L"60");
      std::wstring source = program;
      source.replace(source.find(L"CALL"), 4, call);
      const ProgramRun run = compilertest::RunProgram(source);
      if (past) {
        EXPECT_NE(run.failure.find("スタックオーバーフロー例外が発生しました"), std::string::npos)
            << one.deep << "\n" << run.Describe();
      } else {
        ASSERT_TRUE(run.Ok()) << one.deep << "\n" << run.Describe();
        EXPECT_EQ(run.trace, (std::vector<std::string>{"60"})) << one.deep;
      }
    }
  }
  SSystem::SetScriptLimits(SSystem::ScriptLimits{});
}

// Arguments made of variables are copies of their values: a callee that changes its parameter
// leaves the caller's variable (a local, a global, a member; Integer, narrow Integer, Real) as
// it was, and a copy keeps its variable's width.
TEST(FunctionEntryPrograms, ArgumentsOfVariablesAreCopiesOfTheirValues) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Integer g := 7
Class Holder
Public
	Integer m
	Real r
EndClass
Function Integer Spoil( Integer v, Real w )
	v := v * 10
	w := w * 10.0
	Integer k := w
	Return v + k
EndFunc
Function Int8 Narrow( )
	Int8 n := 100
	Return n
EndFunc
Function Integer main( )
	Integer a := 3
	Real b := 0.5
	Holder h
	h.m := 4
	h.r := 1.5
	Int8 small := 120
	Trace( String( Spoil( a, b ) ) + " " + String( a ) + " " + String( b * 2.0 ) )
	Trace( String( Spoil( g, h.r ) ) + " " + String( g ) + " " + String( h.r * 2.0 ) )
	Trace( String( Spoil( h.m, b ) ) + " " + String( h.m ) )
	Trace( String( Spoil( small, b ) ) + " " + String( small ) )
	Integer hundred := 100
	Trace( String( Narrow( ) + hundred ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"35 3 1.", "85 7 3.", "45 4", "1205 120", "72"}));
}

// Functions of Integer parameters called with values worked out for the call take them as their
// parameters where they stand: each result agrees with the same function given a String
// parameter too (whose calls bind each argument), a callee's changes to its parameters stay its
// own, the parameters are found by name inside a Catch, and an argument of a narrow width is
// bound as a full Integer.
TEST(FunctionEntryPrograms, IntegerParametersTakenWhereTheArgumentsStandAgreeWithBoundOnes) {
  const std::wstring mul = LR"(
	a := a * b
	b += 1
	Try
		Throw( 1 )
	Catch ( Integer caught )
		Return a + b + caught
	EndTry
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(L"Function Integer Mul( Integer a, Integer b )" + mul +
                                                  L"Function Integer MulS( Integer a, Integer b, String s )" + mul + LR"(
Integer g := 7
Int8 tiny := 100
Function Integer Grow( Integer v )
	v += 120
	Return v
EndFunc
Function Int8 Narrow( )
	Int8 n := 100
	Return n
EndFunc
Function Integer main( )
	Integer x := 6
	Integer i := 0
	String line := ""
	While i < 4
		line := line + String( Mul( x, i ) ) + "," + String( MulS( x, i, "s" ) ) + "," + String( Mul( x + i, g - i ) ) + "," + String( MulS( x + i, g - i, "s" ) ) + ";"
		i += 1
	EndWhile
	Trace( line + " " + String( x ) + " " + String( g ) )
	Trace( String( Grow( tiny ) ) + " " + String( Grow( tiny + 0 ) ) + " " + String( Grow( Narrow( ) ) ) + " " + String( tiny ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"2,2,51,51;9,9,50,50;16,16,47,47;23,23,42,42; 6 7", "220 220 220 100"}));
}
