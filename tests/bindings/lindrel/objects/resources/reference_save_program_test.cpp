// A context saved while a local reference is bound comes back with the binding: stores through
// the reference after the resumed save still reach the variable it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/bindings/lindrel/objects/support/saved_program_runs.h"

namespace {

using Lines = std::vector<std::string>;

const wchar_t kProgram[] = LR"(
Prototype native Integer SaveContext( ... )
Prototype native Integer LoadContext( ... )
Function Integer main( String argument )
	Trace( "run " + argument )
	Array<Integer> a := { 1, 2 }
	Integer x := 3
	Integer& r := x
	Integer& e := a[1]
	Integer loaded := LoadContext( "reference.sav" )
	r := 7
	e := 8
	Integer saved := SaveContext( "reference.sav" )
	r += 40
	e += 10
	Trace( String( saved ) + ": " + String( x ) + " " + String( r ) + " " + String( a[1] ) )
	Return 0
EndFunc
)";

TEST(ReferenceSaveProgram, ARestoredContextKeepsItsReferenceBindings) {
  const objects_test::SavedProgramRuns runs = objects_test::RunSavedThenResumed(kProgram, "reference.sav");
  ASSERT_TRUE(runs.saving.Ok()) << runs.saving.Describe();
  EXPECT_EQ(runs.saving.trace, (Lines{"run first", "0: 47 47 18"})) << runs.saving.Describe();
  // The second run resumes right after the save call, from the saved frame.
  ASSERT_TRUE(runs.loading.Ok()) << runs.loading.Describe();
  EXPECT_EQ(runs.loading.trace, (Lines{"run second", "0: 47 47 18"})) << runs.loading.Describe();
}

}  // namespace
