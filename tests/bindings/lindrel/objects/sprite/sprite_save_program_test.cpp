// A program builds sprites that depend on each other (an image source, a parent, a tone filter, a
// super sprite's effect, particles, a running activation) and saves its context; a second run
// loads it and goes on right after the save call, tracing what the commit rebuilt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sprite/sprite_program_support.h"
#include "tests/bindings/lindrel/objects/support/game_save_folder.h"

namespace {

// Both runs execute this same text. LoadContext is called right after the run's name is traced:
// with no save it returns 1 and main goes on to build the sprites; with a save the context is
// replaced, so neither the "load" line nor a building step is traced. The load and save calls must
// name the same file, and TraceSprites must stay behind SaveContext, because its lines are what
// the second run is judged by.
const wchar_t kSavingProgram[] = LR"(
Prototype native Integer SaveContext( ... )
Prototype native Integer LoadContext( ... )

Class Native ToneFilter
Public
	Prototype native Integer SetGeneralTone( ... )
EndClass

Class EffectParam
Public
	String strType
EndClass

Class ParticleParameter
Public
	Integer nDuration
	Real rZoom
EndClass

Sprite hero
Sprite picture
Sprite stage
SuperSprite glow
ParticleSprite sparks
ToneFilter tone

Function Integer ShowPosition( String label, Sprite sprite )
	Point p := static_cast< Point >( sprite.GetPosition( ) )
	Show( label + " at ", p.x )
	Show( label + " at ", p.y )
	Return 0
EndFunc

Function Integer TraceSprites( )
	ShowPosition( "hero", hero )
	ShowPosition( "glow", glow )
	ShowPosition( "sparks", sparks )
	Show( "hero transparency ", hero.GetTransparency( ) )
	Show( "hero priority ", hero.GetPriority( ) )
	Show( "glow degree ", glow.GetBlendDegree( ) )
	Show( "glow priority ", glow.GetPriority( ) )
	Show( "sparks beyond ", sparks.CreateParticle( 65530 ) )
	Show( "sparks room ", sparks.CreateParticle( 65529 ) )
	Show( "hero activation ", hero.IsActivation( ) )
	hero.FlushActivation( )
	ShowPosition( "hero end", hero )
	Return 0
EndFunc

Function Integer main( String argument )
	Trace( "run " + argument )
	Show( "load ", LoadContext( "whole.sav" ) )
	Show( "picture ", picture.CreateSprite( 1, 8, 8 ) )
	Show( "attach ", hero.AttachImage( picture ) )
	Show( "tone ", tone.SetGeneralTone( -40, 0, 0, 0, 0, 0, 0, 0, 0 ) )
	Show( "attach tone ", hero.AttachToneFilter( tone ) )
	Show( "add ", stage.AddSprite( 7, hero ) )
	hero.MovePosition( 10, 20 )
	hero.SetTransparency( 128 )
	Show( "glow buffer ", glow.CreateSprite( 1, 16, 8 ) )
	EffectParam effect
	effect.strType := "filterwhite"
	Show( "glow effect ", glow.SetEffectParameter( effect ) )
	Show( "glow degree ", glow.SetBlendDegree( 96 ) )
	Show( "add glow ", stage.AddSprite( 3, glow ) )
	glow.MovePosition( -5, 6 )
	ParticleParameter parameter
	parameter.nDuration := 500
	parameter.rZoom := 1.0
	Show( "sparks parameter ", sparks.SetParticleParameter( parameter ) )
	sparks.MovePosition( 100, 50 )
	Show( "sparks ", sparks.CreateParticle( 7 ) )
	Point a, b, c, d
	a.x := 10
	a.y := 20
	b.x := 20
	b.y := 20
	c.x := 30
	c.y := 40
	d.x := 40
	d.y := 50
	Array curve
	curve.Push( a )
	curve.Push( b )
	curve.Push( c )
	curve.Push( d )
	Show( "curve ", hero.SetBezierCurve( curve ) )
	Show( "activation ", hero.BeginActivation( 1000 ) )
	Show( "save ", SaveContext( "whole.sav" ) )
	TraceSprites( )
	Return 0
EndFunc
)";

// One list, afterSave, ends both expected traces, so the restored sprites must answer exactly as
// the live ones did. Its numbers come from the program: 7 and 3 are the AddSprite priorities, 96
// is the blend degree set on glow, and 40, 50 is the curve's last point, where FlushActivation
// takes hero from 10, 20. The refused request for 65,530 particles is made first and must add
// none, or the 65,529 after it would no longer fit.
TEST(SpriteSaveProgram, ASecondRunLoadsTheSavedSpritesAndGoesOnAfterTheSave) {
  compilertest::ProgramRuntime runtime;
  objects_test::GameSaveFolder game;
  const std::filesystem::path &saves = game.Folder();
  std::filesystem::remove(saves / "whole.sav");  // the first run starts without a save

  // What the program traces from the save on; the second run comes back right after the
  // save call, so it traces "run second" and then these lines only. 7 saved particles leave room
  // for 65,529 more of the 65,536, not 65,530.
  const std::vector<std::string> afterSave{"save 0",          "hero at 10",        "hero at 20",
                                           "glow at -5",      "glow at 6",         "sparks at 100",
                                           "sparks at 50",    "hero transparency 128", "hero priority 7",
                                           "glow degree 96",  "glow priority 3",   "sparks beyond 3",
                                           "sparks room 0",   "hero activation -1", "hero end at 40",
                                           "hero end at 50"};

  compilertest::ProgramOptions first;
  first.argument = L"first";
  // Both runs get the environment of the one GameSaveFolder, so the file written here is the one
  // the second run finds.
  first.environment = &game.Environment();
  const compilertest::ProgramRun saving = spritetest::RunSpriteProgram(kSavingProgram, first);
  // A failed first run ends the test, since the second run depends on the save it leaves behind.
  ASSERT_TRUE(saving.Ok()) << saving.Describe();
  // "load 1" is the answer expected while no save exists; the building steps after it all return
  // 0.
  std::vector<std::string> built{"run first", "load 1", "picture 0", "attach 0", "tone 0", "attach tone 0",
                                 "add 0", "glow buffer 0", "glow effect 0", "glow degree 0", "add glow 0",
                                 "sparks parameter 0", "sparks 0", "curve 0", "activation 0"};
  built.insert(built.end(), afterSave.begin(), afterSave.end());
  EXPECT_EQ(saving.trace, built) << saving.Describe();

  compilertest::ProgramOptions second;
  // The new argument shows up once, in the line traced before the load; from there on the restored
  // main continues.
  second.argument = L"second";
  second.environment = &game.Environment();
  const compilertest::ProgramRun loading = spritetest::RunSpriteProgram(kSavingProgram, second);
  ASSERT_TRUE(loading.Ok()) << loading.Describe();
  std::vector<std::string> resumed{"run second"};
  resumed.insert(resumed.end(), afterSave.begin(), afterSave.end());
  EXPECT_EQ(loading.trace, resumed) << loading.Describe();
}

}  // namespace
