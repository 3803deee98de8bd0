// Whole programs whose returns let go of a frame's numbers, operand references and other
// values: deep recursions whose unwinds give back more numbers than the pools keep, frames of
// functions and methods, a frame whose String stands among its numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;

TEST(ReturnUnwindPrograms, DeepReturnsOfNumberFramesGiveEveryValueBack) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Deep( Integer n, Real scale )
	Integer a := n * 3
	Integer b := a + 1
	Real r := scale * 2.0
	Real s := r + 0.5
	If n == 0
		Return b
	EndIf
	Return Deep( n - 1, scale ) + a + b - Integer( s )
EndFunc
; A String local below the numbers: the numbers go first, then the rest of the frame.
Function Integer Label( Integer n )
	String name := "t" + String( n )
	Integer k := n + 1
	If n == 0
		Trace( name )
		Return k
	EndIf
	Return Label( n - 1 ) + k
EndFunc
Class Stepper
Public
	Integer steps
	Function Integer Climb( Integer n, Real scale )
		Integer a := n + steps
		Real r := scale * n
		steps += 1
		If n == 0
			Return a
		EndIf
		Return Climb( n - 1, scale ) + a + Integer( r )
	EndFunc
EndClass
Function Integer main( )
	Stepper stepper
	Integer round := 0
	While round < 2
		Trace( String( Deep( 120, 1.0 ) ) + " " + String( stepper.Climb( 120, 0.5 ) ) + " " + String( stepper.steps ) )
		round += 1
	EndWhile
	Trace( String( Label( 130 ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"43321 18180 121", "43321 32821 242", "t0", "8646"}));
}
