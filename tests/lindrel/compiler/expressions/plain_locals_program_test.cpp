// Whole programs on the short way a body's plain local words are loaded: each case names a
// local where another reading of the same word (a constant, a type, a call, a catch block's
// load by name, a name too long for the short way) must still decide what the word is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

TEST(PlainLocalsProgram, OtherReadingsOfALocalsNameKeepTheirPlace) {
  const std::wstring longName(70, L'v');
  const std::wstring longest(63, L'w');
  struct Case {
    const char* what;
    std::wstring program;
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {"a constant declared after a function that has a local of its name",
       LR"(
Function Integer Early( )
	Integer K := 5
	Return K + 1
EndFunc
Constant K := 7
Function Integer main( )
	Trace( ( Early( ) + K ).Format( ) )
	Return 0
EndFunc
)",
       {"13"}},
      {"a class declared after a function that has a local of its name",
       LR"(
Function Integer Early( )
	Integer Box := 4
	Box := Box * Box
	Return Box
EndFunc
Class Box
Public
	Integer v
EndClass
Function Integer main( )
	Box b
	b.v := Early( )
	Trace( b.v.Format( ) )
	Return 0
EndFunc
)",
       {"16"}},
      {"a local read inside a catch block, where locals load by name",
       LR"(
Function Integer main( )
	Integer kept := 40
	Try
		Throw( 2 )
	Catch ( Integer caught )
		kept := kept + caught
		Trace( kept.Format( ) )
	EndTry
	Trace( kept.Format( ) )
	Return 0
EndFunc
)",
       {"42", "42"}},
      {"a local and a function of one name: the global call takes the function, the word the local",
       LR"(
Function Integer n( Integer k )
	Return k * 10
EndFunc
Function Integer main( )
	Integer n := 3
	Trace( ( global.n( 2 ) + n ).Format( ) )
	Trace( ( global.n ( 1 ) + n ).Format( ) )
	Return 0
EndFunc
)",
       {"23", "13"}},
      {"plain words that are no locals: a member of this, a global, a shared variable",
       LR"(
Integer g := 5
Variable shared Integer shared := 100
Class Counter
Public
	Integer count
	Function Integer Bump( Integer by )
		count := count + by
		Return count + g
	EndFunc
EndClass
Function Integer main( )
	Counter c
	Integer first := c.Bump( 2 )
	g := g + first
	Trace( ( c.Bump( 3 ) + g + shared ).Format( ) )
	Return 0
EndFunc
)",
       {"129"}},
      {"a constant in scope outranks a local of its name",
       LR"(
Constant K := 7
Function Integer main( )
	Integer K := 5
	Trace( ( K + 1 ).Format( ) )
	Return 0
EndFunc
)",
       {"8"}},
      {"a local before the operators that start with '<'",
       LR"(
Function Integer main( )
	Integer a := 3
	Integer b := 5
	Integer n := 0
	If a < b
		n := n + 1
	EndIf
	If a<b
		n := n + 10
	EndIf
	If b <= a
		n := n + 100
	EndIf
	n := n + ( a << 2 )
	a <<= 1
	Trace( ( n + a ).Format( ) )
	Return 0
EndFunc
)",
       {"29"}},
      {"names at and past the short way's length, and a shadowing inner local",
       L"Function Integer main( )\n\tInteger " + longName + L" := 2\n\tInteger " + longest +
           L" := 5\n\tInteger x := 1\n\tIf x == 1\n\t\tInteger y := " + longName + L" * " + longest +
           L" + x\n\t\tTrace( y.Format( ) )\n\tEndIf\n\tTrace( ( " + longName + L" + " + longest +
           L" ).Format( ) )\n\tReturn 0\nEndFunc\n",
       {"11", "7"}},
  };
  for (const Case& row : cases) {
    const ProgramRun run = RunProgram(row.program);
    ASSERT_TRUE(run.Ok()) << row.what << ": " << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.what;
  }
}

// The words the short way leaves to the general path keep their errors: a name of nothing,
// a local named like a class in scope, which reads as the type, and one named like a
// function macro, which reads as the macro.
TEST(PlainLocalsProgram, WordsLeftToTheGeneralPathKeepTheirErrors) {
  struct Case {
    const wchar_t* program;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {LR"(
Function Integer main( )
	Integer a := 1
	a := a + missing
	Return a
EndFunc
)",
       4, "定義されていない変数名 'missing' が指定されています。"},
      {LR"(
Class Box
Public
	Integer v
EndClass
Function Integer main( )
	Integer Box := 4
	Integer c := 2
	c := Box + c
	Return c
EndFunc
)",
       9, "適合する演算子オーバーロードが見つかりませんでした。"},
      // The macro, not the local, is what the word reads as.
      {LR"(
@Macro twice(v)
@ExitMacro v * 2
@EndMacro
Function Integer main( )
	Integer twice := 5
	Trace( ( twice + 1 ).Format( ) )
	Return 0
EndFunc
)",
       7, "マクロ引数が指定されていません。"},
  };
  for (const Case& row : cases) {
    const ProgramRun run = RunProgram(row.program);
    ASSERT_EQ(run.errors.size(), 1u) << run.Describe();
    EXPECT_EQ(run.errors[0].line, row.line) << run.Describe();
    EXPECT_EQ(run.errors[0].message, row.message);
  }
}

// One word with two meanings in one program: what it reads as where it stands stays as the
// language gives it: the local against a member of this, a function macro's call, a statement
// word (under the options that leave the word free), an outer block's local of its name, and
// other locals of the same type.
TEST(PlainLocalsProgram, AWordWithTwoMeaningsReadsAsItStands) {
  struct Case {
    const char* what;
    const wchar_t* program;
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {"a local shadows a member of this",
       LR"(
Class Counter
Public
	Integer count
	Function Integer Read( )
		Integer before := count
		Integer count := 7
		Return count * 10 + before
	EndFunc
EndClass
Function Integer main( )
	Counter c
	c.count := 3
	Trace( ( c.Read( ) + c.count ).Format( ) )
	Return 0
EndFunc
)",
       {"76"}},
      {"a template's number argument outranks a local of its name",
       LR"(
Template < int N > Function Integer Scaled( Integer x )
	Integer N := 100
	Return x * N
EndFunc
EndTemplate
Function Integer main( )
	Trace( Scaled<3>( 5 ).Format( ) )
	Return 0
EndFunc
)",
       {"15"}},
      {"a function macro and a local of its name",
       LR"(
@Macro twice(v)
@ExitMacro v * 2
@EndMacro
Function Integer main( )
	Integer twice := 5
	Trace( ( twice( 4 ) + 1 ).Format( ) )
	Return 0
EndFunc
)",
       {"9"}},
      {"a statement word the options leave free names a local",
       LR"(
Option real reserved word
Function Integer main( )
	Integer endif := 2
	endif := endif + 1
	If endif > 2
		Trace( endif.Format( ) )
	EndIf
	Return 0
EndFunc
)",
       {"3"}},
      {"a local of an inner block shadows the outer one until the block ends",
       LR"(
Function Integer main( )
	Integer x := 1
	String s := "a"
	If x > 0
		String x := "inner"
		s := s + x
	EndIf
	Trace( s )
	Trace( ( x + 1 ).Format( ) )
	Return 0
EndFunc
)",
       {"ainner", "2"}},
      {"a local gone out of scope leaves the member of its name",
       LR"(
Class Box
Public
	Integer size
	Function Integer Grow( )
		If size < 10
			Integer size := 100
			size := size + 1
		EndIf
		Return size
	EndFunc
EndClass
Function Integer main( )
	Box b
	b.size := 4
	Trace( b.Grow( ).Format( ) )
	Return 0
EndFunc
)",
       {"4"}},
      {"locals of one type each keep their own value",
       LR"(
Function Integer main( )
	Integer a := 2
	Integer b := 3
	String t := "x"
	String u := t
	a := a * 10
	u := u + "y"
	Trace( ( a + b ).Format( ) )
	Trace( t )
	Trace( u )
	Return 0
EndFunc
)",
       {"23", "x", "xy"}},
  };
  for (const Case& row : cases) {
    const ProgramRun run = RunProgram(row.program);
    ASSERT_TRUE(run.Ok()) << row.what << ": " << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.what;
  }
}
