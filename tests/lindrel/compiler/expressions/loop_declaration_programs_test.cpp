// Whole programs that declare locals inside loop bodies: each round runs the same declaration
// again, which must give a fresh variable of its type with the type's first value, whatever
// the last round left in the one before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

TEST(LoopDeclarationPrograms, EachRoundDeclaresAFreshVariable) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Function Integer main( )
	Integer i := 0
	String all := ""
	While i < 3
		Integer n
		Real r
		String s
		n += i + 1
		r += 0.5
		s += "x"
		Integer j := 0
		While j < 2
			Integer m
			m += j + n
			all := all + String( m ) + ","
			j += 1
		EndWhile
		all := all + String( n ) + s + String( r * 2.0 ) + ";"
		i += 1
	EndWhile
	Trace( all )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"1,2,1x1.;2,3,2x1.;3,4,3x1.;"}));
}

// Bodies whose locals make them scopes entered and left on every pass, many passes each: left
// by Continue, Break and an exception caught outside the loop, entered inside a method (whose
// members the body reads through its frame) and around calls, with a class object made and
// destroyed every pass, and a Catch that reads the body's locals by name.
TEST(LoopDeclarationPrograms, BodyScopesLeftEveryWayKeepTheirFrames) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Class Noted
Public
	Integer id
	Function void Noted( )
		id := 0
	EndFunc
	Function void ~Noted( )
		Trace( "~" + String( id ) )
	EndFunc
EndClass
Function Integer Depth( Integer n )
	If n == 0
		Return 0
	EndIf
	String s := "dd"
	Return Depth( n - 1 ) + s.GetLength( )
EndFunc
Class Counter
Public
	Integer count
	String log
	Function Integer Bump( Integer by, Integer times )
		Integer k := 0
		While k < times
			String piece := String( by ) + "/" + String( k )
			Integer size := piece.GetLength( )
			count := count + by * size
			log := log + piece + ","
			k += 1
		EndWhile
		Return count
	EndFunc
EndClass
Function Integer main( )
	String out := ""
	Integer i := 0
	While i < 7
		i += 1
		String w := "in" + i.Format( )
		If i == 2
			Continue
		EndIf
		Integer d := Depth( i )
		out += w + "=" + d.Format( ) + ","
		If i == 5
			Break
		EndIf
	EndWhile
	Trace( out + String( i ) )
	Integer pass := 0
	While pass < 3
		Noted first
		first.id := pass * 10 + 1
		Noted second
		second.id := pass * 10 + 2
		pass += 1
	EndWhile
	Counter c
	Trace( String( c.Bump( 3, 4 ) ) + " " + c.log + " " + String( c.count ) )
	Integer caught := 0
	Try
		Integer k := 0
		While k < 5
			String t := "t" + k.Format( )
			Integer twice := k * 2
			If twice == 6
				Throw( k )
			EndIf
			out := t
			k += 1
		EndWhile
	Catch ( Integer thrown )
		caught := thrown
	EndTry
	Trace( out + " " + String( caught ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"in1=2,in3=6,in4=8,in5=10,5", "~2", "~1", "~12", "~11", "~22",
                                                 "~21", "36 3/0,3/1,3/2,3/3, 36", "t2 3"}))
      << run.Describe();
}
