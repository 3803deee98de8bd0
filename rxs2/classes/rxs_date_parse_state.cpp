/*
 * Reads a date-and-time text in one pass and turns it into milliseconds. Parse resets the object
 * and runs the generated parser, which pulls tokens from NextToken and hands what it recognises to
 * the Set actions. Those store the values in the object's fields, with zones still in hhmm form.
 * Once the parser has finished, Parse checks that a date, an hour and a minute were given, fills
 * in a missing second or zone, converts zones to seconds and lets mktime do the calendar work.
 * Cursor and fields are shared by all of these steps, so an object works on one text at a time.
 */
#include "rxs2/classes/rxs_date_parse_state.h"

#include <ctime>
#include <string>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"
#include "rxs_date_parser.hh"

namespace RXS {

namespace {

// One word the scanner knows. The value is a month counted from 0, as tm_mon expects, or a weekday
// counted from Sunday as 0; for am and pm the token alone tells them apart.
struct tKeyword {
  const char *word;  // lower case
  int32_t token;
  int32_t value;
  bool period;  // may be written with one period after it
};

constexpr tKeyword kKeywords[] = {
    {"am", tRXSDateParseState::kAM, 0, false},        {"pm", tRXSDateParseState::kPM, 0, false},
    {"jan", tRXSDateParseState::kMonth, 0, true},     {"january", tRXSDateParseState::kMonth, 0, false},
    {"feb", tRXSDateParseState::kMonth, 1, true},     {"february", tRXSDateParseState::kMonth, 1, false},
    {"mar", tRXSDateParseState::kMonth, 2, true},     {"march", tRXSDateParseState::kMonth, 2, false},
    {"apr", tRXSDateParseState::kMonth, 3, true},     {"april", tRXSDateParseState::kMonth, 3, false},
    {"may", tRXSDateParseState::kMonth, 4, false},    {"ju", tRXSDateParseState::kMonth, 5, true},
    {"jun", tRXSDateParseState::kMonth, 5, true},     {"june", tRXSDateParseState::kMonth, 5, false},
    {"jul", tRXSDateParseState::kMonth, 6, true},     {"july", tRXSDateParseState::kMonth, 6, false},
    {"aug", tRXSDateParseState::kMonth, 7, true},     {"august", tRXSDateParseState::kMonth, 7, false},
    {"sep", tRXSDateParseState::kMonth, 8, true},     {"sept", tRXSDateParseState::kMonth, 8, true},
    {"september", tRXSDateParseState::kMonth, 8, false}, {"oct", tRXSDateParseState::kMonth, 9, true},
    {"october", tRXSDateParseState::kMonth, 9, false}, {"nov", tRXSDateParseState::kMonth, 10, true},
    {"november", tRXSDateParseState::kMonth, 10, false}, {"dec", tRXSDateParseState::kMonth, 11, true},
    {"december", tRXSDateParseState::kMonth, 11, false}, {"sun", tRXSDateParseState::kWeekday, 0, true},
    {"sunday", tRXSDateParseState::kWeekday, 0, false}, {"mon", tRXSDateParseState::kWeekday, 1, true},
    {"monday", tRXSDateParseState::kWeekday, 1, false}, {"tue", tRXSDateParseState::kWeekday, 2, true},
    {"tues", tRXSDateParseState::kWeekday, 2, true},  {"tuesday", tRXSDateParseState::kWeekday, 2, false},
    {"wed", tRXSDateParseState::kWeekday, 3, true},   {"wednesday", tRXSDateParseState::kWeekday, 3, false},
    {"thu", tRXSDateParseState::kWeekday, 4, true},   {"thurs", tRXSDateParseState::kWeekday, 4, true},
    {"thursday", tRXSDateParseState::kWeekday, 4, false}, {"fri", tRXSDateParseState::kWeekday, 5, true},
    {"friday", tRXSDateParseState::kWeekday, 5, false}, {"sat", tRXSDateParseState::kWeekday, 6, true},
    {"saturday", tRXSDateParseState::kWeekday, 6, false},
};

// One offset and the zone names that share it. The number is signed hours times 100 plus minutes,
// east of UTC being positive: 930 is nine and a half hours ahead.
struct tZoneRow {
  int32_t hhmm;
  const char *words;  // blank-separated, lower case
};

constexpr tZoneRow kZones[] = {
    {-1200, "idlw m"}, {-1100, "nt"}, {-1000, "ahst cat"}, {-900, "hdt"}, {-800, "pst ydt"}, {-700, "mst pdt"},
    {-600, "cst mdt"}, {-500, "cdt est"}, {-400, "ast edt"}, {-330, "nft nst"}, {-300, "adt"}, {-230, "ndt"},
    {-100, "a wat"}, {0, "gmt ut utc wet z"},
    {100, "bst cet dnt fst met mewt mez n nor set swt wetdst"}, {200, "cetdst eet fwt ist mest metdst sst"},
    {300, "bt eetdst"}, {330, "it"}, {700, "wast"}, {730, "jt"}, {800, "awst cct wadt wst"}, {830, "mt"},
    {900, "awsst jst kst wdt"}, {930, "acst cast sast"}, {1000, "aest east gst ligt"}, {1030, "acsst cadt sadt"},
    {1100, "aesst"}, {1200, "idle nzst nzt y"}, {1300, "nzdt"},
};

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// What may follow a keyword: the end, or a character up to U+00FF that is no ASCII letter.
bool EndsWord(char16_t c) { return c == 0 || (c <= 0xFF && !IsAsciiLetter(c)); }

// Looks the word up in the keywords, then in the zones. The three outputs are written only when it
// returns true. The word must already be in lower case.
bool FindKeyword(const std::string &word, int32_t &token, int32_t &value, bool &period) {
  for (const tKeyword &k : kKeywords)
    if (word == k.word) {
      token = k.token;
      value = k.value;
      period = k.period;
      return true;
    }
  for (const tZoneRow &z : kZones) {
    const char *p = z.words;
    while (*p) {
      const char *q = p;
      while (*q && *q != ' ') ++q;
      // The lengths are compared too, so "es" does not match "est" and a match never runs across a
      // blank.
      if (word.size() == size_t(q - p) && word.compare(0, word.size(), p, size_t(q - p)) == 0) {
        token = tRXSDateParseState::kZone;
        value = z.hhmm;
        period = false;
        return true;
      }
      p = *q ? q + 1 : q;
    }
  }
  return false;
}

// Splits hhmm and puts the sign back at the end: -330 gives 3 * 3600 + 30 * 60 = 12600, returned
// as -12600.
int64_t HhmmToSeconds(int64_t v) {
  int64_t a = v < 0 ? -v : v;
  int64_t s = (a / 100) * 3600 + (a % 100) * 60;
  return v < 0 ? -s : s;
}

// The C library's offset of local standard time, in seconds west of UTC.
int64_t ZoneWest() {
  // The C library's `timezone` variable is set by tzset, so this call has to come before the read.
  tzset();
  return int64_t(timezone);
}

// A widened two-digit year.
int32_t FullYear(int32_t y) {
  // 24 becomes 2024 and 75 becomes 1975; 100 and above, and negative years, stay as they are.
  if (y >= 0 && y <= 50) return y + 2000;
  if (y >= 51 && y <= 99) return y + 1900;
  return y;
}

}  // namespace

int32_t tRXSDateParseState::NextToken(int32_t *value) {
  *value = 0;
  while (*cursor == u' ' || (*cursor >= 9 && *cursor <= 13)) ++cursor;
  if (*cursor == 0) return kEnd;
  if (IsDigit(*cursor)) {
    // Unsigned arithmetic makes a very long run of digits wrap around, where a signed value would
    // overflow with undefined behaviour.
    uint32_t v = 0;
    while (IsDigit(*cursor)) v = v * 10u + uint32_t(*cursor++ - u'0');
    *value = int32_t(v);
    return kNumber;
  }
  if (IsAsciiLetter(*cursor)) {
    // The word is scanned with a separate pointer, so that the cursor still stands on the first
    // letter if no keyword matches.
    const char16_t *end = cursor;
    std::string word;
    while (IsAsciiLetter(*end)) word += char(*end++ | 0x20);
    int32_t token, v;
    bool period;
    // A word longer than any keyword is none.
    if (word.size() <= 9 && EndsWord(*end) && FindKeyword(word, token, v, period)) {
      // For "jan.5" the period is taken with the word. For "may." it is not, as that entry allows
      // none, and the period becomes the next token. "jan.x" is no keyword at all.
      bool withPeriod = period && *end == u'.';
      if (!withPeriod || EndsWord(end[1])) {
        cursor = end + (withPeriod ? 1 : 0);
        *value = v;
        return token;
      }
    }
  }
  // Anything else is handed over as one character, in lower case. The "T" in "10T12" arrives here,
  // since "t" is in neither table.
  char16_t c = *cursor++;
  if (c >= u'A' && c <= u'Z') c = char16_t(c | 0x20);
  return int32_t(c);
}

// The ')' itself is left in place, so the next token is either that character or the end.
void tRXSDateParseState::SkipComment() {
  while (*cursor && *cursor != u')') ++cursor;
}

void tRXSDateParseState::SetDate(int32_t y, int32_t m, int32_t d) {
  yearGiven = monthGiven = dayGiven = true;
  year = FullYear(y);
  month = m;
  day = d;
}

// A clock without seconds stores 0 whatever `s` holds, and still counts as having given the
// second.
void tRXSDateParseState::SetClock(int32_t h, int32_t mi, int32_t s, bool withSecond) {
  hourGiven = minuteGiven = true;
  hour = h;
  minute = mi;
  second = withSecond ? s : 0;
  secondGiven = true;
}

void tRXSDateParseState::SetAmPm(bool pm) {
  ampmGiven = true;
  isPM = pm;
}

void tRXSDateParseState::SetZone(int32_t hhmm) {
  zoneGiven = true;
  zone = hhmm;
}

void tRXSDateParseState::SetOffset(int32_t hhmm) {
  offsetGiven = true;
  offset = hhmm;
}

void tRXSDateParseState::Parse(const char16_t *source) {
  *this = tRXSDateParseState();
  // The text is not copied, so the caller must keep it alive while parsing. A null source is read
  // as an empty text, which ends in the date format error below.
  text = cursor = source ? source : u"";
  int answer;
  {
    RXSDate::parser parser(*this);
    answer = parser.parse();
  }
  if (answer != 0 || !yearGiven || !monthGiven || !dayGiven || !hourGiven || !minuteGiven)
    ThrowError(RXSCannotParseDate().GetText());
  if (!secondGiven) second = 0;
  int64_t west = ZoneWest();
  if (zoneGiven) zone = HhmmToSeconds(zone);
  if (offsetGiven) offset = HhmmToSeconds(offset);
  if (!zoneGiven && !offsetGiven) {
    // With no zone in the text the time is local standard time: this zone and the `west`
    // subtracted later cancel out, leaving mktime's answer unchanged.
    zone = -int64_t(int32_t(west));
    zoneGiven = true;
  }
  // 3 PM becomes 15.
  if (ampmGiven && isPM) hour = int32_t(uint32_t(hour) + 12u);
  std::tm fields{};
  fields.tm_year = int(int32_t(uint32_t(year) - 1900u));
  fields.tm_mon = month;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // Daylight saving is ruled out because `west` is the offset of standard time, and the two must
  // agree for the subtraction below.
  fields.tm_isdst = 0;
  std::time_t t = std::mktime(&fields);
  if (t == std::time_t(-1)) ThrowError(RXSInvalidValueForTimestamp().GetText());
  // Taking off `west` undoes mktime's local reading, and the zone then leads to UTC: 12:00 with
  // zone 900 loses 32400 seconds and gives 03:00 UTC. When both a zone and an offset were given,
  // both are subtracted.
  int64_t seconds = int64_t(t) - (zoneGiven ? zone : 0) - (offsetGiven ? offset : 0) - west;
  if (__builtin_mul_overflow(seconds, int64_t(1000), &result)) ThrowError(RXSInvalidValueForTimestamp().GetText());
}

}  // namespace RXS
