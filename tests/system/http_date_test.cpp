/*
 * Feeds date texts to ParseHttpDate, which fills a DateTime record and returns 0 on success or 1
 * on failure. The tests cover the accepted forms, the century given to two-digit years, texts that
 * must fail, and the month name lookup, which reports an unknown name in its own way.
 */
#include "system/net/http_date.h"

#include <gtest/gtest.h>

namespace {

using SSystem::DateTime;
using SSystem::ParseHttpDate;

// The odd millisecond value shows whether the parser really writes 0 there, since these texts
// carry no milliseconds.
DateTime Blank() {
  DateTime record{};
  record.milliSecond = 999;
  return record;
}

TEST(HttpDate, TheThreeFormsOfOneDateGiveOneRecord) {
  const wchar_t *forms[] = {
      L"Sun, 06 Nov 1994 08:49:37 GMT",   // RFC 1123
      L"Sunday, 06-Nov-94 08:49:37 GMT",  // RFC 850
      L"Sun Nov  6 08:49:37 1994",        // asctime
      L"sun, 06 nov 1994 08:49:37 GMT",   // names in lower case
      L"SUNDAY, 06-NOV-94 08:49:37 GMT",
  };
  for (const wchar_t *text : forms) {
    DateTime record = Blank();
    // The message can show only the address, as a wide string does not print to a narrow stream.
    ASSERT_EQ(ParseHttpDate(record, text), 0) << static_cast<const void *>(text);
    EXPECT_EQ(record.year, 1994);
    EXPECT_EQ(record.month, 11);
    EXPECT_EQ(record.day, 6);
    EXPECT_EQ(record.dayOfWeek, 0);
    EXPECT_EQ(record.hour, 8);
    EXPECT_EQ(record.minute, 49);
    EXPECT_EQ(record.second, 37);
    EXPECT_EQ(record.milliSecond, 0);
  }
}

// Years from 80 up belong to the 1900s and lower ones to the 2000s: 80 gives 1980 and 79 gives
// 2079. The first row also shows that the day name is not compared with the date, since 1 January
// 2070 is a Wednesday.
TEST(HttpDate, TwoDigitYearsPivotAtEighty) {
  const struct {
    const wchar_t *text;
    int year;
  } rows[] = {
      {L"Thursday, 01-Jan-70 00:00:00 GMT", 2070},
      {L"Friday, 31-Dec-99 23:59:59 GMT", 1999},
      {L"Monday, 01-Jan-80 00:00:00 GMT", 1980},
      {L"Sunday, 01-Jan-79 00:00:00 GMT", 2079},
  };
  for (const auto &row : rows) {
    DateTime record = Blank();
    ASSERT_EQ(ParseHttpDate(record, row.text), 0);
    EXPECT_EQ(record.year, row.year);
  }
}

TEST(HttpDate, OtherFormsFail) {
  const wchar_t *texts[] = {
      L"06 Nov 1994 08:49:37 GMT",       // no day name
      L"Sund, 06 Nov 1994 08:49:37",     // not a day name
      L"Sun, 06 Nov 1994 08 49 37",      // no colons
      L"Sunday 06-Nov-94 08:49:37 GMT",  // no comma
      L"Sunday, 06 Nov 94 08:49:37",     // no hyphens
      L"Sun, 06 Nov 1994 08:",           // ends where a character is required
      L"",
      L"   ",
  };
  for (const wchar_t *text : texts) {
    DateTime record = Blank();
    EXPECT_EQ(ParseHttpDate(record, text), 1);
  }
  DateTime record = Blank();
  EXPECT_EQ(ParseHttpDate(record, nullptr), 1);
}

TEST(HttpDate, AnUnknownMonthIsNoFailure) {
  DateTime record = Blank();
  ASSERT_EQ(ParseHttpDate(record, L"Sun, 06 Noz 1994 08:49:37 GMT"), 0);
  // An unknown name gives -1 from ParseMonthName, and -1 in 16 unsigned bits is 65535. A result of
  // 0 therefore does not promise a usable month, and callers must check its range.
  EXPECT_EQ(record.month, 65535);
  EXPECT_EQ(SSystem::ParseMonthName(L"Nov"), 11);
  EXPECT_EQ(SSystem::ParseMonthName(L"dec"), 12);
  // The whole text must be the short name; a longer one that merely starts with it is not
  // accepted.
  EXPECT_EQ(SSystem::ParseMonthName(L"Novem"), -1);
  EXPECT_EQ(SSystem::ParseMonthName(nullptr), -1);
}

}  // namespace
