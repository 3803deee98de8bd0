// A program that lets go of its Window inside the Window's own input event: the Window is kept in
// an Array, and a handler of a sprite on it removes it while the press or key that reached the
// handler is still on its way back through the window's dispatch. The script object ends at
// once; what the dispatch still uses ends after it (the sanitizer build reports any use after
// the end).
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
#include "bindings/lindrel/objects/window/bvs_window.h"
#include "bindings/lindrel/objects/window/window_bridge.h"
#include "tests/bindings/lindrel/objects/sprite/sprite_program_support.h"
#include "tests/bindings/lindrel/objects/support/plugin_arguments.h"

namespace {

using lindreltest::IntegerArgument;
using lindreltest::ObjectArgument;

// bvs_WindowEvent(window, event): routes the window's input through its proxies, as an opened
// display does, and hands it one event the way the platform's event loop does (1 a key press,
// 2 a press of the first pointer at (4, 4)). Nothing of the window is touched after the event.
const char *WindowEvent(BVSContext *context, BVSArray *arguments) {
  BVSWindow *window = ObjectArgument<BVSWindow>(arguments, 0);
  const int64_t event = IntegerArgument(arguments, 1);
  if (window != nullptr) {
    BVSWindow::WindowBridge *bridge = window->GetBridge();
    bridge->InstallProxies();
    if (event == 1) bridge->DispatchKeyDown(65);
    if (event == 2) bridge->OnPointerDown(0, 4, 4);
  }
  context->PushObject(BVSInteger::Create(context, 0, BVSInteger::kFull));
  return nullptr;
}

// bvs_OnWindow(sprite): 1 while the sprite still hangs in a sprite tree (its Window's), else 0.
const char *OnWindow(BVSContext *context, BVSArray *arguments) {
  BVSSprite *sprite = ObjectArgument<BVSSprite>(arguments, 0);
  int64_t placed = 0;
  if (sprite != nullptr && sprite->GetNative() != nullptr) {
    BVSSpriteObjects::SpriteSystemLockHold hold;
    placed = sprite->GetNative()->GetParent() != nullptr ? 1 : 0;
  }
  context->PushObject(BVSInteger::Create(context, placed, BVSInteger::kFull));
  return nullptr;
}

// bvs_MakeFocusable(sprite): what a form item built from a skin page is; a script has no method
// for it.
const char *MakeFocusable(BVSContext *context, BVSArray *arguments) {
  BVSSprite *sprite = ObjectArgument<BVSSprite>(arguments, 0);
  if (sprite != nullptr && sprite->GetNative() != nullptr) {
    sprite->GetNative()->ModifyUIFlags(MovenaGL::MGLSprite::uiFocusable, 0);
  }
  context->PushObject(BVSInteger::Create(context, 0, BVSInteger::kFull));
  return nullptr;
}

struct WindowReleaseRow {
  const char *name;
  const wchar_t *body;
  std::vector<std::string> trace;
};

void PrintTo(const WindowReleaseRow &row, std::ostream *out) { *out << row.name; }

class WindowReleaseInsideEvent : public ::testing::TestWithParam<WindowReleaseRow> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BVSNatives::RegisterPluginFunction("bvs_WindowEvent", reinterpret_cast<void *>(&WindowEvent)));
    ASSERT_TRUE(BVSNatives::RegisterPluginFunction("bvs_OnWindow", reinterpret_cast<void *>(&OnWindow)));
    ASSERT_TRUE(BVSNatives::RegisterPluginFunction("bvs_MakeFocusable", reinterpret_cast<void *>(&MakeFocusable)));
  }
  void TearDown() override {
    BVSNatives::UnregisterPluginFunction("bvs_WindowEvent");
    BVSNatives::UnregisterPluginFunction("bvs_OnWindow");
    BVSNatives::UnregisterPluginFunction("bvs_MakeFocusable");
  }
};

// Handlers that remove the Window from its Array and let the event go on unconsumed; each says
// whether its sprite is still on a Window right after.
const std::wstring kWindowDroppers = LR"(
Prototype native Integer WindowEvent( Reference target, Integer event )
Prototype native Integer OnWindow( Reference target )
Prototype native Integer MakeFocusable( Reference target )
)" + std::wstring(spritetest::kSpriteCallbackInterfaces) + LR"(
Class MouseDropper : Public SpriteMouseInterface
Public
	Array windows
	Function virtual Integer OnLButtonDown( Reference s, Integer x, Integer y )
		windows.Remove( 0 )
		Show( "dropped in the press, on a window ", OnWindow( s ) )
		Return 0
	EndFunc
EndClass
Class KeyDropper : Public SpriteKeyInterface
Public
	Array windows
	Function virtual Integer OnKeyDown( Reference s, Integer key )
		windows.Remove( 0 )
		Show( "dropped in the key, on a window ", OnWindow( s ) )
		Return 0
	EndFunc
EndClass
)";

const WindowReleaseRow kWindowReleaseRows[] = {
    {"InTheButtonHandlerOfASpriteUnderThePress", LR"(
	MouseDropper dropper
	Window made
	Sprite child
	dropper.windows.Push( made )
	dropper.windows[0].AddSprite( 0, child )
	child.CreateSprite( 1, 16, 8 )
	child.SetVisible( 1 )
	child.SetMouseInterface( dropper )
	WindowEvent( dropper.windows[0], 2 )
)",
     {"dropped in the press, on a window 0"}},
    {"InTheKeyHandlerOfTheFocusedSprite", LR"(
	KeyDropper dropper
	Window made
	Sprite child
	dropper.windows.Push( made )
	dropper.windows[0].AddSprite( 0, child )
	child.SetKeyInterface( dropper )
	MakeFocusable( dropper.windows[0] )
	dropper.windows[0].SetFocus( )
	MakeFocusable( child )
	child.SetFocus( )
	WindowEvent( dropper.windows[0], 1 )
)",
     {"dropped in the key, on a window 0"}},
    // Outside any event nothing holds the window: it ends as it is removed.
    {"OutsideAnyEvent", LR"(
	MouseDropper dropper
	Window made
	Sprite child
	dropper.windows.Push( made )
	dropper.windows[0].AddSprite( 0, child )
	Show( "before, on a window ", OnWindow( child ) )
	dropper.windows.Remove( 0 )
	Show( "dropped, on a window ", OnWindow( child ) )
)",
     {"before, on a window 1", "dropped, on a window 0"}},
};

TEST_P(WindowReleaseInsideEvent, TheWindowEndsAndTheDispatchFinishesWithoutIt) {
  const WindowReleaseRow &row = GetParam();
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(kWindowDroppers + LR"(
Function Integer main( String argument )
)" + row.body + LR"(
	Show( "left ", 0 )
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  std::vector<std::string> expected = row.trace;
  expected.push_back("left 0");
  EXPECT_EQ(run.trace, expected) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowReleaseInsideEvent, ::testing::ValuesIn(kWindowReleaseRows),
                         [](const ::testing::TestParamInfo<WindowReleaseRow> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
