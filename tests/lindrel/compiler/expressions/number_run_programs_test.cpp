// Whole programs whose statements are runs of number steps on locals and constants (a store of
// an expression, a comparison with its jump), each beside the same statement with one operand
// arriving as a call's result, which takes the steps one by one: every operator on awkward
// values in both operand orders, nested expressions, a local of another kind, and the
// division by zero's error, all with the same outcome.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

const std::wstring kIdentities = LR"(
Function Integer Id( Integer v )
	Return v
EndFunc
Function Real RId( Real v )
	Return v
EndFunc
)";

// A body whose indexes are written `a[I( i )]`: each index through a call (`a[Id( i )]`), which
// takes the steps one by one, or written directly (`a[i]`), which a run takes.
std::wstring IndexesByCalls(std::wstring body) {
  for (size_t at = body.find(L"[I( "); at != std::wstring::npos; at = body.find(L"[I( ", at)) {
    body.replace(at + 1, 1, L"Id");
  }
  return body;
}
std::wstring DirectIndexes(std::wstring body) {
  for (size_t at = body.find(L"[I( "); at != std::wstring::npos; at = body.find(L"[I( ", at)) {
    const size_t close = body.find(L" )]", at);
    body = body.substr(0, at + 1) + body.substr(at + 4, close - at - 4) + body.substr(close + 2);
  }
  return body;
}

}  // namespace

// Each operator stored into a local (`r := x op y`) and, for comparisons, as an If's condition,
// beside `r := x op Id( y )`: the two lines of each pair agree, for every pair of values.
TEST(NumberRunPrograms, StoredOperatorsAndConditionsAgreeWithTheStepByStepPath) {
  const char* operators[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>",
                             "<", "<=", ">", ">=", "==", "!="};
  std::wstring source = kIdentities + LR"(
Function Integer main( )
	Integer values[7]
	values[0] := 0
	values[1] := -1
	values[2] := 7
	values[3] := -3
	values[4] := 64
	values[5] := 9223372036854775807
	values[6] := 1 << 63
	Integer i := 0
	While i < 7
		Integer j := 0
		While j < 7
			Integer x := values[i]
			Integer y := values[j]
			Integer r := 0
			Integer q := 0
)";
  for (const char* op : operators) {
    const std::wstring o = Wide(op);
    const bool divides = o == L"/" || o == L"%";
    const bool compares = o == L"<" || o == L"<=" || o == L">" || o == L">=" || o == L"==" || o == L"!=";
    if (divides) source += L"\t\t\tIf y != 0\n";
    source += L"\t\t\tr := x " + o + L" y\n\t\t\tq := x " + o + L" Id( y )\n";
    source += L"\t\t\tTrace( r.Format( ) + \" \" + q.Format( ) )\n";
    if (compares) {
      source += L"\t\t\tr := 0\n\t\t\tIf x " + o + L" y\n\t\t\t\tr := 1\n\t\t\tEndIf\n";
      source += L"\t\t\tq := 0\n\t\t\tIf x " + o + L" Id( y )\n\t\t\t\tq := 1\n\t\t\tEndIf\n";
      source += L"\t\t\tTrace( r.Format( ) + \" \" + q.Format( ) )\n";
    }
    if (divides) source += L"\t\t\tEndIf\n";
  }
  source += L"\t\t\tj += 1\n\t\tEndWhile\n\t\ti += 1\n\tEndWhile\n\tReturn 0\nEndFunc\n";
  const ProgramRun run = compilertest::RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // 49 pairs; 16 lines each, 2 fewer for the 7 pairs with y = 0, 6 more for the comparisons.
  ASSERT_EQ(run.trace.size(), 49u * 22u - 7u * 2u);
  for (size_t k = 0; k < run.trace.size(); ++k) {
    const std::string& line = run.trace[k];
    const size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    EXPECT_EQ(line.substr(0, space), line.substr(space + 1)) << "line " << k;
  }
  // A few pinned by hand, so that both paths agreeing on a wrong answer shows too.
  EXPECT_EQ(run.trace[0], "0 0");  // 0 + 0
  const std::wstring pinned = kIdentities + LR"(
Function Integer main( )
	Integer a := 7
	Integer b := -3
	Integer big := 1 << 63
	Integer r := 0
	r := a - b
	Trace( r.Format( ) )
	r := b - a
	Trace( r.Format( ) )
	r := a / b
	Trace( r.Format( ) )
	r := a % b
	Trace( r.Format( ) )
	r := b >> 1
	Trace( r.Format( ) )
	r := big / -1
	Trace( r.Format( ) )
	r := big - 1
	Trace( r.Format( ) )
	r := a < b
	Trace( r.Format( ) )
	r := ( a - b ) * ( a + b ) / ( b - 1 ) - a % ( 2 - b )
	Trace( r.Format( ) )
	Return 0
EndFunc
)";
  const ProgramRun hand = compilertest::RunProgram(pinned);
  ASSERT_TRUE(hand.Ok()) << hand.Describe();
  EXPECT_EQ(hand.trace, (std::vector<std::string>{"10", "-10", "-2", "1", "-2", "-9223372036854775808",
                                                  "9223372036854775807", "0", "-12"}));
}

// Reals and Integers mixed in runs: a Real comes out, a comparison of a Real with an Integer
// decides a loop, a Real stored into an Integer goes to the Integer's own conversion, and a
// compound store into a narrow Integer wraps at its width.
TEST(NumberRunPrograms, MixedNumbersAndNarrowDestinationsKeepTheirRules) {
  const std::wstring source = kIdentities + LR"(
Function Integer main( )
	Real x := 0.5
	Integer n := 0
	Real sum := 0.0
	While x < 4
		sum := sum + x * n - 1
		x := x + 0.5
		n += 1
	EndWhile
	Integer k := sum * 8
	Trace( k.Format( ) + " " + n.Format( ) )
	Integer t := 0
	t := x * 2.5
	Integer u := Id( 0 )
	u := RId( x ) * 2.5
	Trace( t.Format( ) + " " + u.Format( ) )
	Int8 w := 100
	Integer step := 30
	w += step * 2
	Int8 w2 := 100
	w2 += Id( step * 2 )
	Uint8 v := 5
	v -= step - 20
	Uint8 v2 := 5
	v2 -= Id( step - 20 )
	Trace( w.Format( ) + " " + w2.Format( ) + " " + v.Format( ) + " " + v2.Format( ) )
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // x = 0.5 .. 3.5 with n = 0 .. 6: the products sum to 56, less 7: 49, by 8: 392.
  EXPECT_EQ(run.trace, (std::vector<std::string>{"392 7", "10 10", "32 32 251 251"}));
}

// Runs whose locals are not numbers, or whose operator fails, take the steps one by one: a
// String's + and comparison, and an Integer division by zero reported as the operator's error.
TEST(NumberRunPrograms, OtherKindsAndFailuresTakeTheStepByStepPath) {
  const std::wstring texts = LR"(
Function Integer main( )
	String a := "ab"
	String b := "cd"
	String s := ""
	s := a + b
	If a < b
		s := s + a
	EndIf
	Trace( s )
	Integer zero := 0
	Integer d := 5
	d := d / zero + 1
	Trace( "not reached" )
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(texts);
  EXPECT_EQ(run.trace, (std::vector<std::string>{"abcdab"}));
  EXPECT_NE(run.failure.find("零除算エラー"), std::string::npos) << run.Describe();
}

// Elements of local arrays by a computed index inside runs: a bubble sort's comparison and
// swap, elements of a typed array made on first touch, a narrow element's width and an Array's
// String element (left to the steps one by one), beside the same through a call's index; an
// index past the end fails with the same message either way.
TEST(NumberRunPrograms, ElementsOfLocalArraysAreTheElementsOfThatIndex) {
  const std::wstring source = kIdentities + LR"(
Option loose type
Function Integer main( )
	Integer a[6]
	Int8 narrow[2]
	Array b
	Array words
	words.Push( "x" )
	Integer i := 0
	While i < 6
		a[i] := ( i * 5 + 3 ) % 7
		b.Push( 6 - i )
		i += 1
	EndWhile
	Integer n := 6
	Integer j := 0
	Integer t := 0
	i := 0
	While i < n
		j := 0
		While j < n - 1 - i
			If a[j] > a[j + 1]
				t := a[j]
				a[j] := a[j + 1]
				a[j + 1] := t
			EndIf
			If b[Id( j )] > b[Id( j + 1 )]
				t := b[Id( j )]
				b[Id( j )] := b[Id( j + 1 )]
				b[Id( j + 1 )] := t
			EndIf
			j += 1
		EndWhile
		i += 1
	EndWhile
	String line := ""
	i := 0
	While i < n
		line := line + a[i].Format( ) + b[i].Format( )
		i += 1
	EndWhile
	Trace( line )
	Integer k := 1
	Integer big := 200
	narrow[k] := big
	narrow[k] += big
	narrow[Id( 0 )] := big
	narrow[Id( 0 )] += big
	Integer z := 0
	words[z] := words[z] + "y"
	String word := words[z]
	Trace( narrow[k].Format( ) + " " + narrow[0].Format( ) + " " + a[1].Format( ) + " " + word )
	Integer far := 6
	a[far] := 1
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(source);
  ASSERT_TRUE(run.Compiled()) << run.Describe();
  // a: 3 1 6 4 2 0 sorted; b: 6 5 4 3 2 1 sorted.
  EXPECT_EQ(run.trace, (std::vector<std::string>{"011223344566", "400 400 1 xy"}));
  EXPECT_FALSE(run.failure.empty());
  const std::wstring general = source.substr(0, source.find(L"\ta[far] := 1")) + L"\ta[Id( far )] := 1\n\tReturn 0\nEndFunc\n";
  const ProgramRun reference = compilertest::RunProgram(general);
  EXPECT_EQ(reference.failure, run.failure);
}

// Conditions joined by && and || inside runs (the jump that skips the second comparison pushes
// the first one's truth), as conditions and as values, for every outcome, beside the same with
// a call's operand; and runs of statements whose second one leaves the number path: the first
// one's store is kept once, and a failure is caught as the step's own.
TEST(NumberRunPrograms, ShortCircuitsAndAFailureInsideARunKeepTheirOrder) {
  const std::wstring source = kIdentities + LR"(
Function Integer main( )
	Integer values[3]
	values[0] := -2
	values[1] := 0
	values[2] := 5
	Integer i := 0
	While i < 3
		Integer j := 0
		While j < 3
			Integer a := values[i]
			Integer b := values[j]
			Integer r := 0
			Integer q := 0
			If a < b && b > 0
				r := 1
			EndIf
			If a < Id( b ) && Id( b ) > 0
				q := 1
			EndIf
			If a == b || b < 0
				r += 2
			EndIf
			If a == Id( b ) || Id( b ) < 0
				q += 2
			EndIf
			Integer s := a < b && b > 0
			Integer t := a < Id( b ) && Id( b ) > 0
			Integer u := a == b || b < 0
			Integer w := a == Id( b ) || Id( b ) < 0
			Trace( r.Format( ) + " " + q.Format( ) + " " + s.Format( ) + " " + t.Format( ) + " " + u.Format( ) + " " + w.Format( ) )
			j += 1
		EndWhile
		i += 1
	EndWhile
	Integer x := 1
	Integer y := 0
	Integer zero := 0
	Try
		x := x + 10
		y := x / zero
		x := 99
	Catch( Integer code, String text )
		Trace( "caught" )
	EndTry
	Trace( x.Format( ) + " " + y.Format( ) )
	Real half := 2.5
	Integer k := 0
	x := x + 10
	k := half
	Integer m := Id( 0 )
	m := RId( half )
	Trace( x.Format( ) + " " + k.Format( ) + " " + m.Format( ) )
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  std::vector<std::string> expected;
  const int64_t values[] = {-2, 0, 5};
  for (int64_t a : values) {
    for (int64_t b : values) {
      const bool both = a < b && b > 0, either = a == b || b < 0;
      const std::string r = std::to_string((both ? 1 : 0) + (either ? 2 : 0));
      const std::string s = both ? "-1" : "0", u = either ? "-1" : "0";
      expected.push_back(r + " " + r + " " + s + " " + s + " " + u + " " + u);
    }
  }
  expected.push_back("caught");
  expected.push_back("11 0");
  ASSERT_EQ(run.trace.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<std::string>(run.trace.begin(), run.trace.end() - 1), expected);
  // A Real stored into an Integer is the Integer's conversion, after the store before it.
  const std::string last = run.trace.back();
  EXPECT_EQ(last.substr(0, 3), "21 ");
  EXPECT_EQ(last.substr(3, last.find(' ', 3) - 3), last.substr(last.find(' ', 3) + 1)) << last;
}

// Members of the this object inside runs, in a method: read, stored into by := and a compound
// operator, an Int8 member's width, a member array's elements and a String member left to the
// steps one by one, beside the same through a call's operand; and the same method on an object
// of a derived class, whose members stand after its base's.
TEST(NumberRunPrograms, MembersOfTheThisObjectAreTheObjectsOwn) {
  const std::wstring source = kIdentities + LR"(
Class Base
Public
	Integer pad
	String name
EndClass
Class Counter : Public Base
Public
	Integer n
	Real r
	Int8 small
	Integer a[3]
	Function void Step( Integer k )
		n := n * 3 + k
		r := r + n / 2.0
		small += k * 50
		a[k % 3] += n
		If n > 20 && a[0] >= 0
			n -= 20
		EndIf
		name := name + "x"
	EndFunc
	Function void StepByCalls( Integer k )
		n := n * Id( 3 ) + Id( k )
		r := r + n / RId( 2.0 )
		small += Id( k * 50 )
		a[Id( k % 3 )] += Id( n )
		If n > Id( 20 ) && a[Id( 0 )] >= Id( 0 )
			n -= Id( 20 )
		EndIf
		name := name + "x"
	EndFunc
	Function String Show( )
		Integer half := r * 2
		Return n.Format( ) + " " + half.Format( ) + " " + small.Format( ) + " " + a[0].Format( ) + " " + a[1].Format( ) + " " + a[2].Format( ) + " " + name
	EndFunc
EndClass
Function Integer main( )
	Counter c
	Counter d
	Integer k := 0
	While k < 5
		c.Step( k )
		d.StepByCalls( k )
		k += 1
	EndWhile
	Trace( c.Show( ) )
	Trace( d.Show( ) )
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), 2u);
  EXPECT_EQ(run.trace[0], run.trace[1]);
  // n after each step: 0, 1, 5, 18, 58 - 20.
  EXPECT_EQ(run.trace[0].substr(0, run.trace[0].find(' ')), "38");
  EXPECT_EQ(run.trace[0].substr(run.trace[0].rfind(' ') + 1), "xxxxx");
}

// Members of class objects in variables inside runs (`c.n := c.n * 3 + k`): read, stored into
// by := and compound operators, an Int8 member's width, a Real member given an Integer's
// quotient, a String member left to the steps one by one, through a local object, a reference
// to one and a base class's reference to a derived object (whose members stand after the
// base's), beside the same through a call's operand; an Integer member given a Real, and a
// division by a member that is 0, as the steps one by one give them.
TEST(NumberRunPrograms, MembersOfObjectsInVariablesAreTheObjectsOwn) {
  const std::wstring body = LR"(
	While k < 6
		c.n := c.n * 3 + I( k )
		c.r := c.r + c.n / I( 4 )
		c.small += I( k ) * 50
		If c.n > I( 20 ) && c.pad >= I( 0 )
			c.n -= I( 20 )
		EndIf
		c.name := c.name + "x"
		held.n += c.n % I( 7 )
		b.pad := b.pad * 2 + held.n - I( k )
		k += 1
	EndWhile
	Trace( c.n.Format( ) + " " + String( c.r ) + " " + c.small.Format( ) + " " + c.name + " " + d.n.Format( ) + " " + d.pad.Format( ) )
	c.n := c.r * I( 2 )
	Trace( c.n.Format( ) )
	Try
		c.n := k / ( c.pad - c.pad + I( 0 ) )
	Catch ( String failure )
		Trace( "caught" )
	EndTry
	Return 0
EndFunc
)";
  const std::wstring head = kIdentities + LR"(
Function Integer I( Integer v )
	Return v
EndFunc
Class Base
Public
	Integer pad
	String name
EndClass
Class Counter : Public Base
Public
	Integer n
	Real r
	Int8 small
EndClass
Function Integer main( )
	Counter c
	Counter d
	Counter& held := d
	Base& b := d
	Integer k := 0
)";
  std::wstring direct = body;
  for (size_t at = direct.find(L"I( "); at != std::wstring::npos; at = direct.find(L"I( ", at)) {
    const size_t close = direct.find(L" )", at);
    direct = direct.substr(0, at) + direct.substr(at + 3, close - at - 3) + direct.substr(close + 2);
  }
  const ProgramRun byCalls = compilertest::RunProgram(head + body);
  const ProgramRun byRuns = compilertest::RunProgram(head + direct);
  ASSERT_TRUE(byCalls.Ok()) << byCalls.Describe();
  ASSERT_TRUE(byRuns.Ok()) << byRuns.Describe();
  EXPECT_EQ(byRuns.trace, byCalls.trace) << byRuns.Describe();
  ASSERT_EQ(byRuns.trace.size(), 3u) << byRuns.Describe();
  EXPECT_EQ(byRuns.trace, (std::vector<std::string>{"99 48. 110 xxxxxx 14 87", "96", "caught"}));
}

// Runs that end with operands for the instruction after them: arguments worked out from locals
// and constants (in their order), a returned expression, a variable passed by value, recursion
// on such arguments, and a String argument left to the steps one by one.
TEST(NumberRunPrograms, OperandsLeftForACallOrAReturnAreInTheirOrder) {
  const std::wstring source = kIdentities + LR"(
Function Integer Mix( Integer a, Integer b, Integer c )
	Return a * b - c
EndFunc
Function Real Half( Real x )
	Return x / 2.0 + 0.25
EndFunc
Function Integer Tak( Integer x, Integer y, Integer z )
	If y < x
		Return Tak( Tak( x - 1, y, z ), Tak( y - 1, z, x ), Tak( z - 1, x, y ) )
	EndIf
	Return z
EndFunc
Function String Greet( String who, Integer times )
	Return who + times.Format( )
EndFunc
Function Integer main( )
	Integer x := 5
	Integer y := 3
	Integer z := 4
	Real r := 2.5
	Integer k := Half( r + 1.0 ) * 4
	String name := "n"
	Trace( Mix( x - 1, y, z ).Format( ) + " " + Mix( y, z * 2, x ).Format( ) + " " + k.Format( ) )
	Trace( Tak( 9, 6, 3 ).Format( ) + " " + Tak( x + 4, y * 2, z - 1 ).Format( ) + " " + Greet( name, x - y ) )
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"8 19 8", "6 6 n2"}));
}

// Elements of typed Integer, Real and narrow arrays written by runs and then reached every other
// way: by reference (a reference parameter), by the members, by a copy of the array, by a
// typed assignment, by a value of another kind, and read again by runs afterwards. The same
// program with every index through a call takes none of the runs: the two print the same.
TEST(NumberRunPrograms, TypedArrayElementsKeepTheirValuesWhateverReachesThem) {
  // `into` := the first `count` elements of `array`, each followed by a comma.
  auto Listed = [](const wchar_t* array, const wchar_t* count, const wchar_t* into) {
    const std::wstring a = array, n = count, s = into;
    return L"\t" + s + L" := \"\"\n\ti := 0\n\tWhile i < " + n + L"\n\t\t" + s + L" := " + s + L" + " + a +
           L"[I( i )].Format( ) + \",\"\n\t\ti += 1\n\tEndWhile\n";
  };
  const std::wstring body = LR"(
Function Integer Bump( Integer& v )
	v += 100
	Return 0
EndFunc
Function Integer Twice( Real& v )
	v *= 2.0
	Return 0
EndFunc
Function Integer main( )
	Integer a[8]
	Real r[4]
	Int16 w[3]
	Integer i := 0
	While i < 6
		a[I( i )] := i * i - 10
		i += 1
	EndWhile
	Bump( a[I( 2 )] )
	a[I( 2 )] += 1
	Integer k := 3
	Bump( a[I( k )] )
	a[I( k )] -= 1
	i := 0
	While i < 4
		r[I( i )] := i + 0.5
		r[I( i )] *= 3
		i += 1
	EndWhile
	Twice( r[I( 1 )] )
	r[I( 1 )] += 0.25
	w[I( 1 )] := 40000
	w[I( 2 )] := 1000
	w[I( 2 )] *= 100
	String s := ""
	String t := ""
)" + Listed(L"a", L"8", L"s") + LR"(
	Trace( s + " " + a.GetLength( ).Format( ) + " " + a.Find( 91 ).Format( ) )
	Integer reals := ( r[0] + r[1] * 100 + r[3] * 10000 ) * 4
	Trace( reals.Format( ) + " " + w[1].Format( ) + " " + w[2].Format( ) )
	Integer b[8]
	b := a
	a[I( 0 )] := 77
	b[I( 1 )] += a[I( 0 )]
	a.Swap( 4, 5 )
	a[I( 4 )] += 1000
)" + Listed(L"a", L"6", L"s") + LR"(
)" + Listed(L"b", L"6", L"t") + LR"(
	Trace( s + " " + t )
	a.Remove( 1, 2 )
	a[I( 1 )] *= 2
	Integer n := a.GetLength( )
)" + Listed(L"a", L"n", L"s") + LR"(
	Trace( s )
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(DirectIndexes(body));
  ASSERT_TRUE(run.Ok()) << run.Describe();
  const ProgramRun reference = compilertest::RunProgram(kIdentities + IndexesByCalls(body));
  ASSERT_TRUE(reference.Ok()) << reference.Describe();
  EXPECT_EQ(run.trace, reference.trace);
  EXPECT_EQ(run.trace, (std::vector<std::string>{"-10,-9,95,98,6,15,0,0, 8 -1", "423706 40000 100000",
                                                 "77,-9,95,98,1015,6, -10,68,95,98,6,15,", "77,196,1015,6,0,0,"}));
}

// A typed array assigned from another of its type takes the numbers the source keeps; an
// element that was handed out (by reference) stays that element and takes the value; a slot the
// source never set goes back to the first value; later stores into either array leave the other
// as it was.
TEST(NumberRunPrograms, TypedArrayAssignmentCopiesTheKeptNumbers) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Hold( Integer& v )
	v += 1
	Return 0
EndFunc
Function Integer main( )
	Integer a[5]
	Int16 v[6]
	Int16 w[6]
	Real r[3]
	Real q[3]
	Integer i := 0
	While i < 5
		a[i] := i * 20000 - 30000
		i += 1
	EndWhile
	v[1] := 7
	v[2] := 40000
	w[5] := 9
	w[2] := 1
	w := v
	v[1] := 8
	Integer b[5]
	Hold( b[3] )
	b := a
	a[0] := 1
	b[1] += 5
	r[0] := 1.5
	r[2] := -2.25
	q[1] := 9.0
	q := r
	r[2] := 4.0
	String s := ""
	i := 0
	While i < 5
		s := s + a[i].Format( ) + "/" + b[i].Format( ) + ","
		i += 1
	EndWhile
	i := 0
	While i < 6
		s := s + w[i].Format( ) + ","
		i += 1
	EndWhile
	Integer reals := ( q[0] + q[1] * 10 + q[2] * 100 + r[2] * 1000 ) * 4
	Trace( s + " " + v[1].Format( ) + " " + reals.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"1/-30000,-10000/-9995,10000/10000,30000/30000,50000/50000,"
                                                 "0,7,40000,0,0,0, 8 15106"}));
}

// Statements longer than one run takes, one after another on elements of a typed array: each
// gives what it gives step by step, whether a run took it whole, from its own first load, or
// left part of it to the steps after.
TEST(NumberRunPrograms, StatementsLongerThanARunKeepTheirValues) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer main( )
	Integer c[16]
	Integer i := 0
	While i < 16
		c[i] := i * 3 - 7
		i += 1
	EndWhile
	Integer total := 0
	i := 1
	While i < 15
		Integer n := c[i - 1] + c[i] + c[i + 1] + c[( i + 2 ) % 16] + c[( i + 3 ) % 16]
		n := n * 2 + c[( i + 4 ) % 16] - c[( i + 5 ) % 16] + c[( i + 6 ) % 16] * c[( i + 7 ) % 16] - c[( i + 8 ) % 16]
		c[i] := n % 1000
		total := ( total * 31 + n ) % 1000003
		i += 1
	EndWhile
	Trace( total.Format( ) + " " + c[7].Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"299863 459"}));
}

// The game's globals in runs: numbers of every width, typed and plain arrays and a String among
// them, an element handed out by reference, stepped by functions and changed by a call between two runs, each
// statement beside the same one with its operands arriving through calls; and an element past a
// global array's bound fails as the step-by-step path fails it.
TEST(NumberRunPrograms, GlobalsAreTheGamesOwnWhicheverPathReachesThem) {
  const std::wstring body = LR"(
Integer size := 5
Real scale := 0.5
Int8 small := 100
Integer grid[25]
Real heights[5]
Array plain
String word := "g"
Function void Fill( Integer step )
	Integer i := 0
	While i < size * size
		grid[I( i )] := ( i * step + size ) % 7 - 3
		i += 1
	EndWhile
EndFunc
Function Integer Sum( Integer row )
	Integer n := 0
	Integer x := 0
	While x < size
		If grid[I( row * size + x )] > 0 && x != row
			n += grid[I( row * size + x )] * size
		EndIf
		x += 1
	EndWhile
	heights[I( row )] := heights[I( row )] + n * scale
	small += n
	Return n
EndFunc
Function void Bump( Integer& v )
	v += size
EndFunc
Function Integer Grow( )
	size := 4
	scale := scale * 3
	Return 1
EndFunc
Function Integer main( )
	plain.Push( 10 )
	plain.Push( 2.5 )
	Fill( 3 )
	Integer total := 0
	Integer row := 0
	While row < size
		total += Sum( row ) * size - small
		row += 1
	EndWhile
	String line := total.Format( ) + " " + small.Format( )
	Grow( )
	Fill( 2 )
	row := 0
	While row < size
		total := total * 3 + Sum( row ) + plain[I( 0 )] * plain[I( 1 )]
		row += 1
	EndWhile
	Bump( grid[I( 7 )] )
	grid[I( 7 )] += 1
	word := word + "x"
	Integer h := ( heights[I( 0 )] + heights[I( 1 )] * 10 + heights[I( 3 )] * 100 ) * 4
	Trace( line + " " + total.Format( ) + " " + small.Format( ) + " " + h.Format( ) + " " + grid[I( 7 )].Format( ) + " " + word )
	Integer far := 25
	grid[I( far )] := 1
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(kIdentities + DirectIndexes(body));
  ASSERT_TRUE(run.Compiled()) << run.Describe();
  const ProgramRun reference = compilertest::RunProgram(kIdentities + IndexesByCalls(body));
  ASSERT_TRUE(reference.Compiled()) << reference.Describe();
  EXPECT_EQ(run.trace, reference.trace);
  ASSERT_EQ(run.trace.size(), 1u) << run.Describe();
  // The sums of the rows before and after the call that changes the size: 5 30 10 20 15, then
  // 12 12 20 4; the Int8 keeps seven bits.
  EXPECT_EQ(run.trace[0], "182 52 16238 100 7802 6 gx");
  EXPECT_NE(run.failure.find("配列の境界を越えています。"), std::string::npos) << run.failure;
  EXPECT_EQ(run.failure, reference.failure);
}

// A constant as an operator's right operand (`x % 6000`, `i < 3`, `x * 2.5`), which a run takes
// with its operator as one step, beside the same constant through a call, for every operator
// on awkward left values; and the shapes around it: a constant on the left (not taken so), a
// narrow destination, the operands left for a member call after the run, a division by a
// constant 0 after a statement of the same run and on its own (the same error at the same line).
TEST(NumberRunPrograms, ConstantRightOperandsAgreeWithTheStepByStepPath) {
  const char* operators[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>",
                             "<", "<=", ">", ">=", "==", "!="};
  const char* constants[] = {"0", "1", "-1", "3", "63", "9223372036854775807", "2.5", "-0.5"};
  std::wstring source = kIdentities + LR"(
Function Integer main( )
	Integer values[6]
	values[0] := 0
	values[1] := -1
	values[2] := 7
	values[3] := -3
	values[4] := 9223372036854775807
	values[5] := 1 << 63
	Integer i := 0
	While i < 6
		Integer x := values[i]
		Real f := x + 0.25
		Integer r := 0
		Integer q := 0
		Real rr := 0.0
		Real rq := 0.0
)";
  size_t perValue = 0;
  for (const char* op : operators) {
    const std::wstring o = Wide(op);
    const bool divides = o == L"/" || o == L"%";
    const bool bits = o == L"&" || o == L"|" || o == L"^" || o == L"<<" || o == L">>" || o == L"%";
    const bool compares = o == L"<" || o == L"<=" || o == L">" || o == L">=" || o == L"==" || o == L"!=";
    for (const char* constant : constants) {
      const std::wstring k = Wide(constant);
      const bool real = k.find(L'.') != std::wstring::npos;
      if ((divides && k == L"0") || (bits && real)) continue;
      const std::wstring id = real ? L"RId( " + k + L" )" : L"Id( " + k + L" )";
      for (const std::wstring left : {L"x", L"f"}) {
        if (bits && left == L"f") continue;
        if ((real || left == L"f") && !compares) {
          // A Real outcome: the two agree to the bit (a Real has no Format: its == is traced).
          source += L"\t\trr := " + left + L" " + o + L" " + k + L"\n\t\trq := " + left + L" " + o + L" " + id + L"\n";
          source += L"\t\tr := rr == rq\n\t\tTrace( r.Format( ) + \" -1\" )\n";
        } else {
          source += L"\t\tr := " + left + L" " + o + L" " + k + L"\n\t\tq := " + left + L" " + o + L" " + id + L"\n";
          source += L"\t\tTrace( r.Format( ) + \" \" + q.Format( ) )\n";
        }
        ++perValue;
        if (compares) {
          source += L"\t\tr := 0\n\t\tIf " + left + L" " + o + L" " + k + L"\n\t\t\tr := 1\n\t\tEndIf\n";
          source += L"\t\tq := 0\n\t\tIf " + left + L" " + o + L" " + id + L"\n\t\t\tq := 1\n\t\tEndIf\n";
          source += L"\t\tTrace( r.Format( ) + \" \" + q.Format( ) )\n";
          ++perValue;
        }
      }
    }
  }
  source += L"\t\ti += 1\n\tEndWhile\n\tReturn 0\nEndFunc\n";
  const ProgramRun run = compilertest::RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), 6u * perValue);
  for (size_t k = 0; k < run.trace.size(); ++k) {
    const std::string& line = run.trace[k];
    const size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    EXPECT_EQ(line.substr(0, space), line.substr(space + 1)) << "line " << k;
  }

  const std::wstring shapes = kIdentities + LR"(
Function Integer main( )
	Integer x := 7
	Integer seed := 12345
	Integer n := 0
	Integer k := 0
	While k < 3
		seed := ( seed * 1103515245 + 12345 ) % 2147483648
		n := n + ( seed >> 8 ) % 6000 - 1
		k += 1
	EndWhile
	Trace( n.Format( ) + " " + seed.Format( ) )
	Integer a := 10 - x
	Integer b := 10 % x * 3 - 1
	Trace( a.Format( ) + " " + b.Format( ) )
	Int8 w := 100
	w := w + 100
	Int8 w2 := 100
	w2 := w2 + Id( 100 )
	Trace( w.Format( ) + " " + w2.Format( ) )
	String line := "kamutorise"
	Trace( line.Middle( x % 4 * 2, x - 5 ) + " " + line.Middle( x * 2 - 10, 2 ) )
	Integer y := 0
	Try
		x := x + 10
		y := x / 0
		x := 99
	Catch( Integer code, String text )
		Trace( "caught" )
	EndTry
	Trace( x.Format( ) + " " + y.Format( ) )
	Return 0
EndFunc
)";
  const ProgramRun shaped = compilertest::RunProgram(shapes);
  ASSERT_TRUE(shaped.Ok()) << shaped.Describe();
  // The generator by hand: three rounds of the seed and the sum of the words' numbers less one.
  int64_t seed = 12345, n = 0;
  for (int round = 0; round < 3; ++round) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    n = n + (seed >> 8) % 6000 - 1;
  }
  ASSERT_EQ(shaped.trace.size(), 6u) << shaped.Describe();
  EXPECT_EQ(shaped.trace[0], std::to_string(n) + " " + std::to_string(seed));
  EXPECT_EQ(shaped.trace[1], "3 8");
  const std::string& narrow = shaped.trace[2];
  EXPECT_EQ(narrow.substr(0, narrow.find(' ')), narrow.substr(narrow.find(' ') + 1)) << narrow;
  EXPECT_EQ(shaped.trace[3], "ri to");
  EXPECT_EQ(shaped.trace[4], "caught");
  EXPECT_EQ(shaped.trace[5], "17 0");

  // A constant divisor of 0 fails as the operator's own step does, at the same line.
  const std::wstring byConstant = kIdentities + LR"(
Function Integer main( )
	Integer d := 5
	d := d / 0 + 1
	Return 0
EndFunc
)";
  const std::wstring byCall = kIdentities + LR"(
Function Integer main( )
	Integer d := 5
	d := d / Id( 0 ) + 1
	Return 0
EndFunc
)";
  const ProgramRun constantRun = compilertest::RunProgram(byConstant);
  const ProgramRun callRun = compilertest::RunProgram(byCall);
  EXPECT_NE(constantRun.failure.find("零除算エラー"), std::string::npos) << constantRun.Describe();
  EXPECT_EQ(constantRun.failure, callRun.failure);
}

// Ordering comparisons of texts inside runs (`If name == "qty"`, `t := a < b`): String variables,
// a reference to one and String constants on either side, beside the same comparison with one
// side arriving as a call's result, which takes the steps one by one; both give the String's own
// order (unit by unit, a prefix first) for every pair and operator, as a jump and as a store.
TEST(NumberRunPrograms, TextComparisonsAgreeWithTheStepByStepPath) {
  const std::vector<std::wstring> values = {L"", L"a", L"ab", L"b", L"Z", L"\u3042\u3044"};
  const std::vector<std::wstring> operators = {L"==", L"!=", L"<", L"<=", L">", L">="};
  // The truth of each operator on the order of two texts, as the String orders them.
  auto holds = [](size_t op, const std::wstring &p, const std::wstring &q) {
    const int order = p.compare(q) < 0 ? -1 : p.compare(q) > 0 ? 1 : 0;
    const bool truths[] = {order == 0, order != 0, order < 0, order <= 0, order > 0, order >= 0};
    return truths[op];
  };
  std::wstring body;
  std::string expected;
  for (const std::wstring &x : values) {
    for (const std::wstring &y : values) {
      body += L"\ta := \"" + x + L"\"\n\tb := \"" + y + L"\"\n";
      for (size_t o = 0; o < operators.size(); ++o) {
        const std::wstring &op = operators[o];
        // The forms' operands: a and b, r (b) and a, a and y, x and b.
        for (const bool truth : {holds(o, x, y), holds(o, y, x), holds(o, x, y), holds(o, x, y)}) {
          expected += truth ? "1-1" : "00";
        }
        // Each form once in a run and once with its right (or left) side through T( ).
        const std::wstring forms[][2] = {{L"a " + op + L" b", L"a " + op + L" T( b )"},
                                         {L"r " + op + L" a", L"T( r ) " + op + L" a"},
                                         {L"a " + op + L" \"" + y + L"\"", L"a " + op + L" T( \"" + y + L"\" )"},
                                         {L"\"" + x + L"\" " + op + L" b", L"T( \"" + x + L"\" ) " + op + L" b"}};
        for (const auto &form : forms) {
          for (int path = 0; path < 2; ++path) {
            const std::wstring out = path == 0 ? L"runs" : L"steps";
            body += L"\tIf " + form[path] + L"\n\t\t" + out + L" += \"1\"\n\tElse\n\t\t" + out + L" += \"0\"\n\tEndIf\n";
            body += L"\tt := " + form[path] + L"\n\t" + out + L" += t.Format( )\n";
          }
        }
      }
    }
  }
  const ProgramRun run = compilertest::RunProgram(LR"(
Function String T( String v )
	Return v
EndFunc
Function Integer main( )
	String runs := ""
	String steps := ""
	String a
	String b
	String& r
	r ::= b
	Integer t := 0
)" + body + LR"(
	Trace( runs )
	Trace( steps )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), 2u) << run.Describe();
  EXPECT_EQ(run.trace[0], expected);
  EXPECT_EQ(run.trace[1], expected);
}

// Negations and pluses inside runs, on every kind of operand a run reads: a Real and an Integer
// local, an Int8 local (its width kept by the step-by-step path), a float local, a reference
// local (whose negation acts on the variable it names, see below), a member of the this object, a global, a worked-out
// value and a call's result, the most negative Integer (which wraps), and a negation stored back
// into its own variable; each stored, compared and handed to a call.
TEST(NumberRunPrograms, NegationsAgreeWithTheStepByStepPath) {
  const ProgramRun run = compilertest::RunProgram(kIdentities + LR"(
Real level := 1.5
Class Spring
Public
	Real k
	Real x
	Function Real Force( Real v )
		Return -k * x - 0.5 * v + +x
	EndFunc
EndClass
Function Integer main( )
	Spring s
	s.k := 3.0
	s.x := 2.0
	Real r := 2.5
	Integer i := 7
	Int8 b := -128
	Float f := 0.25
	Real& ref := r
	Integer least := -9223372036854775807 - 1
	Real got := -r * 2.0 + -ref
	Integer n := -i * 3 + -( i + 1 ) - -Id( i )
	Integer w := -b
	Integer w2 := -b + 0
	Real g := -f * 4.0 + -level
	Integer l := -least
	String out := ""
	If -r < -2.0 && -i <= -7
		out := "yes"
	EndIf
	i := -i
	Trace( String( got ) + " " + n.Format( ) + " " + w.Format( ) + " " + w2.Format( ) + " " + String( g ) + " " + l.Format( ) + " " + out + " " + i.Format( ) + " " + String( r ) + " " + String( s.Force( 1.0 ) ) + " " + String( RId( -r ) ) + " " + String( sizeof( -f ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // The reference's negation changes the Real it names (its copy is a reference): r is -2.5
  // from the first statement on, so the condition fails and RId( -r ) is 2.5. The Int8's
  // negation keeps its width as before.
  EXPECT_EQ(run.trace, (std::vector<std::string>{"-7.5 -22 0 0 -2.5 -9223372036854775808  -7 -2.5 -4.5 2.5 8"}))
      << run.Describe();
}

// A local taken at once by the operator after it (`x op 3`, `3 op y`, `x op y`), a number
// constant stored by the store after it (`n += 3`, `a[i] := 7`), and a local that is only a
// store's destination or an element's container: on Integer, narrow and Real locals, through
// reference parameters, into typed and narrow array elements, each line beside the same
// statement with an operand arriving through a call, which takes the steps one by one.
TEST(NumberRunPrograms, LocalsTakenByTheirOperatorAndStoredConstantsAgreeWithTheStepByStepPath) {
  const char* operators[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>",
                             "<", "<=", ">", ">=", "==", "!="};
  std::wstring body;
  for (const char* op : operators) {
    const std::wstring o = Wide(op);
    const bool divides = o == L"/" || o == L"%";
    // Through the reference parameters (`v` names x, `w` names y) as well as the locals.
    body += L"\tr := x " + o + L" 3\n\tq := Id( x ) " + o + L" 3\n\tTrace( r.Format( ) + \" \" + q.Format( ) )\n";
    body += L"\tr := v " + o + L" -2\n\tq := Id( v ) " + o + L" -2\n\tTrace( r.Format( ) + \" \" + q.Format( ) )\n";
    if (divides) body += L"\tIf y != 0\n";
    body += L"\tr := 7 " + o + L" y\n\tq := 7 " + o + L" Id( y )\n\tTrace( r.Format( ) + \" \" + q.Format( ) )\n";
    body += L"\tr := ( x + 1 ) " + o + L" w\n\tq := ( x + 1 ) " + o + L" Id( w )\n\tTrace( r.Format( ) + \" \" + q.Format( ) )\n";
    if (divides) body += L"\tEndIf\n";
  }
  const std::wstring source = kIdentities + LR"(
Function void Step( Integer x, Integer y, Integer& v, Integer& w )
	Integer r := 0
	Integer q := 0
)" + body + LR"(
EndFunc
Function void Stores( Integer& v, Real& f )
	Integer n := 5
	Integer n2 := Id( 5 )
	n += 3
	n2 += Id( 3 )
	n *= -4
	n2 *= Id( -4 )
	n -= 9223372036854775807
	n2 -= Id( 9223372036854775807 )
	Trace( n.Format( ) + " " + n2.Format( ) )
	Int8 b := 100
	Int8 b2 := 100
	b += 100
	b2 += Id( 100 )
	Uint8 u := 3
	Uint8 u2 := 3
	u -= 7
	u2 -= Id( 7 )
	Trace( b.Format( ) + " " + b2.Format( ) + " " + u.Format( ) + " " + u2.Format( ) )
	v += 1
	v *= 3
	f += 2
	f /= 4
	Trace( v.Format( ) + " " + String( f ) )
	v := Id( v ) + Id( 1 )
	v := Id( v ) * Id( 3 )
	f := RId( f ) + RId( 2 )
	f := RId( f ) / RId( 4 )
	Trace( v.Format( ) + " " + String( f ) )
	Real g := 0.5
	Real g2 := 0.5
	g := 2
	g2 := Id( 2 )
	g *= 3
	g2 *= Id( 3 )
	Integer k := 1
	Integer k2 := 1
	k := 2.75
	k2 := RId( 2.75 )
	Trace( String( g ) + " " + String( g2 ) + " " + k.Format( ) + " " + k2.Format( ) )
	Integer a[4]
	Int8 c[4]
	Real d[4]
	Integer a2[4]
	Int8 c2[4]
	Real d2[4]
	Integer i := 0
	While i < 4
		a[i] := 7
		a[i] += i * 3
		c[i] := 120
		c[i] += 10
		d[i] := 1
		d[i] /= 8
		a2[Id( i )] := Id( 7 )
		a2[Id( i )] += i * 3
		c2[Id( i )] := Id( 120 )
		c2[Id( i )] += Id( 10 )
		d2[Id( i )] := Id( 1 )
		d2[Id( i )] /= Id( 8 )
		i += 1
	EndWhile
	String line := ""
	i := 0
	While i < 4
		line := line + a[i].Format( ) + " " + a2[i].Format( ) + " " + c[i].Format( ) + " " + c2[i].Format( ) + " " + String( d[i] ) + " " + String( d2[i] ) + ";"
		i += 1
	EndWhile
	Trace( line )
EndFunc
Function Integer main( )
	Integer xs[4]
	xs[0] := 9
	xs[1] := -9
	xs[2] := 0
	xs[3] := 9223372036854775807
	Integer i := 0
	While i < 4
		Integer j := 0
		While j < 4
			Integer x := xs[i]
			Integer y := xs[j]
			Step( x, y, x, y )
			j += 1
		EndWhile
		i += 1
	EndWhile
	Integer v := 4
	Real f := 1.0
	Stores( v, f )
	Trace( v.Format( ) + " " + String( f ) )
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // 16 pairs: 16 operators of four lines each, two fewer for / and % where y is 0 (4 pairs).
  const size_t pairs = 16u * 64u - 4u * 4u;
  ASSERT_EQ(run.trace.size(), pairs + 7u) << run.Describe();
  for (size_t k = 0; k < pairs; ++k) {
    const std::string& line = run.trace[k];
    const size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    EXPECT_EQ(line.substr(0, space), line.substr(space + 1)) << "line " << k;
  }
  // Pinned by hand, so that both paths agreeing on a wrong answer shows too: 9 + 3, 9 + -2, 7 + 9.
  EXPECT_EQ(run.trace[0], "12 12");
  EXPECT_EQ(run.trace[1], "7 7");
  EXPECT_EQ(run.trace[2], "16 16");
  EXPECT_EQ(std::vector<std::string>(run.trace.begin() + pairs, run.trace.end()),
            (std::vector<std::string>{"9223372036854775777 9223372036854775777", "72 72 252 252", "15 0.75",
                                      "48 0.6875", "6. 6. 3 3",
                                      "7 7 130 130 0.125 0.125;10 10 130 130 0.125 0.125;13 13 130 130 0.125 0.125;"
                                      "16 16 130 130 0.125 0.125;",
                                      "48 0.6875"}))
      << run.Describe();
}

// Where a local taken by its operator is no number or the operator fails, the steps run one by
// one: a String local on either side of a comparison and of +, a division and a remainder by a
// local 0 and by a constant 0, each failing with the operator's error at its own line, as the
// same statement with an operand through a call fails.
TEST(NumberRunPrograms, LocalsTakenByTheirOperatorLeaveOtherKindsAndFailuresToTheSteps) {
  const ProgramRun texts = compilertest::RunProgram(kIdentities + LR"(
Option loose type
Function Integer main( )
	String a := "ab"
	String b := "cd"
	Integer r := 0
	r := a < b
	Integer q := "ab" < b
	Integer t := b <= "cd"
	String s := a + b
	s := s + a
	Trace( r.Format( ) + " " + q.Format( ) + " " + t.Format( ) + " " + s )
	Return 0
EndFunc
)");
  ASSERT_TRUE(texts.Ok()) << texts.Describe();
  EXPECT_EQ(texts.trace, (std::vector<std::string>{"-1 -1 -1 abcdab"}));
  const std::wstring divisions[] = {L"d := d / zero + 1", L"d := d % zero", L"d := zero / 0", L"d := 4 % zero"};
  for (const std::wstring& statement : divisions) {
    std::wstring through = statement;
    through.replace(through.find(L"zero"), 4, L"Id( zero )");
    std::string failures[2];
    for (int path = 0; path < 2; ++path) {
      const ProgramRun run = compilertest::RunProgram(kIdentities + LR"(
Function Integer main( )
	Integer zero := 0
	Integer d := 5
	)" + (path == 0 ? statement : through) + LR"(
	Trace( "not reached" )
	Return 0
EndFunc
)");
      EXPECT_TRUE(run.trace.empty()) << run.Describe();
      EXPECT_NE(run.failure.find("零除算エラー"), std::string::npos) << run.Describe();
      failures[path] = run.failure;
    }
    EXPECT_EQ(failures[0], failures[1]);
  }
}

// Members taken at once by the operator after them (`x op 3`, `7 op y`), and members that are
// only a store's destination (`n += 3`, `o.f /= 8`), as locals are taken: members of the this
// object, the game's globals, members of the object a reference parameter names and of a local
// object, each line beside the same statement with the member arriving through a call, which
// takes the steps one by one; Integer, narrow and Real members, over awkward values.
TEST(NumberRunPrograms, MembersTakenByTheirOperatorAndStoredAsPlacesAgreeWithTheStepByStepPath) {
  const char* operators[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>",
                             "<", "<=", ">", ">=", "==", "!="};
  auto pair = [](const std::wstring& tab, const std::wstring& direct, const std::wstring& through) {
    return tab + L"r := " + direct + L"\n" + tab + L"q := " + through + L"\n" + tab +
           L"Trace( r.Format( ) + \" \" + q.Format( ) )\n";
  };
  std::wstring method, outside;
  for (const char* op : operators) {
    const std::wstring o = L" " + Wide(op) + L" ";
    const bool divides = o == L" / " || o == L" % ";
    method += pair(L"\t\t", L"x" + o + L"3", L"Id( x )" + o + L"3");
    method += pair(L"\t\t", L"gx" + o + L"-2", L"Id( gx )" + o + L"-2");
    method += pair(L"\t\t", L"o.x" + o + L"5", L"Id( o.x )" + o + L"5");
    outside += pair(L"\t\t\t", L"p.x" + o + L"3", L"Id( p.x )" + o + L"3");
    if (divides) {
      method += L"\t\tIf y != 0\n";
      outside += L"\t\t\tIf p.y != 0\n";
    }
    method += pair(L"\t\t", L"7" + o + L"y", L"7" + o + L"Id( y )");
    method += pair(L"\t\t", L"( x + 1 )" + o + L"gy", L"( x + 1 )" + o + L"Id( gy )");
    method += pair(L"\t\t", L"( gx - 1 )" + o + L"o.y", L"( gx - 1 )" + o + L"Id( o.y )");
    outside += pair(L"\t\t\t", L"( p.x + 1 )" + o + L"p.y", L"( p.x + 1 )" + o + L"Id( p.y )");
    if (divides) {
      method += L"\t\tEndIf\n";
      outside += L"\t\t\tEndIf\n";
    }
  }
  const std::wstring source = kIdentities + LR"(
Integer gx := 0
Integer gy := 0
Integer gn := 5
Integer gn2 := 5
Int8 gb := 100
Int8 gb2 := 100
Class Box
Public
	Integer x
	Integer y
	Integer n
	Integer n2
	Int8 b
	Int8 b2
	Uint8 u
	Uint8 u2
	Real f
	Real f2
	Function void Step( Box& o )
		Integer r := 0
		Integer q := 0
)" + method + LR"(
	EndFunc
	Function void Stores( Box& o )
		n := 5
		n2 := Id( 5 )
		n += 3
		n2 += Id( 3 )
		n *= -4
		n2 *= Id( -4 )
		n -= 9223372036854775807
		n2 -= Id( 9223372036854775807 )
		b := 100
		b2 := Id( 100 )
		b += 100
		b2 += Id( 100 )
		u := 3
		u2 := Id( 3 )
		u -= 7
		u2 -= Id( 7 )
		Trace( n.Format( ) + " " + n2.Format( ) + " " + b.Format( ) + " " + b2.Format( ) + " " + u.Format( ) + " " + u2.Format( ) )
		f := 1.0
		f2 := RId( 1.0 )
		f += 2
		f2 += Id( 2 )
		f /= 4
		f2 /= Id( 4 )
		gn += 3
		gn2 += Id( 3 )
		gb += 100
		gb2 += Id( 100 )
		Trace( String( f ) + " " + String( f2 ) + " " + gn.Format( ) + " " + gn2.Format( ) + " " + gb.Format( ) + " " + gb2.Format( ) )
		o.n := 2.75
		o.n2 := RId( 2.75 )
		o.n += 3
		o.n2 += Id( 3 )
		o.b := 120
		o.b2 := Id( 120 )
		o.b += 10
		o.b2 += Id( 10 )
		o.f := 1
		o.f2 := Id( 1 )
		o.f /= 8
		o.f2 /= Id( 8 )
		o.n := o.n * 3 + n
		o.n2 := Id( o.n2 ) * 3 + n2
		Trace( o.n.Format( ) + " " + o.n2.Format( ) + " " + o.b.Format( ) + " " + o.b2.Format( ) + " " + String( o.f ) + " " + String( o.f2 ) )
	EndFunc
EndClass
Function Integer main( )
	Integer xs[4]
	xs[0] := 9
	xs[1] := -9
	xs[2] := 0
	xs[3] := 9223372036854775807
	Box b
	Box p
	Integer r := 0
	Integer q := 0
	Integer i := 0
	While i < 4
		Integer j := 0
		While j < 4
			b.x := xs[i]
			b.y := xs[j]
			gx := xs[i]
			gy := xs[j]
			p.x := xs[i]
			p.y := xs[j]
			b.Step( p )
)" + outside + LR"(
			j += 1
		EndWhile
		i += 1
	EndWhile
	b.Stores( p )
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // 16 operators of eight lines each for each of the 16 pairs of values; for / and %, four
  // lines fewer where y is 0 (4 pairs).
  const size_t pairs = 16u * 16u * 8u - 2u * 4u * 4u;
  ASSERT_EQ(run.trace.size(), pairs + 3u) << run.Describe();
  for (size_t k = 0; k < pairs; ++k) {
    const std::string& line = run.trace[k];
    const size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    EXPECT_EQ(line.substr(0, space), line.substr(space + 1)) << "line " << k;
  }
  // Pinned by hand, so that both paths agreeing on a wrong answer shows too: the method's first
  // lines 9 + 3, 9 + -2, 9 + 5, 7 + 9, 10 + 9, 8 + 9, then 9 - 3; main's first 9 + 3 and 10 + 9
  // after the method's 16 operators of six lines.
  EXPECT_EQ(std::vector<std::string>(run.trace.begin(), run.trace.begin() + 7),
            (std::vector<std::string>{"12 12", "7 7", "14 14", "16 16", "19 19", "17 17", "6 6"}));
  EXPECT_EQ(run.trace[96], "12 12");
  EXPECT_EQ(run.trace[97], "19 19");
  EXPECT_EQ(std::vector<std::string>(run.trace.begin() + pairs, run.trace.end()),
            (std::vector<std::string>{"9223372036854775777 9223372036854775777 72 72 252 252", "0.75 0.75 8 8 72 72",
                                      "9223372036854775795 9223372036854775795 2 2 0.125 0.125"}))
      << run.Describe();
}

// Where a member taken by its operator is no number or the operator fails, the steps run one by
// one: String members of the this object, the globals and an object on either side of a
// comparison and of +; a division and a remainder by a member 0 and by a constant 0, each
// failing with the operator's error at its own line, as the same statement through a call fails.
TEST(NumberRunPrograms, MembersTakenByTheirOperatorLeaveOtherKindsAndFailuresToTheSteps) {
  const std::wstring classes = LR"(
String ga := "ab"
String gb := "cd"
Integer gzero := 0
Class Words
Public
	String a
	String b
	Integer zero
	Integer d
	Function String Compare( Words& o )
		Integer r := a < b
		Integer s := "ab" < gb
		Integer t := o.b <= "cd"
		Integer u := o.a > ga
		String joined := a + b
		joined := joined + o.a
		Return r.Format( ) + " " + s.Format( ) + " " + t.Format( ) + " " + u.Format( ) + " " + joined
	EndFunc
	Function void Divide( Words& o )
		d := 5
		@
		Trace( "not reached" )
	EndFunc
EndClass
Function Integer main( )
	Words w
	Words v
	w.a := "ab"
	w.b := "cd"
	v.a := "ab"
	v.b := "cd"
	Trace( w.Compare( v ) )
	w.Divide( v )
	Return 0
EndFunc
)";
  auto with = [&](const std::wstring& statement) {
    std::wstring source = classes;
    source.replace(source.find(L"@"), 1, statement);
    return kIdentities + source;
  };
  const ProgramRun texts = compilertest::RunProgram(with(L"d := 1"));
  ASSERT_TRUE(texts.Ok()) << texts.Describe();
  EXPECT_EQ(texts.trace, (std::vector<std::string>{"-1 -1 -1 0 abcdab", "not reached"}));
  const std::wstring divisions[] = {L"d := d / zero + 1", L"d := d % gzero", L"d := zero / 0", L"d := 4 % o.zero",
                                    L"d := o.zero / 0", L"d := d * 2 / o.zero"};
  for (const std::wstring& statement : divisions) {
    std::wstring through = statement;
    const size_t at = through.find(L"zero");
    const size_t from = at > 0 && through[at - 1] != L' ' ? through.rfind(L' ', at) + 1 : at;
    const size_t end = at + 4;
    through = through.substr(0, from) + L"Id( " + through.substr(from, end - from) + L" )" + through.substr(end);
    std::string failures[2];
    for (int path = 0; path < 2; ++path) {
      const ProgramRun run = compilertest::RunProgram(with(path == 0 ? statement : through));
      EXPECT_EQ(run.trace.size(), 1u) << run.Describe();
      EXPECT_NE(run.failure.find("零除算エラー"), std::string::npos) << run.Describe();
      failures[path] = run.failure;
    }
    EXPECT_EQ(failures[0], failures[1]) << std::string(statement.begin(), statement.end());
  }
}
