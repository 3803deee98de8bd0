/*
 * Reads a date in one of three HTTP layouts into a DateTime, telling them apart by the first word
 * and the character after it. A short weekday with a comma, a short weekday without one and a full
 * weekday name each lead to their own field order. The helpers share one parser and move its
 * position forward, so the order of calls is the order of the text. What follows the last field,
 * such as GMT, is not looked at.
 */
#include "system/net/http_date.h"

#include "system/string/s_string.h"
#include "system/string/s_string_parser.h"

namespace SSystem {

namespace {

// The index is the value stored in dayOfWeek, so Sunday must stay first: Sun is 0 and Sat is 6.
// kDayNames keeps the same order.
constexpr const wchar_t *kDayAbbreviations[7] = {L"Sun", L"Mon", L"Tue", L"Wed",
                                                  L"Thu", L"Fri", L"Sat"};
constexpr const wchar_t *kDayNames[7] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                         L"Thursday", L"Friday", L"Saturday"};
constexpr const wchar_t *kMonths[12] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                        L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};

uint32_t FoldAscii(uint32_t u) { return u >= 'A' && u <= 'Z' ? u + 32 : u; }

// Same length, ASCII letters compared without case.
bool EqualsNoCase(const char16_t *units, uint32_t length, const wchar_t *word) {
  uint32_t i = 0;
  for (; word[i] != 0; ++i) {
    if (i >= length || FoldAscii(units[i]) != FoldAscii(static_cast<uint32_t>(word[i]))) return false;
  }
  // A longer token fails here: Sunday against Sun leaves i at 3 with a length of 6. ParseHttpDate
  // needs this to send full names on to kDayNames.
  return i == length;
}

// White space, then one token.
SString NextToken(SStringParser &parser) {
  parser.PassSpace();
  const uint64_t start = parser.GetPosition();
  parser.PassToken();
  return parser.GetSubString(start, static_cast<int64_t>(parser.GetPosition() - start));
}

int32_t IndexOf(const SString &token, const wchar_t *const *table, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (EqualsNoCase(token.GetText(), token.GetLength(), table[i])) return i;
  }
  return -1;
}

uint16_t Number(SStringParser &parser) {
  return static_cast<uint16_t>(parser.ParseIntegerDigits(0));
}

// White space, then the character; false when something else or nothing comes.
bool Require(SStringParser &parser, wchar_t c) {
  parser.PassSpace();
  if (parser.IsEnd() || parser.CurrentChar() != static_cast<uint32_t>(c)) return false;
  parser.SetPosition(parser.GetPosition() + 1);
  return true;
}

// hh:mm:ss into the record.
bool ReadTime(SStringParser &parser, DateTime &record) {
  record.hour = Number(parser);
  if (!Require(parser, L':')) return false;
  record.minute = Number(parser);
  if (!Require(parser, L':')) return false;
  record.second = Number(parser);
  return true;
}

uint16_t MonthOfToken(const SString &token) {
  for (int32_t i = 0; i < 12; ++i) {
    // Months count from 1: Nov, at index 10, gives 11.
    if (EqualsNoCase(token.GetText(), token.GetLength(), kMonths[i])) return static_cast<uint16_t>(i + 1);
  }
  // Lies outside 1 to 12, so ParseMonthName can tell it from a month and answer -1.
  return 0xFFFF;
}

}  // namespace

int32_t ParseMonthName(const wchar_t *token) {
  if (token == nullptr) return -1;
  const SString text(token);
  const uint16_t month = MonthOfToken(text);
  return month == 0xFFFF ? -1 : month;
}

// Returns 0 on success and 1 on failure. The record is untouched until a weekday is recognised; a
// later failure leaves the fields read so far in it.
int32_t ParseHttpDate(DateTime &record, const wchar_t *text) {
  if (text == nullptr) return 1;
  SStringParser parser(text);
  const SString first = NextToken(parser);
  if (first.IsEmpty()) return 1;

  const int32_t abbreviation = IndexOf(first, kDayAbbreviations, 7);
  if (abbreviation >= 0) {
    record.dayOfWeek = static_cast<uint16_t>(abbreviation);
    parser.PassSpace();
    if (parser.CurrentChar() == L',' && !parser.IsEnd()) {
      // Sun, 06 Nov 1994 08:49:37 GMT
      parser.SetPosition(parser.GetPosition() + 1);
      record.day = Number(parser);
      record.month = MonthOfToken(NextToken(parser));
      record.year = Number(parser);
      if (!ReadTime(parser, record)) return 1;
    } else {
      // Sun Nov  6 08:49:37 1994
      record.month = MonthOfToken(NextToken(parser));
      record.day = Number(parser);
      if (!ReadTime(parser, record)) return 1;
      record.year = Number(parser);
    }
    // The text carries no fraction of a second, so a value left in a reused record is cleared.
    record.milliSecond = 0;
    return 0;
  }

  const int32_t day = IndexOf(first, kDayNames, 7);
  if (day < 0) return 1;
  // Sunday, 06-Nov-94 08:49:37 GMT
  record.dayOfWeek = static_cast<uint16_t>(day);
  if (!Require(parser, L',')) return 1;
  record.day = Number(parser);
  if (!Require(parser, L'-')) return 1;
  record.month = MonthOfToken(NextToken(parser));
  if (!Require(parser, L'-')) return 1;
  // Kept wide until the century is chosen: 94 becomes 1994 and 80 becomes 1980, while 79 becomes
  // 2079.
  const int64_t year = parser.ParseIntegerDigits(0);
  record.year = static_cast<uint16_t>(year >= 80 ? 1900 + year : 2000 + year);
  if (!ReadTime(parser, record)) return 1;
  record.milliSecond = 0;
  return 0;
}

}  // namespace SSystem
