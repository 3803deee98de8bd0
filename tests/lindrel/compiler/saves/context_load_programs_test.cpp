// Contexts restored through a File from the program's own code: what the restore lets go of
// under the running call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

using compilertest::ProgramRun;
using compilertest::RunProgram;
using Lines = std::vector<std::string>;

// A File held by a global restores the context its member was called on: the load lets go of
// the globals, the File among them, and the call's end reads nothing of it. The run goes on from
// the save, where the second load finds the File closed.
TEST(ContextLoadPrograms, AGlobalFilesLoadLetsGoOfTheFileUnderItsOwnCall) {
  const ProgramRun run = RunProgram(LR"(
Class Native File
Public
	Prototype native Integer CreateMemoryFile( ... )
	Prototype native Integer Seek( ... )
	Prototype native Integer SaveContext( ... )
	Prototype native Integer LoadContext( ... )
EndClass
Integer g := 1
File f
Function Integer main( )
	f.CreateMemoryFile( 16 )
	Integer s := f.SaveContext( )
	Trace( "save " + String( s ) + " " + String( g ) )
	If g == 1
		g := 2
		f.Seek( 0 )
		s := f.LoadContext( )
		Trace( "loaded " + String( s ) )
	EndIf
	Trace( "end " + String( g ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"save 0 1", "save 0 1", "loaded 1", "end 2"})) << run.Describe();
}

}  // namespace
