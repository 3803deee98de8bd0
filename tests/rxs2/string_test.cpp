#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "rxs2/core/rxs_global_string_map.h"
#include "rxs2/core/rxs_limits.h"
#include "rxs2/core/rxs_string.h"
#include "rxs_test_support.h"

using namespace RXS;
using rxs2test::ErrorText;
using rxs2test::U8;

namespace {

std::u16string Units(size_t n, char16_t c = u'a') { return std::u16string(n, c); }

// The room a text of n units is made with: inline up to 21, else a block of n plus 17.
uint64_t ConcatCapacity(size_t n) { return n <= 21 ? 22 : n + 17; }

TEST(RxsString, InlineUpToTwentyOneUnitsThenHeapWithSeventeenSpare) {
  tRXSString s21(Units(21).c_str());
  EXPECT_EQ(s21.Record()->HeapText, nullptr);
  EXPECT_EQ(s21.Length(), 21u);
  tRXSString s22(Units(22).c_str());
  ASSERT_NE(s22.Record()->HeapText, nullptr);
  EXPECT_EQ(s22.Record()->Capacity(), 39u);
  EXPECT_EQ(s22.ToU16(), Units(22));
}

TEST(RxsString, AppendGrowthRule) {
  tRXSString s(Units(21).c_str());
  s.Append(u"b", 1);
  EXPECT_EQ(s.Record()->Capacity(), 39u);
  EXPECT_EQ(s.ToU16(), Units(21) + u"b");

  tRXSString h(Units(22).c_str());  // capacity 39
  h.Append(Units(16).c_str(), 16);  // length 38 still fits
  EXPECT_EQ(h.Record()->Capacity(), 39u);
  h.Append(u"c", 1);  // 39 needs 40 units
  EXPECT_EQ(h.Record()->Capacity(), 80u);
  EXPECT_EQ(h.ToU16(), Units(38) + u"c");
}

TEST(RxsString, GrowthTurnsLinearAtFourMillion) {
  struct Row {
    size_t newLength;
    uint64_t capacity;
  } rows[] = {{3999998, 7999998}, {3999999, 8000000}};
  for (const Row &row : rows) {
    tRXSString s(Units(22).c_str());
    s.Record()->Extend(row.newLength - 22);
    EXPECT_EQ(s.Record()->Capacity(), row.capacity) << row.newLength;
    EXPECT_EQ(s.Record()->Text()[row.newLength], 0);
    EXPECT_EQ(s.Record()->Text()[0], u'a');
  }
}

TEST(RxsString, LimitRefusesLongTextsAndKeepsTheOld) {
  tRXSLimits saved = GetLimits();
  tRXSLimits small;
  small.maxStringUnits = 100;
  SetLimits(small);
  tRXSString s(Units(60).c_str());
  EXPECT_EQ(ErrorText([&] { s.Append(Units(41).c_str(), 41); }), "Cannot allocate the string memory block");
  EXPECT_EQ(s.ToU16(), Units(60));
  EXPECT_EQ(ErrorText([&] { s.Record()->Extend(size_t(1) << 40); }), "Cannot allocate the string memory block");
  EXPECT_EQ(ErrorText([&] { tRXSString::Adopt(ConcatStrings(Units(60).c_str(), Units(41).c_str())); }),
            "Cannot allocate the string memory block");
  s.Append(Units(40).c_str(), 40);
  EXPECT_EQ(s.Length(), 100u);
  SetLimits(saved);
}

TEST(RxsString, SharedRecordsAreCopiedOnWrite) {
  tRXSString a(u"hello");
  tRXSString b = a;
  EXPECT_EQ(a.Record(), b.Record());
  b.Append(u"!", 1);
  EXPECT_NE(a.Record(), b.Record());
  EXPECT_EQ(U8(a), "hello");
  EXPECT_EQ(U8(b), "hello!");
  a.Append(a);
  EXPECT_EQ(U8(a), "hellohello");

  tRXSString c = b;
  c.AssignText(u"");
  EXPECT_EQ(c.Record(), nullptr);
  EXPECT_EQ(U8(b), "hello!");
  tRXSString d = b;
  EXPECT_EQ(ErrorText([&] { b.FixLength(); }), "Cannot free the string memory block");
}

TEST(RxsString, FixLengthOfUnsharedRecord) {
  tRXSString s(u"abcdef");
  s.Record()->MutableText()[3] = 0;
  s.FixLength();
  EXPECT_EQ(U8(s), "abc");
  s.Record()->MutableText()[0] = 0;
  s.FixLength();
  EXPECT_EQ(s.Record(), nullptr);
}

TEST(RxsString, ConcatAndLowerCase) {
  EXPECT_EQ(ConcatStrings(u"", u""), nullptr);
  EXPECT_EQ(ConcatStrings(nullptr, nullptr), nullptr);
  EXPECT_EQ(ConcatStrings(u"", nullptr), nullptr);
  tRXSString ab = tRXSString::Adopt(ConcatStrings(u"ab", u"cd"));
  EXPECT_EQ(U8(ab), "abcd");
  tRXSString only = tRXSString::Adopt(ConcatStrings(nullptr, u"x"));
  EXPECT_EQ(U8(only), "x");
  // The joined text is inline up to 21 units, else in a block of its length plus 17.
  struct Row {
    size_t a, b;
    uint64_t capacity;
  } const rows[] = {{10, 11, 22}, {10, 12, 39}, {22, 20, 59}, {30, 10, 57}};
  for (const Row &row : rows) {
    tRXSString joined = tRXSString::Adopt(ConcatStrings(Units(row.a).c_str(), Units(row.b, u'b').c_str()));
    EXPECT_EQ(joined.Record()->Capacity(), row.capacity) << row.a << "+" << row.b;
    EXPECT_EQ(joined.ToU16(), Units(row.a) + Units(row.b, u'b'));
    // Records joined take the same room, from the whole left text or the units before a cut.
    tRXSString left((Units(row.a) + u"xyz").c_str()), right(Units(row.b, u'b').c_str());
    for (size_t cut : {row.a + 3, row.a}) {
      const std::u16string expected = (Units(row.a) + u"xyz").substr(0, cut) + Units(row.b, u'b');
      tRXSString record = tRXSString::Adopt(JoinTextRecords(left.Record(), cut, right.Record()));
      EXPECT_EQ(record.ToU16(), expected) << cut << "+" << row.b;
      EXPECT_EQ(record.Record()->Text()[record.Length()], u'\0') << cut << "+" << row.b;
      EXPECT_EQ(record.Record()->Capacity(), ConcatCapacity(cut + row.b)) << cut << "+" << row.b;
      record.Append(u"c", 1);
      EXPECT_EQ(record.ToU16(), expected + u"c") << cut << "+" << row.b << ", grown";
    }
  }

  tRXSString mixed(u"AbZ\u00C9\uFF21[");
  tRXSString lower = tRXSString::Adopt(ToLowerCase(mixed.Record()));
  EXPECT_EQ(lower.ToU16(), u"abz\u00C9\uFF21[");
  EXPECT_EQ(ToLowerCase(nullptr), nullptr);
  // Records built to a length may hold zero units; the lower-cased copy keeps every unit.
  for (const std::u16string &units : {std::u16string(u"\0AB", 3), std::u16string(u"A\0B", 3)}) {
    tRXSString built = tRXSString::Adopt(AllocVariantStringLength(units.size()));
    std::memcpy(built.Record()->MutableText(), units.data(), units.size() * 2);
    tRXSString lowered = tRXSString::Adopt(ToLowerCase(built.Record()));
    ASSERT_NE(lowered.Record(), nullptr);
    std::u16string expected = units;
    for (char16_t &c : expected) c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    EXPECT_EQ(std::u16string(lowered.Record()->Text(), lowered.Length()), expected);
  }
}

TEST(RxsString, Utf8ToUtf16AcceptsOnlyUpToThreeBytes) {
  struct Row {
    const char *bytes;
    int64_t count;
    char16_t first;
  } rows[] = {
      {"a\xC3\xA9", 2, u'a'},
      {"\xE2\x82\xAC", 1, 0x20AC},
      {"\xED\xA0\x80", 1, 0xD800},
      {"\xE0\x80\x80", -1, 0},
      {"\xF0\x9F\x98\x80", -1, 0},
      {"\xC1\xBF", -1, 0},
      {"\x80", -1, 0},
      {"\xE2\x82", -1, 0},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Utf8ToUtf16(nullptr, row.bytes, 100), row.count) << row.bytes;
    char16_t out[8] = {};
    EXPECT_EQ(Utf8ToUtf16(out, row.bytes, 8), row.count) << row.bytes;
    if (row.count > 0) {
      EXPECT_EQ(out[0], row.first);
    }
  }
  EXPECT_EQ(Utf8ToUtf16(nullptr, nullptr, 5), -1);
  EXPECT_EQ(ErrorText([] { tRXSString s(std::string("\xE0\x80\x80")); }),
            "Cannot convert given narrow string to wide string");
  EXPECT_EQ(ErrorText([] { tRXSString s(std::string("ok \xF0\x9F\x98\x80")); }),
            "Cannot convert given narrow string to wide string");
}

TEST(RxsString, Utf16ToUtf8EncodesEachUnit) {
  EXPECT_EQ(Utf16ToUtf8(u"\u20AC"), "\xE2\x82\xAC");
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600").size(), 6u);
  std::string long8(40, 'x');
  long8 += "\xC3\xA9";
  tRXSString s(long8);
  EXPECT_EQ(s.Length(), 41u);
  EXPECT_EQ(Utf16ToUtf8(s.c_str()), long8);
}

TEST(RxsString, CompareStringsUnsigned) {
  EXPECT_EQ(CompareStrings(u"abc", u"abc"), 0);
  EXPECT_EQ(CompareStrings(u"ab", u"abc"), -1);
  EXPECT_EQ(CompareStrings(u"\uFFFF", u"a"), 1);
  EXPECT_EQ(CompareStrings(nullptr, u""), 0);
}

TEST(RxsString, StringToReal) {
  struct Row {
    const char16_t *text;
    double value;
    size_t end;
  } rows[] = {
      {u"  -12.5e1x", -125.0, 9}, {u".5", 0.5, 2},   {u"1e", 1.0, 1},      {u"1.5e", 1.5, 3},
      {u"abc", 0.0, 0},           {u"2E-3", 0.002, 4}, {u"+7.25", 7.25, 5}, {u"1e+2z", 100.0, 4},
  };
  for (const Row &row : rows) {
    const char16_t *end = nullptr;
    EXPECT_EQ(StringToReal(row.text, &end), row.value) << U8(row.text);
    EXPECT_EQ(size_t(end - row.text), row.end) << U8(row.text);
  }
  errno = 0;
  EXPECT_EQ(StringToReal(u"1e999", nullptr), INFINITY);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(StringToReal(u"1e-999", nullptr), 0.0);
}

TEST(RxsString, StringToRealLongMantissas) {
  const char16_t *thirty = u"123456789012345678901234567890";
  double v = StringToReal(thirty, nullptr);
  EXPECT_NEAR(v / 1.2345678901234567890123456789e29, 1.0, 1e-15);
  std::u16string sixty = u"0.";
  for (int i = 0; i < 6; ++i) sixty += u"1234567890";
  EXPECT_NEAR(StringToReal(sixty.c_str(), nullptr) / 0.123456789012345678901234567890, 1.0, 1e-15);
}

TEST(RxsString, PoolRecyclesRecordsAcrossBlocks) {
  std::vector<tRXSString> held;
  for (int i = 0; i < 5000; ++i) held.emplace_back(u"x");
  EXPECT_EQ(U8(held.back()), "x");
  held.clear();
  tRXSString again(u"y");
  EXPECT_EQ(again.Record()->InUse, 1u);
}

TEST(RxsString, ConcurrentReleasesOfTheLastTwoHoldersFreeTheRecordOnce) {
  const int32_t before = PoolRecordsInUse();
  for (int round = 0; round < 20; ++round) {
    // Each record has two holders, one in each list; both threads let go at the same time.
    std::vector<tRXSString> left, right;
    for (int i = 0; i < 2000; ++i) {
      left.push_back(tRXSString(u"shared").MadeProcessWide());
      right.push_back(left.back());
    }
    std::atomic<int> ready{0};
    auto drop = [&ready](std::vector<tRXSString> &list) {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      for (auto &s : list) s.Reset();
    };
    std::thread a(drop, std::ref(left)), b(drop, std::ref(right));
    a.join();
    b.join();
  }
  EXPECT_EQ(PoolRecordsInUse(), before);
}

TEST(RxsString, ThreadsCopyingAProcessWideRecordAtOnceKeepItsCount) {
  const int32_t before = PoolRecordsInUse();
  {
    const tRXSString name = tRXSString(u"name").MadeProcessWide();
    std::atomic<int> ready{0};
    auto copy = [&] {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      for (int round = 0; round < 50; ++round) {
        std::vector<tRXSString> held(400, name);
        held.clear();
      }
    };
    std::thread a(copy), b(copy);
    a.join();
    b.join();
    // One holder left: a lost step of either thread shows as a second one or as a freed record.
    EXPECT_FALSE(name.Record()->IsShared());
    EXPECT_EQ(name.Record()->InUse, 1u);
  }
  EXPECT_EQ(PoolRecordsInUse(), before);
}

TEST(RxsString, TextsOtherThreadsReachAreMarkedAndTheRestCountedPlainly) {
  const tRXSString made(u"made");
  tRXSString joined(u"made");
  joined.Append(u"/key", 4);
  const tRXSString copied = joined;
  const tRXSString interned = InternGlobalString(tRXSString(u"interned"));
  const tRXSString internedCopy = interned;
  AttachGlobalStringMap();
  const tRXSString mapped = InternGlobalString(tRXSString(u"mapped"));
  const tRXSString mappedAgain = InternGlobalString(tRXSString(u"mapped"));
  DetachGlobalStringMap();
  struct Row {
    const char *name;
    const tRXSString *text;
    bool processWide;
  } rows[] = {
      {"a made text", &made, false},
      {"a join", &joined, false},
      {"a copy of a join", &copied, false},
      {"a name with no map", &interned, true},
      {"its copy", &internedCopy, true},
      {"a name in the map", &mapped, true},
      {"the same name again", &mappedAgain, true},
  };
  for (const Row &row : rows) EXPECT_EQ(row.text->Record()->IsProcessWide(), row.processWide) << row.name;
  EXPECT_EQ(mapped.Record(), mappedAgain.Record());
  // The mark is no holder: a text held once is held once, marked or not.
  EXPECT_FALSE(tRXSString(u"alone").MadeProcessWide().Record()->IsShared());
  EXPECT_TRUE(copied.Record()->IsShared());
}

}  // namespace
