// A whole program creates the media objects the prelude declares and calls them the way a game
// does: the speech objects' fixed answers, a replacement with nothing to replace, and movie
// calls without a movie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sprite/sprite_program_support.h"

namespace {

TEST(MediaProgram, AProgramReachesTheMediaObjectsThroughThePrelude) {
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(LR"(
Function Integer main( String argument )
	SpeachVoiceGenerator voice
	Show( "initialize ", voice.Initialize( ) )
	Show( "mute ", voice.IsSpeakerMute( 1 ) )
	SpeachVoicePlayer player
	Show( "attach ", player.AttachVoiceGenerator( voice ) )
	Show( "make ", player.MakeVoice( "hello" ) )
	AudioPlayer audio
	Array names
	Array marks
	Show( "replace ", audio.ReplaceMarkPortionArray( marks, names ) )
	Show( "playing ", audio.IsPlaying( ) )
	MovieSprite movie
	Show( "play ", movie.PlayMovie( 4096 ) )
	Show( "open ", movie.OpenMovie( "none.mxi" ) )
	Show( "frames ", movie.GetTotalFrame( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // The test run's image has no script environment to open a movie through: 3.
  EXPECT_EQ(run.trace, (std::vector<std::string>{"initialize -1", "mute -1", "attach -1", "make -1", "replace 3",
                                                 "playing 0", "play 1", "open 3", "frames 0"}))
      << run.Describe();
}

}  // namespace
