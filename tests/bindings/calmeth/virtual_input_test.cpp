// VirtualInput as programs use it: its constants, the event queue and the maps through the
// engine device, commands, the joystick table's bounds, and the argument and receiver checks.
#include "bindings_fixture.h"

namespace CalmethBindingsTest {
namespace {

using VirtualInputs = ProgramTest;

// The two masks do not overlap: 16711680 is 0xFF0000, bits 16 to 23, and 65535 is 0xFFFF, bits 0
// to 15. A key code and its context can therefore share one integer and be separated again.
TEST_F(VirtualInputs, ConstantsAndCommandIdentifiers) {
  // Command identifiers are strings, not numbers, and programs may write them as literals, as the
  // addCommand row of the next test does with ID_APP_EXIT.
  const Row rows[] = {
      {"return \"\" + VirtualInput.vkeyContextMask + \" \" + VirtualInput.vkeyCodeMask + \" \" + "
       "VirtualInput.vkeyPlay + \" \" + VirtualInput.xinputRightTrigger + \" \" + VirtualInput.androidButtonSelect + "
       "\" \" + VirtualInput.joyStickUser4 + \" \" + VirtualInput.vkeyFunction12;",
       "16711680 65535 250 17 15 9 123"},
      {"return VirtualInput.Command.AppBack + \" \" + VirtualInput.Command.WindowSizeChanged + \" \" + "
       "VirtualInput.Command.AppExit;",
       "ID_APP_BACK ID_WINDOW_SIZE_CHANGED ID_APP_EXIT"},
  };
  RunRows(rows, std::size(rows));
}

// Events and commands wait in separate queues, and a successful read takes the entry off. When
// there is nothing to read the call returns false and does not raise, so programs can poll in a
// loop.
TEST_F(VirtualInputs, EventsFiltersAndCommands) {
  // A filter maps one event to another: looking up a (key 65) gives b's key 13 and command "ok",
  // while looking up b finds nothing because b is only a result. The second getCommand returns
  // false since the first one emptied the queue. Filter files that cannot be loaded, and a null
  // source, also give false.
  const Row rows[] = {
      // An empty queue leaves the argument as it was.
      {"VirtualInput v = new VirtualInput(); VirtualInput.InputEvent e = new VirtualInput.InputEvent(); e.codeKey = 7; "
       "return \"\" + v.getInputEvent(e) + \" \" + e.codeKey;",
       "false 7"},
      {"VirtualInput v = new VirtualInput(); VirtualInput.InputEvent e = new VirtualInput.InputEvent(); e.codeKey = 65; "
       "v.pressInputEvent(e); VirtualInput.InputEvent got = new VirtualInput.InputEvent(); boolean had = "
       "v.getInputEvent(got); return \"\" + had + \" \" + got.codeKey + \" \" + got.typeDevice;",
       "true 65 0"},
      {"VirtualInput v = new VirtualInput(); VirtualInput.InputEvent a = new VirtualInput.InputEvent(); a.codeKey = 65; "
       "VirtualInput.InputEvent b = new VirtualInput.InputEvent(); b.codeKey = 13; b.strCommand = \"ok\"; "
       "v.addFilter(a, b); VirtualInput.InputEvent f = v.getFilterAs(a); VirtualInput.InputEvent none = "
       "v.getFilterAs(b); v.removeAllFilter(); return \"\" + f.codeKey + f.strCommand + \" \" + (none == null) + \" \" + "
       "(v.getFilterAs(a) == null);",
       "13ok true true"},
      {"VirtualInput v = new VirtualInput(); v.addCommand(\"ID_APP_EXIT\", 3, -1, 0, true); VirtualInput.Command c = "
       "new VirtualInput.Command(); boolean had = v.getCommand(c); return \"\" + had + \" \" + c.strID + \" \" + "
       "c.nParam + \" \" + c.nCode + \" \" + c.fOverwritable + \" \" + v.getCommand(c);",
       "true ID_APP_EXIT 3 -1 true false"},
      {"VirtualInput v = new VirtualInput(); v.addCommand(\"A\"); v.flushCommandQueue(); "
       "VirtualInput.Command c = new VirtualInput.Command(); return v.getCommand(c);",
       "false"},
      // A null argument takes nothing off the queue.
      {"VirtualInput v = new VirtualInput(); VirtualInput.InputEvent e = new VirtualInput.InputEvent(); "
       "v.pressInputEvent(e); boolean none = v.getInputEvent(null); return \"\" + none + \" \" + v.getInputEvent(e);",
       "false true"},
      {"VirtualInput v = new VirtualInput(); return \"\" + v.loadPrefilter(\"../../../etc/passwd\") + "
       "v.loadPostfilter(\"missing.xml\") + v.readPrefilter(null);",
       "falsefalsefalse"},
  };
  RunRows(rows, std::size(rows));
}

// Two kinds of bad input are told apart. A button or stick number outside the table reads as not
// pressed, 0 or false, and resetting one does nothing. A vector argument that is null or too
// short, or a receiver already disposed, raises an exception, shown by the leading "!".
TEST_F(VirtualInputs, JoystickBoundsAndArguments) {
  // A vector takes 16 bytes, so an array of 15 raises. 0x100000000 is 2 to the power 32, which is
  // why its low half is 0. With the limit at 2, pressing 1, 2 and 3 drops the oldest and reads
  // back "23"; the loop reuses one event object, so this also shows that the queue keeps the
  // values of each press, not a reference to e. Attaching or detaching a null window is accepted
  // quietly.
  const Row rows[] = {
      {"VirtualInput v = new VirtualInput(); return \"\" + v.getJoyButtonPushed(36) + v.getJoyButtonPushed(0, 10) + "
       "v.getJoyButtonPushed(-1) + v.isJoyButtonPushing(-1, -1); ",
       "000false"},
      {"VirtualInput v = new VirtualInput(); v.resetJoyButtonPushed(99, 99); v.resetAllJoyButtonPushed(); "
       "v.setInputQueueLimit(0); v.setInputQueueLimit(0x100000000); return v.getJoyButtonPushed(1, 1);",
       "0"},
      // A limit whose low 32 bits are 0 keeps the one set before: the queue holds the last two.
      {"VirtualInput v = new VirtualInput(); v.setInputQueueLimit(2); v.setInputQueueLimit(0); "
       "v.setInputQueueLimit(0x100000000); VirtualInput.InputEvent e = new VirtualInput.InputEvent(); String got = \"\"; "
       "for (int i = 1; i <= 3; i++) { e.codeKey = i; v.pressInputEvent(e); } "
       "while (v.getInputEvent(e)) got = got + e.codeKey; return got;",
       "23"},
      {"VirtualInput v = new VirtualInput(); Vector3D4 p = new Vector3D4(); boolean read = v.getAnalogJoyPosition(p, 12); "
       "return \"\" + read + \" \" + p.x + \" \" + p.w;",
       "false 0. 0."},
      {"VirtualInput v = new VirtualInput(); Vector3D4 p = new Vector3D4(new ArrayBuffer(15)); "
       "v.getAnalogJoyPosition(p); return 1;",
       "!Vector4D 引数の有効配列長が不足しています"},
      {"VirtualInput v = new VirtualInput(); v.getAnalogJoyPosition(null); return 1;",
       "!Vector4D 引数の有効配列長が不足しています"},
      {"VirtualInput v = new VirtualInput(); v.dispose(); v.pollJoyStick(); return 1;",
       "!this が VirtualInput ではありません"},
      {"VirtualInput v = new VirtualInput(); v.attachPostListenerToWindow(null); v.detachPostListenerToWindow(null); "
       "return 1;",
       "1"},
  };
  // Rows that expect an exception and rows that expect a value go through the same call, since
  // both outcomes are compared as text.
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethBindingsTest
