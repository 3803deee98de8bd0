#include "script/runtime/message/message_run_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "tests/movenagl/font/fake_font_face.h"

namespace {

using BVSMessage::MessageGlyphRecord;

// The message fields a run is laid out into, and a count of the redraws it asked for.
struct RunLayoutMessage {
  std::vector<std::unique_ptr<MessageGlyphRecord>> items;
  std::uint8_t rectValid = 0;
  MovenaGL::MGLSpriteRect rectText{0, 0, -1, -1};
  std::uint32_t timeNext = 0, timeEnd = 0;
  std::uint8_t pendingSeparator = 0;
  MovenaGL::MGLLetteringContext context;
  MovenaGL::MGLLetteringDecoration decoration;
  fonttest::FakeFontFace font;
  bool drawRectAnswer = false;
  int wholeRedraws = 0, viewRedraws = 0;
  BVSMessage::MessageRunTarget target;

  RunLayoutMessage(std::int32_t msecPerChar, std::int32_t msecFade) {
    MovenaGL::MGLFontStyle style{};
    style.nSize = 16;
    font.CreateFont(style);
    context.rectWritable = {0, 0, 639, 32767};
    context.strProhibition = MovenaGL::kDefaultLineStartProhibition;
    target.items = &items;
    target.rectValid = &rectValid;
    target.rectText = &rectText;
    target.timeNext = &timeNext;
    target.timeEnd = &timeEnd;
    target.msecPerChar = msecPerChar;
    target.msecFade = msecFade;
    target.pendingSeparator = &pendingSeparator;
    target.context = &context;
    target.font = &font;
    target.decoration = &decoration;
    target.computeLegacyDrawRect = [this] { return drawRectAnswer; };
    target.postUpdate = [this] { ++wholeRedraws; };
    target.postUpdateView = [this] { ++viewRedraws; };
  }

  std::uint32_t Layout(const std::wstring &run) {
    std::uint32_t laidOut = 12345;
    EXPECT_EQ(BVSMessage::LayoutMessageRun(target, run, &laidOut), 0);
    return laidOut;
  }
};

TEST(MessageRunLayout, LettersGetShowTimesAndTheEndWaitsForTheFade) {
  RunLayoutMessage message(30, 100);
  EXPECT_EQ(message.Layout(L"abc"), 3u);
  ASSERT_EQ(message.items.size(), 3u);
  const std::uint32_t starts[] = {0, 30, 60};
  for (std::size_t i = 0; i < 3; ++i) {
    const MessageGlyphRecord &record = *message.items[i];
    EXPECT_EQ(record.timeStart, starts[i]);
    EXPECT_EQ(record.displayCode, static_cast<std::int32_t>(L'a' + i));
    EXPECT_EQ(record.charCode, record.displayCode);
    EXPECT_EQ(record.position[0], static_cast<std::int32_t>(10 * i));
    EXPECT_EQ(record.size[0], 10);
    EXPECT_EQ(record.isRuby, 0);
    ASSERT_NE(record.image, nullptr);
  }
  EXPECT_EQ(message.timeNext, 90u);
  EXPECT_EQ(message.timeEnd, 190u);
  // The next run goes on from there, and the pen from where the first left it.
  message.Layout(L"d");
  EXPECT_EQ(message.items[3]->timeStart, 90u);
  EXPECT_EQ(message.items[3]->position[0], 30);
  EXPECT_EQ(message.timeEnd, 220u);
}

TEST(MessageRunLayout, BlanksAndLineBreaksMarkTheNextVisibleLetter) {
  struct SeparatorRow {
    const char *name;
    std::vector<std::wstring> runs;
    std::uint8_t separator;  // of the last letter
  };
  const SeparatorRow rows[] = {
      {"first letter", {L"a"}, 0},
      {"after a space", {L"a b"}, 1},
      {"after an ideographic space", {L"a\x3000" L"b"}, 1},
      {"after a tab", {L"a\tb"}, 1},
      {"after a line feed", {L"a\nb"}, 2},
      {"a space after a line feed keeps 2", {L"a\n b"}, 2},
      {"spaces alone carry over to the next run", {L"a", L"  ", L"b"}, 1},
      {"a line feed alone carries over", {L"a", L"\r", L" ", L"b"}, 2},
  };
  for (const SeparatorRow &row : rows) {
    RunLayoutMessage message(10, 0);
    for (const std::wstring &run : row.runs) message.Layout(run);
    ASSERT_FALSE(message.items.empty()) << row.name;
    EXPECT_EQ(message.items.back()->separatorBefore, row.separator) << row.name;
    EXPECT_EQ(message.pendingSeparator, 0) << row.name;
    // Blanks and breaks make no record and take no time.
    EXPECT_EQ(message.timeNext, 10u * message.items.size()) << row.name;
  }
}

TEST(MessageRunLayout, EmptyRunsStillSetTheEndAndRedraw) {
  RunLayoutMessage message(30, 100);
  message.timeNext = 60;
  EXPECT_EQ(message.Layout(L""), 0u);
  EXPECT_EQ(message.Layout(L"   "), 3u);
  EXPECT_TRUE(message.items.empty());
  EXPECT_EQ(message.pendingSeparator, 1);
  EXPECT_EQ(message.timeEnd, 160u);
  EXPECT_EQ(message.wholeRedraws, 2);
  EXPECT_EQ(message.viewRedraws, 0);
  message.drawRectAnswer = true;
  message.Layout(L"x");
  EXPECT_EQ(message.wholeRedraws, 3);
  EXPECT_EQ(message.viewRedraws, 1);
}

TEST(MessageRunLayout, TextExtentCoversEveryLetterBoxAndOnlyGrows) {
  RunLayoutMessage message(0, 0);
  message.Layout(L"ab");
  // The fake face draws a 10 x 16 box at (0, 2) from each pen position.
  EXPECT_EQ(message.rectValid, 1);
  EXPECT_EQ(message.rectText.left, 0);
  EXPECT_EQ(message.rectText.top, 2);
  EXPECT_EQ(message.rectText.right, 19);
  EXPECT_EQ(message.rectText.bottom, 17);
  message.context.penX = 100;
  message.context.penY = 40;
  message.Layout(L"c");
  EXPECT_EQ(message.rectText.left, 0);
  EXPECT_EQ(message.rectText.top, 2);
  EXPECT_EQ(message.rectText.right, 109);
  EXPECT_EQ(message.rectText.bottom, 57);
}

TEST(MessageRunLayout, AFullWritableRectangleLaysOutOnlyWhatFits) {
  RunLayoutMessage message(30, 0);
  message.context.rectWritable = {0, 0, 39, 19};  // one line of four narrow letters
  const std::uint32_t laidOut = message.Layout(L"abcdefgh");
  EXPECT_LT(laidOut, 8u);
  EXPECT_EQ(message.items.size(), laidOut);
  EXPECT_EQ(message.timeNext, 30u * laidOut);
}

TEST(MessageRunLayout, TimesSaturateInsteadOfWrapping) {
  RunLayoutMessage message(1000, 0x7FFFFFFF);
  message.timeNext = 0xFFFFFFFFu - 1500;
  message.Layout(L"abc");
  EXPECT_EQ(message.items[1]->timeStart, 0xFFFFFFFFu - 500);
  EXPECT_EQ(message.items[2]->timeStart, 0xFFFFFFFFu);
  EXPECT_EQ(message.timeEnd, 0xFFFFFFFFu);
  RunLayoutMessage negative(-50, 0);
  negative.timeNext = 20;
  negative.Layout(L"ab");
  EXPECT_EQ(negative.items[1]->timeStart, 0u);
}

}  // namespace
