/*
 * Lays out short lines with a fake font and checks which letter forms come out, in which order and
 * at which position. ShapeLine runs the layout and copies the codes of each letter, and
 * ShapedCodesOf reduces them to the shown codes for comparison with a table. The caller owns the
 * letterer, so a test can still ask it for positions, advances and images after ShapeLine returns.
 * The last test compares the table of Arabic forms with Unicode data printed by a python3 child
 * process, so it needs that program on the path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/movenagl/text/mgl_arabic_forms.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "font/fake_font_face.h"

namespace {

using MovenaGL::MGLLetterer;

// The code shown, the code the text had in its place, and the second letter a ligature took in. A
// mirrored bracket has code ')' and source '('; lam-alef has code 0xFEFB, source 0x644 and joined
// 0x627.
struct ShapedLetter {
  uint32_t code, source, joined;
};

std::vector<ShapedLetter> ShapeLine(const wchar_t *text, MGLLetterer &letterer, bool vertical = false) {
  fonttest::FakeFontFace font;
  MovenaGL::MGLLetteringContext context;
  // The right edge is 999, so a right-to-left line starts at 999 minus its width; the rows below
  // rely on this number.
  context.rectWritable = {0, 0, 999, 999};
  if (vertical) context.flagVertical = 1;
  letterer.LayoutText(&font, &context, text);
  std::vector<ShapedLetter> out;
  for (uint32_t i = 0; i < letterer.GetLetterCount(); ++i) {
    const MovenaGL::MGLLetter *letter = letterer.GetLetter(i);
    out.push_back({letter->code, letter->sourceCode, letter->joinedCode});
  }
  return out;
}

std::vector<uint32_t> ShapedCodesOf(const std::vector<ShapedLetter> &letters) {
  std::vector<uint32_t> codes;
  for (const ShapedLetter &letter : letters) codes.push_back(letter.code);
  return codes;
}

TEST(LettererShaping, LinesAreShapedAndPutInVisualOrder) {
  struct Row {
    const char *name;
    const wchar_t *text;
    // Left to right; a 0 is the place of an alef taken into the ligature beside it.
    std::vector<uint32_t> visual;
    int32_t firstX;  // where the line starts (right-to-left lines align right)
  };
  // Arabic letters and harakat are 20 wide in the fake font, Latin letters, digits, spaces and
  // brackets 10, an absorbed alef 0. Beh, bracket, a, b thus take 20 + 10 + 10 + 10 and start at
  // 999 - 50. Beh, teh, theh take their initial, medial and final forms in logical order, then
  // appear reversed.
  const Row rows[] = {
      {"no right-to-left text", L"ab(", {'a', 'b', '('}, 0},
      {"Arabic-Indic digits stay left-to-right", L"\u0661\u0662\u0663", {0x661, 0x662, 0x663}, 0},
      {"initial, medial, final", L"\u0628\u062A\u062B", {0xFE9A, 0xFE98, 0xFE91}, 999 - 60},
      {"a single letter is isolated", L"\u0628", {0xFE8F}, 999 - 20},
      {"a right-joining letter after a dual-joining one is final", L"\u0628\u0627", {0xFE8E, 0xFE91}, 999 - 40},
      {"a right-joining letter does not join what follows", L"\u0627\u0628", {0xFE8F, 0xFE8D}, 999 - 40},
      {"lam alef at a word start", L"\u0644\u0627", {0, 0xFEFB}, 999 - 20},
      {"lam alef after a dual-joining letter", L"\u0628\u0644\u0627", {0, 0xFEFC, 0xFE91}, 999 - 40},
      {"lam, harakat, alef", L"\u0644\u064E\u0627", {0, 0x64E, 0xFEFB}, 999 - 40},
      {"a letter after the ligature does not join it", L"\u0644\u0627\u0628", {0xFE8F, 0, 0xFEFB}, 999 - 40},
      {"brackets mirror, a Latin run keeps its order", L"\u0628(ab", {'a', 'b', ')', 0xFE8F}, 999 - 50},
      // Digits after Arabic letters are Arabic numbers: they join the right-to-left run.
      {"left-to-right paragraph, digits after Arabic join its run", L"x \u0628\u062A 12",
       {'x', ' ', '1', '2', ' ', 0xFE96, 0xFE91}, 0},
      {"right-to-left paragraph, a Latin run keeps its number", L"\u0628\u062A x 12",
       {'x', ' ', '1', '2', ' ', 0xFE96, 0xFE91}, 999 - 90},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MGLLetterer letterer;
    EXPECT_EQ(ShapedCodesOf(ShapeLine(row.text, letterer)), row.visual);
    // Letter 0 is the leftmost one, so its x is the start of the line. It is valid only after
    // ShapeLine above has filled the letterer.
    EXPECT_EQ(letterer.GetLetter(0)->x, row.firstX);
  }
  MGLLetterer vertical;
  EXPECT_EQ(ShapedCodesOf(ShapeLine(L"\u0628\u062A(", vertical, true)), (std::vector<uint32_t>{0x628, 0x62A, '('}))
      << "vertical text is neither shaped nor reordered";
}

TEST(LettererShaping, LigaturesKeepWhatTheyStoodFor) {
  MGLLetterer letterer;
  const std::vector<ShapedLetter> letters = ShapeLine(L"\u0628(\u0644\u0627", letterer);
  // Four characters give four letters: the absorbed alef keeps its entry, so the count still
  // matches the text.
  ASSERT_EQ(letters.size(), 4u);
  // Visual order: alef (absorbed), lam-alef, mirrored bracket, beh.
  EXPECT_EQ(letters[0].source, 0u);
  // No advance and no image: the entry takes no room and draws nothing.
  EXPECT_EQ(letterer.GetLetter(0)->advanceX, 0);
  EXPECT_EQ(letterer.GetLetter(0)->image, nullptr);
  EXPECT_EQ(letters[1].code, 0xFEFBu);
  EXPECT_EQ(letters[1].source, 0x644u);
  EXPECT_EQ(letters[1].joined, 0x627u);
  EXPECT_EQ(letters[2].code, uint32_t{')'});
  EXPECT_EQ(letters[2].source, uint32_t{'('});
}

// The form table against Unicode's compatibility decompositions of the presentation forms.
TEST(LettererShaping, FormTableMatchesUnicodeDecompositions) {
  // A decomposition of two parts is a form tag and one base letter; ligatures such as lam-alef
  // have more parts and are skipped. Each line holds the letter and its four forms in decimal, 0
  // for a missing one: alef gives 1575 65165 65166 0 0, which means joining type 1 below.
  const char *script =
      "python3 -c \""
      "import unicodedata as u\n"
      "rows={}\n"
      "for cp in range(0xFE70,0xFF00):\n"
      "  d=u.decomposition(chr(cp)).split()\n"
      "  if len(d)==2 and d[0] in ('<isolated>','<final>','<initial>','<medial>'):\n"
      "    b=int(d[1],16)\n"
      "    if 0x621<=b<=0x63A or 0x641<=b<=0x64A: rows.setdefault(b,{})[d[0]]=cp\n"
      "for b in sorted(rows):\n"
      "  r=rows[b]\n"
      "  print(b,*[r.get(k,0) for k in ('<isolated>','<final>','<initial>','<medial>')])\n"
      "\"";
  FILE *pipe = popen(script, "r");
  ASSERT_NE(pipe, nullptr);
  size_t count = 0;
  const MovenaGL::MGLArabicFormRow *table = MovenaGL::mglArabicFormTable(&count);
  unsigned letter = 0, isolated = 0, final = 0, initial = 0, medial = 0;
  size_t checked = 0;
  while (fscanf(pipe, "%u %u %u %u %u", &letter, &isolated, &final, &initial, &medial) == 5) {
    SCOPED_TRACE("letter " + std::to_string(letter));
    const MovenaGL::MGLArabicFormRow *row = MovenaGL::mglFindArabicForm(letter);
    // Stops the test here, as the row is dereferenced next.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->isolated, isolated);
    EXPECT_EQ(row->final, final);
    EXPECT_EQ(row->initial, initial);
    EXPECT_EQ(row->medial, medial);
    // Joining follows from the forms: dual with an initial form, right with only a final one.
    EXPECT_EQ(row->joining, initial != 0 ? 2 : final != 0 ? 1 : 0);
    ++checked;
  }
  EXPECT_EQ(pclose(pipe), 0);
  // The loop finds letters the table lacks; this count finds rows the table has beyond Unicode's.
  EXPECT_EQ(checked + 1, count);  // every row but tatweel, whose forms are itself
  const MovenaGL::MGLArabicFormRow *tatweel = MovenaGL::mglFindArabicForm(0x640);
  ASSERT_NE(tatweel, nullptr);
  EXPECT_EQ(tatweel->medial, 0x640);
  EXPECT_EQ(tatweel->joining, 2);
  EXPECT_EQ(table[0].letter, 0x621);
  // The zero width joiner has a type of its own, outside the 0 to 2 of the letters checked above;
  // 0x63B lies just past the first letter range and does not join.
  EXPECT_EQ(MGLLetterer::GetArabicJoiningType(0x200D), 3u);
  EXPECT_EQ(MGLLetterer::GetArabicJoiningType(0x63B), 0u);
}

}  // namespace
