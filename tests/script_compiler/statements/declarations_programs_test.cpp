// Whole programs built from the declaration statements: functions, locals and globals with
// initial values, constants and enumerations, run through link, image and context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script_compiler/support/whole_program.h"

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
