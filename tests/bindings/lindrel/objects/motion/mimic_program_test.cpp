// A compiled Lindrel program drives the motion objects as a game does: a window, a device bound
// to its GL parent, a sprite loading the JSON fixture project, a timeline played and queried.
#include <string>
#include <vector>

#include "bindings/lindrel/objects/install_script_objects.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_settings.h"
#include "bindings/lindrel/objects/sprite/motion_parent_gl.h"
#include "motion/runtime/motion_runtime_seams.h"
#include "motion_rig.h"
#include "sprite/sprite_program_support.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

MovenaGL::MGLAbstractWindow *g_program_window = nullptr;
MovenaGL::MGLAbstractWindow *ProgramWindowOf(BVSObject *) { return g_program_window; }

class MimicProgram : public motionrig::MotionTest {};

TEST_F(MimicProgram, AProgramLoadsAndPlaysACharacter) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext());
  BVSScriptObjects::InstallScriptObjects();
  BVSSpriteObjects::ApplySpriteCompatibility(true, false);
  // The rig's window stands for the script Window's native one; it is no SDL window of the
  // registry, so its parent is taken as given.
  g_program_window = rig.window;
  BVSSpriteObjects::InstallMotionParentWindowLookup(&ProgramWindowOf);
  motion::InstallGlParentCheck(nullptr);
  compilertest::ProgramOptions options;
  options.environment = &environment;
  const compilertest::ProgramRun run = compilertest::RunProgram(std::wstring(spritetest::kSpriteDeclarations) + LR"(
Function Integer main( String argument )
	Window w
	MimicDevice device
	MimicSprite sprite
	Show( "unbound ", sprite.LoadPlayer( device, "$(CURRENT)/motion/girl.psb" ) )
	Show( "init ", device.Initialize( w ) )
	Show( "size ", sprite.SetScreenSize( 64, 48 ) )
	Show( "load ", sprite.LoadPlayer( device, "$(CURRENT)/motion/girl.psb" ) )
	Show( "play ", sprite.PlayTimeline( "wave" ) )
	Show( "post ", sprite.PostTimeline( "idle" ) )
	Show( "playing ", sprite.IsPlayingTimeline( "wave" ) )
	Show( "skip ", sprite.SkipTimeline( ) )
	Show( "after ", sprite.IsPlayingTimeline( "wave" ) )
	Show( "release ", sprite.ReleasePlayer( ) )
	Return 0
EndFunc
)",
                                                                options);
  BVSSpriteObjects::InstallMotionParentWindowLookup(nullptr);
  g_program_window = nullptr;
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"unbound -1", "init 0", "size 0", "load 0", "play 0", "post 0",
                                                 "playing -1", "skip 0", "after 0", "release 0"}))
      << run.Describe();
}

}  // namespace
