// The bidirectional reordering against GNU FriBidi on a table of lines, and the class table
// against Python's unicodedata.
#include <gtest/gtest.h>
#include <fribidi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/movenagl/text/mgl_bidi.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "font/fake_font_face.h"

namespace {

// Logical indices in visual order, left to right, by reversing runs from the highest level.
std::vector<uint32_t> VisualOrder(const std::vector<uint8_t> &levels) {
  std::vector<uint32_t> order(levels.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<uint8_t> at = levels;
  // An empty line gives highest 0, so the end iterator is not dereferenced and the loop below does
  // not run.
  const int highest = at.empty() ? 0 : *std::max_element(at.begin(), at.end());
  // Level 0 is left alone, so a purely left-to-right line keeps the identity order. Levels
  // {1,2,2,1}, a number between two right-to-left letters, become 0,2,1,3 after level 2 and
  // 3,1,2,0 after level 1: the number is turned twice and reads forwards again.
  for (int level = highest; level >= 1; --level) {
    for (size_t j = 0; j < at.size();) {
      if (at[j] < level) {
        ++j;
        continue;
      }
      size_t end = j;
      while (end < at.size() && at[end] >= level) ++end;
      std::reverse(order.begin() + j, order.begin() + end);
      // The levels turn along with the indices, so at[j] stays the level of the letter order[j].
      std::reverse(at.begin() + j, at.begin() + end);
      j = end;
    }
  }
  return order;
}

// Takes the levels from the resolver and turns them into an order with VisualOrder; paragraph
// receives the resolver's return value, which the test compares with FriBidi's 0 for left-to-right
// and 1 for right-to-left.
std::vector<uint32_t> OurOrder(const std::u32string &text, int *paragraph) {
  std::vector<uint8_t> levels(text.size());
  *paragraph = MovenaGL::mglResolveBidiLevels(reinterpret_cast<const uint32_t *>(text.data()),
                                              static_cast<uint32_t>(text.size()), levels.data());
  return VisualOrder(levels);
}

// On failure the order is empty and paragraph keeps the caller's value, so a broken oracle shows
// up as a mismatch and not as agreement.
std::vector<uint32_t> FriBidiOrder(const std::u32string &text, int *paragraph) {
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  std::vector<FriBidiChar> chars(text.begin(), text.end());
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n);
  std::vector<FriBidiStrIndex> map(n);
  fribidi_get_bidi_types(chars.data(), n, types.data());
  // Bracket types are worked out from the character types, so this call has to follow the one
  // above.
  fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
  // ON leaves the direction to be found from the text; the call below writes the resolved
  // direction back, and both the reordering and the paragraph result use it.
  FriBidiParType direction = FRIBIDI_PAR_ON;
  // Both answer 0 when they fail: the oracle then gives no order.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0) return {};
  // The reordering permutes this map in place, so it has to start as the identity to end as the
  // logical index at each visual position, the same form VisualOrder returns.
  for (FriBidiStrIndex i = 0; i < n; ++i) map[i] = i;
  if (fribidi_reorder_line(0, types.data(), n, 0, direction, levels.data(), nullptr, map.data()) == 0) return {};
  *paragraph = FRIBIDI_IS_RTL(direction) ? 1 : 0;
  return std::vector<uint32_t>(map.begin(), map.end());
}

// Orders are compared, not levels: two level assignments that put the letters in the same places
// count as equal. The paragraph direction is checked separately because an order alone does not
// reveal it.
TEST(BidiReordering, AgreesWithFriBidi) {
  struct Row {
    const char *name;
    // UTF-32, so an index in either order counts code points.
    std::u32string text;
  };
  // The Hebrew word, for example, has four letters at level 1 and must give 3,2,1,0 with paragraph
  // 1, while the Latin row must give the identity with paragraph 0.
  const Row rows[] = {
      {"Latin only", U"hello, world"},
      {"Hebrew word", U"\u05E9\u05DC\u05D5\u05DD"},
      {"Hebrew sentence with spaces", U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD!"},
      {"number with separators in RTL", U"\u05DE\u05D7\u05D9\u05E8 1,234.5 \u05E9\u05D7"},
      {"sign and percent in RTL", U"\u05D4\u05E0\u05D7\u05D4 -5% \u05D4\u05D9\u05D5\u05DD"},
      {"time and date in RTL", U"\u05D1\u05E9\u05E2\u05D4 10:30 \u05D1-1/2/2024"},
      {"currency in RTL", U"\u05DE\u05D7\u05D9\u05E8 $12.50 \u05D1\u05DC\u05D1\u05D3"},
      {"Latin run inside RTL", U"\u05D0\u05E0\u05D9 \u05D0\u05D5\u05D4\u05D1 New York \u05DE\u05D0\u05D5\u05D3"},
      {"RTL word inside Latin", U"I say \u05E9\u05DC\u05D5\u05DD to you"},
      {"digits next to RTL in LTR paragraph", U"x \u05D0\u05D1 12"},
      {"Hangul inside RTL", U"\u05D0\u05D1 \uD55C\uAD6D\uC5B4 \u05D2\u05D3"},
      {"full-width Latin inside RTL", U"\u05D0\u05D1 \uFF21\uFF22\uFF23 \u05D2\u05D3"},
      {"Japanese inside RTL", U"\u05D0\u05D1 \u3053\u3093\u306B\u3061\u306F \u05D2\u05D3"},
      {"Arabic letters", U"\u0645\u0631\u062D\u0628\u0627"},
      {"Arabic with European digits", U"\u0627\u0644\u0639\u062F\u062F 123 \u0647\u0646\u0627"},
      {"Arabic-Indic digits with separator", U"\u0627\u0644\u0633\u0639\u0631 \u0661\u0662\u066B\u0665"},
      {"Arabic-Indic digits alone", U"\u0661\u0662\u0663"},
      {"Arabic with harakat", U"\u0628\u064E\u0627\u0628\u064F"},
      {"brackets around Latin in RTL", U"\u05D0 (abc) \u05D1"},
      {"brackets around RTL in LTR", U"a (\u05D0\u05D1) b"},
      {"brackets with mixed content", U"\u05D0 [x \u05D1] y"},
      {"unbalanced bracket", U"\u05D0\u05D1 (c"},
      {"nested brackets", U"\u05D0 ((a) \u05D1) c"},
      {"trailing spaces in RTL", U"\u05D0\u05D1 cd   "},
      {"leading neutrals", U"... \u05D0\u05D1 cd"},
      {"tab separates", U"\u05D0\u05D1\tcd \u05D2"},
      {"number then Latin in RTL", U"\u05D0 12 abc"},
      {"European digits after Arabic", U"\u0627 12 b"},
      {"plus between numbers", U"\u05D0 1+2=3"},
      {"terminator before number", U"\u05D0 #12 \u05D1"},
      {"degree and prime", U"\u05D0 45\u00B0 \u05D1"},
      {"question in RTL", U"\u05DE\u05D4?"},
      {"email in RTL", U"\u05D0 a.b@c.d \u05D1"},
      {"mixed scripts", U"abc \u05D0\u05D1\u05D2 123 \u0627\u0628 def"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Neither direction can be -1, so a value that was not written cannot pass for a real one.
    int ours = -1, theirs = -1;
    const std::vector<uint32_t> ourOrder = OurOrder(row.text, &ours);
    const std::vector<uint32_t> fribidiOrder = FriBidiOrder(row.text, &theirs);
    EXPECT_EQ(ourOrder, fribidiOrder);
    EXPECT_EQ(ours, theirs);
  }
}

// What the letterer lays out: a right-to-left line keeps its number whole.
TEST(BidiReordering, TheLettererShowsNumbersWhole) {
  fonttest::FakeFontFace font;
  MovenaGL::MGLLetteringContext context;
  // Wide enough that nothing wraps, as the expected string is one single line.
  context.rectWritable = {0, 0, 999, 999};
  MovenaGL::MGLLetterer letterer;
  letterer.LayoutText(&font, &context, L"\u05D0 1,234.5");
  std::u32string visual;
  // Letters are read by index, which after layout runs from left to right. Reversing the whole
  // line without levels would show 5.432,1 here.
  for (uint32_t i = 0; i < letterer.GetLetterCount(); ++i) visual += static_cast<char32_t>(letterer.GetLetter(i)->code);
  EXPECT_EQ(visual, U"1,234.5 \u05D0");
}

// Every range of the class table against Python's unicodedata (its own Unicode version).
TEST(BidiReordering, ClassTableMatchesUnicodeData) {
  // Prints one "code class" pair in decimal for each code point whose class is neither empty nor
  // L, such as "1488 1" for U+05D0, class R. The position in names is the number compared with the
  // enumerator below, so the list must stay in the order of MGLBidiClass.
  const char *script =
      "python3 -c \""
      "import unicodedata as u\n"
      "names='L R AL EN ES ET AN CS NSM BN B S WS ON LRE LRO RLE RLO PDF LRI RLI FSI PDI'.split()\n"
      "for cp in range(0x110000):\n"
      "  c=u.bidirectional(chr(cp))\n"
      "  if c and c!='L': print(cp,names.index(c))\n"
      "\"";
  FILE *pipe = popen(script, "r");
  // A missing python3 does not show here, since the shell itself still starts; it shows in the
  // exit status and the count at the end.
  ASSERT_NE(pipe, nullptr);
  unsigned code = 0, cls = 0, next = 0, checked = 0, wrong = 0;
  while (fscanf(pipe, "%u %u", &code, &cls) == 2) {
    // Code points Python gives no class or L must read as L.
    for (; next < code; next += 97) {
      // Gaps are sampled at their first code point and every 97th after it: between 64 ('@') and
      // 91 ('[') only 65 is looked at. Each mismatch is counted, but only the first four print a
      // message.
      if (MovenaGL::mglBidiClassOf(next) != MovenaGL::MGLBidiClass::kL && ++wrong < 5) ADD_FAILURE() << std::hex << next;
    }
    // Set afresh from code, because the steps of 97 usually overshoot the end of the gap.
    next = code + 1;
    if (static_cast<unsigned>(MovenaGL::mglBidiClassOf(code)) != cls && ++wrong < 5) {
      ADD_FAILURE() << "U+" << std::hex << code << " class " << std::dec << cls;
    }
    ++checked;
  }
  EXPECT_EQ(pclose(pipe), 0);
  // Guards against a script that prints little or nothing, with which the comparison would pass
  // without having checked the table.
  EXPECT_GT(checked, 10000u);
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
