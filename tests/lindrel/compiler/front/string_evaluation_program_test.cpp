// String.Calculate and String.Execute called by a compiled program: the runtime reaches the
// constant evaluator through the hook the compiler installs when the runtime is set up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

using EvaluationLines = std::vector<std::string>;

TEST(StringEvaluationPrograms, CalculateGivesTheValueOrTheMessageAndExecuteGivesNoValue) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Function Integer main( String argument )
	String error := "old"
	String formula := "1 + 2 * 3"
	String s
	s := formula.Calculate( error )
	Trace( s )
	Trace( "[" + error + "]" )
	String words := "(5 - 1) * 2.5"
	s := words.Calculate( )
	Trace( s )
	String broken := "1 +"
	broken.Calculate( error )
	If error.GetLength( ) > 0
		Trace( "message" )
	EndIf
	String script := "1 + 1"
	error := "old"
	script.Execute( error )
	Trace( "[" + error + "]" )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (EvaluationLines{"7", "[]", "10.", "message", "[]"})) << run.Describe();
}

// The evaluation starts where the String's reading stands; a second argument is refused.
TEST(StringEvaluationPrograms, CalculateReadsFromThePositionAndTakesOneArgumentAtMost) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Function Integer main( String argument )
	String formula := "- 2 + 5"
	String s
	s := formula.Calculate( )
	Trace( s )
	formula.NextChar( )
	s := formula.Calculate( )
	Trace( s )
	String error
	formula.Calculate( error, error )
	Trace( "went on" )
	Return 0
EndFunc
)");
  EXPECT_EQ(run.trace, (EvaluationLines{"3", "7"})) << run.Describe();
  EXPECT_NE(run.failure.find("関数の引数の数が一致しません。"), std::string::npos) << run.Describe();
}

// Only a String receives the message: any other argument is passed over and the text is
// evaluated as without one.
TEST(StringEvaluationPrograms, CalculateWithAnArgumentThatIsNoStringEvaluatesAsWithout) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Function Integer main( String argument )
	Integer n := 4
	String s
	String formula := "6 * 7"
	s := formula.Calculate( n )
	Trace( s )
	String broken := "1 +"
	broken.Calculate( n )
	If n == 4
		Trace( "kept" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (EvaluationLines{"42", "kept"})) << run.Describe();
}

}  // namespace

namespace {

// The text is evaluated as a whole expression: an assignment is carried out, and a member
// call that reaches a function of the program runs it and takes its value.
TEST(StringEvaluationPrograms, CalculateAssignsAndRunsTheProgramsFunctions) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Function Integer twice( Integer n )
	Return n * 2
EndFunc

Function Integer main( String argument )
	String error
	String s
	String sum := "1 += 2"
	sum.Calculate( error )
	Trace( "[" + error + "]" )
	If error.GetLength( ) == 0
		s := sum.Calculate( )
		Trace( s )
	EndIf
	String call := "\"twice\".Call( 21 ) + 1"
	call.Calculate( error )
	Trace( "[" + error + "]" )
	If error.GetLength( ) == 0
		s := call.Calculate( )
		Trace( s )
	EndIf
	Trace( "went on" )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (EvaluationLines{"[]", "3", "[]", "43", "went on"})) << run.Describe();
}

}  // namespace
