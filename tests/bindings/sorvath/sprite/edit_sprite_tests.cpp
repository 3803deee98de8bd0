// RuxalTez4.EditSprite from whole programs: line starts, selections, replacing with undo, and
// the edit style through its structure.
#include <gtest/gtest.h>

#include "sprite_run.h"
#include "tests/movenaglx_sprite/message/message_test_support.h"

namespace sorvath_sprite_test {
namespace {

// The message tests' scaled face stands in for "Default".
class SorvathEditSprite : public message_test::MessageTest {};

TEST_F(SorvathEditSprite, LinesSelectionsAndReplacingWithUndo) {
  const auto ran = RunSprites(
      "RuxalTez4.EditSprite e = new RuxalTez4.EditSprite(); e.setText(\"ab\\r\\ncd\\n\");"
      "Console.print(\"\" + e.getLineCount() + \":\" + e.getLineIndex(0) + \",\" + e.getLineIndex(1) + \",\" + e.getLineIndex(2)"
      "  + \" \" + e.getLineFromIndex(5) + e.getLineFromIndex(-1) + \" \" + e.getLineLength(0) + \" \");"
      "e.setSel(5, 2); long* s = new long[1]; long* t = new long[1]; e.getSel(s, t);"
      "Console.print(\"\" + s[0] + \",\" + t[0] + \",\" + e.getCursorIndex() + \" \");"
      "e.setText(\"abcd\"); e.setSel(1, 3); e.doReplace(\"x\"); Console.print(e.getText() + \" \");"
      "e.undo(); Console.print(e.getText() + \" \" + e.getRangeText(1, 99) + \"|\" + e.getRangeText(3, 1) + \" \");"
      "try { e.getSel(null, t); } catch (Exception x) { Console.print(x.getClass().toString() + \" \"); }"
      "RuxalTez4.EditSprite.ExitStyle st = e.getEditStyle(); st.nCaretWidth = 5; e.setEditStyle(st);"
      "Console.print(\"\" + e.getEditStyle().nCaretWidth + \" \" + (e.getUIFlag() & 0x20));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "3:0,4,7 12 4 2,5,2 axd abcd bcd| NullPointerException 5 32");
}

// Positions past the last line read as the text's length; a line's text starts at the offset.
TEST_F(SorvathEditSprite, LinePositionsOfANewSpriteAndPastTheLastLine) {
  const auto ran = RunSprites(
      "RuxalTez4.EditSprite e = new RuxalTez4.EditSprite();"
      "Console.print(\"\" + e.getLength() + e.getLineCount() + e.getLineIndex(0) + e.getLineLength(0) + e.getCursorIndex()"
      "  + e.canPasteText() + e.canUndo() + \" \");"
      "e.setText(\"ab\\r\\ncd\\n\");"
      "Console.print(\"\" + e.getLength() + \" \" + e.getLineIndex(9) + \" \" + e.getLineLength(1) + e.getLineLength(2) + e.getLineLength(9)"
      "  + \" \" + e.getLineText(0, 1).length() + e.getLineText(1, 3).length() + e.getLineText(1, 5).length()"
      "  + e.getLineText(1, -1).length() + \" \");"
      "Console.print(\"\" + e.getMaxLineWidth());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // New: length 0, one line starting at 0 of length 0, cursor 0, no paste, no undo; then
  // seven units: line 9 starts at the length, lines 1, 2 and 9 are 3, 0 and 0 long, line 0 from
  // offset 1 is b CR LF, offsets at or past a line's end (a negative one too, never reaching
  // back into the line before) give nothing; nothing laid out is 0 wide.
  EXPECT_EQ(ran.out, "0100000 7 7 300 3000 0");
}

TEST_F(SorvathEditSprite, ScrollPositionsBindTheSecondOverloads) {
  const auto ran = RunSprites(
      "RuxalTez4.EditSprite e = new RuxalTez4.EditSprite(); e.setText(\"a\\nb\\nc\");"
      "e.setScrollPos(0, 1, 0, 0); int* pos = (int*) e.getScrollPos(null);"
      "Console.print(\"\" + pos[1] + \" \" + e.getLineHeight() + \" \");"
      // The sub-row comes back as a whole long; the vertical offset stays out of it.
      "e.setScrollPos(0, 1, 0, 5); long* sub = new long[1]; sub[0] = 99; e.getScrollPos(sub);"
      "Console.print(\"\" + sub[0]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 16 0");
}

}  // namespace
}  // namespace sorvath_sprite_test
