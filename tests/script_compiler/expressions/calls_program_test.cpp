// Whole programs with calls: compiled, linked, written, read back and run from "main".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script_compiler/support/whole_program.h"

using compilertest::ProgramOptions;
using compilertest::ProgramRun;
using Lines = std::vector<std::string>;

namespace {

ProgramOptions WithoutPrelude() {
  ProgramOptions o;
  o.prelude = false;
  return o;
}

}  // namespace

// Waits on the Function statement (wip/stmtdecl): the module's own code runs on into the first
// function body, so that body runs once more before main.
TEST(CallPrograms, DISABLED_ScriptFunctionsTakeIntegerAndStringArguments) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Option loose type
Function main( String argument )
	Show( "n is", 7 )
	Return 0
EndFunc
Function Show( String text, Integer n )
	Trace( text )
	Trace( n )
EndFunc
)", WithoutPrelude());
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"n is", "7"}));
}

TEST(CallPrograms, DeclaredFunctionsAreCalledTyped) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Twice( Integer n )
	Return n * 2
EndFunc
Function Integer Show( String text, Integer n )
	Trace( text )
	If Twice( n ) == 14
		Trace( "fourteen" )
	EndIf
	Return 0
EndFunc
Function Integer main( String argument )
	Show( argument, 7 )
	Return 0
EndFunc
)", [] {
    ProgramOptions o;
    o.argument = L"arg";
    return o;
  }());
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"arg", "fourteen"})) << run.Describe();
}

TEST(CallPrograms, ACallOfAFunctionWithoutBodyStopsTheStart) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Prototype Integer Ghost( )
Function Integer main( String argument )
	Ghost( )
	Return 0
EndFunc
)");
  EXPECT_TRUE(run.Compiled()) << run.Describe();
  EXPECT_NE(run.failure.find("Ghost 関数の実体が見つかりません。"), std::string::npos) << run.Describe();
}
