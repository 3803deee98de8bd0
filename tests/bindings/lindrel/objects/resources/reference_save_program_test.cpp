// A context saved while a local reference is bound comes back with the binding: stores through
// the reference after the resumed save still reach the variable it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bindings/lindrel/objects/install_script_objects.h"
#include "tests/bindings/lindrel/objects/support/game_save_folder.h"
#include "tests/lindrel/compiler/support/whole_program.h"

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
  compilertest::ProgramRuntime runtime;
  BVSScriptObjects::InstallScriptObjects();
  objects_test::GameSaveFolder game;
  std::filesystem::remove(game.Folder() / "reference.sav");

  compilertest::ProgramOptions first;
  first.argument = L"first";
  first.environment = &game.Environment();
  const compilertest::ProgramRun saving = compilertest::RunProgram(kProgram, first);
  ASSERT_TRUE(saving.Ok()) << saving.Describe();
  EXPECT_EQ(saving.trace, (Lines{"run first", "0: 47 47 18"})) << saving.Describe();

  // The second run resumes right after the save call, from the saved frame.
  compilertest::ProgramOptions second;
  second.argument = L"second";
  second.environment = &game.Environment();
  const compilertest::ProgramRun loading = compilertest::RunProgram(kProgram, second);
  ASSERT_TRUE(loading.Ok()) << loading.Describe();
  EXPECT_EQ(loading.trace, (Lines{"run second", "0: 47 47 18"})) << loading.Describe();
  std::filesystem::remove(game.Folder() / "reference.sav");
}

}  // namespace
