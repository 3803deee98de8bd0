// Whole programs built from the declaration statements: functions, locals and globals with
// initial values, constants and enumerations, run through link, image and context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/runtime/context/bvs_context.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

TEST(DeclarationStatementPrograms, ModuleStartSkipsFunctionBodies) {
  // Functions written between top-level statements run only when called.
  const ProgramRun run = RunProgram(LR"(
Function void Unused( )
	Trace( "unused" )
EndFunc
Function void main( )
	Trace( "main" )
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"main"}));
}

TEST(DeclarationStatementPrograms, LocalsConstantsAndEnumeratorsInObjectForm) {
  const ProgramRun run = RunProgram(LR"(
Constant Greeting := "hello", Farewell := Greeting + " again"
Enumerator Color <Integer>
	Red, Green := 5, Blue
EndEnum
Function void main( )
	String t := Greeting
	Trace( t )
	String u
	u := "later"
	Trace( u )
	Integer n := Blue, m
	String f := Farewell
	Trace( f )
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"hello", "later", "hello again"}));
}

TEST(DeclarationStatementPrograms, ParametersReachTheBody) {
  const ProgramRun run = RunProgram(LR"(
Function void Show( Integer n, String label )
	String s := label
	Trace( s )
EndFunc
Function void main( )
	Show( 1, "two" )
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"two"}));
}

TEST(DeclarationStatementPrograms, NakedLocalWithConstructorArguments) {
  // Each local's memory gets the class image (the member's initial value stays), then the
  // constructor its arguments choose; it is destroyed at the end of its block.
  const ProgramRun run = RunProgram(LR"(
Function void Note( String text ) objected
	Trace( text )
EndFunc
Class Naked Point
Public
	Integer x
	Integer y
	Integer z := 9
	Function void Point( Integer a )
		x := a
		Note( "one" )
	EndFunc
	Function void Point( Integer a, Integer b )
		x := a
		y := b
		Note( "two" )
	EndFunc
	Function void ~Point( )
		Note( "gone" )
	EndFunc
EndClass
Function void Check( ) naked
	Begin
		Point p( 1, 2 ), q( 3 )
		If p.x == 1
			Note( "x" )
		EndIf
		If p.y == 2
			Note( "y" )
		EndIf
		If p.z == 9
			Note( "z" )
		EndIf
		If q.x == 3
			Note( "q" )
		EndIf
	End
	Note( "end" )
EndFunc
Function Integer main( String argument )
	Check( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"two", "one", "x", "y", "z", "q", "gone", "gone", "end"}));
}

TEST(DeclarationStatementPrograms, ModuleOfDeclarationsOnlyStarts) {
  // No code follows the module's prologue: its start-up call still returns.
  compilertest::ProgramRuntime runtime;
  compilertest::RecordingCompiler compiler;
  BVSExecutionImageLinker module;
  compilertest::ProgramOptions options;
  options.prelude = false;
  ProgramRun run;
  ASSERT_TRUE(compilertest::CompileModule(compiler, module, L"Constant A := 1\n", options, run)) << run.Describe();
  BVSContext context;
  const char* failed = context.InitializeContext(&module, true);
  EXPECT_EQ(failed, nullptr) << BVSCompiler::ResultText(failed) << " " << context.GetErrorText();
  context.ReleaseContext(false);
}

TEST(DeclarationStatementPrograms, EnumerationLocalsHoldTheirValuesInObjectForm) {
  const ProgramRun run = RunProgram(LR"(
Enumerator Color <Integer>
	Red, Green := 5, Blue
EndEnum
Function Integer main( String argument )
	Color c := Green
	Color d
	d := Blue
	If c == 5
		Trace( "five" )
	EndIf
	If d > c
		Trace( "more" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"five", "more"}));
}

TEST(DeclarationStatementPrograms, FileLevelStaticsAreReadByTheNameTheyWereWrittenWith) {
  // Both are kept under the file's private name; the body reads them as written.
  const ProgramRun run = RunProgram(LR"(
Variable static Integer n := 4
Variable static shared String s := "shared"
Function void main( )
	Integer k := n
	If k == 4
		Trace( "n" )
	EndIf
	String t := s
	Trace( t )
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"n", "shared"}));
}

// Defined outside its namespace and declared nowhere, the function is still the namespace's
// static function.
TEST(DeclarationStatementPrograms, ANamespaceFunctionDefinedOutsideItIsCalledWithoutAnObject) {
  const ProgramRun run = RunProgram(LR"(
Namespace N
EndNamespace
Function Integer N::Twice( Integer n )
	Return n * 2
EndFunc
Function void main( )
	Integer k := N::Twice( 21 )
	If k == 42
		Trace( "42" )
	EndIf
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"42"}));
}

// "Data name : naked type" is a naked shared variable: naked code reads and writes its memory.
TEST(DeclarationStatementPrograms, ANakedDataVariableIsNakedMemory) {
  const ProgramRun run = RunProgram(LR"(
Data S : naked Integer
Function void Store( ) naked
	S := 5
EndFunc
Function Integer Read( ) naked
	Return S + 1
EndFunc
Function void main( )
	Store( )
	Integer k := Read( )
	If k == 6
		Trace( "6" )
	EndIf
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"6"}));
}

// A const global whose value is computed from another variable is stored by the module's
// initialiser code before main runs, in declaration order: it holds that value (and a later
// global computed from it sees it), at the top level and in a namespace; its writes are refused.
TEST(DeclarationStatementPrograms, ConstGlobalsComputedFromVariablesHoldTheirValues) {
  const ProgramRun run = RunProgram(LR"(
Variable naked Integer g := 3
Variable naked const Integer c := g + 1
Variable naked Integer e := c * 10
Namespace N
Variable const Integer d := g * 2
EndNamespace
Function Integer Sum( ) naked
	Return c * 100 + e + N::d
EndFunc
Function void main( )
	Trace( Sum( ).Format( ) )
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"446"}));

  const ProgramRun written = RunProgram(LR"(
Variable naked Integer g := 3
Variable naked const Integer c := g + 1
Function void Put( ) naked
	c := 7
EndFunc
Function void main( )
EndFunc
)");
  ASSERT_EQ(written.errors.size(), 1u) << written.Describe();
  EXPECT_EQ(written.errors[0].message, "不変オブジェクトへ変更を加えようとしています。");
}

// A reference variable of a number type bound to a number of the other type refers to a value
// of its own type: it divides and stores as its type does, and the variable it was given keeps
// its type and value. One bound to a variable of its own type refers to that variable.
TEST(DeclarationStatementPrograms, AReferenceToANumberOfTheOtherTypeHoldsOneOfItsOwn) {
  const ProgramRun run = RunProgram(LR"(
Function void main( )
	Integer k := 5
	Real & t := k
	Trace( String( t / 2 ) )
	t := 2.5
	Trace( String( t ) + " " + String( k ) )
	Real x := 2.5
	Integer & j := x
	Trace( String( j * 2 ) + " " + String( x ) )
	Integer & i := k
	i := 7
	Trace( String( k ) )
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"2.5", "2.5 5", "6 2.5", "7"}));
}
