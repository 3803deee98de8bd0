/*
 * Serves the system clock and the time zone to scripts through static functions listed in a table.
 * The counters and dates all read the clock through one helper, which raises ClockException on
 * failure, and the function then ends without a result. The two time zone functions use the C
 * library's globals instead and do not read the clock.
 */
#include "sorvath/stdlib/time/l_clock_class.h"

#include <time.h>

#include "sorvath/classes/l_native_class_desc.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/stdlib/time/l_date_time_structure.h"
#include "sorvath/stdlib/time/system_time.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr const char32_t *kClockFailed = U"時刻の取得に失敗しました";
constexpr const char32_t *kClockException = U"ClockException";

// The row of nulls marks the end, as the descriptor holds only a pointer to the table and no
// count.
const LNativeFuncDesc kClockStatics[] = {
    {U"sec", &LClockClass::method_sec, 0, U"public static", U"double", U"", U"システムクロックを秒単位で取得します。", nullptr},
    {U"msec", &LClockClass::method_msec, 0, U"public static", U"long", U"", U"システムクロックをミリ秒単位で取得します。", nullptr},
    {U"usec", &LClockClass::method_usec, 0, U"public static", U"long", U"", U"システムクロックをマイクロ秒単位で取得します。", nullptr},
    {U"localDate", &LClockClass::method_localDate, 0, U"public static", U"DateTime*", U"", U"現在のローカル日時を取得します。", nullptr},
    {U"utcDate", &LClockClass::method_utcDate, 0, U"public static", U"DateTime*", U"", U"現在の協定世界時を取得します。", nullptr},
    {U"timeZone", &LClockClass::method_timeZone, 0, U"public static", U"long", U"", U"ローカル時刻と協定世界時の差を秒単位で取得します。\nlocalDate に timeZone 秒を加えると utcDate になります。", nullptr},
    {U"timeZoneName", &LClockClass::method_timeZoneName, 0, U"public static", U"String", U"", U"タイムゾーン名を取得します。", nullptr},
    {nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
};

const LNativeClassDesc kClockDesc{
    nullptr, kClockStatics, nullptr, nullptr,
    U"システムクロックを取得するクラスです。\nクロックは DateTime のエポック時間とは互換性がなく、経過時間の計測に利用できます。"};

// False means the exception is already raised, so a caller must neither use now nor set a result.
bool Now(LContext &context, SystemTime &now) {
  if (ReadSystemTime(now)) return true;
  context.ThrowException(kClockFailed, kClockException);
  return false;
}

void Date(LContext &context, bool local) {
  SystemTime now;
  if (!Now(context, now)) return;
  // The fields start at zero, and stay so for the date and hour if the C library cannot convert
  // the time.
  LDateTime date;
  FillFromSystemTime(date, now, local);
  LObjPtr made = LObjPtr::Adopt(context.NewPointerObjOnMemory(&date, sizeof date));
  context.SetResultObject(made.Get());
}

}  // namespace

void LClockClass::ImportNativeClass() { ImportNativeClassDesc(this, &kClockDesc); }

void LClockClass::method_sec(LContext &context) {
  SystemTime now;
  // A double between 2^30 and 2^31 has steps of about 0.24 microseconds, so the nanoseconds do not
  // survive in full.
  if (Now(context, now)) context.SetResultDouble(static_cast<double>(now.seconds) + static_cast<double>(now.nanoseconds) / 1e9);
}

void LClockClass::method_msec(LContext &context) {
  SystemTime now;
  // The fraction is cut: 5 seconds and 1999999 nanoseconds give 5001, and 5001999 in method_usec.
  if (Now(context, now)) context.SetResultInteger(now.seconds * 1000 + now.nanoseconds / 1000000);
}

void LClockClass::method_usec(LContext &context) {
  SystemTime now;
  if (Now(context, now)) context.SetResultInteger(now.seconds * 1000000 + now.nanoseconds / 1000);
}

void LClockClass::method_localDate(LContext &context) { Date(context, true); }

void LClockClass::method_utcDate(LContext &context) { Date(context, false); }

void LClockClass::method_timeZone(LContext &context) {
  // tzset must come first, as it fills the global timezone. That holds the seconds west of UTC for
  // standard time, so a zone nine hours ahead gives -32400.
  tzset();
  context.SetResultInteger(static_cast<int64_t>(timezone));
}

void LClockClass::method_timeZoneName(LContext &context) {
  tzset();
  LString name;
  // Entry 0 names standard time, and entry 1 would name summer time. A null entry leaves the name
  // empty.
  if (tzname[0] != nullptr) name.FromUtf8(std::string(tzname[0]));
  LObjPtr made = LObjPtr::Adopt(new LStringObj(context.m_pVM->m_pStringClass, std::move(name)));
  context.SetResultObject(made.Get());
}

}  // namespace Sorvath
