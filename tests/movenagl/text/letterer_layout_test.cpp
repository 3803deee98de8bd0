#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "font/fake_font_face.h"
#include "system/file/s_smart_buffer.h"

namespace {

using MovenaGL::MGLLetterer;
using MovenaGL::MGLLetteringContext;

MGLLetteringContext LayoutTestContext(int32_t right, int32_t bottom) {
  MGLLetteringContext context;
  context.rectWritable = {0, 0, right, bottom};
  context.strProhibition = MovenaGL::kDefaultLineStartProhibition;
  return context;
}

struct LetterPlace {
  uint32_t code;
  int32_t x, y;
};

std::vector<LetterPlace> LetterPlacesOf(const MGLLetterer &letterer) {
  std::vector<LetterPlace> out;
  for (uint32_t i = 0; i < letterer.GetLetterCount(); ++i) {
    const MovenaGL::MGLLetter *letter = letterer.GetLetter(i);
    out.push_back({letter->code, letter->x, letter->y});
  }
  return out;
}

void ExpectLetterPlaces(const MGLLetterer &letterer, const std::vector<LetterPlace> &expected) {
  const std::vector<LetterPlace> got = LetterPlacesOf(letterer);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("letter " + std::to_string(i));
    EXPECT_EQ(got[i].code, expected[i].code);
    EXPECT_EQ(got[i].x, expected[i].x);
    EXPECT_EQ(got[i].y, expected[i].y);
  }
}

TEST(LettererLayout, WordsWrapAtTheSpaceAndWrappedLinesIndent) {
  fonttest::FakeFontFace font;
  MGLLetterer letterer;
  MGLLetteringContext context = LayoutTestContext(65, 199);  // room for six narrow letters
  context.widthIndent = 5;
  EXPECT_EQ(letterer.LayoutText(&font, &context, L"abc def"), 7u);
  ExpectLetterPlaces(letterer, {{'a', 0, 0}, {'b', 10, 0}, {'c', 20, 0}, {' ', 0, 0}, {'d', 5, 20}, {'e', 15, 20},
                          {'f', 25, 20}});
  EXPECT_EQ(letterer.GetLetter(3)->advanceX, 0);
  EXPECT_NE(letterer.GetLetter(0)->image, nullptr);
  EXPECT_EQ(letterer.GetLetter(3)->image, nullptr);
  EXPECT_EQ(context.penX, 35);  // the pen waits after the last letter
  EXPECT_EQ(context.penY, 20);
  // Nothing to lay out changes nothing.
  EXPECT_EQ(letterer.LayoutText(&font, &context, L""), 0u);
  EXPECT_EQ(letterer.LayoutText(&font, &context, nullptr), 0u);
  EXPECT_EQ(letterer.GetLetterCount(), 7u);
}

// A later call continues the line where the pen waits: its first letter stays on the line
// while it starts inside the area, and goes to the next line when it would start past the
// edge; a letter inside a continued run wraps as on any line.
TEST(LettererLayout, AContinuedLineWrapsALetterThatWouldStartPastTheEdge) {
  struct Row {
    const char *name;
    std::vector<const wchar_t *> runs;
    std::vector<LetterPlace> places;
  };
  const Row rows[] = {
      {"a run starting at the edge", {L"abcde", L"f", L"gh"},
       {{'a', 0, 0}, {'b', 10, 0}, {'c', 20, 0}, {'d', 30, 0}, {'e', 40, 0}, {'f', 50, 0}, {'g', 0, 20}, {'h', 10, 20}}},
      {"room left on the line", {L"abc", L"de"}, {{'a', 0, 0}, {'b', 10, 0}, {'c', 20, 0}, {'d', 30, 0}, {'e', 40, 0}}},
      {"the edge inside a continued run", {L"abcd", L"efg"},
       {{'a', 0, 0}, {'b', 10, 0}, {'c', 20, 0}, {'d', 30, 0}, {'e', 40, 0}, {'f', 0, 20}, {'g', 10, 20}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    fonttest::FakeFontFace font;
    MGLLetterer letterer;
    MGLLetteringContext context = LayoutTestContext(59, 199);  // 60 pixels
    for (const wchar_t *run : row.runs) EXPECT_EQ(letterer.LayoutText(&font, &context, run), std::wcslen(run));
    ExpectLetterPlaces(letterer, row.places);
  }
  // A line's first letter stays even when it is wider than the line.
  fonttest::FakeFontFace font;
  MGLLetterer letterer;
  MGLLetteringContext narrow = LayoutTestContext(5, 199);
  EXPECT_EQ(letterer.LayoutText(&font, &narrow, L"a"), 1u);
  ExpectLetterPlaces(letterer, {{'a', 0, 0}});
}

TEST(LettererLayout, TabsAdvanceToTheNextStop) {
  struct Row {
    const char *name;
    int32_t pen, pitchTab, pitchChar;
    int32_t next;
  };
  const Row rows[] = {
      {"pen 10, automatic", 10, 0, 0, 64},
      {"pen 64, automatic", 64, 0, 0, 128},
      {"negative distance is automatic", 10, -5, 0, 64},
      {"explicit distance", 10, 30, 0, 30},
      {"fixed pitch: four characters", 10, 0, 12, 48},
  };
  fonttest::FakeFontFace font;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MGLLetterer letterer;
    MGLLetteringContext context = LayoutTestContext(1000, 199);
    context.penX = row.pen;
    context.pitchTab = row.pitchTab;
    context.pitchChar = row.pitchChar;
    ASSERT_EQ(letterer.LayoutText(&font, &context, L"\tx"), 2u);
    EXPECT_EQ(letterer.GetLetter(1)->x, row.next);
  }
}

TEST(LettererLayout, ProhibitedLineStartsCarryTheLettersBefore) {
  fonttest::FakeFontFace font;
  {
    // The full stop overflows: the letter before it goes along; the short line is justified.
    MGLLetterer letterer;
    MGLLetteringContext context = LayoutTestContext(80, 199);
    EXPECT_EQ(letterer.LayoutText(&font, &context, L"あいうえ。"), 5u);
    ExpectLetterPlaces(letterer, {{U'あ', 0, 0}, {U'い', 30, 0}, {U'う', 61, 0}, {U'え', 0, 20}, {U'。', 20, 20}});
  }
  struct Row {
    uint32_t maxProhibition;
    uint32_t firstLine;
  };
  for (const Row row : {Row{3, 1}, Row{2, 2}, Row{1, 3}, Row{0, 3}}) {
    SCOPED_TRACE("maxProhibition " + std::to_string(row.maxProhibition));
    MGLLetterer letterer;
    MGLLetteringContext context = LayoutTestContext(80, 199);
    context.maxProhibition = row.maxProhibition;
    EXPECT_EQ(letterer.LayoutText(&font, &context, L"あい」」。"), 5u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(letterer.GetLetter(i)->y, i < row.firstLine ? 0 : 20) << i;
  }
  {
    // A call continuing a line past its edge whose first letter may not start a line: no letter
    // before it to carry along, so it starts the next line itself.
    MGLLetterer letterer;
    MGLLetteringContext context = LayoutTestContext(80, 199);
    context.penX = 90;
    EXPECT_EQ(letterer.LayoutText(&font, &context, L"。あ"), 2u);
    ExpectLetterPlaces(letterer, {{U'。', 0, 20}, {U'あ', 20, 20}});
  }
}

TEST(LettererLayout, ALongWordBreaksBeforeTheOverflowAndIsJustified) {
  fonttest::FakeFontFace font;
  MGLLetterer letterer;
  MGLLetteringContext context = LayoutTestContext(45, 199);
  EXPECT_EQ(letterer.LayoutText(&font, &context, L"abcdefg"), 7u);
  // Four letters fit (40 <= 45); they are spread to end at 46.
  ExpectLetterPlaces(letterer, {{'a', 0, 0}, {'b', 12, 0}, {'c', 24, 0}, {'d', 36, 0}, {'e', 0, 20}, {'f', 10, 20},
                          {'g', 20, 20}});
}

TEST(LettererLayout, VerticalColumnsRunRightToLeft) {
  fonttest::FakeFontFace font;
  MGLLetterer letterer;
  MGLLetteringContext context = LayoutTestContext(199, 45);
  context.flagVertical = 1;
  context.penX = 180;
  context.widthIndent = 5;
  EXPECT_EQ(letterer.LayoutText(&font, &context, L"abcdef"), 6u);
  // Columns step left by the widest letter; wrapped columns start at top + widthIndent.
  ExpectLetterPlaces(letterer, {{'a', 180, 0}, {'b', 180, 26}, {'c', 170, 5}, {'d', 170, 26}, {'e', 160, 5},
                                {'f', 160, 25}});
}

TEST(LettererLayout, TextThatDoesNotFitIsCutAfterTheFirstLine) {
  fonttest::FakeFontFace font;
  MGLLetterer letterer;
  MGLLetteringContext context = LayoutTestContext(65, 19);
  EXPECT_EQ(letterer.LayoutText(&font, &context, L"abc def"), 4u);
  EXPECT_EQ(letterer.GetLetterCount(), 4u);
  // A line feed ends a line without indentation of the next.
  MGLLetterer fed;
  MGLLetteringContext feedContext = LayoutTestContext(200, 199);
  feedContext.widthIndent = 7;
  EXPECT_EQ(fed.LayoutText(&font, &feedContext, L"ab\ncd"), 5u);
  ExpectLetterPlaces(fed, {{'a', 0, 0}, {'b', 10, 0}, {'\n', 0, 0}, {'c', 0, 20}, {'d', 10, 20}});
}

// Where the letters of a line land: alignment, fixed pitch and the extra space between
// narrow and wide letters (100 pixels unless a row narrows the area).
TEST(LettererLayout, LinesAreAlignedAndSpacedAsTheContextAsks) {
  struct Row {
    const char *name;
    const wchar_t *text;
    void (*setup)(MGLLetteringContext &);
    std::vector<LetterPlace> places;
  };
  const Row rows[] = {
      {"centred", L"ab", [](MGLLetteringContext &c) { c.typeAlignment = 2; }, {{'a', 40, 0}, {'b', 50, 0}}},
      {"right", L"ab", [](MGLLetteringContext &c) { c.typeAlignment = 1; }, {{'a', 79, 0}, {'b', 89, 0}}},
      {"fixed pitch widens narrow letters only", L"aあb", [](MGLLetteringContext &c) { c.pitchChar = 15; },
       {{'a', 0, 0}, {U'あ', 15, 0}, {'b', 35, 0}}},
      {"space before a wide letter", L"aあ", [](MGLLetteringContext &c) { c.spaceBeforeWide = 3; },
       {{'a', 0, 0}, {U'あ', 13, 0}}},
      {"space after a wide letter", L"あa", [](MGLLetteringContext &c) { c.spaceAfterWide = 4; },
       {{U'あ', 0, 0}, {'a', 24, 0}}},
      // b takes the space, the wide letter wraps, and the justified line counts b as 15 wide.
      {"space before a wrapped wide letter stays on the line's last letter", L"abあ",
       [](MGLLetteringContext &c) {
         c.rectWritable.right = 29;
         c.spaceBeforeWide = 5;
       },
       {{'a', 0, 0}, {'b', 15, 0}, {U'あ', 0, 20}}},
  };
  fonttest::FakeFontFace font;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MGLLetterer letterer;
    MGLLetteringContext context = LayoutTestContext(99, 199);
    row.setup(context);
    EXPECT_EQ(letterer.LayoutText(&font, &context, row.text), std::wcslen(row.text));
    ExpectLetterPlaces(letterer, row.places);
  }

  // A line pitch taller than the letters puts three quarters of the spare pitch above them.
  MGLLetterer letterer;
  MGLLetteringContext context = LayoutTestContext(99, 199);
  context.pitchLine = 28;
  ASSERT_EQ(letterer.LayoutText(&font, &context, L"a"), 1u);
  EXPECT_EQ(letterer.GetLetter(0)->baselineShift, 6);
  EXPECT_EQ(letterer.GetLetter(0)->originY, 2 + 6);
}

TEST(LettererLayout, HugeScriptValuesSaturateInsteadOfOverflowing) {
  fonttest::FakeFontFace font;
  MGLLetterer letterer;
  MGLLetteringContext context = LayoutTestContext(INT32_MAX, INT32_MAX);
  context.penX = INT32_MAX - 5;
  context.offsetChar = INT32_MAX;
  context.scalePitch = INT32_MAX;
  context.pitchTab = INT32_MAX;
  context.spaceBeforeWide = INT32_MAX;
  EXPECT_EQ(letterer.LayoutText(&font, &context, L"a\tあb"), 4u);
  EXPECT_GE(context.penY, 0);
  EXPECT_EQ(context.penY % 20, 0);
}

// The saved form: pen, rectangle, alignment, vertical flag, the ten fields, a zero word.
const uint8_t kLetteringContextGolden[72] = {
    0x01, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
    0x05, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00,
    0xF8, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x09, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00,
    0x0B, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00,
    0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(LettererContext, SavedFormMatchesTheGoldenBytesBothWays) {
  MGLLetteringContext context;
  context.penX = 1;
  context.penY = -2;
  context.rectWritable = {3, 4, 5, 6};
  context.typeAlignment = 2;
  context.flagVertical = 1;
  context.pitchChar = 7;
  context.offsetChar = -8;
  context.scalePitch = 0x10000;
  context.spaceAfterWide = 9;
  context.spaceBeforeWide = 10;
  context.pitchTab = 11;
  context.pitchLine = 12;
  context.widthIndent = 13;
  context.minHyphening = 14;
  context.maxProhibition = 15;
  SSystem::SSmartBuffer written;
  ASSERT_EQ(MGLLetterer::WriteLetteringContext(&context, &written), 0);
  ASSERT_EQ(written.GetLength(), 72u);
  uint8_t bytes[72] = {};
  written.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(written.Read(bytes, 72), 72u);
  EXPECT_EQ(std::memcmp(bytes, kLetteringContextGolden, 72), 0);

  SSystem::SSmartBuffer golden;
  golden.Write(kLetteringContextGolden, 72);
  golden.Seek(0, SSystem::SeekBegin);
  MGLLetteringContext read;
  const wchar_t *list = L"x";
  read.strProhibition = list;
  ASSERT_EQ(MGLLetterer::ReadLetteringContext(&read, &golden), 0);
  EXPECT_EQ(read.penY, -2);
  EXPECT_EQ(read.rectWritable.bottom, 6);
  EXPECT_EQ(read.flagVertical, 1);
  EXPECT_EQ(read.offsetChar, -8);
  EXPECT_EQ(read.maxProhibition, 15u);
  EXPECT_EQ(read.strProhibition, list);

  // A short read leaves the context as it was.
  SSystem::SSmartBuffer shortened;
  shortened.Write(kLetteringContextGolden, 71);
  shortened.Seek(0, SSystem::SeekBegin);
  MGLLetteringContext untouched;
  EXPECT_EQ(MGLLetterer::ReadLetteringContext(&untouched, &shortened), 1);
  EXPECT_EQ(untouched.penY, 0);
  EXPECT_EQ(untouched.scalePitch, 0x10000);
}

}  // namespace
