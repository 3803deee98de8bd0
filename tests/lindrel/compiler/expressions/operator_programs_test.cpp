// Whole programs with the binary operators of object code on mixed values: the prelude's
// native classes choose the operator, the runtime's objects compute it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using Lines = std::vector<std::string>;

namespace {

ProgramRun RunMain(const wchar_t* body) {
  const std::wstring source = std::wstring(L"Function Integer main( )\n") + body + L"\n\tReturn 0\nEndFunc\n";
  return compilertest::RunProgram(source.c_str());
}

std::string Narrow(const wchar_t* text) {
  std::string out;
  for (const wchar_t* p = text; *p != 0; ++p) out.push_back(static_cast<char>(*p));
  return out;
}

// A main body and the lines it traces.
struct TraceRow {
  const wchar_t* body;
  Lines trace;
};

template <size_t N>
void ExpectTraces(const TraceRow (&rows)[N]) {
  for (const TraceRow& row : rows) {
    const ProgramRun run = RunMain(row.body);
    ASSERT_TRUE(run.Ok()) << Narrow(row.body) << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << Narrow(row.body);
  }
}

}  // namespace

TEST(OperatorPrograms, MixedOperandsInObjectCode) {
  const TraceRow rows[] = {
      // Integer on the left: a String right operand is read as its number.
      {L"\tInteger i := 4\n\tInteger j := i + \"3\"\n\tTrace( j.Format( ) )", {"7"}},
      // Integer with Real gives a Real, whichever side the Integer is on.
      {L"\tInteger i := 4\n\tReal r := i + 0.5\n\tIf r == 4.5\n\t\tTrace( \"4.5\" )\n\tEndIf", {"4.5"}},
      {L"\tInteger i := 3\n\tReal h := 0.5\n\tReal r := h + i\n\tIf r == 3.5\n\t\tTrace( \"3.5\" )\n\tEndIf", {"3.5"}},
      {L"\tInteger i := 3\n\tReal r := i / 2.0\n\tIf r == 1.5\n\t\tTrace( \"1.5\" )\n\tEndIf", {"1.5"}},
      // String + String joins and leaves the variable as it was.
      {L"\tString s := \"ab\"\n\tTrace( s + \"cd\" )\n\tTrace( s )", {"abcd", "ab"}},
      // String * Integer repeats; a negative count repeats the reversed text.
      {L"\tString s := \"ab\"\n\tTrace( s * 3 )\n\tTrace( s * -2 )\n\tTrace( s )", {"ababab", "baba", "ab"}},
      {L"\tString s := \"ab\"\n\ts *= 2\n\tTrace( s )", {"abab"}},
  };
  ExpectTraces(rows);
}

// The runtime's String defines no + with an Integer and no -: the compiler finds no operator
// instead of leaving the failure to run time.
TEST(OperatorPrograms, OperatorsTheNativeClassLacksAreCompileErrors) {
  const wchar_t* bodies[] = {
      L"\tString s := \"ab\"\n\tInteger i := 3\n\tTrace( s + i )",
      L"\tString s := \"ab\"\n\tTrace( s - \"a\" )",
  };
  for (const wchar_t* body : bodies) {
    const ProgramRun run = RunMain(body);
    ASSERT_FALSE(run.errors.empty()) << Narrow(body);
    EXPECT_EQ(run.errors[0].message, "適合する演算子オーバーロードが見つかりませんでした。") << Narrow(body);
  }
}

// A temporary object made in the part of && , || or ? : that may be skipped would be destroyed
// at the end of its scope on the path that never built it: the expression is refused. One made
// where it always runs (the left operand) is built, and destroyed once when the statement ends.
TEST(OperatorPrograms, TemporaryObjectsInBranchesOfAnExpression) {
  constexpr wchar_t kTemporaryClass[] = LR"(
Function void Note( String text ) objected
	Trace( text )
EndFunc
Class Naked T
Public
	Integer v
	Function void T( Integer x )
		v := x
	EndFunc
	Function void ~T( )
		Note( "~T" )
	EndFunc
EndClass
)";
  const auto program = [&](const wchar_t* line) {
    return std::wstring(kTemporaryClass) + L"Function Integer Go( Integer f ) naked\n" + line +
           L"\n\tNote( \"after\" )\n\tReturn 0\nEndFunc\nFunction Integer main( )\n\tGo( 1 )\n\tReturn 0\nEndFunc\n";
  };
  const wchar_t* refused[] = {
      L"\tIf f != 0 && T( 3 ).v == 3\n\t\tNote( \"yes\" )\n\tEndIf",
      L"\tIf f == 0 || T( 3 ).v == 3\n\t\tNote( \"yes\" )\n\tEndIf",
      L"\tInteger k := f != 0 ? T( 3 ).v : f",
      L"\tInteger k := f != 0 ? f : T( 3 ).v",
  };
  for (const wchar_t* line : refused) {
    const ProgramRun run = compilertest::RunProgram(program(line));
    ASSERT_FALSE(run.errors.empty()) << Narrow(line);
    EXPECT_EQ(run.errors[0].message, "分岐式の中で一時オブジェクトが生成されています") << Narrow(line);
  }
  const ProgramRun run = compilertest::RunProgram(program(L"\tIf T( 3 ).v == 3 && f != 0\n\t\tNote( \"yes\" )\n\tEndIf"));
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"~T", "yes", "after"}));
}

// In naked code the conditional's branches meet again with one register cache: a variable
// written in either branch keeps the value written there (a write in the first branch used
// to wait in a register that the join dropped).
TEST(OperatorPrograms, NakedConditionalKeepsWritesOfEitherBranch) {
  const wchar_t* head = LR"(
Function void NoteId( Integer id ) objected
	Trace( id.Format( ) )
EndFunc
Variable naked Integer g := 1
Function Integer Go( Integer c ) naked
	Integer x := 1
	Integer a[2] := { 1, 1 }
	Integer r := 0
)";
  const struct {
    const wchar_t* body;
    Lines whenTrue;
    Lines whenFalse;
  } rows[] = {
      {L"\tr := c != 0 ? ( x := 5 ) : x\n\tNoteId( x )\n\tNoteId( r )\n", {"5", "5"}, {"1", "1"}},
      {L"\tr := c != 0 ? ( x := 5 ) + 0 : 2\n\tNoteId( x )\n\tNoteId( r )\n", {"5", "5"}, {"1", "2"}},
      {L"\tr := c != 0 ? x : ( x := 5 )\n\tNoteId( x )\n\tNoteId( r )\n", {"1", "1"}, {"5", "5"}},
      {L"\tc != 0 ? ( x := 5 ) : ( r := 2 )\n\tNoteId( x )\n\tNoteId( r )\n", {"5", "0"}, {"1", "2"}},
      {L"\tr := c != 0 ? ( x += 10 ) : ( x -= 10 )\n\tNoteId( x )\n\tNoteId( r )\n", {"11", "11"}, {"-9", "-9"}},
      {L"\tr := c != 0 ? x++ : x--\n\tNoteId( x )\n\tNoteId( r )\n", {"2", "1"}, {"0", "1"}},
      {L"\tr := c != 0 ? ( a[1] := 7 ) : a[0]\n\tNoteId( a[1] )\n\tNoteId( r )\n", {"7", "7"}, {"1", "1"}},
      {L"\tr := c != 0 ? ( g := 9 ) : g\n\tNoteId( g )\n\tNoteId( r )\n", {"9", "9"}, {"1", "1"}},
      {L"\tx := 3\n\tr := c != 0 ? ( x := x * 2 ) : x\n\tr := r + x\n\tNoteId( x )\n\tNoteId( r )\n", {"6", "12"}, {"3", "6"}},
  };
  for (const auto& row : rows) {
    for (const int c : {1, 0}) {
      const std::wstring source = std::wstring(head) + row.body + L"\tReturn 0\nEndFunc\nFunction Integer main( )\n\tGo( " +
                                  std::to_wstring(c) + L" )\n\tReturn 0\nEndFunc\n";
      const ProgramRun run = compilertest::RunProgram(source);
      ASSERT_TRUE(run.Ok()) << Narrow(row.body) << " c=" << c << "\n" << run.Describe();
      EXPECT_EQ(run.trace, c != 0 ? row.whenTrue : row.whenFalse) << Narrow(row.body) << " c=" << c;
    }
  }
}

// A decimal literal is the double nearest to it, as the quotient of two whole numbers is: a
// sum of each digit times its power of ten is one unit in the last place off for many.
TEST(OperatorPrograms, DecimalLiteralsAreCorrectlyRounded) {
  const TraceRow rows[] = {
      {L"\tReal a := 0.999999\n\tIf a == 999999.0 / 1000000.0\n\t\tTrace( \"same\" )\n\tEndIf", {"same"}},
      {L"\tReal a := 0.999999\n\tTrace( Integer( ( a - 0.5 ) * 100000000000000000.0 ).Format( ) )",
       {"49999900000000000"}},
      {L"\tReal a := 0.3\n\tIf a != 0.1 * 3\n\t\tTrace( \"apart\" )\n\tEndIf", {"apart"}},
      {L"\tString s := \"0.999999\"\n\tReal a := Real( s )\n\tIf a == 999999.0 / 1000000.0\n\t\tTrace( \"text\" )\n\tEndIf",
       {"text"}},
  };
  ExpectTraces(rows);
}

// "===" and "!==" between naked reference variables compare what they refer to, not
// where the variables themselves lie.
TEST(OperatorPrograms, NakedIdentityOfReferenceVariablesComparesWhatTheyReferTo) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Same( ) naked
	Integer k := 3
	Integer c := 3
	Integer& a := k
	Integer& b := k
	Integer& d := c
	Integer n := 0
	If a === b
		n += 1
	EndIf
	If a === d
		n += 10
	EndIf
	If a !== d
		n += 100
	EndIf
	If a !== b
		n += 1000
	EndIf
	Return n
EndFunc
Function Integer main( )
	Trace( "same " + String( Same( ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"same 101"})) << run.Describe();
}

// A reference variable is loaded only when it is compared, so it can land above a right side
// already in a register; the result still goes to the lower of the two, where the next value
// (here a call's result) does not overwrite it.
TEST(OperatorPrograms, NakedIdentityResultStaysInTheLowerRegister) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Seven( ) naked
	Return 7
EndFunc
Function Integer Same( ) naked
	Integer k[2]
	Integer* q := &k[0]
	Integer& a := k[0]
	Integer& b := k[1]
	Integer n := 0
	If a === *q
		n += 100
	EndIf
	If b === *q
		n += 1000
	EndIf
	Integer m := ( a === *q ) + Seven( )
	Return n + m
EndFunc
Function Integer main( )
	Trace( "same " + String( Same( ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // true is -1: 100 + (-1 + 7)
  EXPECT_EQ(run.trace, (Lines{"same 106"})) << run.Describe();
}

// A script class's own operator functions take the unary operators: "-", "!" and "~" call
// theirs (declared under either spelling), prefix "++" the one without arguments and postfix
// "++" the one taking an Integer.
TEST(OperatorPrograms, ScriptClassesTakeTheUnaryOperatorsThroughTheirOperatorFunctions) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Class Counter
Public
	Integer v
	Function Integer operator - ( )
		Return 1000 - v
	EndFunc
	Function Integer operator lnot ( )
		Return v * 2
	EndFunc
	Function Integer operator ~ ( )
		Return v + 1
	EndFunc
	Function Integer operator ++ ( )
		v := v + 10
		Return v
	EndFunc
	Function Integer operator ++ ( Integer post )
		v := v + 100
		Return v
	EndFunc
EndClass
Function Integer main( )
	Counter c
	c.v := 5
	Trace( String( -c ) )
	Trace( String( !c ) )
	Trace( String( not c ) )
	Trace( String( ++c ) )
	Trace( String( c++ ) )
	Trace( String( c.v ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"995", "10", "6", "15", "115", "115"})) << run.Describe();
}
