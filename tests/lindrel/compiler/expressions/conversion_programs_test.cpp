// Whole programs for conversions and conditions: compiled with the prelude, linked, written,
// read back and run from "main".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using Lines = std::vector<std::string>;

TEST(ConversionPrograms, NakedInt8InitialValueIsCutToEightBits) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Narrow( Integer x ) naked
	Int8 n := x
	Return n
EndFunc
Function Integer main( String argument )
	If Narrow( 200 ) == -56
		Trace( "-56" )
	EndIf
	If Narrow( 300 ) == 44
		Trace( "44" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"-56", "44"})) << run.Describe();
}

TEST(ConversionPrograms, ConstantConditionWarnsOnceAndIsTrue) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer main( String argument )
	If 5
		Trace( "taken" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"taken"}));
  std::size_t count = 0;
  for (const auto& w : run.warnings) count += w.message == "暗黙の変換：Integer を Boolean に変換します。" ? 1 : 0;
  EXPECT_EQ(count, 1u) << run.Describe();
}

TEST(ConversionPrograms, UndeclaredFunctionUnderStrictType) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Option strict type
Function Integer main( String argument )
	Nowhere( 1 )
	Return 0
EndFunc
)");
  ASSERT_FALSE(run.errors.empty()) << run.Describe();
  EXPECT_EQ(run.errors[0].message, "Nowhere 関数は定義されていない関数です。") << run.Describe();
}

// A plain assignment between Integer variables warns when the value's range is wider than the
// variable's, and only then; constants count by their own width.
TEST(ConversionPrograms, IntegerAssignmentWarnsOnlyWhereTheValueIsWider) {
  struct Case {
    const wchar_t* target;
    const wchar_t* value;
    const char* warning;  // null: none
  };
  const Case cases[] = {
      {L"Int8", L"wide", "Integer を int8 に代入しています。"},
      {L"Int16", L"wide", "Integer を int16 に代入しています。"},
      {L"Int8", L"small", nullptr},
      {L"Integer", L"small", nullptr},
      {L"Integer", L"wide", nullptr},
      {L"Int16", L"small", nullptr},
      {L"Int8", L"-100", nullptr},
      {L"Int8", L"-1000", "int16 を int8 に代入しています。"},
      {L"Int16", L"small + wide", "Integer を int16 に代入しています。"},
  };
  for (const Case& c : cases) {
    const std::wstring source = std::wstring(LR"(
Function Integer main( String argument )
	Integer wide := 70000
	Int8 small := 5
	)") + c.target + L" n := 0\n\tn := " + c.value + LR"(
	Trace( "done" )
	Return 0
EndFunc
)";
    const ProgramRun run = compilertest::RunProgram(source);
    ASSERT_TRUE(run.Ok()) << run.Describe();
    std::vector<std::string> narrowing;
    for (const auto& w : run.warnings) {
      if (w.message.find("に代入しています。") != std::string::npos) narrowing.push_back(w.message);
    }
    const Lines expected = c.warning != nullptr ? Lines{c.warning} : Lines{};
    EXPECT_EQ(narrowing, expected) << run.Describe();
    EXPECT_EQ(run.trace, (Lines{"done"})) << run.Describe();
  }
}

// In naked code a reference is bound to storage of its own type, numbers and objects alike:
// a variable or parameter of reference type holds the address, reads and stores go through it,
// and it is passed on as the address it holds.
TEST(ConversionPrograms, NakedReferencesBindToStorageOfTheirType) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Peek( Integer& v ) naked
	Return v
EndFunc
Function Integer Poke( Integer& v ) naked
	v := 11
	v += 2
	Return Peek( v )
EndFunc
Function Integer Caller( ) naked
	Integer k := 3
	Integer first := Peek( k )
	Integer& r := k
	r := 7
	Integer second := Peek( r )
	Integer third := Poke( r )
	Return first * 10000 + second * 1000 + third * 10 + k
EndFunc
Function Integer Narrow( ) naked
	Int8 e := 4
	Int8& f := e
	f := f + 5
	Return e
EndFunc
Function Integer Named( String s ) naked
	String& t := s
	Return 5
EndFunc
Function Integer main( String argument )
	Trace( "peek " + String( Caller( ) ) )
	Trace( "narrow " + String( Narrow( ) ) )
	Trace( "named " + String( Named( "seven" ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"peek 37143", "narrow 9", "named 5"})) << run.Describe();
}

// A naked reference variable tested as a condition tests the value it refers to (its slot
// holds an address, which is never zero): If, the conditional operator and While (bounded, so
// that a test of the address ends).
TEST(ConversionPrograms, NakedReferenceConditionsTestTheReferredValue) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Test( Integer v ) naked
	Integer k := v
	Integer& r := k
	Integer seen := 0
	If r
		seen := 100
	EndIf
	seen := seen + ( r ? 10 : 20 )
	While r && seen < 150
		r := r - 1
		seen := seen + 1
	EndWhile
	Return seen
EndFunc
Function Integer main( String argument )
	Trace( String( Test( 0 ) ) + " " + String( Test( 3 ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"20 113"})) << run.Describe();
}

// What is no storage of the referred type cannot be bound.
TEST(ConversionPrograms, NakedReferencesRefuseWhatIsNoStorageOfTheirType) {
  struct Row {
    const char* name;
    const wchar_t* body;
  } rows[] = {
      {"a constant", L"\tInteger& r := 3\n"},
      {"a value computed", L"\tInteger k := 3\n\tInteger& r := k + 1\n"},
      {"storage of another width", L"\tInt8 e := 3\n\tInteger& r := e\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = compilertest::RunProgram(std::wstring(L"Function Integer Bind( ) naked\n") + row.body +
                                                    L"\tReturn 0\nEndFunc\n"
                                                    L"Function Integer main( String argument )\n\tReturn Bind( )\nEndFunc\n");
    ASSERT_FALSE(run.errors.empty()) << run.Describe();
    EXPECT_EQ(run.errors[0].message, "naked モードで参照型へ変換出来ません") << run.Describe();
  }
}

// An enumeration's value is an Integer of its own: it is returned as one from a function
// declared Integer, and a naked function hands it to object code (as a result or an argument)
// as a number, a cast value included.
TEST(ConversionPrograms, EnumerationValuesCrossAsIntegers) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Option c style cast
Enumerator Color <Integer>
	Red := 1, Green := 2, Blue := 3
EndEnum
Function Integer ToInt( Color c )
	Return c
EndFunc
Function Color Make( Integer x ) naked
	Return (Color) x
EndFunc
Function Color MakeNine( ) naked
	Return (Color) 9
EndFunc
Function void Show( Color c ) objected
	Integer n := c
	Trace( n.Format( ) )
EndFunc
Function Integer Pass( ) naked
	Show( Blue )
	Show( (Color) 7 )
	Return 0
EndFunc
Function Integer main( String argument )
	Color g := Green
	Trace( ToInt( g ).Format( ) )
	Integer a := Make( 5 )
	Trace( a.Format( ) )
	Integer b := MakeNine( )
	Trace( b.Format( ) )
	Pass( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"2", "5", "9", "3", "7"})) << run.Describe();
}

// A typed Array passed by value is copied, and so are its elements: Structure elements whose
// class declares an "operator :=" taking that class are refused, those without one copy, and a
// reference parameter takes the Array itself.
TEST(ConversionPrograms, ArraysOfStructuresCopyOnlyWithoutAnAssignOperator) {
  struct Row {
    const char* name;
    const wchar_t* member;     // the structure's member function, if any
    const wchar_t* parameter;  // the parameter's type
    const char* error;         // null: compiles
  } rows[] = {
      {"an assign operator, by value", L"\tFunction Integer operator := ( S v )\n\t\tReturn 0\n\tEndFunc\n", L"Array<S>",
       "S[]& から S[] へ型変換できません。"},
      {"no assign operator, by value", L"", L"Array<S>", nullptr},
      {"an assign operator, by reference", L"\tFunction Integer operator := ( S v )\n\t\tReturn 0\n\tEndFunc\n",
       L"Array<S>&", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = compilertest::RunProgram(std::wstring(L"Structure S\n\tInteger x\n") + row.member +
                                                    L"EndStruct\nFunction Integer Take( " + row.parameter +
                                                    L" p )\n\tReturn 0\nEndFunc\n"
                                                    L"Function Integer main( String argument )\n\tArray<S> a\n"
                                                    L"\tReturn Take( a )\nEndFunc\n");
    if (row.error == nullptr) {
      EXPECT_TRUE(run.Ok()) << run.Describe();
    } else {
      ASSERT_FALSE(run.errors.empty()) << run.Describe();
      EXPECT_EQ(run.errors[0].message, row.error) << run.Describe();
    }
  }
}

// A value made an enumeration warns when it is a constant that names none of its values, or
// no constant at all and of another class; the conversion goes on.
TEST(ConversionPrograms, ValuesMadeEnumerationsWarnWhenTheyMayFitNone) {
  struct Row {
    const char* name;
    const wchar_t* body;
    const char* warning;  // null: none
  } rows[] = {
      {"a constant of none of its values", L"\tColor c := static_cast<Color>( 7 )\n", "Color 列挙型へ適合しない値の変換です"},
      {"a constant of one of its values", L"\tColor c := static_cast<Color>( 2 )\n", nullptr},
      {"an Integer variable", L"\tInteger k := 2\n\tColor c := k\n", "Color 列挙型へ定数値でないオブジェクトの変換です"},
      {"a value of its own", L"\tColor b := Blue\n\tColor c := b\n", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = compilertest::RunProgram(std::wstring(L"Enumerator Color <Integer>\n"
                                                                 L"\tRed := 1, Green := 2, Blue := 3\nEndEnum\n"
                                                                 L"Function Integer main( String argument )\n") +
                                                    row.body + L"\tReturn 0\nEndFunc\n");
    ASSERT_TRUE(run.Ok()) << run.Describe();
    std::vector<std::string> warnings;
    for (const auto& w : run.warnings) warnings.push_back(w.message);
    EXPECT_EQ(warnings, row.warning != nullptr ? Lines{row.warning} : Lines{}) << run.Describe();
  }
}

// An Integer made a Boolean is its truth (all bits set); a naked Box given for a Shape would
// have to build a Shape, which naked code cannot.
TEST(ConversionPrograms, IntegersBecomeTruthsAndNakedCodeBuildsNoParentObject) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer main( String argument )
	Integer k := 5
	Boolean b := k
	Trace( b.Format( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"-1"})) << run.Describe();

  const ProgramRun naked = compilertest::RunProgram(LR"(
Class Naked Shape
Public
	Integer size
EndClass
Class Naked Box : Public Shape
Public
	Integer depth
EndClass
Function Integer Give( ) naked
	Box b
	Shape s := b
	Return s.size
EndFunc
Function Integer main( String argument )
	Return Give( )
EndFunc
)");
  ASSERT_FALSE(naked.errors.empty()) << naked.Describe();
  EXPECT_EQ(naked.errors[0].message, "naked モードでの型変換でオブジェクトの構築は出来ません") << naked.Describe();
}

// An assignment's value in object code is what the class's operator answers: the Integers'
// ":=" and "+=" answer an Integer whatever the variable's width, so an Int8 variable's
// assignment passed on picks the Integer overload.
TEST(ConversionPrograms, AnAssignmentsValueHasItsOperatorsResultType) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Class Probe
Public
	Function String Kind( Int8 n )
		Return "int8"
	EndFunc
	Function String Kind( Integer n )
		Return "integer"
	EndFunc
EndClass
Function Integer main( String argument )
	Probe p
	Int8 b
	Trace( p.Kind( b ) )
	Trace( p.Kind( b := 5 ) )
	Trace( p.Kind( b += 2 ) )
	Trace( String( b ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"int8", "integer", "integer", "7"})) << run.Describe();
}
