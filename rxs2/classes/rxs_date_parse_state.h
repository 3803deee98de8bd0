// Turns a date-and-time text (mail and web headers, the C library's fixed form, dashed and
// numeric forms) into milliseconds since 1970-01-01 00:00:00 UTC. A generated parser reads
// the tokens this scanner gives and stores the fields; the driver completes them.
#pragma once

#include <cstdint>

namespace RXS {

class tRXSDateParseState {
 public:
  enum Token : int32_t { kEnd = -1, kAM = 258, kPM = 259, kNumber = 260, kMonth = 261, kWeekday = 262, kZone = 263 };

  // Fills the fields and `result`, or raises "Invalid date format" / "Invalid value for date/time".
  void Parse(const char16_t *text);
  // The next token's code; `value` receives its value.
  int32_t NextToken(int32_t *value);
  // Moves the cursor up to the first ')' or the end: a comment's text.
  void SkipComment();

  // The parser's actions.
  void SetDate(int32_t year, int32_t month, int32_t day);
  void SetClock(int32_t hour, int32_t minute, int32_t second, bool withSecond);
  void SetAmPm(bool pm);
  void SetZone(int32_t hhmm);
  void SetOffset(int32_t hhmm);

  bool yearGiven = false;
  int32_t year = 0;
  bool monthGiven = false;
  int32_t month = 0;
  bool dayGiven = false;
  int32_t day = 0;
  bool hourGiven = false;
  int32_t hour = 0;
  bool minuteGiven = false;
  int32_t minute = 0;
  bool secondGiven = false;
  int32_t second = 0;
  bool ampmGiven = false;
  bool isPM = false;
  bool zoneGiven = false;
  int64_t zone = 0;
  bool offsetGiven = false;
  int64_t offset = 0;
  const char16_t *text = nullptr;
  const char16_t *cursor = nullptr;
  int64_t result = 0;
};

}  // namespace RXS
