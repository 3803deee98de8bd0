// Whole programs on methods of class objects called on variables, elements and references,
// with Integer parameters, and on the numbers they return stored into variables, members and
// elements: the receiver is the object itself seen through its variable's view (a base class's
// members of a derived object, an element of an array of objects), a parameter is the callee's
// own, a returned number takes its destination's width and kind, and a call on a reference to
// nothing fails as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

const wchar_t kClasses[] = LR"(
Class Base
Public
	Integer a
	Function Integer Scaled( Integer k )
		Return a * k
	EndFunc
EndClass
Class Counter : Public Base
Public
	Integer n
	Int8 small
	Function Integer Add( Integer k, Integer times )
		n := n + k * times
		k += 100
		Return n + k
	EndFunc
	Function Integer Sum( Integer m )
		If m == 0
			Return 0
		EndIf
		Return m + Sum( m - 1 )
	EndFunc
	Function Real Half( )
		Return n / 2.0
	EndFunc
EndClass
Class Tally
Public
	Integer t
	Function Integer Times( Integer k )
		t += k
		Return t * k
	EndFunc
EndClass
Class Both : Public Counter, Public Tally
Public
	Integer own
EndClass
)";

}  // namespace

// Methods called on a local object, on a base class's reference to it, on an element of an array
// of objects in a loop (the first pass reads the callee's entry, the later ones take it as read),
// recursively on this and on an object of two bases (the second base's members after the
// first's): each works on the object's own members through the caller's view, and a parameter
// the callee changes is not the caller's variable.
TEST(MethodCallProgram, ReceiversAreTheObjectsThemselvesAndParametersTheCalleesOwn) {
  const ProgramRun run = RunProgram(std::wstring(kClasses) + LR"(
Function Integer main( )
	Counter c
	Counter cs[2]
	Base& b := c
	c.a := 7
	Integer k := 3
	Integer got := c.Add( k, 2 )
	Trace( got.Format( ) + " " + k.Format( ) + " " + c.n.Format( ) )
	got := b.Scaled( 5 )
	Trace( got.Format( ) )
	got := c.Scaled( 2 ) + c.Sum( 4 )
	Trace( got.Format( ) )
	cs[1].a := 2
	Integer i := 0
	While i < 3
		got := cs[1].Add( i, 3 ) + cs[1].Scaled( i )
		i += 1
	EndWhile
	Trace( got.Format( ) + " " + cs[1].n.Format( ) + " " + cs[0].n.Format( ) + " " + c.n.Format( ) )
	Both two
	two.a := 100
	two.t := 5
	i := 0
	While i < 3
		got := two.Times( 2 ) + two.Add( 1, 1 )
		i += 1
	EndWhile
	Trace( got.Format( ) + " " + two.t.Format( ) + " " + two.n.Format( ) + " " + two.a.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // Add: n += k * times, then the changed k (k + 100) added to the new n.
  // The loop's last pass: n 0 -> 0 -> 3 -> 9, got 9 + 102 + 2 * 2.
  // Times: t += k, then t * k; the third pass: t 11, n 3.
  EXPECT_EQ(run.trace, (std::vector<std::string>{"109 3 6", "35", "24", "115 9 0 6", "126 11 3 100"}));
}

// Methods called through reference parameters (a reference to the caller's reference, each with
// its base's view): the second base's member of an object of two bases, members a derived class
// overrides (reached from the base's reference) and one it inherits, given Integers and Reals,
// in loops whose later passes take the entries as read; each reaches the object's own member.
TEST(MethodCallProgram, CallsThroughReferenceParametersReachTheObjectsOwnMember) {
  const ProgramRun run = RunProgram(std::wstring(kClasses) + LR"(
Class Shape
Public
	Integer hits
	Prototype Integer Area( Integer k )
	Prototype Real Grown( Real by )
	Function Integer Hit( Integer k )
		hits += k
		Return hits
	EndFunc
EndClass
Class Square : Public Shape
Public
	Prototype Integer Area( Integer k )
	Prototype Real Grown( Real by )
EndClass
Class Tile : Public Tally, Public Square
Public
	Prototype Integer Area( Integer k )
EndClass
Function Integer Shape::Area( Integer k )
	Return k
EndFunc
Function Real Shape::Grown( Real by )
	Return by
EndFunc
Function Integer Square::Area( Integer k )
	Return k * k
EndFunc
Function Real Square::Grown( Real by )
	Return by * 2.0 + hits
EndFunc
Function Integer Tile::Area( Integer k )
	Return k * 1000 + t
EndFunc
Function Integer Tick( Tally& t, Integer k )
	Return t.Times( k )
EndFunc
Function Integer Measure( Shape& s, Integer k, Real by )
	Real g := s.Grown( by )
	Return s.Area( k ) + s.Hit( 1 ) * 100000 + g * 10
EndFunc
Function Integer main( )
	Both two
	Tile tile
	Square square
	Shape plain
	two.t := 5
	Integer got := 0
	Integer i := 0
	While i < 3
		got += Tick( two, 2 ) + Tick( tile, i )
		i += 1
	EndWhile
	Trace( got.Format( ) + " " + two.t.Format( ) + " " + tile.t.Format( ) )
	i := 1
	While i < 3
		Trace( Measure( tile, i, 0.5 ).Format( ) + " " + Measure( square, i, 1.5 ).Format( ) + " " + Measure( plain, i, 2.5 ).Format( ) )
		i += 1
	EndWhile
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // Times: t += k, then t * k. two: t 7, 9, 11 (14 + 18 + 22); tile: t 0, 1, 3 (0 + 1 + 6).
  // Measure i: Area, the hits after one more (a hundred thousand each) and ten times Grown,
  // taken before the hit: the tile's own Area (k * 1000 + its t, 3) with the square's Grown
  // (by * 2 + hits); the square's Area (k * k) and Grown; the base's (k, by).
  EXPECT_EQ(run.trace, (std::vector<std::string>{"61 11 3", "101013 100031 100026", "202023 200044 200027"}))
      << run.Describe();
}

// A returned number stored by := or a compound operator into an Integer, a Real, an Integer
// given a Real (its own conversion), an Int8 member (which wraps at its width) and an element;
// a call on a reference to nothing fails as before, and the program goes on.
TEST(MethodCallProgram, ReturnedNumbersTakeTheirDestinationsKindAndWidth) {
  const ProgramRun run = RunProgram(std::wstring(kClasses) + LR"(
Function Integer main( )
	Counter c
	Counter& none
	Integer got := c.Add( 3, 2 )
	Real h := c.Half( )
	Integer whole := c.Add( 1, 1 ) / 2.0
	Integer rounded := c.Half( )
	c.small := c.Add( 20, 5 )
	got += c.Sum( 3 )
	got *= c.Sum( 2 )
	Integer v[3]
	v[1] := c.Sum( 5 )
	v[2] -= c.Scaled( 4 ) + 1
	Trace( String( h ) + " " + whole.Format( ) + " " + rounded.Format( ) + " " + c.small.Format( ) + " " + got.Format( ) + " " + v[1].Format( ) + " " + v[2].Format( ) )
	Try
		got := none.Scaled( 1 )
	Catch ( String failure )
		Trace( "caught" )
	EndTry
	Trace( got.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // n: 6, then 7 (Add( 1, 1 ) answers 108, halved 54; 3.5 taken as 4), then 107 (Add( 20, 5 )
  // answers 227, 99 in the Int8); got (6 + 103 + 6) * 3.
  EXPECT_EQ(run.trace, (std::vector<std::string>{"3. 54 4 99 345 15 -1", "caught", "345"})) << run.Describe();
}

// Calls the in-place path looks up and then leaves to the general one, whose record it takes:
// Integers into a Real parameter, on an object of two bases through each base's view (the
// second base's member after the first's), and a method of no parameters after them; a call on a
// reference to nothing, looked up by nobody, still fails as before.
TEST(MethodCallProgram, CallsLeftToTheGeneralPathAfterTheirLookUpReachTheirOwnMember) {
  const ProgramRun run = RunProgram(std::wstring(kClasses) + LR"(
Class Scale
Public
	Integer s
	Function Integer By( Integer k, Real f )
		s += k
		Return s * f
	EndFunc
EndClass
Class Pair : Public Counter, Public Scale
Public
	Integer own
EndClass
Function Integer main( )
	Pair p
	Scale& view := p
	Counter& none
	p.n := 4
	Integer got := 0
	Integer i := 0
	While i < 3
		got += p.By( i, 2 ) + view.By( 1, i ) + p.Add( i, 1 )
		i += 1
	EndWhile
	Real h := p.Half( )
	Trace( got.Format( ) + " " + p.s.Format( ) + " " + p.n.Format( ) + " " + String( h ) )
	Try
		got := none.Half( )
	Catch ( String failure )
		Trace( "caught" )
	EndTry
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // Pass i: s += i then s * 2, s += 1 then s * i, n += i then n + i + 100.
  // i 0: 0 + 0 + 104; i 1: 4 + 3 + 106; i 2: 10 + 12 + 109; n 7, s 6.
  EXPECT_EQ(run.trace, (std::vector<std::string>{"348 6 7 3.5", "caught"})) << run.Describe();
}

// String parameters among Integer ones: a variable's text, a member's (of the receiver itself),
// a reference's and a text worked out for the call (a join, a number's Format) each become the
// callee's own String, which it changes without touching the caller's; a number passed to a
// String parameter and a text to an Integer one are converted as before.
TEST(MethodCallProgram, StringParametersAreTheCalleesOwnTexts) {
  const ProgramRun run = RunProgram(LR"(
Option loose type
Class Badge
Public
	String name
	Integer uses
	Function String Pad( String s, Integer width, Integer right )
		uses += 1
		While s.GetLength( ) < width
			If right != 0
				s := "." + s
			Else
				s := s + "."
			EndIf
		EndWhile
		Return s
	EndFunc
	Function String Own( Integer width )
		Return Pad( name, width, 0 ) + "|" + Pad( uses.Format( ), 3, 1 )
	EndFunc
	Function Integer Twice( Integer k )
		Return k * 2
	EndFunc
EndClass
Function Integer main( )
	Badge l
	l.name := "ab"
	String word := "xyz"
	String& ref := word
	String out := ""
	Integer i := 0
	While i < 3
		out := out + l.Pad( word, 4 + i, i % 2 ) + " " + l.Pad( ref + "!", 6, 1 ) + " " + l.Own( 3 + i ) + ";"
		i += 1
	EndWhile
	Trace( out )
	Trace( word + " " + ref + " " + l.name + " " + l.uses.Format( ) )
	Trace( l.Pad( 7, 3, 1 ) + " " + l.Twice( "21" ).Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{
                           "xyz. ..xyz! ab.|..3;..xyz ..xyz! ab..|..7;xyz... ..xyz! ab...|.11;",
                           "xyz xyz ab 12", "..7 42"}))
      << run.Describe();
}
