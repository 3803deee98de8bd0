// A whole Lindrel program that makes a ParticleSprite through the prelude's class, sets its
// parameters and counts, and reads the refusals back.
#include <gtest/gtest.h>

#include "sprite/sprite_program_support.h"

namespace {

// Compiles and runs a script that calls ParticleSprite methods and shows each result, then
// compares the trace with the expected codes. The script declares ParticleParameter itself and
// passes an instance to the sprite. Its last call is meant to fail, so the run is checked by its
// failure text as well as by its trace.
TEST(ParticleProgram, AProgramConfiguresParticlesThroughThePreludeClass) {
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(LR"(
Class ParticleParameter
Public
	Integer nFlags
	Integer nDuration
	Real rShrink
	Real rZoom
EndClass
Function Integer main( )
	ParticleSprite particles
	ParticleParameter parameter
	parameter.nDuration := 500
	parameter.rZoom := 1.0
	Show( "parameter ", particles.SetParticleParameter( parameter ) )
	Show( "limit ", particles.SetParticleImageLimit( 2 ) )
	Show( "slot ", particles.SetParticleImage( particles, parameter, 5 ) )
	Show( "create ", particles.CreateParticle( 4 ) )
	Show( "too many ", particles.CreateParticle( 70000 ) )
	Show( "rate ", particles.SetParticleGenerator( 100 ) )
	Show( "visible ", particles.IsVisible( ) )
	parameter.nFlags := 2
	particles.SetParticleParameter( parameter )
	Return 0
EndFunc
)");
  EXPECT_EQ(run.trace, (std::vector<std::string>{"parameter 0", "limit 0", "slot 3", "create 0", "too many 3",
                                                 "rate 0", "visible 0"}))
      << run.Describe();
  // Setting nFlags to 2 makes the second SetParticleParameter end the run with an error, whereas
  // the refused slot 5 and the count of 70000 just return 3 and let the script go on.
  EXPECT_NE(run.failure.find("invalid parameter"), std::string::npos) << run.Describe();
}

}  // namespace
