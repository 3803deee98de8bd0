// A handler that lets go of a Sprite the engine is still dispatching over: the program keeps its
// sprites in an Array and a handler removes one of them while the event that reached the handler
// is still on its way through the native sprite. The native ends when the event is done with
// it; the sanitizer build reports any use of it after its end.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/natives/plugin_functions.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "sprite/sprite_program_support.h"
#include "support/plugin_arguments.h"

namespace {

using ReleaseTraceLines = std::vector<std::string>;

using lindreltest::IntegerArgument;

BVSSprite *SpriteArgument(BVSArray *arguments, uint32_t index) {
  return lindreltest::ObjectArgument<BVSSprite>(arguments, index);
}

// bvs_Dispatch(sprite, event): delivers one event to the sprite's native the way the frame loop
// does (0 a tick, 1 a key press, 2 a left press at (4, 4)); answers -1 when the script let go of
// the sprite during the event. Nothing of the sprite is touched after the event.
const char *Dispatch(BVSContext *context, BVSArray *arguments) {
  BVSSprite *sprite = SpriteArgument(arguments, 0);
  const int64_t event = IntegerArgument(arguments, 1);
  int64_t released = 0;
  if (sprite != nullptr && sprite->GetNative() != nullptr) {
    MovenaGL::MGLSprite *native = sprite->GetNative();
    switch (event) {
      case 0:
        native->OnTimer(16);
        break;
      case 1:
        native->OnKeyDown(65, 0);
        break;
      case 2:
        native->OnButtonDown(4, 4, 0);
        break;
      default:
        break;
    }
    BVSSpriteObjects::SpriteSystemLockHold hold;
    released = BVSSprite::FindOwner(native) == nullptr ? -1 : 0;
  }
  context->PushObject(BVSInteger::Create(context, released, BVSInteger::kFull));
  return nullptr;
}

// bvs_MakeFocusable(sprite): what a form item built from a skin page is; a script has no method
// for it.
const char *MakeFocusable(BVSContext *context, BVSArray *arguments) {
  BVSSprite *sprite = SpriteArgument(arguments, 0);
  if (sprite != nullptr && sprite->GetNative() != nullptr) {
    sprite->GetNative()->ModifyUIFlags(MovenaGL::MGLSprite::uiFocusable, 0);
  }
  context->PushObject(BVSInteger::Create(context, 0, BVSInteger::kFull));
  return nullptr;
}

// One row a case of its own: the sanitizer build stops at the first fault, and each row shows
// its own. name: the case's name; body: main's body, the sprites, the handler and the event.
struct ReleaseRow {
  const char *name;
  const wchar_t *body;
  ReleaseTraceLines trace;
};

void PrintTo(const ReleaseRow &row, std::ostream *out) { *out << row.name; }

class SpriteReleaseInsideCall : public ::testing::TestWithParam<ReleaseRow> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BVSNatives::RegisterPluginFunction("bvs_Dispatch", reinterpret_cast<void *>(&Dispatch)));
    ASSERT_TRUE(BVSNatives::RegisterPluginFunction("bvs_MakeFocusable", reinterpret_cast<void *>(&MakeFocusable)));
  }
  void TearDown() override {
    BVSNatives::UnregisterPluginFunction("bvs_Dispatch");
    BVSNatives::UnregisterPluginFunction("bvs_MakeFocusable");
  }
};

// The interfaces as a game declares them, and one handler of each kind that removes the first
// sprite of its Array and lets the event go on (a key or button it does not consume).
const std::wstring kReleasingHandlers = LR"(
Prototype native Integer Dispatch( Reference target, Integer event )
Prototype native Integer MakeFocusable( Reference target )
)" + std::wstring(spritetest::kSpriteCallbackInterfaces) + LR"(
Class TimerDropper : Public SpriteTimerProcedure
Public
	Array sprites
	Function virtual void OnTimer( Reference s, Integer ms )
		Trace( "timer drops" )
		sprites.Remove( 0 )
	EndFunc
EndClass
Class KeyDropper : Public SpriteKeyInterface
Public
	Array sprites
	Function virtual Integer OnKeyDown( Reference s, Integer key )
		Trace( "key drops" )
		sprites.Remove( 0 )
		Return 0
	EndFunc
EndClass
Class MouseDropper : Public SpriteMouseInterface
Public
	Array sprites
	Function virtual Integer OnLButtonDown( Reference s, Integer x, Integer y )
		Trace( "button drops" )
		sprites.Remove( 0 )
		Return 0
	EndFunc
EndClass
)";

const ReleaseRow kReleaseRows[] = {
      {"TheSpriteInItsOwnTimerHandler", LR"(
	TimerDropper dropper
	Sprite made
	dropper.sprites.Push( made )
	dropper.sprites[0].SetTimerProcedure( dropper )
	Show( "released ", Dispatch( dropper.sprites[0], 0 ) )
)",
       {"timer drops", "released -1"}},
      // The message sprite's native goes on after the handler: it refreshes its text.
      {"TheMessageSpriteInItsOwnTimerHandler", LR"(
	TimerDropper dropper
	MessageSprite made
	dropper.sprites.Push( made )
	dropper.sprites[0].SetTimerProcedure( dropper )
	Show( "released ", Dispatch( dropper.sprites[0], 0 ) )
)",
       {"timer drops", "released -1"}},
      // The mimic sprite's tick counts itself as a call on its owner, which the owner's end waits for.
      {"TheMimicSpriteInItsOwnTimerHandler", LR"(
	TimerDropper dropper
	MimicSprite made
	dropper.sprites.Push( made )
	dropper.sprites[0].SetTimerProcedure( dropper )
	Show( "released ", Dispatch( dropper.sprites[0], 0 ) )
)",
       {"timer drops", "released -1"}},
      {"TheParentInAChildsTimerHandlerDuringTheParentsWalk", LR"(
	TimerDropper dropper
	Sprite made
	Sprite child
	dropper.sprites.Push( made )
	dropper.sprites[0].AddSprite( 0, child )
	child.SetTimerProcedure( dropper )
	Show( "released ", Dispatch( dropper.sprites[0], 0 ) )
)",
       {"timer drops", "released -1"}},
      {"TheParentInTheKeyHandlerOfItsFocusedChild", LR"(
	KeyDropper dropper
	Sprite made
	Sprite child
	dropper.sprites.Push( made )
	dropper.sprites[0].AddSprite( 0, child )
	child.SetKeyInterface( dropper )
	MakeFocusable( child )
	child.SetFocus( )
	Show( "released ", Dispatch( dropper.sprites[0], 1 ) )
)",
       {"key drops", "released -1"}},
      {"TheParentInTheButtonHandlerOfTheChildUnderThePress", LR"(
	MouseDropper dropper
	Sprite made
	Sprite child
	dropper.sprites.Push( made )
	dropper.sprites[0].SetVisible( 1 )
	dropper.sprites[0].AddSprite( 0, child )
	child.CreateSprite( 1, 16, 8 )
	child.SetVisible( 1 )
	child.SetMouseInterface( dropper )
	Show( "released ", Dispatch( dropper.sprites[0], 2 ) )
)",
       {"button drops", "released -1"}},
};

TEST_P(SpriteReleaseInsideCall, TheNativeEndsWhenTheEventIsDoneWithIt) {
  const ReleaseRow &row = GetParam();
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(kReleasingHandlers + LR"(
Function Integer main( String argument )
)" + row.body + LR"(
	Show( "left ", 0 )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ReleaseTraceLines expected = row.trace;
  expected.push_back("left 0");
  EXPECT_EQ(run.trace, expected) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(Rows, SpriteReleaseInsideCall, ::testing::ValuesIn(kReleaseRows),
                         [](const ::testing::TestParamInfo<ReleaseRow> &info) { return std::string(info.param.name); });

}  // namespace
