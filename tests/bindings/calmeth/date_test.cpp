// Dates as scripts see them, in a zone nine hours east of UTC: the text, the time value, the
// calendar setters that run into neighbouring months, and the comparisons.
#include "bindings/calmeth/system/date/cm_date.h"
#include "utc_plus9_fixture.h"

namespace CalmethBindingsTest {
namespace {

class Dates : public UtcPlus9ProgramTest {};

TEST_F(Dates, TimeValuesConvertInTheLocalZone) {
  const Row rows[] = {
      {"Date d = new Date(0); return \"\" + d + \" \" + d.getDay() + \" \" + d.getTime() + \" \" + "
       "d.getTimezoneOffset();",
       "1970/01/01 09:00:00.000 4 0 -540"},
      {"Date d = new Date(1700000000123); return \"\" + d + \" \" + d.getYear() + \" \" + d.getMonth() + \" \" + "
       "d.getFullYear();",
       "2023/11/15 07:13:20.123 123 10 2023"},
      {"Date d = new Date(0); d.setTime(86400000); return \"\" + d + \" \" + d.getDate();",
       "1970/01/02 09:00:00.000 2"},
      {"Date d = new Date(); long t = d.getTime(); return \"\" + (new Date(t) == d);", "true"},
      // Nine hours more than the largest time value is no local time: the record is kept.
      {"Date d = new Date(0); d.setTime(9223372036854775807); return \"\" + d;", "1970/01/01 09:00:00.000"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(Dates, CalendarSettersRunIntoTheNextMonths) {
  // 2023-01-31 09:00 local and 2024-02-29 09:00 local.
  const std::string jan31 = "Date d = new Date(1675123200000);";
  const std::string feb29 = "Date d = new Date(1709164800000);";
  const std::string rows[][2] = {
      {(jan31 + " d.setMonth(2); return \"\" + d + \" \" + d.getMonth();"), "2023/03/03 09:00:00.000 2"},
      {"Date d = new Date(1678406400000); d.setDate(0); return \"\" + d;", "2023/02/28 09:00:00.000"},
      {(feb29 + " d.setFullYear(2023); return \"\" + d;"), "2023/03/01 09:00:00.000"},
      {(feb29 + " d.setYear(123); return \"\" + d;"), "2023/03/01 09:00:00.000"},
      {(jan31 + " d.setDate(32); return \"\" + d + \" \" + d.getDay();"), "2023/02/01 09:00:00.000 3"},
      {(jan31 + " d.setHours(25); return \"\" + d + \" \" + (d.getTime() - 1675123200000);"),
       "2023/01/31 25:00:00.000 57600000"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(row[0]), row[1]) << row[0];
}

TEST_F(Dates, ComparisonsAndAssignment) {
  const Row rows[] = {
      {"Date a = new Date(1678406400000); Date b = new Date(1683676800000); return a.compareTo(b);", "-2"},
      {"Date a = new Date(5); Date b = new Date(5); return \"\" + a.compareTo(b) + (a == b) + (a != b) + (a < b);",
       "0truefalsefalse"},
      {"Date a = new Date(5); Date b = new Date(6); return \"\" + (a < b) + (a >= b) + (a != b);", "truefalsetrue"},
      {"Date a = new Date(5); return a.compareTo(null);", "!Date.compareTo の引数が Date ではありません"},
      // A Date against a value that is no Date: equal and unequal are both false, and so is every
      // order (a variable of type Date answers "!=" as every pointer does).
      {"return \"\" + (new Date(5) == 5) + (new Date(5) != 5) + (new Date(5) < 6) + (new Date(5) >= 4);", "falsefalsefalsefalse"},
  };
  RunRows(rows, std::size(rows));
}

// Assignment as the interpreter applies it to a Date value: from a Date, from a time value, and
// a refusal that leaves the record alone.
TEST_F(Dates, AssignmentTakesDatesAndTimeValues) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  Calmeth::CMClass *cls = ctx->FindClass(L"Date");
  auto *date = new Calmeth::CMDate(cls);
  date->SetTime(5);
  auto *other = new Calmeth::CMDate(cls);
  other->SetTime(86400000);
  SSystem::SString text;
  ctx->ReleaseObject(date->Assign(ctx, other));
  ASSERT_TRUE(date->ToText(text));
  EXPECT_EQ(Utf8(text), "1970/01/02 09:00:00.000");
  Calmeth::CMObject *number = ctx->NewInteger(172800001, 7);
  ctx->ReleaseObject(date->Assign(ctx, number));
  EXPECT_EQ(date->GetTime(), 172800001);
  EXPECT_EQ(date->Assign(ctx, cls), nullptr);
  ASSERT_NE(ctx->GetPendingException(), nullptr);
  ctx->ClearPendingException();
  EXPECT_EQ(date->GetTime(), 172800001);
  for (Calmeth::CMObject *value : {number, static_cast<Calmeth::CMObject *>(other),
                                   static_cast<Calmeth::CMObject *>(date)}) {
    ctx->ReleaseObject(value);
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
