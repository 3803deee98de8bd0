// Clock and DateTime as scripts see them, on a fixed moment of a replaced clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sorvath/stdlib/time/system_time.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

// 2024-03-05 07:08:09.123456 UTC.
constexpr int64_t kFixedSeconds = 1709622489;
// The last three digits, 789 nanoseconds, are finer than scripts can see: they read 123
// milliseconds and 456 microseconds.
bool FixedTime(Sorvath::SystemTime &now) {
  now.seconds = kFixedSeconds;
  now.nanoseconds = 123456789;
  return true;
}
// Returning false reports that the time could not be read; the argument is left untouched.
bool BrokenTime(Sorvath::SystemTime &) { return false; }

// Replaces the clock and the time zone for each test, both of them process-wide, and puts them
// back afterwards so that other tests do not run on the fixed moment.
class SorvathTimeClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    Sorvath::SetSystemTimeSource(&FixedTime);
    const char *tz = std::getenv("TZ");
    m_hadTz = tz != nullptr;
    // The text is copied because the setenv below may invalidate the pointer that getenv returned.
    if (m_hadTz) m_tz = tz;
    // POSIX counts zones westward, so "JST-9" is nine hours ahead of UTC.
    setenv("TZ", "JST-9", 1);
  }
  void TearDown() override {
    Sorvath::SetSystemTimeSource(nullptr);
    // A TZ that was unset is removed again, since an empty TZ is not the same as none.
    if (m_hadTz) {
      setenv("TZ", m_tz.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
  }

  bool m_hadTz = false;
  std::string m_tz;
};

// The zone offset keeps the westward sign: -9 * 3600 is -32400. Local time is 07:08 plus nine
// hours, 16:08 on the same day. The seconds are a real, so they are checked against a narrow range
// and not for an exact text.
TEST_F(SorvathTimeClasses, ClockReadsTheMomentAndTheZone) {
  const auto ran = RunScript(
      "Console.print(Clock.msec() + \" \" + Clock.usec() + \" \" + (Clock.sec() > 1709622489.12 && Clock.sec() < 1709622489.13));"
      "Console.print(\" \" + Clock.timeZone() + \" \" + Clock.timeZoneName());"
      "DateTime* u = Clock.utcDate(); DateTime* l = Clock.localDate();"
      "Console.print(\" \" + u.format(\"Y-M-D h:m:s.x W\") + \" \" + l.format(\"Y-M-D h:m w\") + \" \" + u.usec);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "1709622489123 1709622489123456 1 -32400 JST 2024-03-05 07:08:09.123 Tuesday 2024-03-05 16:08 Tue 456");
}

TEST_F(SorvathTimeClasses, AClockThatCannotBeReadThrowsClockException) {
  // Takes the place of the source set by SetUp; TearDown removes whichever is in force.
  Sorvath::SetSystemTimeSource(&BrokenTime);
  const auto ran = RunScript(
      "try { Clock.msec(); } catch (Exception e) { Console.print(e.toString()); }"
      "try { Clock.localDate(); } catch (Exception e) { Console.print(\" \" + e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "時刻の取得に失敗しました ClockException");
}

// Constructors and functions on a local record; the operators on a record behind a pointer, as
// the structure declares them.
TEST_F(SorvathTimeClasses, DateTimeConvertsFormatsAndMovesBySeconds) {
  // An integer argument counts microseconds and a real one seconds: 86400000000 is one day, 1.5 is
  // 1 second and 500 milliseconds. "+" and "-" give a new record and leave the operand alone,
  // while "+=" and "-=" change it in place. In the row for 2000, one day added gives 02-29, two
  // days taken off give 02-27, and half a second less is 23:59:59.500 on the 26th. An empty or
  // null format gives no text.
  struct Row {
    const char *body;
    const char *printed;
  } rows[] = {
      {"DateTime d(0); return d.format(\"Y-M-D h:m:s W\") + \" \" + d.week + \" \" + d.days();",
       "0001-01-01 00:00:00 Monday 1 0"},
      {"DateTime d(86400000000); return d.format(\"Y-M-D\") + \" \" + d.days() + \" \" + d.sec();", "0001-01-02 1 86400."},
      {"DateTime d(146097 * 86400000000); return d.format(\"Y-M-D w\");", "0401-01-01 Mon"},
      {"DateTime d(1.5); return \"\" + d.second + \" \" + d.msec + \" \" + d.usec;", "1 500 0"},
      {"DateTime* d = new DateTime; d.year = 1900; d.month = 2; d.day = 28; DateTime* e = d + 86400.0;"
       "return e.format(\"Y-M-D\") + \" \" + d.format(\"Y-M-D\");",
       "1900-03-01 1900-02-28"},
      {"DateTime* d = new DateTime; d.year = 2000; d.month = 2; d.day = 28; d += 86400.0;"
       "String a = d.format(\"Y-M-D\"); d -= 86400.0 * 2; DateTime* e = d - 0.5; return a + \" \" + d.format(\"Y-M-D\") + \" \" + e.format(\"D h:m:s.x\");",
       "2000-02-29 2000-02-27 26 23:59:59.500"},
      {"DateTime* d = new DateTime; d.year = 2024; d.month = 3; d.day = 5; d.hour = 7; d.minute = 8; d.second = 9;"
       "return d.format(\"Y/M/D h:m:s\");",
       "2024/03/05 07:08:09"},
      {"DateTime* d = new DateTime; d.year = 1; d.month = 1; d.day = 1; d.msec = 123; d.usec = 456;"
       "String a = d.format(\"x c\"); d += 0.0; return a + \" \" + d.msec + \" \" + d.usec;",
       "123 12 123 456"},
      {"DateTime d(987000); return d.format(\"c[-_ /]\") + d.format(\"\") + d.format(null);",
       "98[-_ /]"},
      {"DateTime d(0); d.week = 9; return \"[\" + d.format(\"W w\") + \"]\";", "[ ]"},
      // Far outside the calendar: the seconds saturate instead of overflowing.
      {"double huge = Math.pow(10.0, 300.0); DateTime d(huge); DateTime* p = new DateTime; DateTime* e = p - huge; return \"\" + DateTime.Saturday;", "6"},
  };
  for (const Row &row : rows) {
    // Each body becomes a function of its own, so a record declared in it is a local and its
    // returned text is what gets printed.
    const auto ran = RunScript(std::string("String f() { ") + row.body + " } Console.print(f());");
    EXPECT_EQ(ran.exitCode, 0) << row.body << "\n" << ran.AllErrors();
    EXPECT_EQ(ran.out, row.printed) << row.body;
  }
}

}  // namespace

namespace {

// A structure has no virtual vector, so a function called on a local one must be called
// directly, as it is through a pointer.
TEST(SorvathStructureCalls, ALocalStructureCallsItsFunctions) {
  // The factor 100 keeps the two results apart in one number: 42 from the local structure and 8
  // through the pointer make 4208, so a wrong digit shows which call failed.
  const auto ran = SorvathTest::RunScript(
      "struct P { int x; long twice() const { return x * 2; } }"
      "long f() { P p; p.x = 21; P* q = new P; q.x = 4; return p.twice() * 100 + q.twice(); }"
      "Console.print(\"\" + f());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "4208");
}

}  // namespace
