// The Date class and its text parser, in a zone of UTC+9 without daylight saving. Expected
// instants come from Python's calendar.timegm.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "program_log.h"
#include "rxs2/classes/rxs_class_clock.h"
#include "rxs2/classes/rxs_date_parse_state.h"

using namespace RXS;
using namespace rxs2test;

namespace {

class DateInZone : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "JST-9", 1);
    tzset();
    sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
    auto logger = std::make_shared<spdlog::logger>("rxs2", sink_);
    spdlog::register_logger(logger);
  }
  void TearDown() override {
    spdlog::drop("rxs2");
    unsetenv("TZ");
    tzset();
  }
  size_t LoggedLines() const { return sink_->last_formatted().size(); }
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

// The milliseconds of `text`, or the error's text.
std::string Parsed(const char16_t *text) {
  try {
    tRXSDateParseState state;
    state.Parse(text);
    return std::to_string(state.result);
  } catch (const eRXSError &e) {
    return e.what();
  }
}

TEST_F(DateInZone, TextsReadAsTheirInstants) {
  struct Row {
    const char16_t *text;
    const char *millis;
  } rows[] = {
      {u"Mon, 15 Jan 2024 10:20:30 GMT", "1705314030000"},
      {u"Sun, 15 Jan 2024 10:20:30 GMT", "1705314030000"},
      {u"15 Jan 2024 10:20:30 GMT", "1705314030000"},
      {u"15 Jan 2024 10:20 EST", "1705332000000"},
      {u"2024/01/15 10:20:30 +0900", "1705281630000"},
      {u"15-Jan-24 10:20 JST (sent by x)", "1705281600000"},
      {u"15 Jan 2024 10:20 GMT+0900", "1705281600000"},
      // Without a zone the fields are local standard time.
      {u"Tue Jan 16 10:20:30 2024", "1705368030000"},
      {u"2024-1-16 10:20:30", "1705368030000"},
      {u"Jan-16-2024 10:20:30", "1705368030000"},
      // Year first: month number 15, day 2024, normalised by the calendar.
      {u"01/15/2024 10:20", "1189732800000"},
      {u"15 Jan 2024 10:20:30.999 GMT", "1705314030000"},
      {u"15 Jan 2024 12:30 PM GMT", "1705365000000"},
      {u"15 Jan 2024 12:30 AM GMT", "1705321800000"},
      {u"15 Jan 2024 PM 3:04 GMT", "1705331040000"},
      {u"15 Jan 2024 10:20 +9", "1705313460000"},
      {u"15 Jan 50 10:20 GMT", "2525854800000"},
      {u"15 Jan 51 10:20 GMT", "-598369200000"},
      {u"Ju 4 2024 10:20 GMT", "1717496400000"},
      {u"jAnUaRy 4 2024 10:20 GMT", "1704363600000"},
      {u"Jan. 4 2024 10:20 gmt", "1704363600000"},
      {u"15 Jan 2024 10:20 z", "1705314000000"},
      // Every named form, the year after the time included, and mixed numeric separators.
      {u"15-Jan-2024 10:20 GMT", "1705314000000"},
      {u"15-Jan 2024 10:20 GMT", "1705314000000"},
      {u"Jan-15 2024 10:20 GMT", "1705314000000"},
      {u"15 Jan 10:20 2024 GMT", "1705314000000"},
      {u"15-Jan 10:20 2024 GMT", "1705314000000"},
      {u"Jan 15 10:20 2024 GMT", "1705314000000"},
      {u"Jan-15 10:20 2024 GMT", "1705314000000"},
      {u"Mon. 15 Jan 10:20 AM 2024 GMT", "1705314000000"},
      {u"2024-01/15 10:20 GMT", "1705314000000"},
      {u"2024/01-15 10:20 GMT (x)", "1705314000000"},
      {u"15 Jan 2024 10:20 GMT-0130", "1705319400000"},
      {u"15 Jan 2024 10:20 NFT", "1705326600000"},
      {u"15 Jan 2024 10:20 EST+0100", "1705328400000"},
  };
  for (const Row &row : rows) EXPECT_EQ(Parsed(row.text), row.millis) << U8(std::u16string(row.text));
}

TEST_F(DateInZone, TextsOutsideTheFormsAreRefusedWithOneLogLine) {
  const char16_t *texts[] = {
      u"Jan 15, 2024 10:20", u"2024/01/15", u"", u"15 Jan 2024 10:20 GMT extra", u"15 Jan 2024 10:20 (a (b) c)",
      u"15 Jan 2024 10:20 (open", u"Jan.x 4 2024 10:20", u"15 Jan 2024 10:20 a.m.", u"15 Jan 2024 10\u3000:20",
      // Characters whose codes fall among the parser's own token numbers are still characters.
      u"\u0104 Jan 2024 10:20", u"15 Jan 2024 10:20 \u0100", u"15 Jan 2024 10:20 \u0101",
  };
  for (const char16_t *text : texts) {
    size_t before = LoggedLines();
    EXPECT_EQ(Parsed(text), "Invalid date format") << U8(std::u16string(text));
    ASSERT_EQ(LoggedLines(), before + 1) << U8(std::u16string(text));
    EXPECT_NE(sink_->last_formatted().back().find("syntax error"), std::string::npos);
  }
}

TEST_F(DateInZone, TheScannerTakesWholeWordsAndWrapsNumbers) {
  struct Row {
    const char16_t *text;
    std::vector<std::pair<int32_t, int32_t>> tokens;
  } rows[] = {
      {u"10am", {{260, 10}, {258, 0}}},
      {u"Jan.5", {{261, 0}, {260, 5}}},
      // After the j, "an" is no word but N is a zone.
      {u"Jan.x", {{'j', 0}, {'a', 0}, {263, 100}, {'.', 0}, {'x', 0}}},
      {u"a.m.", {{263, -100}, {'.', 0}, {263, -1200}, {'.', 0}}},
      {u"4294967296 2147483648", {{260, 0}, {260, INT32_MIN}}},
      {u"Sept. Thurs WETDST", {{261, 8}, {262, 4}, {263, 100}}},
      {u"Mayé Z\u0100", {{261, 4}, {0xE9, 0}, {'z', 0}, {0x100, 0}}},
  };
  for (const Row &row : rows) {
    tRXSDateParseState state;
    state.text = state.cursor = row.text;
    std::vector<std::pair<int32_t, int32_t>> got;
    int32_t value, code;
    while ((code = state.NextToken(&value)) != tRXSDateParseState::kEnd && got.size() < 20) got.push_back({code, value});
    EXPECT_EQ(got, row.tokens) << U8(std::u16string(row.text));
  }
}

int64_t FixedClock() { return 1705281600; }

TEST_F(DateInZone, TheClassAsProgramsSeeIt) {
  SetClassClock(FixedClock);
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"now from the clock", u"var d = new Date(); log(d.getTime());", "1705281600000"},
      {"fields", u"var d = new Date(2024, 0, 7); log(d.getYear() + ',' + d.getMonth() + ',' + d.getDate() + ',' +"
                 u"d.getDay() + ',' + d.getTime());", "2024,0,7,0,1704553200000"},
      {"a year alone", u"log((new Date(2024)).getTime() / 1000); log((new Date(2024, 0, void)).getTime() / 1000);",
       "1704034800|1704034800"},
      {"an empty day", u"log((new Date(2024, 0, '')).getTime() / 1000);", "1703948400"},
      {"month 12", u"log((new Date(2024, 12, 1)).getTime() / 1000);", "1735657200"},
      {"normalised", u"var d = new Date(2024, 1, 29, 25, 61, 61); log(d.getTime() / 1000);", "1709226121"},
      {"setters", u"var d = new Date(2024, 0, 15); d.setDate(0); log(d.getMonth() + '/' + d.getDate());"
                  u"d.setHours(24); log(d.getDate() + ' ' + d.getHours()); d.setYear(2020); log(d.getYear());"
                  u"d.setMinutes(5.9); d.setSeconds('7'); log(d.getMinutes() + ':' + d.getSeconds());",
       "11/31|1 0|2020|5:7"},
      {"setTime truncates", u"var d = new Date(); d.setTime(1999); log(d.getTime()); d.setTime(-1500); log(d.getTime());",
       "1000|-1000"},
      {"zone offset", u"log((new Date()).getTimezoneOffset()); log(Date.getTimezoneOffset());", "-540|-540"},
      {"parse", u"var d = new Date(); d.parse('Mon, 15 Jan 2024 10:20:30 GMT'); log(d.getTime());"
                u"log((new Date('15-Jan-24 10:20 JST (sent by x)')).getTime());", "1705314030000|1705281600000"},
      {"errors", u"var d = new Date(2024, 0, 1); function t(f) { try { f(); return 'ok'; } catch (e) { return e.message; } }"
                 u"log(t(function() { d.setMonth(); })); log(t(function() { d.setMonth(%[]); }).indexOf('Cannot convert the variable type ((object)') == 0);"
                 u"log(t(function() { d.parse(12); })); log(t(function() { new Date(''); }));"
                 u"log(t(function() { d.parse('Jan 15, 2024 10:20'); })); log(d.getTime() / 1000);",
       "Invalid argument count|1|"
       "Cannot convert the variable type ((int)12 to string)|Invalid date format|Invalid date format|1704034800"},
      {"another class's this", u"var f = Date.getYear incontextof []; try { f(); } catch (e) { log(e.message); }",
       "Invalid object context"},
  };
  for (const Row &row : rows) {
    ProgramRun run = RunProgramLogged(row.source);
    EXPECT_EQ(run.code, 0) << row.name << ": " << run.Err();
    EXPECT_EQ(run.Log(), row.log) << row.name;
  }
  SetClassClock(nullptr);
}

}  // namespace

namespace {

// No tzset here: the class must read the zone data itself before it reads the offset.
TEST(DateZoneData, TheFirstOffsetReadSeesTheZone) {
  setenv("TZ", "XST-5:30", 1);
  ProgramRun run = RunProgramLogged(u"log(Date.getTimezoneOffset());");
  unsetenv("TZ");
  tzset();
  EXPECT_EQ(run.code, 0) << run.Err();
  EXPECT_EQ(run.Log(), "-330");
}

}  // namespace
