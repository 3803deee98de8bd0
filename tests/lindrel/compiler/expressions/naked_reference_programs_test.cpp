// Whole programs on naked reference variables: the slot of an "Integer&" or "Int32[4]&" local
// holds the address of what it refers to, and the operators work on that storage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using Lines = std::vector<std::string>;

// Prefix and postfix steps change the referred local, never the reference's own slot, and
// give the new and the old value.
TEST(NakedReferencePrograms, IncrementsStepTheReferredValue) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Steps( Integer v ) naked
	Integer k := v
	Integer& r := k
	r++
	Integer a := ++r
	Integer b := r--
	--r
	Return a * 10000 + b * 100 + k
EndFunc
Function Integer main( String argument )
	Trace( String( Steps( 5 ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"70705"})) << run.Describe();
}

// An element of an array reached through a reference variable is the referred array's own:
// written, read and taken the address of.
TEST(NakedReferencePrograms, ElementsIndexTheReferredArray) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Elements( ) naked
	Int32[4] a
	a[2] := 9
	Int32[4]& b := a
	b[1] := 7
	Int32* e := &b[2]
	Return b[2] * 100 + a[1] * 10 + *e
EndFunc
Function Integer main( String argument )
	Trace( String( Elements( ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"979"})) << run.Describe();
}
