/*
 * Holds a script date as a local calendar record and does its arithmetic through day counts.
 * DayCount turns a calendar date into days since 0001-01-01, and TimeValueOf builds on it to get
 * milliseconds since 1970 UTC by taking off the present local offset. Comparisons work on the
 * record's fields rather than on time values, so they do not depend on that offset.
 */
#include "bindings/calmeth/system/date/cm_date.h"

#include "calmeth/interpreter/cm_context.h"
#include "system/platform/day_number.h"
#include "system/platform/local_time.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMDate, "Calmeth::CMDate", CMObject)

namespace {

constexpr int64_t kDayMs = 86400000;
// DayCount(1970, 1, 1): 1969 * 365 + 492 - 19 + 4 = 719162.
constexpr int64_t kEpochDay = 719162;

bool IsLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Looks through a reference to the value behind it. Null stands for both a missing operand and one
// that is not a date.
CMDate *OtherDate(CMObject *other) {
  CMObject *value = other != nullptr ? other->Dereference() : nullptr;
  return value != nullptr ? BSLCast<CMDate>(value) : nullptr;
}

}  // namespace

// The sign is turned so that east is positive: nine hours ahead of UTC gives 32400.
int32_t CMDate::PresentOffset() { return -SSystem::DifferenceInLocalTime(nullptr, 0); }

int64_t CMDate::DayCount(int32_t year, int32_t month, int32_t day) {
  static const int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int64_t y = static_cast<int64_t>(year) - 1;
  int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
  // The bound of 12 keeps the index inside kLengths for larger months. For 2024-03-01 the years
  // give 738885 and the loop adds 31 + 29, so the result is 738945.
  for (int32_t m = 1; m < month && m <= 12; ++m) days += kLengths[m - 1] + (m == 2 && IsLeap(year) ? 1 : 0);
  // The day is not limited to the month's length; a surplus simply runs on into the following
  // days.
  return days + day - 1;
}

void CMDate::SetNow() { SSystem::CurrentLocalDate(&date_); }

int64_t CMDate::TimeValueOf(const SSystem::DateTime &date) {
  // The year is read as a signed 16-bit number, as Compare and ToText do.
  const int64_t day = DayCount(static_cast<int16_t>(date.year), date.month, date.day);
  return (day - kEpochDay) * kDayMs + date.hour * 3600000LL + date.minute * 60000LL + date.second * 1000LL +
         date.milliSecond - PresentOffset() * 1000LL;
}

int64_t CMDate::GetTime() const { return TimeValueOf(date_); }

void CMDate::SetTime(int64_t time) {
  int64_t local = 0;
  // A time value this close to either end of the 64-bit range names no local time at all:
  // the record stays as it was.
  if (__builtin_add_overflow(time, PresentOffset() * 1000LL, &local)) return;
  const int64_t r = local % kDayMs;
  date_.milliSecond = static_cast<uint16_t>(r % 1000);
  date_.second = static_cast<uint16_t>((r / 1000) % 60);
  date_.minute = static_cast<uint16_t>((r / 60000) % 60);
  date_.hour = static_cast<uint16_t>(r / 3600000);
  SSystem::SetDateFromDayNumber(date_, static_cast<uint64_t>(local / kDayMs + kEpochDay));
}

void CMDate::SetCalendarDate(int32_t year, int32_t month, int32_t day) {
  const int64_t count = DayCount(year, month, day);
  // Going through the count normalizes the date: 2023-02-30 becomes 2023-03-02. A date before
  // 0001-01-01 has a negative count and leaves the record unchanged.
  if (count >= 0) SSystem::SetDateFromDayNumber(date_, static_cast<uint64_t>(count));
}

int32_t CMDate::Compare(const CMDate &other) const {
  const SSystem::DateTime &a = date_, &b = other.date_;
  const int32_t differences[] = {static_cast<int16_t>(a.year) - static_cast<int16_t>(b.year),
                                 a.month - b.month,
                                 a.day - b.day,
                                 a.hour - b.hour,
                                 a.minute - b.minute,
                                 a.second - b.second,
                                 a.milliSecond - b.milliSecond};
  for (int32_t d : differences) {
    // The first field that differs decides: 2024-01-01 against 2023-12-31 gives 1 from the year,
    // and the smaller month is not reached. Only the sign tells the order; the size is in units of
    // whichever field differed.
    if (d != 0) return d;
  }
  return 0;
}

bool CMDate::GetInteger(int64_t &out) {
  // As a number, a date is its UTC time value, not its local fields.
  out = GetTime();
  return true;
}

bool CMDate::ToText(SSystem::SString &out) {
  out.Format(L"%04d/%02d/%02d %02d:%02d:%02d.%03d", static_cast<int>(static_cast<int16_t>(date_.year)),
             static_cast<int>(date_.month), static_cast<int>(date_.day), static_cast<int>(date_.hour),
             static_cast<int>(date_.minute), static_cast<int>(date_.second), static_cast<int>(date_.milliSecond));
  return true;
}

bool CMDate::Equals(CMObject *other) {
  CMDate *date = OtherDate(other);
  return date != nullptr && Compare(*date) == 0;
}

CMObject *CMDate::CloneDeep(CMContext *) { return new CMDate(GetClassField(), date_); }

CMObject *CMDate::Equal(CMContext *ctx, CMObject *other) { return ctx->NewBoolean(Equals(other)); }

CMObject *CMDate::NotEqual(CMContext *ctx, CMObject *other) {
  CMDate *date = OtherDate(other);
  // An operand that is not a date gives false here as in the other comparisons, so this is not the
  // plain negation of Equal.
  return ctx->NewBoolean(date != nullptr && Compare(*date) != 0);
}

CMObject *CMDate::GreaterOrEqual(CMContext *ctx, CMObject *other) {
  CMDate *date = OtherDate(other);
  return ctx->NewBoolean(date != nullptr && Compare(*date) >= 0);
}

CMObject *CMDate::Greater(CMContext *ctx, CMObject *other) {
  CMDate *date = OtherDate(other);
  return ctx->NewBoolean(date != nullptr && Compare(*date) > 0);
}

CMObject *CMDate::LessOrEqual(CMContext *ctx, CMObject *other) {
  CMDate *date = OtherDate(other);
  return ctx->NewBoolean(date != nullptr && Compare(*date) <= 0);
}

CMObject *CMDate::Less(CMContext *ctx, CMObject *other) {
  CMDate *date = OtherDate(other);
  return ctx->NewBoolean(date != nullptr && Compare(*date) < 0);
}

CMObject *CMDate::Assign(CMContext *ctx, CMObject *other) {
  int64_t time = 0;
  // A date must be tried first, since it would also answer GetInteger. Copying the record keeps
  // its fields exactly, with no trip through the local offset.
  if (CMDate *date = OtherDate(other)) {
    date_ = date->date_;
  } else if (CMObject *value = other != nullptr ? other->Dereference() : nullptr; value != nullptr &&
                                                                                 value->GetInteger(time)) {
    SetTime(time);
  } else {
    Raise(ctx, L"Date へ代入できません");
    return nullptr;
  }
  // The result is this same object, so it gets a reference of its own for the caller.
  AddRef();
  return this;
}

}  // namespace Calmeth
