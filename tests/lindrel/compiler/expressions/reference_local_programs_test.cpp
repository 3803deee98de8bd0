// Whole programs for object-code locals declared as references: bound at their declaration to
// what the initialiser names, stored through, rebound with "::=", read through everywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using Lines = std::vector<std::string>;

namespace {

// One row of the table below: a complete program is built around its statements, so a new
// behaviour is covered by adding a row, with no new test function.
struct ReferenceCase {
  // Becomes the last part of the test's name, so it must be unique in the table and, as gtest
  // requires, hold only letters, digits and underscores.
  const char* name;
  // Starts with a line break, which ends the header of main, and finishes with one, so the
  // appended "Return 0" gets its own line.
  const wchar_t* body;  // the statements of main before "Return 0"
  // One entry for each Trace call that runs, in order. A Real is written as String( ) gives it, so
  // 1.0 appears as "1.".
  Lines trace;
};

// Put in front of every case. Bump and SetText write to the caller's variable, while Twice changes
// only its own parameter: with x at 3, Bump( r ) leaves x at 103 and Twice( r ) returns 206
// without moving it. MakePoint and Greeting return fresh objects, for the case that binds
// references to call results.
const wchar_t kHelpers[] = LR"(
Function Integer Bump( Integer& v )
	v += 100
	Return v
EndFunc
Function Integer Twice( Integer v )
	v := v * 2
	Return v
EndFunc
Function Integer SetText( String& s )
	s := s + "!"
	Return 0
EndFunc
Class Point
Public
	Integer x
	Integer y
	Function Integer Sum( )
		Return x + y
	EndFunc
EndClass
Function Point MakePoint( Integer v )
	Point p
	p.x := v
	p.y := v * 2
	Return p
EndFunc
Function String Greeting( Integer n )
	Return "hi" + String( n )
EndFunc
)";

// The traces tell a store from a rebind by printing both variables. In IntegerRebinds, "r ::= w"
// moves the binding, so "r := 40" gives "3 40"; a plain store would have given "40 1". In
// IntegerStoresThrough x goes 9, 14, 28, 27, then q writes 12 and r + q reads the same x twice,
// 24. In CallResultsStayWhileNamed n is 10 + 20 plus the four characters of "hi22", 34, and the
// rebound p sums 4 + 8.
const ReferenceCase kCases[] = {
    {"IntegerStoresThrough", LR"(
	Integer x := 3
	Integer& r := x
	r := 9
	Trace( String( x ) + " " + String( r ) )
	r += 5
	r *= 2
	r -= 1
	Trace( String( x ) )
	Reference<Integer> q := x
	q := 12
	Trace( String( x ) + " " + String( r + q ) )
)",
     {"9 9", "27", "12 24"}},
    {"IntegerRebinds", LR"(
	Integer x := 3
	Integer w := 1
	Integer& r := x
	r ::= w
	r := 40
	Trace( String( x ) + " " + String( w ) )
	Reference<Integer> q := x
	q ::= w
	q := 50
	Trace( String( x ) + " " + String( w ) )
)",
     {"3 40", "3 50"}},
    {"RealAndString", LR"(
	Real a := 1.5
	Real& ra := a
	ra := ra * 3.0
	String s := "ab"
	String& rs := s
	rs := rs + "cd"
	rs += "e"
	Trace( String( a ) + " " + s + " " + String( rs.GetLength( ) ) )
)",
     {"4.5 abcde 5"}},
    {"PassedToReferenceAndValueParameters", LR"(
	Integer x := 3
	Integer& r := x
	Integer b := Bump( r )
	Integer t := Twice( r )
	String s := "hi"
	String& rs := s
	SetText( rs )
	Trace( String( x ) + " " + String( b ) + " " + String( t ) + " " + s )
)",
     {"103 103 206 hi!"}},
    {"ArrayElementAndArray", LR"(
	Array<Integer> a := { 1, 2, 3 }
	Integer& e := a[1]
	e := 20
	e += 1
	Array<Integer>& ra := a
	ra[2] := 30
	Trace( String( a[1] ) + " " + String( a[2] ) + " " + String( ra.GetLength( ) ) )
)",
     {"21 30 3"}},
    {"HashAndClassMember", LR"(
	Hash h
	h["k"] := 1
	Hash& rh := h
	rh["k"] := 5
	Point p
	p.x := 1
	p.y := 2
	Integer& m := p.x
	m := 10
	Point& rp := p
	rp.y := 7
	Trace( String( h["k"] ) + " " + String( p.x ) + " " + String( rp.Sum( ) ) )
)",
     {"5 10 17"}},
    {"ConditionsAndReturnsReadThrough", LR"(
	Integer x := 0
	Integer& r := x
	If r
		Trace( "wrong" )
	EndIf
	r := 2
	While r < 5
		r += 1
	EndWhile
	Trace( String( x ) + " " + String( Twice( r ) ) )
)",
     {"5 10"}},
    {"FreshBindingEachPass", LR"(
	Array<Integer> a := { 1, 2, 3 }
	Integer i := 0
	While i < 3
		Integer& e := a[i]
		e := e * 10
		i += 1
	EndWhile
	Trace( String( a[0] ) + " " + String( a[1] ) + " " + String( a[2] ) )
)",
     {"10 20 30"}},
    {"ValueWithoutStorageBindsItsOwnObject", LR"(
	Integer x := 4
	Integer& c := 7
	Integer& s := x + 1
	s := s + c
	Trace( String( x ) + " " + String( s ) + " " + String( c ) )
)",
     {"4 12 7"}},
    // A call's result lives as long as a reference names it, through later calls that make
    // objects of the same kinds.
    {"CallResultsStayWhileNamed", LR"(
	Point& p := MakePoint( 3 )
	String& s := Greeting( 1 )
	Integer n := MakePoint( 10 ).Sum( ) + Greeting( 22 ).GetLength( )
	p ::= MakePoint( 4 )
	Trace( String( p.Sum( ) ) + " " + s + " " + String( n ) )
)",
     {"12 hi1 34"}},
    {"EveryKindRebinds", LR"(
	Real a := 1.0
	Real b := 2.0
	Real& ra := a
	ra ::= b
	ra := 5.5
	String s := "s"
	String t := "t"
	String& rs := s
	rs ::= t
	rs += "!"
	Array<Integer> x := { 1 }
	Array<Integer> y := { 2 }
	Array<Integer>& rx := x
	rx ::= y
	rx[0] := 20
	Hash g
	Hash h
	Hash& rh := g
	rh ::= h
	rh["k"] := 9
	Point p
	Point q
	Point& rp := p
	rp ::= q
	rp.x := 4
	Trace( String( a ) + " " + String( b ) + " " + s + " " + t )
	Trace( String( x[0] ) + " " + String( y[0] ) + " " + String( h["k"] ) + " " + String( p.x ) + " " + String( q.x ) )
)",
     {"1. 5.5 s t!", "1 20 9 0 4"}},
    {"RebindsInsideALoop", LR"(
	Array<Integer> a := { 1, 2, 3 }
	Integer& e := a[0]
	Integer i := 0
	While i < 3
		e ::= a[i]
		e += 5
		i += 1
	EndWhile
	Trace( String( a[0] ) + " " + String( a[1] ) + " " + String( a[2] ) )
)",
     {"6 7 8"}},
    {"DeclaredUnboundThenRebound", LR"(
	Integer x := 2
	Integer& r
	r ::= x
	r *= 3
	Trace( String( x ) )
)",
     {"6"}},
    {"InsideACatchBlock", LR"(
	Integer x := 1
	Integer& r := x
	Try
		r := 6
		Throw( 1 )
	Catch ( Integer e )
		r ::= e
		r += 10
		Trace( String( x ) + " " + String( r ) )
	EndTry
)",
     {"6 11"}},
};

// Adds nothing to the gtest base but the parameter; each case compiles and runs its own program,
// so no state passes between cases.
class ReferenceLocalPrograms : public testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceLocalPrograms, BindsAndWorksThrough) {
  const ReferenceCase& c = GetParam();
  // The helpers are turned into a std::wstring first, because two raw wide pointers cannot be
  // joined with "+".
  const std::wstring source = std::wstring(kHelpers) + L"Function Integer main( String argument )" + c.body +
                              L"\tReturn 0\nEndFunc\n";
  const ProgramRun run = compilertest::RunProgram(source);
  // Stops here on a failed run, so that a short or empty trace is not reported as a wrong value.
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // Compares whole vectors, so an extra line fails too: in ConditionsAndReturnsReadThrough the
  // "wrong" branch must stay silent while r reads 0.
  EXPECT_EQ(run.trace, c.trace) << run.Describe();
}

// ValuesIn copies the rows, which is cheap and sound as their texts are literals. The prefix also
// keeps these tests in a suite apart from the plain TEST below, which shares the name but not the
// fixture.
INSTANTIATE_TEST_SUITE_P(Kinds, ReferenceLocalPrograms, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

// A reference outside every function has no storage to bind to at its declaration.
TEST(ReferenceLocalPrograms, TopLevelReferenceWithAConstantIsRefused) {
  // The program has a valid main, which leaves the declaration of g as the thing to refuse.
  const ProgramRun run = compilertest::RunProgram(LR"(
Integer& g := 5
Function Integer main( String argument )
	Return 0
EndFunc
)");
  // Must be fatal: front( ) on an empty vector is undefined.
  ASSERT_FALSE(run.errors.empty()) << run.Describe();
  // Only the first error is compared, so further ones reported after it do not matter; the wording
  // must match exactly.
  EXPECT_EQ(run.errors.front().message, "参照型変数に不正な初期値が指定されています。") << run.Describe();
}

}  // namespace
