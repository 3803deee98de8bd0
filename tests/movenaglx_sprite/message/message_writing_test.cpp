// Where a message puts vertical columns and ruby letters.
#include <gtest/gtest.h>

#include <vector>

#include "message/message_test_support.h"

namespace {

using MovenaGL::MGLSpriteMessage;

class MessageWritingTest : public message_test::MessageTest {
 protected:
  static std::vector<const MGLSpriteMessage::MessageItem *> Items(MGLSpriteMessage &message, bool ruby) {
    std::vector<const MGLSpriteMessage::MessageItem *> out;
    for (uint32_t i = 0; i < message.GetItemCount(); ++i) {
      const auto *item = message.GetItem(i);
      if (item != nullptr && (item->isRuby != 0) == ruby) out.push_back(item);
    }
    return out;
  }
};

// The test face's wide glyphs are size x size: a box 41 high holds two of size 20 a column.
TEST_F(MessageWritingTest, VerticalColumnsRunLeftFromTheRightEdge) {
  auto style = Style(20, 100, 40);
  style.context.rectWritable = {50, 0, 149, 40};
  style.context.flagVertical = 1;
  MGLSpriteMessage message;
  message.SetTextStyle(style);
  message.AddMessageXML(L"\u3042\u3044\u3046\u3048\u304A\u304B");
  const auto glyphs = Items(message, false);
  ASSERT_EQ(glyphs.size(), 6u);
  const int32_t columns[6] = {130, 130, 110, 110, 90, 90};
  for (size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_EQ(glyphs[i]->position[0], columns[i]) << i;
    EXPECT_EQ(glyphs[i]->position[1], i % 2 == 0 ? 0 : i < 4 ? 21 : 20) << i;  // full columns are justified
  }
  // Cleared and written again, it starts at the right edge again.
  message.ClearMessage();
  message.AddMessageXML(L"\u3042");
  ASSERT_EQ(message.GetItemCount(), 1u);
  EXPECT_EQ(message.GetItem(0)->position[0], 130);
}

TEST_F(MessageWritingTest, RubyLettersSpreadOverTheirBaseWithoutStacking) {
  struct Row {
    const char *name;
    const wchar_t *markup;
    bool vertical;
  };
  const Row rows[] = {
      {"three letters over a narrow base", L"<ruby reading=\"abc\">x</ruby>", false},
      {"four letters over two wide glyphs", L"<ruby reading=\"abcd\">\u6F22\u5B57</ruby>", false},
      {"vertical, beside the column", L"<ruby reading=\"abc\">\u6F22\u5B57</ruby>", true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    auto style = Style(10, 200, 200);
    style.context.flagVertical = row.vertical ? 1 : 0;
    style.context.pitchLine = 16;
    MGLSpriteMessage message;
    message.SetTextStyle(style);
    message.AddMessageXML(row.markup);
    const auto base = Items(message, false);
    const auto ruby = Items(message, true);
    ASSERT_FALSE(base.empty());
    ASSERT_GE(ruby.size(), 3u);
    const int along = row.vertical ? 1 : 0, across = 1 - along;
    for (size_t i = 1; i < ruby.size(); ++i) {
      EXPECT_GT(ruby[i]->position[along], ruby[i - 1]->position[along]) << "letter " << i << " does not follow";
    }
    // Beside the base glyph, not over it: in vertical writing right of the column.
    if (row.vertical) {
      for (const auto *letter : ruby) EXPECT_GE(letter->position[across], base[0]->position[across] + base[0]->size[across]);
    }
    // The letters lie within the base text's extent along the line.
    const auto *last = base.back();
    EXPECT_GE(ruby.front()->position[along], base.front()->position[along] - 2);
    EXPECT_LE(ruby.back()->position[along], last->position[along] + last->size[along]);
  }
}

}  // namespace
