// Whole programs on methods and functions whose parameters are Reals beside Integers and
// Strings, called again and again from loops (the later calls take their entries as read): a
// Real parameter is the callee's own number, made from a Real, an Integer, a reference or a
// member, whatever the callee then does with it, and an argument no Real parameter takes leaves
// the call as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

// A method of a Real and an Integer (the Real given an Integer, a Real constant, a Real local,
// a reference to one and another object's member), a method of a String and a Real, a
// function of two Reals that changes both and recurses: every callee's change stays its own,
// every caller's variable keeps its value, and the callee's numbers are the arguments' as
// Reals.
TEST(RealParameterPrograms, RealParametersAreTheCalleesOwnNumbers) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Class Account
Public
	Real balance
	Integer posts
	Function Integer Post( Integer cents, Real tier )
		balance := balance + cents * ( 1.0 + tier / 8.0 )
		tier := tier * 100.0
		posts += 1
		Return Integer( tier )
	EndFunc
	Function String Tag( String name, Real rate )
		rate += 0.25
		name := name + "@"
		Return name + Integer( rate * 100.0 ).Format( )
	EndFunc
EndClass
Function Real Halve( Real x, Real depth )
	x := x / 2.0
	depth -= 1.0
	If depth > 0.0
		Return Halve( x, depth )
	EndIf
	Return x
EndFunc
Function Integer main( )
	Account a
	Account b
	b.balance := 2.5
	Real r := 1.5
	Real& ref := r
	Integer whole := 3
	String name := "acc"
	String out := ""
	Integer i := 0
	While i < 3
		out := out + a.Post( 100, i ).Format( ) + "," + a.Post( -40, 0.5 ).Format( ) + "," + a.Post( 10, r ).Format( )
		out := out + "," + a.Post( 7, ref ).Format( ) + "," + a.Post( 1, b.balance ).Format( ) + "," + a.Post( whole, whole ).Format( )
		out := out + "," + a.Tag( name, r ) + "," + a.Tag( "x", i ) + ";"
		i += 1
	EndWhile
	Trace( out )
	Trace( Integer( a.balance * 1000.0 ).Format( ) + " " + a.posts.Format( ) + " " + name )
	Trace( Integer( r * 100.0 ).Format( ) + " " + Integer( ref * 100.0 ).Format( ) + " " + Integer( b.balance * 100.0 ).Format( ) + " " + whole.Format( ) )
	Real d := 3.0
	Trace( Integer( Halve( 80, d ) ).Format( ) + " " + Integer( Halve( r, 1 ) * 100.0 ).Format( ) + " " + Integer( d ).Format( ) + " " + Integer( r * 100.0 ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{
                           "0,50,150,150,250,300,acc@175,x@25;100,50,150,150,250,300,acc@175,x@125;"
                           "200,50,150,150,250,300,acc@175,x@225;",
                           "286875 18 acc", "150 150 250 3", "10 75 3 150"}))
      << run.Describe();
}

// Arguments a Real parameter does not take as a number (a text) and a String parameter given a
// Real: the calls answer as they did before they were bound in place, on the first call and on
// the calls after it.
TEST(RealParameterPrograms, ArgumentsOfOtherKindsLeaveTheCallAsBefore) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Class Meter
Public
	Real total
	Function Integer Add( Real x )
		total := total + x
		Return Integer( total * 10.0 )
	EndFunc
	Function String Say( String s, Real x )
		Return s + "/" + Integer( x ).Format( )
	EndFunc
EndClass
Function Integer main( )
	Meter m
	String out := ""
	Integer i := 0
	While i < 2
		out := out + m.Add( "2.5" ).Format( ) + " " + m.Add( 1 ).Format( ) + " " + m.Say( 1.5, 4 ) + ";"
		i += 1
	EndWhile
	Trace( out )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"25 35 1.5/4;60 70 1.5/4;"})) << run.Describe();
}

// A reference to nothing handed to a Real parameter, after calls of the same function bound in
// place: the call fails as the binding fails, where the call stands.
TEST(RealParameterPrograms, AReferenceToNothingFailsTheCall) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Function Real Twice( Real x )
	Return x * 2.0
EndFunc
Function Integer main( )
	Real& none
	Integer i := 0
	While i < 2
		Trace( Integer( Twice( i + 1 ) ).Format( ) )
		i += 1
	EndWhile
	Trace( Integer( Twice( none ) ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Compiled()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"2", "4"})) << run.Describe();
  EXPECT_EQ(run.failure, "main: 代入元のオブジェクトが存在しません。") << run.Describe();
}

// Functions of Reals called from loops with Real variables as their arguments (a local, a
// reference to one, a global, members of the this object and of another object, a parameter,
// an array's element before them): each callee changes its parameters and none of the
// callers' variables moves; a reference parameter still changes its caller's variable. A
// variable handed on before another call among the arguments is read as the outer call binds
// it, after the inner call changed it.
TEST(RealParameterPrograms, RealVariablesHandedToFunctionsKeepTheirValues) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Real level := 2.0
Function Real Mix( Real a, Real b )
	a := a * 10.0
	b := b + 1.0
	Return a + b
EndFunc
Function Real Bump( Real by )
	level := level + by
	Return by
EndFunc
Function void Grow( Real& x )
	x := x + 0.5
EndFunc
Class Tank
Public
	Real volume
	Function Real Blend( Real rate, Tank other )
		Real out := Mix( volume, rate ) + Mix( other.volume, volume )
		rate := Mix( rate, rate )
		Return out + rate
	EndFunc
EndClass
Function Integer main( )
	Tank t
	Tank u
	t.volume := 1.5
	u.volume := 4.0
	Real r := 0.25
	Real& ref := r
	Real steps[2]
	steps[1] := 3.0
	Real sum := 0.0
	String out := ""
	Integer i := 0
	While i < 3
		sum := sum + Mix( r, ref ) + Mix( level, r ) + Mix( steps[1], r ) + t.Blend( r, u )
		out := out + Integer( Mix( level, Bump( 1.0 ) ) * 10.0 ).Format( ) + ","
		Grow( r )
		i += 1
	EndWhile
	Trace( Integer( sum * 100.0 ).Format( ) + " " + out )
	Trace( Integer( r * 100.0 ).Format( ) + " " + Integer( level * 100.0 ).Format( ) + " " + Integer( t.volume * 100.0 ).Format( ) + " " + Integer( u.volume * 100.0 ).Format( ) + " " + Integer( steps[1] * 100.0 ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"42375 320,420,520,", "175 500 150 400 300"})) << run.Describe();
}

// A Real variable handed alone to a function of numbers (the call's only load: a this member,
// a local, a reference local, a global, an Integer given to a Real parameter, a recursive
// function's own parameter after it changed it) reaches it as its number: the callee halves
// its own parameter, and none of the caller's variables changes.
TEST(RealParameterPrograms, ARealVariableHandedAloneIsTheCalleesOwnNumber) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Real level := 2.0
Function Real Halve( Real x )
	x := x / 2.0
	Return x
EndFunc
Function Integer Count( Real x )
	If x < 1.0
		Return 0
	EndIf
	x := x / 2.0
	Return 1 + Count( x )
EndFunc
Class Probe
Public
	Real v
	Function Real Twice( )
		Return Halve( v ) + Halve( v )
	EndFunc
EndClass
Function Integer main( )
	Probe p
	p.v := 6.0
	Real r := 5.0
	Real& ref := r
	Integer n := 3
	Real sum := 0.0
	Integer i := 0
	While i < 3
		Real got := Halve( r ) + Halve( ref ) + Halve( level ) + Halve( n )
		sum := sum + p.Twice( ) + got
		i += 1
	EndWhile
	Trace( Integer( sum * 10.0 ).Format( ) + " " + Count( r ).Format( ) + " " + Integer( r * 100.0 ).Format( ) + " " + Integer( p.v * 100.0 ).Format( ) + " " + Integer( level * 100.0 ).Format( ) + " " + n.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // Each pass: 2.5 + 2.5 + 1.0 + 1.5, and 3.0 + 3.0 from the member; Count halves 5.0 three times.
  EXPECT_EQ(run.trace, (std::vector<std::string>{"405 3 500 600 200 3"})) << run.Describe();
}

// Real variables a run leaves for a function whose parameters mix Reals with Real references,
// Integers and Strings, the run's entries only the last of the arguments (those before them
// worked out by calls), on the first call and on the calls after it: each statement beside the
// same one with its value arguments through a call, which the steps bind one by one. A
// reference parameter still changes its caller's variable, a Real parameter is the callee's
// own, an Integer parameter given a Real variable takes its conversion.
TEST(RealParameterPrograms, RealVariablesAmongOtherParametersAgreeWithTheStepByStepPath) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Real level := 0.75
Function Real RId( Real v )
	Return v
EndFunc
Function Real Edge( Real b, Real& a, Real c )
	a := a + 1.0
	b := b * 2.0
	c := c - 0.5
	Return b * 100.0 + a * 10.0 + c
EndFunc
Function Real Mixed( Real& a, Integer n, String s, Real b, Real c )
	a := a * 2.0
	b := b + 1.0
	c := 0.0
	Return a * 1000.0 + n * 100.0 + s.GetLength( ) * 10.0 + b + c
EndFunc
Class Probe
Public
	Real v
	Real w
	Function String Both( Real x, Integer k )
		Real one := Edge( RId( x ), v, w ) + Mixed( v, k, "ab", w, x )
		Real two := Edge( RId( x ), v, RId( w ) ) + Mixed( v, k, "ab", RId( w ), RId( x ) )
		Return Integer( one ).Format( ) + " " + Integer( two ).Format( )
	EndFunc
EndClass
Function String Round( Real& r, Real& q, Integer n, Real f, Probe p, Integer steps )
	String out := ""
	Integer i := 0
	While i < 3
		If steps == 0
			out := out + Integer( Edge( RId( q ), r, q ) ).Format( ) + ","
			out := out + Integer( Mixed( r, n, "abc", q, level ) ).Format( ) + ","
			out := out + Integer( Mixed( r, f, "", f, q ) ).Format( ) + ","
			out := out + Integer( Edge( RId( f ), q, level ) ).Format( ) + ","
		Else
			out := out + Integer( Edge( RId( q ), r, RId( q ) ) ).Format( ) + ","
			out := out + Integer( Mixed( r, n, "abc", RId( q ), RId( level ) ) ).Format( ) + ","
			out := out + Integer( Mixed( r, f, "", RId( f ), RId( q ) ) ).Format( ) + ","
			out := out + Integer( Edge( RId( f ), q, RId( level ) ) ).Format( ) + ","
		EndIf
		out := out + Integer( r * 100.0 ).Format( ) + " " + Integer( q * 100.0 ).Format( ) + " " + Integer( f * 100.0 ).Format( ) + ";"
		i += 1
	EndWhile
	Return out + p.Both( f, n ) + " " + Integer( p.v * 100.0 ).Format( ) + " " + Integer( p.w * 100.0 ).Format( ) + " " + Integer( level * 100.0 ).Format( )
EndFunc
Function Integer main( )
	Integer k := 0
	While k < 2
		Probe p
		p.v := 0.5
		p.w := 1.25
		Real r := 0.5
		Real q := 2.5
		Trace( Round( r, q, 3, 2.75, p, k ) )
		k += 1
	EndWhile
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), 2u) << run.Describe();
  EXPECT_EQ(run.trace[0], run.trace[1]);
  // The first round by hand (Integer( ) rounds): Edge( 2.5, r = 0.5 -> 1.5, 2.5 ) = 500 + 15 + 2;
  // Mixed( r = 1.5 -> 3.0, 3, "abc", 2.5, 0.75 ) = 3000 + 300 + 30 + 3.5; Mixed( r = 3.0 -> 6.0,
  // 2.75 -> 3, "", 2.75, 2.5 ) = 6000 + 300 + 3.75; Edge( 2.75, q = 2.5 -> 3.5, 0.75 ) = 550 + 35
  // + 0.25.
  EXPECT_EQ(run.trace[0].substr(0, run.trace[0].find(';')), "517,3334,6304,585,600 350 275") << run.Describe();
}
