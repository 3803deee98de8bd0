/*
 * Checks the UTF-16 string class SString and the free wide text comparisons: null against empty,
 * conversion, joining, comparison, numbers, paths and replacement. Many cases walk a table of
 * rows, where a row builds a string, makes one call and compares the outcome with an expected
 * literal. Units makes the result comparable, and Narrow labels failures with the input. The tests
 * share no state of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "system/string/s_string.h"

using namespace SSystem;

namespace {
// Null gives an empty string, and a character of 0x80 or above becomes '?'.
std::string Narrow(const wchar_t *text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

// Null reads as <null>, so an expected text can tell it from empty. GetLength sets the range, so a
// wrong length shows up too.
std::u16string Units(const SString &s) {
  return s.IsNull() ? std::u16string(u"<null>") : std::u16string(s.GetText(), s.GetLength());
}
}  // namespace

TEST(SStringTest, NullAndEmptyDiffer) {
  SString null;
  SString empty(L"");
  EXPECT_TRUE(null.IsNull());
  EXPECT_FALSE(empty.IsNull());
  EXPECT_EQ(null.GetWideCharArray(), nullptr);
  ASSERT_NE(empty.GetWideCharArray(), nullptr);
  EXPECT_EQ(empty.GetWideCharArray()[0], 0);
  SString copy(null);
  EXPECT_TRUE(copy.IsNull());
  copy += empty;  // an empty operand changes nothing
  EXPECT_TRUE(copy.IsNull());
  copy += L"ab";
  EXPECT_EQ(Units(copy), u"ab");
  copy = null;
  EXPECT_TRUE(copy.IsNull());
  // Joining copies the left side and appends the right one, as += does.
  EXPECT_TRUE((null + empty).IsNull());
  EXPECT_EQ(Units(null + SString(L"ab")), u"ab");
  EXPECT_EQ(Units(SString(L"a") + L"b"), u"ab");
  EXPECT_EQ(Units(SString(L"a") + static_cast<const wchar_t *>(nullptr)), u"a");
  // A null format leaves the string as it was.
  SString kept(L"kept");
  EXPECT_EQ(kept.Format(nullptr), nullptr);
  EXPECT_EQ(Units(kept), u"kept");
}

TEST(SStringTest, Repeat) {
  struct Row {
    const wchar_t *text;
    int64_t times;
    const char16_t *expected;
  };
  // A negative count reverses the text and repeats it by its magnitude: L"abc" times -2 is cba
  // twice. Zero gives null, yet an empty string repeated stays empty.
  for (const Row &row : {Row{L"ab", 3, u"ababab"}, Row{L"abc", -2, u"cbacba"},
                         Row{L"abc", 0, u"<null>"}, Row{L"abc", 1, u"abc"},
                         Row{L"abcd", -1, u"dcba"}, Row{L"", 5, u""}}) {
    SString s(row.text);
    s *= row.times;
    EXPECT_EQ(Units(s), row.expected) << row.times;
  }
  SString big(L"ab");
  // The count is 6442450944, so the result would need 12884901888 units. The low 32 bits of that
  // number are zero, so a size worked out in 32 bits would pass for an empty result.
  big *= int64_t{3} << 31;  // the result could not be held: unchanged
  EXPECT_EQ(Units(big), u"ab");
}

TEST(SStringTest, WideAndSurrogates) {
  SString s(L"a\U0001F600b");
  EXPECT_EQ(Units(s), u"a\U0001F600b");
  EXPECT_EQ(s.GetLength(), 4u);
  const wchar_t *wide = s.GetWideCharArray();
  EXPECT_EQ(wide[1], 0xD83D);  // each unit widened on its own
  EXPECT_EQ(wide[2], 0xDE00);
  EXPECT_EQ(wide[4], 0);
  s += L"c";
  // The wide copy is fetched again because it has to follow the append. The literal is split since
  // a hex escape would take the b and c behind it as further digits.
  EXPECT_EQ(std::wstring(s.GetWideCharArray()), std::wstring(L"a\xD83D\xDE00" L"bc"));
  // Appending and joining paths keep a character above U+FFFF whole, as its surrogate pair.
  SString appended(L"x");
  appended += L"\U0001F600";
  EXPECT_EQ(Units(appended), u"x\U0001F600");
  EXPECT_EQ(Units(SString(L"/save").CombinePath(L"sv2_\U0001F600_tail.txt", '/')), u"/save/sv2_\U0001F600_tail.txt");
  // A wide character past the last code point becomes U+FFFD, not a pair of stray surrogates.
  const wchar_t beyond[] = {L'a', static_cast<wchar_t>(0x110000), L'b', 0};
  // 0x110000 is one past U+10FFFF. The usual surrogate arithmetic would turn it into 0xDC00 twice,
  // two second halves that form no character.
  EXPECT_EQ(Units(SString(beyond)), u"a\xFFFD" u"b");
  SString appendedBeyond;
  appendedBeyond += beyond;
  EXPECT_EQ(Units(appendedBeyond), u"a\xFFFD" u"b");
}

TEST(SStringTest, AssignSubstringOfItselfKeepsTheBuffer) {
  SString s(L"hello world");
  const char16_t *before = s.GetText();
  // The source lies inside the string's own buffer, so its text must be moved before anything
  // overwrites it. A length of -1 reads up to the terminator.
  s.AssignUTF16(s.GetText() + 6, -1);
  EXPECT_EQ(s.GetText(), before);
  EXPECT_EQ(Units(s), u"world");
  // A length beyond the buffer is cut to what fits behind the offset.
  uint32_t capacity = s.capacity;
  s.AssignUTF16(s.GetText() + 2, 1000);
  // Two units lie before the offset and one is kept for the terminator: a capacity of 12 would
  // leave 9. The limit is the buffer, not the old text, of which only rld remains there.
  EXPECT_EQ(s.GetLength(), capacity - 2 - 1);
  EXPECT_EQ(s.GetText(), before);
}

// A join written in one pass: null and empty parts add nothing, the result is never null,
// its wide copy follows the new text, and a part that is the string itself is read before
// the string is written.
TEST(SStringTest, AssignJoined) {
  const SString none;
  const SString empty(L"");
  const SString ab(L"ab");
  const SString cde(L"cde");
  struct Case {
    std::vector<const SString *> parts;
    const char16_t *start;  // the string's text before (null: a null string)
    const char16_t *expected;
  };
  const Case cases[] = {
      {{&ab, &cde}, nullptr, u"abcde"},
      {{&ab, &none, &cde, &empty}, u"a much longer text than the join", u"abcde"},
      {{&none, &empty}, u"xyz", u""},
      {{&none}, nullptr, u""},
      {{&cde, &ab, &cde}, u"q", u"cdeabcde"},
  };
  for (const Case &c : cases) {
    SString s;
    if (c.start != nullptr) s.AssignUTF16(c.start);
    s.GetWideCharArray();  // a stale wide copy must not survive
    EXPECT_TRUE(s.AssignJoined(c.parts.data(), static_cast<uint32_t>(c.parts.size())));
    EXPECT_EQ(Units(s), c.expected);
    std::string narrow;
    for (const char16_t *unit = c.expected; *unit != 0; ++unit) narrow += static_cast<char>(*unit);
    EXPECT_EQ(Narrow(s.GetWideCharArray()), narrow);
  }
  SString self(L"xy");
  // The target is also the second and third part. Its xy belongs at offsets 2 and 4, so writing ab
  // to the front first would destroy text still to be read.
  const SString *twice[] = {&ab, &self, &self};
  EXPECT_TRUE(self.AssignJoined(twice, 3));
  EXPECT_EQ(Units(self), u"abxyxy");
  EXPECT_EQ(Narrow(self.GetWideCharArray()), "abxyxy");
}

TEST(SStringTest, Utf8InAndOut) {
  SString s("a\xE3\x81\x82", -1);  // a, U+3042
  EXPECT_EQ(Units(s), u"a\u3042");
  SString four("\xF0\x9F\x98\x80z", -1);  // U+1F600 as its surrogate pair
  EXPECT_EQ(Units(four), u"\U0001F600z");
  SString appended("a", -1);
  appended += "\xF0\x9F\x98\x80";
  EXPECT_EQ(Units(appended), u"a\U0001F600");
  SByteArray out;
  EXPECT_STREQ(s.GetUTF8(out), "a\xE3\x81\x82");
  // The count leaves out the terminator: one byte for a and three for U+3042.
  EXPECT_EQ(out.count, 4u);
  std::unique_ptr<SByteArray> made(s.MakeUTF8String());
  EXPECT_EQ(made->count, 4u);
  EXPECT_EQ(made->capacity, 8u);
  std::unique_ptr<SByteArray> multi(SString(L"ab").ToMultiByte());
  // Here the terminator is counted, so two letters make three bytes; a null string gives no bytes
  // at all.
  ASSERT_EQ(multi->count, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(multi->items), 3), std::string("ab\0", 3));
  std::unique_ptr<SByteArray> none(SString().ToMultiByte());
  EXPECT_EQ(none->count, 0u);
  SString().GetUTF8(out);
  EXPECT_EQ(out.items, nullptr);
}

TEST(SStringTest, Compare) {
  SString abc(L"abc");
  SString empty(L"");
  SString null;
  EXPECT_EQ(abc.Compare(nullptr), 1);
  EXPECT_EQ(empty.Compare(nullptr), 0);
  EXPECT_EQ(null.Compare(L""), 0);
  EXPECT_EQ(null.Compare(L"a"), -1);
  EXPECT_EQ(abc.Compare(L"abc"), 0);
  // The result is the difference of the first units that differ. When this string ends first, as
  // in the next check, it is a plain -1 and not 0 - 'd'.
  EXPECT_EQ(abc.Compare(L"abd"), 'c' - 'd');
  EXPECT_EQ(abc.Compare(L"abcd"), -1);
  EXPECT_EQ(abc.Compare(L"ab"), 'c');  // this unit minus the other's terminator
  EXPECT_EQ(abc.CompareNoCase(L"ABC"), 0);
  // A wide text past U+FFFF compares as the pair its copy stores.
  SString emoji;
  emoji.AssignWide(L"a\U0001F600b");
  EXPECT_EQ(emoji.Compare(L"a\U0001F600b"), 0);
  EXPECT_EQ(emoji.CompareNoCase(L"A\U0001F600B"), 0);
  EXPECT_EQ(emoji.Compare(L"a\U0001F600"), 'b');
  EXPECT_EQ(emoji.Compare(L"a\U0001F600bc"), -1);
  EXPECT_EQ(emoji.Compare(L"a\U0001F601b"), 0xDE00 - 0xDE01);
  // By code point U+1F600 would come after U+E000; by units it comes before, giving 55357 - 57344
  // = -1987.
  EXPECT_EQ(emoji.Compare(L"a\uE000"), 0xD83D - 0xE000) << "unit order, as two copies compare";
  EXPECT_EQ(emoji.Compare(L"a"), 0xD83D);
  SString half;
  half.AssignUTF16(u"a\xD83D");
  EXPECT_EQ(half.Compare(L"a\U0001F600"), -1) << "a lone first half is a prefix of the pair";
  EXPECT_EQ(SString(L"ab").CompareNoCase(SString(L"ABCD")), -2);
  EXPECT_EQ(CompareWideText(L"abc", L"abd"), -1);
  EXPECT_EQ(CompareWideText(L"a", nullptr), 1);
  EXPECT_EQ(CompareWideText(nullptr, nullptr), 0);
  EXPECT_EQ(CompareWideText(nullptr, L"x"), -1);
  EXPECT_EQ(CompareWideText(nullptr, L""), 0);
  EXPECT_EQ(CompareWideTextNoCase(L"Hello", L"hELLO"), 0);
  EXPECT_NE(CompareWideTextNoCase(L"\u00e9", L"\u00c9"), 0);  // ASCII only
}

TEST(SStringTest, LeftAndMiddle) {
  SString s(L"abcdef");
  EXPECT_EQ(Units(s.Left(2)), u"ab");
  EXPECT_EQ(Units(s.Left(-1)), u"abcdef");
  EXPECT_EQ(Units(s.Left(99)), u"abcdef");
  EXPECT_EQ(Units(s.Middle(2, 2)), u"cd");
  EXPECT_EQ(Units(s.Middle(2, -1)), u"cdef");
  EXPECT_EQ(Units(s.Middle(4, 10)), u"ef");
  // A start equal to the length leaves nothing to take and yields null, not empty.
  EXPECT_EQ(Units(s.Middle(6, 1)), u"<null>");
}

TEST(SStringNumberTest, IntegerText) {
  struct Row {
    int64_t value;
    int32_t width;
    int32_t radix;
    const char16_t *expected;
  };
  // A width other than 0 fixes the number of characters, sign included: -5 in 4 becomes -005, and
  // 12345 in 3 keeps the low digits 345. INT64_MIN has no positive counterpart in 64 bits, so its
  // digits cannot come from simply negating it.
  for (const Row &row : {Row{-5, 4, 10, u"-005"}, Row{255, 0, 16, u"FF"}, Row{12345, 3, 10, u"345"},
                         Row{0, 0, 10, u"0"}, Row{35, 0, 36, u"Z"}, Row{5, 1, 2, u"1"},
                         Row{INT64_MIN, 0, 10, u"-9223372036854775808"},
                         Row{-1, 0, 2, u"-1"}}) {
    EXPECT_EQ(Units(SString(row.value, row.width, row.radix)), row.expected) << row.value;
  }
}

TEST(SStringNumberTest, RealText) {
  struct Row {
    double value;
    int32_t digits;
    const char16_t *expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Digits 0 writes a short form that keeps the point even for whole numbers, as in 123., and uses
  // an exponent for 1e10. A positive count fixes the decimals: 99.999 with 2 rounds up and carries
  // into 100.00.
  for (const Row &row :
       {Row{0.5, 0, u"0.5"}, Row{123.0, 0, u"123."}, Row{1e10, 0, u"1.E+10"},
        Row{0.00001, 0, u"1.E-5"}, Row{-2.25, 0, u"-2.25"}, Row{99.999, 2, u"100.00"},
        Row{1.5, 3, u"1.500"}, Row{0.0, 0, u"0."}, Row{inf, 0, u"0.0"}, Row{-inf, 0, u"-0.0"},
        Row{std::nan(""), 0, u"0.0"}, Row{1234567.0, 0, u"1234567."}}) {
    SString s;
    s.SetRealNumber(row.value, row.digits);
    EXPECT_EQ(Units(s), row.expected) << row.value << " digits " << row.digits;
    EXPECT_GE(s.capacity, 40u);
  }
}

TEST(SStringNumberTest, AsInteger) {
  struct Row {
    const wchar_t *text;
    int32_t radix;
    bool signs;
    int64_t expected;
    bool error;
  };
  // Spaces are skipped even between digits. An unusable character ends the reading with an error
  // but keeps the digits before it, so 19 in radix 8 gives 1. With no digit read, the value is
  // INT64_MIN.
  for (const Row &row : {Row{L" -42 ", 10, true, -42, false}, Row{L"12x", 10, true, 12, true},
                         Row{L"", 10, true, INT64_MIN, true}, Row{L"+-1", 10, true, INT64_MIN, true},
                         Row{L"ff", 16, true, 255, false}, Row{L"19", 8, true, 1, true},
                         Row{L"-3", 10, false, INT64_MIN, true}, Row{L"1 2", 10, true, 12, false},
                         Row{L"-", 10, true, INT64_MIN, true}}) {
    // Starting from the opposite of the expected flag makes the check fail if the call never
    // writes it.
    bool error = !row.error;
    EXPECT_EQ(SString(row.text).AsInteger(row.radix, row.signs, &error), row.expected) << Narrow(row.text);
    EXPECT_EQ(error, row.error) << Narrow(row.text);
  }
}

TEST(SStringNumberTest, AsReal) {
  struct Row {
    const wchar_t *text;
    int32_t radix;
    double expected;
    bool error;
  };
  // Digits after the point follow the radix: A.8 in radix 16 is 10 + 8/16 = 10.5. An exponent
  // without digits before it reads as zero and is no error, while empty text is one.
  for (const Row &row : {Row{L"1.5e3", 10, 1500, false}, Row{L"-.25", 10, -0.25, false},
                         Row{L"e5", 10, 0, false}, Row{L"", 10, 0, true},
                         Row{L"1.2.3", 10, 1.2, true}, Row{L"2e-2", 10, 0.02, false},
                         Row{L"A.8", 16, 10.5, false}, Row{L"x", 10, 0, true},
                         Row{L" 7 ", 10, 7, false}}) {
    bool error = !row.error;
    EXPECT_DOUBLE_EQ(SString(row.text).AsReal(row.radix, &error), row.expected) << Narrow(row.text);
    EXPECT_EQ(error, row.error) << Narrow(row.text);
  }
}

TEST(SStringPathTest, Parts) {
  // Only the last extension is removed, so a name that is all extension, such as .rc, leaves
  // nothing.
  EXPECT_EQ(Units(SString(L"dir/name.tar.gz").GetFileTitlePart('/')), u"name.tar");
  EXPECT_EQ(Units(SString(L"dir/.rc").GetFileTitlePart('/')), u"");
  // A backslash separates too, even when the separator passed in is a slash.
  EXPECT_EQ(Units(SString(L"dir\\noext").GetFileTitlePart('/')), u"noext");
  EXPECT_EQ(Units(SString(L"a\\b/c").GetFileDirectoryPart('/')), u"a\\b/");
  EXPECT_EQ(Units(SString(L"file").GetFileDirectoryPart('/')), u"");
  EXPECT_EQ(Units(SString(L"C:/x/y").GetFileRootPart('/')), u"C:");
  EXPECT_EQ(Units(SString(L"x/C:y").GetFileRootPart('/')), u"");
  EXPECT_EQ(Units(SString(L"a|b").GetFileDirectoryPart('|')), u"a|");
  EXPECT_EQ(Units(SString(L"").GetFileTitlePart('/')), u"");
  EXPECT_EQ(Units(SString().GetFileTitlePart('/')), u"");
}

TEST(SStringPathTest, CombinePath) {
  struct Row {
    const wchar_t *base;
    const wchar_t *relative;
    const char16_t *expected;
  };
  // A relative path that starts with a drive or two separators replaces the base. One leading
  // separator keeps only the base's root, so C:\dir with /x gives C:/x. Plain names are joined by
  // a single separator, whether or not the base ends in one.
  for (const Row &row : {Row{L"data/", L"img/a.png", u"data/img/a.png"},
                         Row{L"data", L"img/a.png", u"data/img/a.png"},
                         Row{L"data", L"C:/x", u"C:/x"}, Row{L"data", L"//host/x", u"//host/x"},
                         Row{L"C:\\dir", L"/x", u"C:/x"},
                         Row{L"http://host/a", L"/x", u"http://x"},
                         Row{L"http://host/a", L"\\x", u"http:\\x"},
                         Row{L"data", L"", u"data"}, Row{L"", L"a", u"a"}}) {
    EXPECT_EQ(Units(SString(row.base).CombinePath(row.relative, '/')), row.expected) << Narrow(row.base);
  }
  EXPECT_EQ(Units(SString(L"d").CombinePath(L"C:\U0001F600", '/')), u"C:\U0001F600");
}

TEST(SStringPathTest, NormalizePath) {
  struct Row {
    const wchar_t *path;
    const char16_t *expected;
  };
  // In a/../../b the first .. removes a, and the second finds nothing left and is dropped, leaving
  // b. A .. that ends the path has no separator behind it and is kept. Backslashes stay as they
  // are.
  for (const Row &row : {Row{L"a/./b/../c", u"a/c"}, Row{L"../x/y", u"x/y"},
                         Row{L"a/b/..", u"a/b/.."}, Row{L"a/../../b", u"b"},
                         Row{L"./a", u"a"}, Row{L"a\\b\\..\\c", u"a\\c"},
                         Row{L"a/b/c/../../d", u"a/d"}}) {
    SString s(row.path);
    s.NormalizePath('/');
    EXPECT_EQ(Units(s), row.expected) << Narrow(row.path);
  }
}

TEST(SStringPathTest, MakeRelativePath) {
  struct Row {
    const wchar_t *base;
    const wchar_t *target;
    int64_t limit;
    const char16_t *expected;
  };
  // The base counts as a directory, last part included: from a/b/c to a/x only a is shared, so b
  // and c cost one ../ each. A limit of 1 is below those two steps, so the target comes back
  // unchanged; -1 sets no limit.
  for (const Row &row : {Row{L"a/b/c", L"a/x", -1, u"../../x"}, Row{L"a/b/c", L"a/x", 1, u"a/x"},
                         Row{L"a/b/c", L"a/b/c", -1, u""}, Row{L"a/b/c", L"a/b/x", -1, u"../x"},
                         Row{L"a/b/c", L"a/b/c/d", -1, u"d"}, Row{L"a/bc", L"a/b", -1, u"../b"},
                         Row{L"a\\b\\c", L"a/b/y", -1, u"../../b/y"},
                         Row{L"a/b", L"a/b/", -1, u""}, Row{L"a/b/c", L"a/b", -1, u"../"}}) {
    EXPECT_EQ(Units(SString(row.base).MakeRelativePath(row.target, row.limit, '/')), row.expected)
        << Narrow(row.target);
  }
  EXPECT_EQ(SString(L"a").MakeRelativePath(nullptr, -1, '/').GetLength(), 0u);
}

TEST(SStringReplaceTest, SortedTable) {
  const SString::ReplaceEntry table[] = {
      {L"&", L"&amp;"}, {L"<", L"&lt;"}, {L">", L"&gt;"}, {L"]]>", L"]]&gt;"}, {L"x", nullptr}};
  // Inserted text is not scanned again, or the & brought in by the entry for < would itself be
  // replaced.
  EXPECT_EQ(Units(SString(L"a<b>&c").ReplaceStrings(table, 3)), u"a&lt;b&gt;&amp;c");
  // The null replacement deletes its key, so the leading x vanishes.
  EXPECT_EQ(Units(SString(L"x]]>y").ReplaceStrings(table + 3, 2)), u"]]&gt;y");
  EXPECT_EQ(Units(SString(L"keep").ReplaceStrings(table, 0)), u"keep");
  const SString::ReplaceEntry vars[] = {{L"%(url)", L"http://h/"}, {L"%(version)", L"1.2"}};
  // Both keys begin with %(, so a partial match must not end the search. %(x) matches neither and
  // is copied as it stands.
  EXPECT_EQ(Units(SString(L"get %(url)?v=%(version)%(x)").ReplaceStrings(vars, 2)),
            u"get http://h/?v=1.2%(x)");
}
