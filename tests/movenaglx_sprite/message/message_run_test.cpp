// A plain run laid out into the message sprite: timed items, blank and line-break marks, the
// text rectangle, a full writable rectangle, the redraw and how the item list grows.
#include <string>
#include <vector>

#include "message/message_test_support.h"

namespace {

using MovenaGL::MGLSpriteMessage;
using message_test::MessageTest;

// Counts the redraws the runs ask for.
class CountingMessage : public MGLSpriteMessage {
 public:
  // Counts, then passes on to the base, so a run behaves as it does in a plain message.
  void RedrawLaidOutText() override {
    ++redraws;
    MGLSpriteMessage::RedrawLaidOutText();
  }
  int redraws = 0;
};

// Make builds a message with the given timing. Layout feeds it one run and returns how many
// characters were consumed, which includes blanks that make no item.
class MessageRunTest : public MessageTest {
 protected:
  // Size 20: narrow letters 10 x 20 at the pen.
  static std::unique_ptr<CountingMessage> Make(int32_t msecPerChar, int32_t msecFade) {
    auto message = std::make_unique<CountingMessage>();
    // The rectangle is 640 wide and 32768 high, so runs do not run out of room unless a test
    // narrows it.
    message->SetTextStyle(Style(20, 640, 32768));
    message->OutputAction().msecPerChar = msecPerChar;
    message->OutputAction().msecFade = msecFade;
    return message;
  }
  static uint32_t Layout(MGLSpriteMessage &message, const std::wstring &run) {
    // An arbitrary start value: if the call left its output unset, the count checks would show it.
    uint32_t laidOut = 12345;
    EXPECT_EQ(message.LayoutMessageRun(run.c_str(), &laidOut), 0);
    return laidOut;
  }
};

// With 30 ms per letter and a 100 ms fade, three letters start at 0, 30 and 60. The next start is
// 90, and the end is that plus the fade, 190.
TEST_F(MessageRunTest, LettersGetShowTimesAndTheEndWaitsForTheFade) {
  auto message = Make(30, 100);
  EXPECT_EQ(Layout(*message, L"abc"), 3u);
  ASSERT_EQ(message->GetItemCount(), 3u);
  const uint32_t starts[] = {0, 30, 60};
  for (uint32_t i = 0; i < 3; ++i) {
    const MGLSpriteMessage::MessageItem &item = Item(*message, i);
    EXPECT_EQ(item.timeStart, starts[i]);
    EXPECT_EQ(item.displayCode, static_cast<int32_t>(L'a' + i));
    EXPECT_EQ(item.charCode, item.displayCode);
    EXPECT_EQ(item.position[0], static_cast<int32_t>(10 * i));
    EXPECT_EQ(item.size[0], 10);
    EXPECT_EQ(item.isRuby, 0);
    EXPECT_EQ(item.link, nullptr);
    ASSERT_NE(item.image, nullptr);
  }
  EXPECT_EQ(message->GetTimeNext(), 90u);
  EXPECT_EQ(message->GetTimeEnd(), 190u);
  // The next run goes on from there, and the pen from where the first left it.
  Layout(*message, L"d");
  EXPECT_EQ(Item(*message, 3).timeStart, 90u);
  EXPECT_EQ(Item(*message, 3).position[0], 30);
  // The fourth letter starts at 90 and moves the next start to 120, so the end is 120 + 100.
  EXPECT_EQ(message->GetTimeEnd(), 220u);
}

TEST_F(MessageRunTest, BlanksAndLineBreaksMarkTheNextVisibleLetter) {
  struct SeparatorRow {
    const char *name;
    std::vector<std::wstring> runs;
    // 0 stands for nothing before the letter, 1 for a blank and 2 for a line break.
    uint8_t separator;  // of the last letter
    uint32_t items;
  };
  // A break outranks a blank: a space after a line feed does not lower the mark from 2 to 1,
  // whether it is in the same run or a later one.
  const SeparatorRow rows[] = {
      {"first letter", {L"a"}, 0, 1},
      {"after a space", {L"a b"}, 1, 2},
      {"after an ideographic space", {L"a\x3000" L"b"}, 1, 2},
      {"after a tab", {L"a\tb"}, 1, 2},
      {"after a line feed", {L"a\nb"}, 2, 2},
      {"a space after a line feed keeps 2", {L"a\n b"}, 2, 2},
      {"spaces alone carry over to the next run", {L"a", L"  ", L"b"}, 1, 2},
      {"a line feed alone carries over", {L"a", L"\r", L" ", L"b"}, 2, 2},
      // A no-break space has no pixels: no item, and no blank mark either.
      {"a letter without pixels is skipped", {L"a\xA0" L"b"}, 0, 2},
  };
  for (const SeparatorRow &row : rows) {
    auto message = Make(10, 0);
    for (const std::wstring &run : row.runs) Layout(*message, run);
    ASSERT_NE(message->GetItemCount(), 0u) << row.name;
    EXPECT_EQ(Item(*message, message->GetItemCount() - 1).separatorBefore, row.separator) << row.name;
    // The visible letter took over the mark, so none is left for the run after it.
    EXPECT_EQ(message->GetPendingSeparator(), 0) << row.name;
    // Blanks and breaks make no item and take no time.
    EXPECT_EQ(message->GetTimeNext(), 10u * message->GetItemCount()) << row.name;
    EXPECT_EQ(message->GetItemCount(), row.items) << row.name;
  }
}

TEST_F(MessageRunTest, EmptyRunsStillSetTheEndAndRedraw) {
  auto message = Make(30, 100);
  // The third value is the next start time. With the 100 ms fade the end becomes 160, although no
  // letter is laid out.
  message->SetTimes(0, 0, 60);
  EXPECT_EQ(Layout(*message, L""), 0u);
  // The three spaces count as consumed but leave just a pending mark.
  EXPECT_EQ(Layout(*message, L"   "), 3u);
  EXPECT_EQ(message->GetItemCount(), 0u);
  EXPECT_EQ(message->GetPendingSeparator(), 1);
  EXPECT_EQ(message->GetTimeEnd(), 160u);
  EXPECT_EQ(message->redraws, 2);
}

// The corners are inclusive: two 10-pixel letters cover 0 to 19. A letter at (100, 40) then
// stretches the rectangle to (109, 59), while left and top stay at 0.
TEST_F(MessageRunTest, TextRectCoversEveryLetterBoxAndOnlyGrows) {
  auto message = Make(0, 0);
  Layout(*message, L"ab");
  ASSERT_TRUE(message->IsTextRectValid());
  EXPECT_EQ(message->GetTextRect().left, 0);
  EXPECT_EQ(message->GetTextRect().top, 0);
  EXPECT_EQ(message->GetTextRect().right, 19);
  EXPECT_EQ(message->GetTextRect().bottom, 19);
  message->OutputContext().penX = 100;
  message->OutputContext().penY = 40;
  Layout(*message, L"c");
  EXPECT_EQ(message->GetTextRect().left, 0);
  EXPECT_EQ(message->GetTextRect().top, 0);
  EXPECT_EQ(message->GetTextRect().right, 109);
  EXPECT_EQ(message->GetTextRect().bottom, 59);
}

TEST_F(MessageRunTest, AFullWritableRectangleLaysOutOnlyWhatFits) {
  auto message = Make(30, 0);
  message->OutputContext().rectWritable = {0, 0, 39, 19};  // one line of four narrow letters
  const uint32_t laidOut = Layout(*message, L"abcdefgh");
  // Only the bounds are pinned, somewhere from 1 to 7 letters; the checks below compare against
  // whatever count came out.
  EXPECT_GT(laidOut, 0u);
  EXPECT_LT(laidOut, 8u);
  EXPECT_EQ(message->GetItemCount(), laidOut);
  EXPECT_EQ(message->GetTimeNext(), 30u * laidOut);
  // The markup path lays the same run out and reports that it did not fit.
  auto again = Make(30, 0);
  again->OutputContext().rectWritable = {0, 0, 39, 19};
  SSystem::SXMLDocument text;
  text.type = SSystem::SXMLDocument::xmlText;
  text.contents = SSystem::SString(L"abcdefgh");
  EXPECT_EQ(again->LayoutElement(&text), 2);
  EXPECT_EQ(again->GetItemCount(), laidOut);
}

// The second letter starts 1000 ms after the first, 500 short of the largest 32-bit value. The
// third would pass it by 500 and is held there instead of wrapping to a small time, and so is the
// end with its long fade.
TEST_F(MessageRunTest, TimesStopAtTheEndOfTheClock) {
  auto message = Make(1000, 0x7FFFFFFF);
  message->SetTimes(0, 0, 0xFFFFFFFFu - 1500);
  Layout(*message, L"abc");
  EXPECT_EQ(Item(*message, 1).timeStart, 0xFFFFFFFFu - 500);
  EXPECT_EQ(Item(*message, 2).timeStart, 0xFFFFFFFFu);
  EXPECT_EQ(message->GetTimeEnd(), 0xFFFFFFFFu);
  auto negative = Make(-50, 0);
  negative->SetTimes(0, 0, 20);
  Layout(*negative, L"ab");
  // A negative time per letter does not take the clock back: the second letter starts at 20 like
  // the first.
  EXPECT_EQ(Item(*negative, 1).timeStart, 20u);
}

// Eight places last for eight letters. For the ninth, half as much again is 12, which is rounded
// up to 16.
TEST_F(MessageRunTest, ItemListGrowsByHalfInStepsOfEightAndCutsBack) {
  auto message = Make(0, 0);
  ASSERT_EQ(message->GetItemCapacity(), 0u);
  Layout(*message, L"a");
  EXPECT_EQ(message->GetItemCapacity(), 8u);
  Layout(*message, L"bcdefgh");
  EXPECT_EQ(message->GetItemCapacity(), 8u);
  Layout(*message, L"i");
  EXPECT_EQ(message->GetItemCapacity(), 16u);
  message->SetItemCount(3);
  ASSERT_EQ(message->GetItemCount(), 3u);
  EXPECT_EQ(Item(*message, 2).displayCode, L'c');
  // An index at or past the count gives null, even though the list still held an item there before
  // the cut.
  EXPECT_EQ(message->GetItem(3), nullptr);
}

}  // namespace
