// RuxalTez4.MessageSprite from whole programs: the message style in and out (counts clamped,
// defaults kept for what a structure lacks, nothing kept of script memory) and the display
// clock of added text.
#include <gtest/gtest.h>

#include "sprite_run.h"
#include "tests/movenaglx_sprite/message/message_test_support.h"

namespace sorvath_sprite_test {
namespace {

TEST(SorvathMessageSprite, StylesKeepDefaultsClampCountsAndKeepNoScriptMemory) {
  const auto ran = RunSprites(
      "class Bare { public int boxAlign = 0x20; }"
      "RuxalTez4.MessageSprite m = new RuxalTez4.MessageSprite(); m.setMessageStyle(new Bare());"
      "RuxalTez4.MessageSprite.MessageStyle st = m.getMessageStyle(); "
      "Console.print(\"\" + st.boxAlign + \" \" + st.decoLink[1] + \",\" + st.decoLink[28] + \",\" + st.decoLink[55] + \" \");"
      " st.decoration[0] = 8; st.decoration[9] = 20; for (int i = 0; i < 16; i++) st.decoration[11 + i] = i;"
      "st.font.face = \"Serif\";  st.viewAction[0] = 25; st.viewAction[6] = 0x3F800000;"
      "st.decoLink[28] = 0x11; st.decoLink[55] = 0x22;"
      "m.setMessageStyle(st); st.font.face = \"Other\"; st.decoration[9] = 1;"
      "RuxalTez4.MessageSprite.MessageStyle back = m.getMessageStyle(); "
      ""
      "Console.print(\"\" + back.decoration[9] + \",\" + back.decoration[26] + \" \" + back.font.face + \" \" + back.viewAction[0] + \" \");"
      // Each link decoration is its own 108 bytes; the view action's rotation is its seventh word.
      "Console.print(\"\" + back.decoLink[28] + \",\" + back.decoLink[55] + \",\" + back.viewAction[6] + \" \");"
      "try { m.setMessageStyle(null); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "32 4278190335,4294901760,4294967040 16,15 Serif 25 17,34,1065353216 NullPointerException");
}

// The message tests' own scaled face as "Default".
class SorvathMessageLayout : public message_test::MessageTest {};

TEST_F(SorvathMessageLayout, TextIsPendingUntilFlushedAndMarkupIsTextUnlessParsed) {
  const auto ran = RunSprites(
      "RuxalTez4.MessageSprite m = new RuxalTez4.MessageSprite();"
      "Console.print(\"\" + m.isMessagePending() + m.getMessageCharacterCount() + \" \");"
      "RuxalTez4.MessageSprite.MessageStyle st = m.getMessageStyle();  st.viewAction[0] = 30;"
      "m.setMessageStyle(st); m.addMessageText(\"a<b/>c\");"
      "Console.print(\"\" + m.isMessagePending() + \" \" + m.getPlainText() + \" \");"
      "m.flushMessage(); Console.print(\"\" + m.isMessagePending() + \" \");"
      "m.clearMessage(); m.addMessageXML(\"a<br/>c\"); Console.print(m.getPlainText() + \" \");"
      "m.clearMessage(); int* r = (int*) m.getCircumscribedRect();"
      "Console.print(\"\" + m.getMessageCharacterCount() + \" \" + r[0] + r[1] + r[2] + r[3]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "00 1 a<b/>c 0 ac 0 0000");
}

// The ratio is unsigned: a negative one shows everything at the next tick, 0 freezes; a clear
// puts the next character at the lettering's pen.
TEST_F(SorvathMessageLayout, TheSpeedRatioDrivesTheClockAndAClearReturnsToThePen) {
  const auto ran = RunSprites(
      "RuxalTez4.MessageSprite m = new RuxalTez4.MessageSprite();"
      "RuxalTez4.MessageSprite.MessageStyle st = m.getMessageStyle(); st.viewAction[0] = 30;"
      "st.lettering[0] = 7; st.lettering[1] = 9; st.lettering[4] = 200; st.lettering[5] = 100;"
      "m.setMessageStyle(st); m.addMessageText(\"ab\");"
      "m.setMessageSpeedRatio(0); RuxalTez4Test.Rig.tick(m, 1000); Console.print(\"\" + m.isMessagePending());"
      "m.setMessageSpeedRatio(256); RuxalTez4Test.Rig.tick(m, 59); Console.print(\"\" + m.isMessagePending());"
      "m.setMessageSpeedRatio(-1); RuxalTez4Test.Rig.tick(m, 0); Console.print(\"\" + m.isMessagePending() + \" \");"
      "m.clearMessage(); int* pen = (int*) m.getNextMessagePoint(); Console.print(\"\" + pen[0] + \",\" + pen[1]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "110 7,9");
}

}  // namespace
}  // namespace sorvath_sprite_test
