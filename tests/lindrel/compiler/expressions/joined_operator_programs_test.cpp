// Whole programs whose operators take their right operand straight from the load before them
// (a local, a member, a constant), beside the same operators on a right operand that arrives
// as a call's result: both must give the Integer's and the Real's own answers, the wrap of 64
// bits, INT64_MIN / -1, the division by zero's error and -1 / 0 for a comparison included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;

namespace {

constexpr const char* kIntegerOperators[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>",
                                             "<", "<=", ">", ">=", "==", "!="};

// What Lindrel's Integer gives for x op y (y not 0 for / and %).
int64_t Expected(const std::string& op, int64_t x, int64_t y) {
  const auto u = static_cast<uint64_t>(x), w = static_cast<uint64_t>(y);
  if (op == "+") return static_cast<int64_t>(u + w);
  if (op == "-") return static_cast<int64_t>(u - w);
  if (op == "*") return static_cast<int64_t>(u * w);
  if (op == "/") return x == INT64_MIN && y == -1 ? INT64_MIN : x / y;
  if (op == "%") return x == INT64_MIN && y == -1 ? 0 : x % y;
  if (op == "&") return x & y;
  if (op == "|") return x | y;
  if (op == "^") return x ^ y;
  if (op == "<<") return static_cast<int64_t>(u << (w & 63));
  if (op == ">>") return x >> (w & 63);
  if (op == "<") return x < y ? -1 : 0;
  if (op == "<=") return x <= y ? -1 : 0;
  if (op == ">") return x > y ? -1 : 0;
  if (op == ">=") return x >= y ? -1 : 0;
  if (op == "==") return x == y ? -1 : 0;
  return x != y ? -1 : 0;
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

// Every operator on pairs of awkward values: the right operand a local (read by the load
// itself), a call's result (pushed as a temporary) and, where it is one, a constant.
TEST(JoinedOperatorPrograms, IntegerOperatorsAgreeWhateverTheRightOperandIs) {
  const std::vector<int64_t> values = {0, 1, -1, 7, -7, 3, 64, INT64_MAX, INT64_MIN};
  std::wstring source = LR"(
Function Integer Id( Integer v )
	Return v
EndFunc
Function Integer main( )
	Integer values[9]
	values[0] := 0
	values[1] := 1
	values[2] := -1
	values[3] := 7
	values[4] := -7
	values[5] := 3
	values[6] := 64
	values[7] := 9223372036854775807
	values[8] := 1 << 63
	Integer i := 0
	While i < 9
		Integer j := 0
		While j < 9
			Integer x := values[i]
			Integer y := values[j]
)";
  std::vector<std::string> expected;
  for (const char* op : kIntegerOperators) {
    const std::string o = op;
    const bool divides = o == "/" || o == "%";
    const std::wstring guard = divides ? L"\t\t\tIf y != 0\n" : L"";
    const std::wstring end = divides ? L"\t\t\tEndIf\n" : L"";
    source += guard + L"\t\t\tTrace( ( x " + Wide(o) + L" y ).Format( ) )\n" + L"\t\t\tTrace( ( x " + Wide(o) +
              L" Id( y ) ).Format( ) )\n" + end;
  }
  source += L"\t\t\tj += 1\n\t\tEndWhile\n\t\ti += 1\n\tEndWhile\n";
  // Constants on the right, folded by nothing: x is a variable.
  source += L"\tInteger x := 1 << 63\n\tTrace( ( x / -1 ).Format( ) )\n\tTrace( ( x % -1 ).Format( ) )\n";
  source += L"\tTrace( ( x - 1 ).Format( ) )\n\tTrace( ( x < 0 ).Format( ) )\n\tReturn 0\nEndFunc\n";
  for (int64_t x : values) {
    for (int64_t y : values) {
      for (const char* op : kIntegerOperators) {
        const std::string o = op;
        if ((o == "/" || o == "%") && y == 0) continue;
        const std::string value = std::to_string(Expected(o, x, y));
        expected.push_back(value);
        expected.push_back(value);
      }
    }
  }
  for (const char* op : {"/", "%", "-", "<"}) {
    expected.push_back(std::to_string(Expected(op, INT64_MIN, std::string(op) == "-" ? 1 : std::string(op) == "<" ? 0 : -1)));
  }
  const ProgramRun run = compilertest::RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(run.trace[k], expected[k]) << "line " << k;
}

// Reals with Reals and Integers on either side: a Real comes out of arithmetic (traced scaled
// by 1024, exact for these values), -1 or 0 out of a comparison; a division by a Real zero is
// no error.
TEST(JoinedOperatorPrograms, RealAndMixedOperatorsAgreeWhateverTheRightOperandIs) {
  const std::wstring source = LR"(
Function Real RId( Real v )
	Return v
EndFunc
Function Integer Id( Integer v )
	Return v
EndFunc
Function void Show( Real r )
	Integer k := r * 1024.0
	Trace( k.Format( ) )
EndFunc
Function Integer main( )
	Real a := 2.5
	Real b := -4.0
	Integer n := 3
	Show( a + b )
	Show( a + RId( b ) )
	Show( a / b )
	Show( a / RId( b ) )
	Show( n - a )
	Show( n - RId( a ) )
	Show( a * n )
	Show( a * Id( n ) )
	Show( a * 0.5 )
	Show( n / 2.0 )
	Trace( ( a < b ).Format( ) )
	Trace( ( a < RId( b ) ).Format( ) )
	Trace( ( n >= a ).Format( ) )
	Trace( ( n >= RId( a ) ).Format( ) )
	Trace( ( a != 2.5 ).Format( ) )
	Trace( ( b == -4 ).Format( ) )
	Real zero := 0.0
	Real big := a / zero
	Trace( ( big > 1000000.0 ).Format( ) )
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(source);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"-1536", "-1536", "-640", "-640", "512", "512", "7680", "7680", "1280",
                                                 "1536", "0", "0", "-1", "-1", "0", "-1", "-1"}));
}

// A division or remainder by an Integer zero stays the Integer's error, at the operator.
TEST(JoinedOperatorPrograms, IntegerDivisionByZeroIsStillAnError) {
  for (const wchar_t* op : {L"/", L"%"}) {
    const std::wstring source = std::wstring(L"Function Integer main( )\n\tInteger x := 7\n\tInteger y := 0\n\tTrace( ( x ") +
                                op + L" y ).Format( ) )\n\tReturn 0\nEndFunc\n";
    const ProgramRun run = compilertest::RunProgram(source);
    EXPECT_NE(run.failure.find("零除算エラー"), std::string::npos) << run.Describe();
    EXPECT_TRUE(run.trace.empty());
  }
}

// Stores of a local or a constant into variables of every width, by := and by the compound
// operators, beside the same stores of a call's result (which the Integer itself narrows):
// the width's wrap, a Real destination taking an Integer, and a division by zero still failing.
TEST(JoinedOperatorPrograms, StoresOfLoadedNumbersKeepTheDestinationsWidth) {
  const std::wstring source = LR"(
Function Integer Id( Integer v )
	Return v
EndFunc
Function Real RId( Real v )
	Return v
EndFunc
Function Integer main( )
	Integer hundred := 100
	Int8 a := 100
	Int8 b := 100
	a += hundred
	b += Id( hundred )
	Trace( a.Format( ) + " " + b.Format( ) )
	Uint8 u := 250
	Uint8 v := 250
	u += 10
	v += Id( 10 )
	Trace( u.Format( ) + " " + v.Format( ) )
	Int16 s := 0
	Int16 t := 0
	s -= 40000
	t -= Id( 40000 )
	Trace( s.Format( ) + " " + t.Format( ) )
	Int8 p := 1
	Int8 q := 1
	p := 300
	q := Id( 300 )
	Trace( p.Format( ) + " " + q.Format( ) )
	Integer m := 1 << 62
	Integer n := 1 << 62
	m *= 4
	n *= Id( 4 )
	Trace( m.Format( ) + " " + n.Format( ) )
	Integer r := -7
	r %= 3
	Integer w := -7
	w /= 2
	Trace( r.Format( ) + " " + w.Format( ) )
	Real x := 1.5
	Real y := 1.5
	x *= hundred
	y *= Id( hundred )
	Real z := 0.0
	z := 3
	Real h := 10.0
	h /= 4
	Integer k := x + y + z * 1000 + h * 100000
	Trace( k.Format( ) )
	Integer zero := 0
	Integer d := 5
	d /= zero
	Trace( "not reached" )
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(source);
  EXPECT_EQ(run.trace, (std::vector<std::string>{"72 72", "4 4", "-7232 -7232", "44 44", "0 0", "-1 -3", "253300"}));
  EXPECT_NE(run.failure.find("零除算エラー"), std::string::npos) << run.Describe();
}

// Stores of an operator's outcome (the store joined to the operator), beside the same values
// through a call: the destination's width, a compound store, a Real outcome into an Integer
// (converted by the Integer), and a division by zero in the compound store still failing.
TEST(JoinedOperatorPrograms, StoresOfAnOperatorsOutcomeKeepTheDestinationsWidth) {
  const std::wstring source = LR"(
Function Integer Id( Integer v )
	Return v
EndFunc
Function Integer main( )
	Integer hundred := 100
	Int8 a := 0
	Int8 b := 0
	a := hundred * 3
	b := Id( hundred * 3 )
	Trace( a.Format( ) + " " + b.Format( ) )
	Uint8 u := 250
	Uint8 v := 250
	u += hundred - 40
	v += Id( hundred - 40 )
	Trace( u.Format( ) + " " + v.Format( ) )
	Integer m := 1 << 62
	m := m * 4 + hundred
	Integer w := 7
	w -= hundred % 7 - 2
	Trace( m.Format( ) + " " + w.Format( ) )
	Real x := 0.5
	x := x * hundred + 0.25
	Integer k := 0
	k := x * 2.0
	Integer y := 0
	y := x * 4
	Trace( k.Format( ) + " " + y.Format( ) )
	Integer zero := 0
	Integer d := 5
	d /= zero * 2
	Trace( "not reached" )
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(source);
  EXPECT_EQ(run.trace, (std::vector<std::string>{"44 44", "54 54", "100 7", "101 201"}));
  EXPECT_NE(run.failure.find("零除算エラー"), std::string::npos) << run.Describe();
}

// Stores of a loaded number into an element by a local index go into the element itself, beside
// the same stores through a call's index: an Int8 array's element, a Real element taking an
// Integer, an element of an Array, and an index past the end failing the same way.
TEST(JoinedOperatorPrograms, StoresIntoElementsKeepTheElementsWidth) {
  const std::wstring source = LR"(
Option loose type
Function Integer Id( Integer v )
	Return v
EndFunc
Function Integer main( )
	Int8 a[3]
	Real r[3]
	Array b
	b.Push( 5 )
	Integer j := 1
	Integer big := 300
	a[j] := big
	a[Id( 2 )] := big
	a[j] += 100
	a[Id( 2 )] += 100
	r[j] := 3
	r[j] *= 2.5
	b[0] += j
	Integer rj := r[j] * 10
	Trace( a[j].Format( ) + " " + a[2].Format( ) + " " + rj.Format( ) + " " + b[0].Format( ) )
	Integer k := 7
	a[k] := 1
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(source);
  EXPECT_EQ(run.trace, (std::vector<std::string>{"400 400 75 6"}));
  EXPECT_FALSE(run.failure.empty());
  const std::wstring general = source.substr(0, source.find(L"\ta[k] := 1")) + L"\ta[Id( k )] := 1\n\tReturn 0\nEndFunc\n";
  const ProgramRun reference = compilertest::RunProgram(general);
  EXPECT_EQ(reference.failure, run.failure);
}

// Elements by a computed index read straight from a local or a constant, beside the same index
// as a call's result: reads and writes of an Integer array and an Array, and an index past the
// end failing with the same message either way.
TEST(JoinedOperatorPrograms, ElementsByALoadedIndexAreTheElementsOfThatIndex) {
  const std::wstring source = LR"(
Option loose type
Function Integer Id( Integer v )
	Return v
EndFunc
Function Integer main( )
	Integer a[5]
	Array b
	Integer i := 0
	While i < 5
		a[i] := i * 10
		b.Push( i * 100 )
		i += 1
	EndWhile
	Integer j := 3
	a[j] += 7
	b[j] := b[Id( j )] + 1
	Trace( a[j].Format( ) + " " + a[Id( j )].Format( ) + " " + a[4].Format( ) )
	Integer bj := b[j]
	Integer b1 := b[1]
	Trace( bj.Format( ) + " " + b1.Format( ) )
	Integer k := 9
	Trace( a[k].Format( ) )
	Return 0
EndFunc
)";
  const ProgramRun run = compilertest::RunProgram(source);
  EXPECT_EQ(run.trace, (std::vector<std::string>{"37 37 40", "301 100"}));
  EXPECT_NE(run.failure.find("main"), std::string::npos) << run.Describe();
  const std::wstring general = source.substr(0, source.find(L"\tTrace( a[k]")) + L"\tTrace( a[Id( k )].Format( ) )\n\tReturn 0\nEndFunc\n";
  const ProgramRun reference = compilertest::RunProgram(general);
  EXPECT_EQ(reference.failure, run.failure);
}

// Conditions made of comparisons on call results, joined by && and ||: each truth decides its
// jump where it lies, in an If, a While's head and an expression whose value is kept, and each
// character takes the branches its own comparisons say.
TEST(JoinedOperatorPrograms, TruthsOfCallResultsJumpAsTheirComparisonsSay) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Id( Integer v )
	Return v
EndFunc
Function Integer main( )
	String s := "a*b[c]d"
	Integer i := 0
	While i < s.GetLength( )
		Integer c := s.Char( i )
		Integer kept := 0
		If c != 42 && s.Char( i ) != 91
			kept += 1
		EndIf
		If s.Char( i ) == 97 || s.Char( i ) == 93
			kept += 10
		EndIf
		Integer both := s.Char( i ) >= 98 && s.Char( i ) <= 99
		Integer either := s.Char( i ) == 42 || Id( c ) == 91
		Trace( kept.Format( ) + " " + both.Format( ) + " " + either.Format( ) )
		i += 1
	EndWhile
	Integer at := 0
	While at < s.GetLength( ) && s.Char( at ) != 91
		at += 1
	EndWhile
	Trace( at.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  std::vector<std::string> expected;
  const std::string s = "a*b[c]d";
  for (char c : s) {
    const int kept = (c != '*' && c != '[' ? 1 : 0) + (c == 'a' || c == ']' ? 10 : 0);
    const bool both = c >= 'b' && c <= 'c';
    const bool either = c == '*' || c == '[';
    expected.push_back(std::to_string(kept) + " " + (both ? "-1" : "0") + " " + (either ? "-1" : "0"));
  }
  expected.push_back("3");
  EXPECT_EQ(run.trace, expected);
}
