// A context saved through a File with a title: the title is written before the context, and a
// reference inside it to a global is written as the path to that global, as an object save
// writes one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

using Lines = std::vector<std::string>;

TEST(ContextSaveTitlePrograms, ATitleReferringToAGlobalIsSavedAndReadBackReferringToIt) {
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Class Native File
Public
	Prototype native Integer CreateMemoryFile( ... )
	Prototype native Integer Seek( ... )
	Prototype native Integer LoadContextTitle( ... )
	Prototype native Integer SaveContext( ... )
EndClass
Integer g := 5
Class Holder
Public
	Reference r
	Integer n
EndClass
Function Integer main( )
	Holder title
	title.r := g
	title.n := 3
	File f
	f.CreateMemoryFile( 16 )
	Trace( "save " + String( f.SaveContext( title ) ) )
	f.Seek( 0 )
	Holder back
	Trace( "title " + String( f.LoadContextTitle( back ) ) )
	g := 9
	Trace( String( back.n ) + " " + String( back.r ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"save 0", "title 0", "3 9"})) << run.Describe();
}

}  // namespace
