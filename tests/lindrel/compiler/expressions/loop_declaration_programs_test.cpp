// Whole programs that declare locals inside loop bodies: each round runs the same declaration
// again, which must give a fresh variable of its type with the type's first value, whatever
// the last round left in the one before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

TEST(LoopDeclarationPrograms, EachRoundDeclaresAFreshVariable) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Function Integer main( )
	Integer i := 0
	String all := ""
	While i < 3
		Integer n
		Real r
		String s
		n += i + 1
		r += 0.5
		s += "x"
		Integer j := 0
		While j < 2
			Integer m
			m += j + n
			all := all + String( m ) + ","
			j += 1
		EndWhile
		all := all + String( n ) + s + String( r * 2.0 ) + ";"
		i += 1
	EndWhile
	Trace( all )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"1,2,1x1.;2,3,2x1.;3,4,3x1.;"}));
}
