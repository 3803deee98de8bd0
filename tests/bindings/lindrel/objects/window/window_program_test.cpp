// A whole program drives a Window the way a game does: its command queue, the paint freeze and
// the members that answer without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/lindrel/objects/install_script_objects.h"
#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

TEST(WindowPrograms, CommandsComeBackInPriorityOrderThroughGetCommand) {
  BVSScriptObjects::InstallScriptObjects();
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Class WndSpriteCmd
Public
	String strID
	String strFullID
	Integer nNotification
	Integer nParameter
EndClass
Function Integer main( )
	Window w
	w.QueueCommand( "menu/ID_LOW", 1, 2, 5 )
	w.QueueCommand( "menu/ID_HIGH", 3, 4, 7 )
	WndSpriteCmd c
	While w.GetCommand( c, 0 ) == 0
		Trace( c.strID )
		Trace( c.strFullID )
	EndWhile
	If w.GetCommand( c, 0 ) == 1
		Trace( "empty and closed" )
	EndIf
	If w.Refresh( ) == 1
		Trace( "no display" )
	EndIf
	w.FreezePaint( )
	w.UnfreezePaint( )
	w.UnfreezePaint( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Compiled()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"ID_HIGH", "menu/ID_HIGH", "ID_LOW", "menu/ID_LOW", "empty and closed",
                                                 "no display"}))
      << run.Describe();
  EXPECT_EQ(run.failure, "main: UnfreezePaint without matching FreezePaint") << run.Describe();
}

// The window's lock is the system lock, counted per thread: a script thread that ends holding
// it gives it back on its own thread, so the main script takes it at once after the join.
TEST(WindowPrograms, AThreadThatEndsHoldingTheLockGivesItBack) {
  BVSScriptObjects::InstallScriptObjects();
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Window w
Function Integer Hold( Integer n )
	w.Lock( 0 )
	w.Lock( 0 )
	Return 0
EndFunc
Function Integer main( )
	Thread t
	If t.BeginThread( "Hold", 0 ) != 0
		Trace( "refused" )
	EndIf
	t.GetThreadResult( )
	Trace( w.Lock( 0 ).Format( ) )
	w.Unlock( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"0"})) << run.Describe();
}

}  // namespace
