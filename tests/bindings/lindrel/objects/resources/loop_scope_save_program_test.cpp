// A context saved inside a loop body whose locals make it a scope comes back inside that scope:
// the resumed run finishes the pass with the body's locals as they were, leaves the scope and
// goes on with the next passes, which enter it again.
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
	Integer loaded := LoadContext( "scope.sav" )
	String out := ""
	Integer i := 0
	While i < 5
		String piece := "p" + i.Format( )
		Integer saved := 7
		If i == 2
			saved := SaveContext( "scope.sav" )
		EndIf
		String after := piece + "=" + String( saved )
		out := out + after + ","
		i += 1
	EndWhile
	Trace( out + argument )
	Return 0
EndFunc
)";

TEST(LoopScopeSaveProgram, ARunSavedInsideALoopBodyResumesInItsScope) {
  const objects_test::SavedProgramRuns runs = objects_test::RunSavedThenResumed(kProgram, "scope.sav");
  ASSERT_TRUE(runs.saving.Ok()) << runs.saving.Describe();
  EXPECT_EQ(runs.saving.trace, (Lines{"run first", "p0=7,p1=7,p2=0,p3=7,p4=7,first"})) << runs.saving.Describe();
  // The second run resumes right after the save call, in the third pass's scope, with the
  // saved run's frame (its argument too).
  ASSERT_TRUE(runs.loading.Ok()) << runs.loading.Describe();
  EXPECT_EQ(runs.loading.trace, (Lines{"run second", "p0=7,p1=7,p2=0,p3=7,p4=7,first"})) << runs.loading.Describe();
}

}  // namespace
