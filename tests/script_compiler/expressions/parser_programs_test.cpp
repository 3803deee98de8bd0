// Whole programs of the expression parser's primary forms: compiled, linked, written, read
// back and run from "main".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script_compiler/support/whole_program.h"

using compilertest::ProgramRun;
using Lines = std::vector<std::string>;

// A scoped constant C::N is the class's own or one of a public ancestor's.
TEST(ParserPrograms, ScopedConstantsAreFoundThroughTheParents) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Class P
Public
	Constant N := 5
EndClass
Class Q : Public P
Public
	Integer z
EndClass
Function Integer main( String argument )
	If P::N == 5
		Trace( "own" )
	EndIf
	If Q::N == 5
		Trace( "inherited" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"own", "inherited"}));
}
