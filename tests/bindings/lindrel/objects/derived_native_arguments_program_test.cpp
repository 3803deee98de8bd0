// Whole programs hand an instance of a script class derived from a native class to a native
// that expects the native class: the native works on the instance's native part, as it does
// for a plain object of that class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sprite/sprite_program_support.h"

namespace {

struct DerivedArgumentCase {
  const char *name;
  const wchar_t *source;
  std::vector<std::string> trace;
};

// The classes the cases derive from that the prelude leaves to a game's own declarations.
const wchar_t kGameDeclaredNatives[] = LR"(
Class Native ToneFilter
Public
	Prototype native Integer SetGeneralTone( ... )
EndClass
Class Native ResourceManager
Public
	Prototype native Integer LoadResource( Reference source )
EndClass
)";

TEST(DerivedNativeArgumentProgram, ANativeWorksOnTheNativePartOfADerivedInstance) {
  const DerivedArgumentCase cases[] = {
      {"a derived sprite as a Sprite parameter", LR"(
Class Panel : Public Sprite
Public
	Integer tag
EndClass
Function Integer CopiedPriority( Sprite sprite )
	Return sprite.GetPriority( )
EndFunc
Function Integer PriorityOf( Sprite & sprite )
	Return sprite.GetPriority( )
EndFunc
Function Integer main( String argument )
	Panel panel
	panel.ChangePriority( 3 )
	Show( "copied ", CopiedPriority( panel ) )
	Show( "priority ", PriorityOf( panel ) )
	Return 0
EndFunc
)",
       // A Sprite passed by value is a new Sprite, as for a plain one.
       {"copied 0", "priority 3"}},
      {"input filter opened on a derived window", LR"(
Class Frame : Public Window
Public
	Integer tag
EndClass
Function Integer main( String argument )
	Frame frame
	InputFilter filter
	Show( "open ", filter.OpenFilter( 0, frame ) )
	Return 0
EndFunc
)",
       {"open 0"}},
      {"input filter falls back to a derived screen", LR"(
Class Frame : Public Window
Public
	Integer tag
EndClass
Frame screen
Function Integer main( String argument )
	InputFilter filter
	Show( "open ", filter.OpenFilter( 0 ) )
	Return 0
EndFunc
)",
       {"open 0"}},
      {"tone filter attached from a derived filter", LR"(
Class Shade : Public ToneFilter
Public
	Integer tag
EndClass
Function Integer main( String argument )
	Sprite sprite
	Shade shade
	Show( "attach ", sprite.AttachToneFilter( shade ) )
	Return 0
EndFunc
)",
       {"attach 0"}},
      {"blending envelope read from a derived array", LR"(
Class Levels : Public Array
Public
	Integer tag
EndClass
Function Integer main( String argument )
	Sprite sprite
	Levels levels
	levels.Push( 128 )
	levels.tag := 7
	Show( "envelope ", sprite.SetBlendingEnvelope( levels ) )
	Show( "tag ", levels.tag )
	Return 0
EndFunc
)",
       {"envelope 0", "tag 7"}},
      {"audio marks read from a derived array", LR"(
Class Marks : Public Array
Public
	Integer tag
EndClass
Function Integer main( String argument )
	AudioPlayer audio
	Marks marks
	Array names
	Show( "replace ", audio.ReplaceMarkPortionArray( marks, names ) )
	Return 0
EndFunc
)",
       {"replace 3"}},
      {"environment written into a derived hash", LR"(
Class Variables : Public Hash
Public
	Integer tag
EndClass
Function Integer main( String argument )
	Setup setup
	Variables variables
	Show( "environment ", setup.GetEnvironmentVariable( variables ) )
	Return 0
EndFunc
)",
       {"environment 0"}},
      {"message style from a derived resource manager", LR"(
Class Skin : Public ResourceManager
Public
	Integer tag
EndClass
Function Integer main( String argument )
	MessageSprite message
	Skin skin
	Show( "style ", message.AttachMessageStyle( skin, "none" ) )
	Return 0
EndFunc
)",
       {"style 3"}},
  };
  for (const DerivedArgumentCase &row : cases) {
    const compilertest::ProgramRun run =
        spritetest::RunSpriteProgram(std::wstring(kGameDeclaredNatives) + row.source);
    ASSERT_TRUE(run.Compiled()) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.failure, "") << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, row.trace) << row.name << "\n" << run.Describe();
  }
}

// The filter keeps the window it was opened on: a derived window that dies first lets go of it,
// and the filter is closed and opened again without touching the dead window.
TEST(DerivedNativeArgumentProgram, AFilterOutlivesTheDerivedWindowItWasOpenedOn) {
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(LR"(
Class Frame : Public Window
Public
	Integer tag
EndClass
InputFilter filter
Function Integer OpenOnAFrame( )
	Frame frame
	Show( "open ", filter.OpenFilter( 0, frame ) )
	Return 0
EndFunc
Function Integer main( String argument )
	OpenOnAFrame( )
	Show( "close ", filter.CloseFilter( ) )
	OpenOnAFrame( )
	OpenOnAFrame( )
	Show( "flush ", filter.FlushInputQueue( 0 ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Compiled()) << run.Describe();
  EXPECT_EQ(run.failure, "") << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"open 0", "close 0", "open 0", "open 0", "flush 0"}))
      << run.Describe();
}

}  // namespace
