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

// A reference to a pointer variable binds to the variable, not to the address it holds:
// assignments and compound steps through it move the pointer itself, reads see where it
// points. A constant (null among them) has no storage to bind to.
TEST(NakedReferencePrograms, PointerReferencesBindToThePointerVariable) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Pointers( ) naked
	Int32[4] a
	a[0] := 5
	a[1] := 3
	a[2] := 9
	Int32* p := &a[0]
	Int32*& pr := p
	pr += 2
	Integer first := *pr + pr[-2] * 10
	pr := &a[0]
	Integer second := *p
	pr++
	Integer third := *p
	pr -= -1
	Int32* q := pr
	Return first * 10000 + second * 1000 + third * 10 + *q
EndFunc
Function Integer main( String argument )
	Trace( String( Pointers( ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"595039"})) << run.Describe();

  const ProgramRun refused = compilertest::RunProgram(LR"(
Function Integer Bound( ) naked
	Int32*& pr := 0
	Return 1
EndFunc
)");
  ASSERT_FALSE(refused.errors.empty()) << refused.Describe();
  EXPECT_EQ(refused.errors[0].message, "naked モードで参照型へ変換出来ません") << refused.Describe();
}

// "&" of a reference variable is the address of the variable it refers to, for a reference
// to a number and for a reference to a pointer alike.
TEST(NakedReferencePrograms, AddressesAreThoseOfTheReferredVariables) {
  const ProgramRun run = compilertest::RunProgram(LR"(
Function Integer Addresses( ) naked
	Int32[4] a
	a[0] := 5
	a[2] := 9
	Int32* p := &a[0]
	Int32*& pr := p
	Int32** pp := &pr
	*pp := &a[2]
	Integer k := 3
	Integer& r := k
	Integer* q := &r
	*q := 4
	Return *p * 10 + k
EndFunc
Function Integer main( String argument )
	Trace( String( Addresses( ) ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"94"})) << run.Describe();
}
