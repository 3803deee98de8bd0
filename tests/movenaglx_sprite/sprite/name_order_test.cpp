#include <gtest/gtest.h>

#include <string>

#include "common/movenaglx/sprite/core/mglx_name_order.h"

namespace {

using MovenaGL::mglxCompareNames;

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(NameOrder, UnsignedUnitsAndPrefixFirst) {
  struct Row {
    const char *name;
    std::wstring a, b;
    int order;
  };
  const Row rows[] = {
      {"equal", L"abc", L"abc", 0},
      {"both empty", L"", L"", 0},
      {"prefix first", L"ab", L"abc", -1},
      {"empty before any", L"", L"a", -1},
      {"first differing unit decides", L"abz", L"abcd", 1},
      {"units compare unsigned", std::wstring(1, static_cast<wchar_t>(0x80000000u)), L"z", 1},
      {"beyond the basic plane", L"\U0001F600", L"\uFFFF", 1},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Sign(mglxCompareNames(row.a, row.b)), row.order) << row.name;
    EXPECT_EQ(Sign(mglxCompareNames(row.b, row.a)), -row.order) << row.name << " (swapped)";
  }
  // UTF-16 names go by unit: U+E000 sorts after U+10000, whose first unit is 0xD800.
  EXPECT_GT(mglxCompareNames(std::u16string_view(u"\uE000"), std::u16string_view(u"\U00010000")), 0);
}

}  // namespace
