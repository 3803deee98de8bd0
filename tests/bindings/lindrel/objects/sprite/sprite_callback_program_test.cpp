// A program sets a mouse interface, a hit-test and a timer procedure on a sprite and asks the
// test (through a native function) to deliver events to the sprite's native; the handlers trace
// what the events brought.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/natives/plugin_functions.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_callback.h"
#include "system/memory/script_limits.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/system_locks.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "sprite/sprite_program_support.h"
#include "tests/support/stop_margin.h"

namespace {

using CallbackTraceLines = std::vector<std::string>;

// What the test's event source answers, traced by the program: one character per event.
std::string gCallbackAnswers;
// The image the events were delivered from, and whether its callback context was kept then.
const BVSExecutionImage *gDeliveringImage = nullptr;
bool gExecutionHeldWhileRunning = false;

uint64_t CallbackButtonFlags(uint32_t button) { return static_cast<uint64_t>(button) << 16; }

// bvs_DeliverEvents(sprite, step): delivers the events of one step to the sprite's native.
const char *DeliverEvents(BVSContext *context, BVSArray *arguments) {
  BVSObject *object = FollowReferences(arguments->Elements().GetAt(0));
  auto *sprite = object != nullptr ? static_cast<BVSSprite *>(object->DynamicCast(BSL_RUNTIME_CLASS(BVSSprite))) : nullptr;
  BVSObject *stepObject = FollowReferences(arguments->Elements().GetAt(1));
  const int64_t step = stepObject != nullptr && stepObject->GetKind() == BVSKind::kInteger
                           ? static_cast<BVSInteger *>(stepObject)->GetValue()
                           : -1;
  std::string answers;
  if (sprite != nullptr) {
    MovenaGL::MGLSprite *native = sprite->GetNative();
    auto mark = [&answers](bool value) { answers += value ? 'T' : 'F'; };
    switch (step) {
      case 0:
        mark(native->OnMouseMove(3.5, 4.0, 0));
        native->OnMouseLeave(0);
        mark(native->OnMouseWheel(1, 2, -255, 0));
        mark(native->OnMouseWheel(1, 2, -256, 0));
        mark(native->OnButtonDown(5, 6, CallbackButtonFlags(0)));
        mark(native->OnButtonDown(5, 6, CallbackButtonFlags(2)));
        mark(native->OnButtonUp(7, 8, CallbackButtonFlags(1)));
        mark(native->OnKeyDown(65, 0));
        mark(native->OnKeyUp(66, 0));
        break;
      case 1:
        mark(native->IsHitSprite(1, 1));
        native->OnTimer(16);
        gDeliveringImage = context->GetImage();
        gExecutionHeldWhileRunning = BVSSpriteObjects::LegacySpriteCallback::HoldsExecutionFor(gDeliveringImage);
        break;
      case 3:
        mark(native->OnMouseMove(1, 1, 0));
        break;
      case 4:
        // Values past 31 bits: unsigned tick lengths, and a point that lies beyond 2^31.
        native->OnTimer(3000000000u);
        native->OnTimer(0xFFFFFFFFu);
        mark(native->OnMouseMove(512, -512, 0));  // the point lands on whole floats
        break;
      case 2:
        // The image goes away: the sprite's callbacks fall silent.
        BVSSpriteObjects::LegacySpriteCallback::ReleaseImage(context->GetImage());
        mark(native->OnMouseMove(1, 1, 0));
        break;
      default:
        break;
    }
  }
  gCallbackAnswers += answers;
  context->PushObject(BVSInteger::Create(context, 0, BVSInteger::kFull));
  return nullptr;
}

class SpriteCallbackProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    gCallbackAnswers.clear();
    ASSERT_TRUE(BVSNatives::RegisterPluginFunction("bvs_DeliverEvents", reinterpret_cast<void *>(&DeliverEvents)));
  }
  void TearDown() override { BVSNatives::UnregisterPluginFunction("bvs_DeliverEvents"); }
};

const std::wstring kCallbackInterfaces = LR"(
Prototype native Integer DeliverEvents( Reference target, Integer step )
)" + std::wstring(spritetest::kSpriteCallbackInterfaces) + LR"(
Class Tracker : Public SpriteMouseInterface
Public
	Function virtual Integer OnMouseMove( Reference s, Integer x, Integer y )
		Show( "move x ", x )
		Show( "move y ", y )
		Return -1
	EndFunc
	Function virtual Integer OnMouseLeave( Reference s )
		Trace( "leave" )
		Return -1
	EndFunc
	Function virtual Integer OnMouseWheel( Reference s, Integer delta, Integer x, Integer y )
		Show( "wheel ", delta )
		Return 0
	EndFunc
	Function virtual Integer OnLButtonDown( Reference s, Integer x, Integer y )
		Show( "left down x ", x )
		Return -1
	EndFunc
	Function virtual Integer OnRButtonUp( Reference s, Integer x, Integer y )
		Show( "right up y ", y )
		Return -1
	EndFunc
EndClass
Class Keys : Public SpriteKeyInterface
Public
	Function virtual Integer OnKeyDown( Reference s, Integer key )
		Show( "key ", key )
		Return -1
	EndFunc
EndClass
Class Refuser : Public SpriteHitTestProcedure
Public
	Function virtual Integer HitTest( Reference s, Integer x, Integer y )
		Trace( "hit test" )
		Return 0
	EndFunc
EndClass
Class Nester : Public SpriteHitTestProcedure
Public
	Function virtual Integer HitTest( Reference s, Integer x, Integer y )
		s.IsHitSprite( x, y )
		Trace( "nested done" )
		Return -1
	EndFunc
EndClass
Class Ticker : Public SpriteTimerProcedure
Public
	Function virtual void OnTimer( Reference s, Integer ms )
		Show( "tick ", ms )
	EndFunc
EndClass
)";

TEST_F(SpriteCallbackProgram, HandlersTraceWhatTheEventsBring) {
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(std::wstring(kCallbackInterfaces) + LR"(
Function Integer main( String argument )
	Sprite target
	Tracker tracker
	Keys keys
	Refuser refuser
	Ticker ticker
	Show( "mouse ", target.SetMouseInterface( tracker ) )
	Show( "key interface ", target.SetKeyInterface( keys ) )
	target.MovePosition( 100, 200 )
	DeliverEvents( target, 0 )
	target.SetHitTestProcedure( refuser )
	target.SetTimerProcedure( ticker )
	DeliverEvents( target, 1 )
	DeliverEvents( target, 2 )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // Points reach the script in the parent's coordinates, truncated; the wheel delta in notches
  // truncated toward zero; the middle button and the unhandled right button reach no script.
  EXPECT_EQ(run.trace, (CallbackTraceLines{"mouse 0", "key interface 0", "move x 103", "move y 204", "leave",
                                           "wheel 0", "wheel -1", "left down x 105", "right up y 208", "key 65",
                                           "hit test", "tick 16"}))
      << run.Describe();
  // move, wheel twice, left down, middle down, right up, key down and up; the refused hit; a
  // move after the image was released.
  EXPECT_EQ(gCallbackAnswers, "TFFTFTTFFF") << run.Describe();
}

// The callback context belongs to its image: when the image goes, so does the context, so a
// later image made at the same address (the next game of the process) never runs its callbacks
// in a context of the one before.
TEST_F(SpriteCallbackProgram, AnImageThatGoesTakesItsCallbackContextWithIt) {
  gDeliveringImage = nullptr;
  gExecutionHeldWhileRunning = false;
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(std::wstring(kCallbackInterfaces) + LR"(
Function Integer main( String argument )
	Sprite target
	Ticker ticker
	target.SetTimerProcedure( ticker )
	DeliverEvents( target, 1 )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (CallbackTraceLines{"tick 16"})) << run.Describe();
  ASSERT_NE(gDeliveringImage, nullptr);
  EXPECT_TRUE(gExecutionHeldWhileRunning);
  EXPECT_FALSE(BVSSpriteObjects::LegacySpriteCallback::HoldsExecutionFor(gDeliveringImage));
}

// A tick length is an unsigned 32-bit count and a point a whole number: both reach the script's
// 64-bit Integer whole, not held to 31 bits.
TEST_F(SpriteCallbackProgram, TickLengthsAndPointsPast31BitsReachTheHandlerWhole) {
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(std::wstring(kCallbackInterfaces) + LR"(
Function Integer main( String argument )
	Sprite target
	Tracker tracker
	Ticker ticker
	target.SetMouseInterface( tracker )
	target.SetTimerProcedure( ticker )
	target.MovePosition( 2147483392, -2147483648 )
	DeliverEvents( target, 4 )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (CallbackTraceLines{"tick 3000000000", "tick 4294967295", "move x 2147483904",
                                           "move y -2147484160"}))
      << run.Describe();
}

bool CallbackLogHas(const compilertest::ProgramRun &run, const std::string &text) {
  for (const std::string &line : run.log) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(SpriteCallbackProgram, NestedCallbackIsRefusedAndVoidHandlersAreLoggedUnlessTimers) {
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(std::wstring(kCallbackInterfaces) + LR"(
Function Integer main( String argument )
	Sprite target
	Nester nester
	Keys keys
	Ticker ticker
	target.SetHitTestProcedure( nester )
	target.SetKeyInterface( keys )
	target.SetTimerProcedure( ticker )
	DeliverEvents( target, 0 )
	DeliverEvents( target, 1 )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // The inner hit test of the same image gets false at once; the outer one answers true.
  EXPECT_EQ(run.trace, (CallbackTraceLines{"key 65", "nested done", "tick 16"})) << run.Describe();
  // No mouse interface: the native handles the mouse; a void key-up handler consumes nothing.
  EXPECT_EQ(gCallbackAnswers, "FFFFFFTFT") << run.Describe();
  EXPECT_TRUE(CallbackLogHas(run, "Lindrel sprite callback reentry: kind=0 ordinal=0 ip=0x"));
  EXPECT_TRUE(CallbackLogHas(run, "error=recursive sprite callback is not supported by the legacy runtime"));
  EXPECT_TRUE(CallbackLogHas(run, "Lindrel sprite callback execute: kind=3 ordinal=1 ip=0x"));
  EXPECT_TRUE(CallbackLogHas(run, "error=Sprite callback returned no Boolean value"));
  EXPECT_FALSE(CallbackLogHas(run, "kind=1 ")) << "a timer's missing value is never logged";
}

TEST_F(SpriteCallbackProgram, AnInterfaceSetToNothingHandsTheEventsBack) {
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(std::wstring(kCallbackInterfaces) + LR"(
Function Integer main( String argument )
	Sprite target
	Tracker tracker
	Reference empty
	target.SetMouseInterface( tracker )
	DeliverEvents( target, 3 )
	Show( "cleared ", target.SetMouseInterface( empty ) )
	DeliverEvents( target, 3 )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (CallbackTraceLines{"move x 1", "move y 1", "cleared 0"})) << run.Describe();
  EXPECT_EQ(gCallbackAnswers, "TF") << run.Describe();
}

TEST_F(SpriteCallbackProgram, AnInterfaceOfTheWrongTypeIsRefused) {
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(std::wstring(kCallbackInterfaces) + LR"(
Function Integer main( String argument )
	Sprite target
	Keys keys
	Trace( "before" )
	target.SetMouseInterface( keys )
	Trace( "after" )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Compiled()) << run.Describe();
  EXPECT_EQ(run.failure, "main: Sprite callback interface type mismatch") << run.Describe();
  EXPECT_EQ(run.trace, (CallbackTraceLines{"before"}));
}

// bvs_HeldLocks(): the levels of the system lock the calling thread holds.
const char *HeldLocks(BVSContext *context, BVSArray *) {
  const int32_t held = SSystem::SystemLock != nullptr ? SSystem::SystemLock->GetLockCount() : -1;
  context->PushObject(BVSInteger::Create(context, held, BVSInteger::kFull));
  return nullptr;
}

// The program after the callback interfaces and the HeldLocks prototype, with bvs_HeldLocks
// registered while it runs.
compilertest::ProgramRun RunWithHeldLocks(const wchar_t *program) {
  EXPECT_TRUE(BVSNatives::RegisterPluginFunction("bvs_HeldLocks", reinterpret_cast<void *>(&HeldLocks)));
  compilertest::ProgramRun run = spritetest::RunSpriteProgram(std::wstring(kCallbackInterfaces) +
                                                              L"\nPrototype native Integer HeldLocks( )\n" + program);
  BVSNatives::UnregisterPluginFunction("bvs_HeldLocks");
  return run;
}

// A handler that takes the window's lock and returns holding it: the lock goes back at the
// engine call's end, so the engine's loop, which runs on, holds nothing of the script's. A
// level the script took before the call stays the script's.
TEST_F(SpriteCallbackProgram, ALockTheTimerHandlerKeepsGoesBackAtTheCallsEnd) {
  const compilertest::ProgramRun run = RunWithHeldLocks(LR"(
Window w
Class Taker : Public SpriteTimerProcedure
Public
	Function virtual void OnTimer( Reference s, Integer ms )
		Show( "taken ", w.Lock( ) )
		Show( "in the handler ", HeldLocks( ) )
	EndFunc
EndClass
Function Integer main( String argument )
	Sprite target
	Taker taker
	target.SetTimerProcedure( taker )
	DeliverEvents( target, 1 )
	Show( "after the call ", HeldLocks( ) )
	w.Lock( )
	DeliverEvents( target, 1 )
	Show( "the script's own ", HeldLocks( ) )
	w.Unlock( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // The engine's pass holds a level of its own around the handler.
  EXPECT_EQ(run.trace, (CallbackTraceLines{"taken 0", "in the handler 2", "after the call 0", "taken 0",
                                           "in the handler 3", "the script's own 1"}))
      << run.Describe();
}

// The register machine's own lock natives are one more way a script takes the system lock: a
// level a handler takes through them and keeps goes back at the call's end too, and an unlock
// gives back only what the script took.
TEST_F(SpriteCallbackProgram, ALockTakenThroughTheMachinesNativesGoesBackAtTheCallsEnd) {
  const compilertest::ProgramRun run = RunWithHeldLocks(LR"(
Namespace SSystem
Prototype native Integer LockSystem( Integer t ) naked
Prototype native Integer UnlockSystem( ) naked
EndNamespace
Function Integer Take( ) naked
	Return SSystem::LockSystem( -1 )
EndFunc
Function Integer Give( ) naked
	Return SSystem::UnlockSystem( )
EndFunc
Class Taker : Public SpriteTimerProcedure
Public
	Function virtual void OnTimer( Reference s, Integer ms )
		Show( "taken ", Take( ) )
		Show( "in the handler ", HeldLocks( ) )
	EndFunc
EndClass
Class Giver : Public SpriteTimerProcedure
Public
	Function virtual void OnTimer( Reference s, Integer ms )
		Give( )
		Give( )
		Show( "after giving ", HeldLocks( ) )
	EndFunc
EndClass
Function Integer main( String argument )
	Sprite target
	Taker taker
	target.SetTimerProcedure( taker )
	DeliverEvents( target, 1 )
	Show( "after the call ", HeldLocks( ) )
	Sprite other
	Giver giver
	other.SetTimerProcedure( giver )
	Take( )
	DeliverEvents( other, 1 )
	Show( "the script's own ", HeldLocks( ) )
	Give( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // The giving handler hands back the level its script took before the call, and no more:
  // the engine's pass keeps its own around the handler.
  EXPECT_EQ(run.trace, (CallbackTraceLines{"taken 0", "in the handler 2", "after the call 0", "after giving 1",
                                           "the script's own 0"}))
      << run.Describe();
}

// A handler that takes the window's lock and then fails (its error ends the call): the level
// goes back at the engine call's end all the same, for the mouse handler as for the timer.
TEST_F(SpriteCallbackProgram, ALockAFailingHandlerKeepsGoesBackAtTheCallsEnd) {
  const compilertest::ProgramRun run = RunWithHeldLocks(LR"(
Window w
Class FailingTicker : Public SpriteTimerProcedure
Public
	Function virtual void OnTimer( Reference s, Integer ms )
		w.Lock( )
		Integer zero := 0
		Integer d := 5
		d /= zero
	EndFunc
EndClass
Class FailingMouse : Public SpriteMouseInterface
Public
	Function virtual Integer OnMouseMove( Reference s, Integer x, Integer y )
		w.Lock( )
		w.Lock( )
		Integer zero := 0
		Integer d := 5
		d /= zero
		Return -1
	EndFunc
EndClass
Function Integer main( String argument )
	Sprite ticked
	FailingTicker ticker
	ticked.SetTimerProcedure( ticker )
	DeliverEvents( ticked, 1 )
	Show( "after the timer ", HeldLocks( ) )
	Sprite moved
	FailingMouse mouse
	moved.SetMouseInterface( mouse )
	DeliverEvents( moved, 0 )
	Show( "after the mouse ", HeldLocks( ) )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (CallbackTraceLines{"after the timer 0", "after the mouse 0"})) << run.Describe();
}

// The game's stop reaches a handler that loops for ever: the engine's call returns within the
// stop margin of the stop, and the program goes on to its end.
TEST_F(SpriteCallbackProgram, TheGamesStopEndsAHandlerThatLoopsForEver) {
  constexpr int64_t kTimeoutMs = 150;
  const auto program = [](const wchar_t *body) {
    return std::wstring(kCallbackInterfaces) + LR"(
Class Spinner : Public SpriteTimerProcedure
Public
	Function virtual void OnTimer( Reference s, Integer ms )
)" + body + LR"(
	EndFunc
EndClass
Function Integer main( String argument )
	Sprite target
	Spinner spinner
	target.SetTimerProcedure( spinner )
	DeliverEvents( target, 1 )
	Return 0
EndFunc
)";
  };
  // The same run with a handler that returns at once: what compiling and running take.
  const int64_t plain = RuxalTest::ElapsedMs([&] { spritetest::RunSpriteProgram(program(L"")); });
  compilertest::ProgramRun run;
  int64_t took = 0;
  {
    RuxalTest::DeadlineStop deadline(kTimeoutMs, [] { BVSThread::StopAllThreads(); });
    run = spritetest::RunSpriteProgram(program(L"\t\tWhile 1\n\t\tEndWhile"));
    took = deadline.Finish();
  }
  SSystem::ClearScriptStop();
  EXPECT_TRUE(run.Compiled()) << run.Describe();
  EXPECT_GE(took, kTimeoutMs);
  EXPECT_LT(took, kTimeoutMs + plain + RuxalTest::kStarvedStopMarginMs);
}

}  // namespace
