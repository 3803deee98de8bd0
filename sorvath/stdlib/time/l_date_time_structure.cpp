/*
 * Implements the script structure DateTime, whose value is a plain 12-byte buffer. Each function
 * or operator copies the bytes into an LDateTime, works on it directly or through the calendar's
 * day and microsecond counts, and copies a changed record back or into a new buffer. Functions
 * take their buffer from the argument reader and throw if it is null or too short. Operators get
 * raw 64-bit words instead and answer 0 in that case.
 */
#include "sorvath/stdlib/time/l_date_time_structure.h"

#include <time.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "sorvath/classes/l_native_class_desc.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/stdlib/time/date_time_calendar.h"
#include "sorvath/stdlib/time/system_time.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr const char32_t *kNullMessage = U"null ポインタを参照しています";
constexpr const char32_t *kNullException = U"NullPointerException";

constexpr LNativeFuncDesc kEndFunc{nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr};

// The constructors share one name and differ in argument type: a long counts microseconds and a
// double counts seconds, so 5 and 5.0 give different times.
const LNativeFuncDesc kDateTimeFunctions[] = {
    {U"<init>", &LDateTimeStructure::method_init0, 0, U"public", U"void", U"", U"現在のローカル日時で初期化します。", nullptr},
    {U"<init>", &LDateTimeStructure::method_init1, 1, U"public", U"void", U"long usec", U"西暦１年からのマイクロ秒で初期化します。", nullptr},
    {U"<init>", &LDateTimeStructure::method_init2, 1, U"public", U"void", U"double sec", U"西暦１年からの秒で初期化します。", nullptr},
    {U"usec", &LDateTimeStructure::method_usec, 1, U"public const", U"long", U"", U"西暦１年からのマイクロ秒を取得します。", nullptr},
    {U"sec", &LDateTimeStructure::method_sec, 1, U"public const", U"double", U"", U"西暦１年からの秒を取得します。", nullptr},
    {U"days", &LDateTimeStructure::method_days, 1, U"public const", U"long", U"", U"西暦１年からの日数を取得します。", nullptr},
    {U"format", &LDateTimeStructure::method_format, 1, U"public const", U"String", U"String form", U"書式に従って日時を文字列に変換します。\n例：\"Y/M/D h:m:s\"", nullptr},
    kEndFunc,
};

// The instance fields must keep the order and widths of LDateTime: 2 bytes for the year, six
// single bytes, then msec at offset 8 and usec at 10. The weekday constants must agree with the
// week values that DaysToDate computes.
const LNativeVarDesc kDateTimeVariables[] = {
    {U"year", U"public", U"int16", nullptr, nullptr, U"年"},
    {U"month", U"public", U"uint8", nullptr, nullptr, U"月 (1～12)"},
    {U"day", U"public", U"uint8", nullptr, nullptr, U"日 (1～31)"},
    {U"week", U"public", U"uint8", nullptr, nullptr, U"曜日 (0:日曜～6:土曜)"},
    {U"hour", U"public", U"uint8", nullptr, nullptr, U"時 (0～23)"},
    {U"minute", U"public", U"uint8", nullptr, nullptr, U"分 (0～59)"},
    {U"second", U"public", U"uint8", nullptr, nullptr, U"秒 (0～59)"},
    {U"msec", U"public", U"uint16", nullptr, nullptr, U"ミリ秒 (0～999)"},
    {U"usec", U"public", U"uint16", nullptr, nullptr, U"マイクロ秒 (0～999)"},
    {U"Sunday", U"public static const", U"uint8", U"0", nullptr, nullptr},
    {U"Monday", U"public static const", U"uint8", U"1", nullptr, nullptr},
    {U"Tuesday", U"public static const", U"uint8", U"2", nullptr, nullptr},
    {U"Wednesday", U"public static const", U"uint8", U"3", nullptr, nullptr},
    {U"Thursday", U"public static const", U"uint8", U"4", nullptr, nullptr},
    {U"Friday", U"public static const", U"uint8", U"5", nullptr, nullptr},
    {U"Saturday", U"public static const", U"uint8", U"6", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The text warns that an integer operand means pointer arithmetic and that seconds must be given
// as double. The left side is a pointer, so adding 1 moves it while adding 1.0 adds a second.
constexpr const char32_t *kIntegerWarning = U"整数を指定するとポインタ演算になります。秒は double で指定してください。";

const LNativeOperatorDesc kDateTimeOperators[] = {
    {U"+", &LDateTimeStructure::operator_add, 1, 1, U"DateTime*", U"double sec", kIntegerWarning, nullptr},
    {U"-", &LDateTimeStructure::operator_sub, 1, 1, U"DateTime*", U"double sec", kIntegerWarning, nullptr},
    {U"+=", &LDateTimeStructure::operator_add_assign, 1, 0, U"DateTime*", U"double sec", kIntegerWarning, nullptr},
    {U"-=", &LDateTimeStructure::operator_sub_assign, 1, 0, U"DateTime*", U"double sec", kIntegerWarning, nullptr},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
};

const LNativeClassDesc kDateTimeDesc{
    kDateTimeFunctions, nullptr, kDateTimeVariables, kDateTimeOperators,
    U"日時を保持する構造体です。\n西暦１年を基準とした時間へ、システムに依存しない独自の実装で変換できます。\n"
    U"閏年は考慮しますが閏秒は考慮しません。Clock のクロックとは互換性がありません。"};

// Seconds as microseconds, truncated toward zero; out of range (or NaN) saturates, so a huge
// script value never reaches an undefined conversion.
int64_t SecondsToMicros(double sec) {
  const double micros = std::trunc(sec * 1e6);
  // NaN fails both comparisons below and would reach the cast, so it becomes 0 here; adding it
  // leaves the time unchanged.
  if (std::isnan(micros)) return 0;
  // As a double the literal is exactly 2^63, one more than the largest int64_t, hence >= and not
  // >.
  if (micros >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (micros <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(micros);
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum overflows only when both operands have the same sign, so the sign of b alone tells which
  // limit was passed.
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// `this` of a DateTime function: its 12 bytes, or a thrown NullPointerException.
uint8_t *This(LContext &context, LArgumentReader &args) {
  auto *bytes = static_cast<uint8_t *>(args.NextPointer(sizeof(LDateTime)));
  if (bytes == nullptr) context.ThrowException(kNullMessage, kNullException);
  return bytes;
}

// The copy lets the buffer sit at any alignment. The caller must have made sure of 12 readable
// bytes, through This or Operand.
LDateTime Load(const uint8_t *bytes) {
  LDateTime date;
  std::memcpy(&date, bytes, sizeof date);
  return date;
}

void Store(uint8_t *bytes, const LDateTime &date) { std::memcpy(bytes, &date, sizeof date); }

// The operand pointer's 12 bytes, when it points at that many.
uint8_t *Operand(uint64_t word, LObjPtr &held) {
  auto *object = reinterpret_cast<LObject *>(static_cast<uintptr_t>(word));
  if (object == nullptr) return nullptr;
  // The buffer pointer is handed to the caller's holder because the returned address is used after
  // this function ends; a local holder would let go of it on return.
  held = LObjPtr::Adopt(object->GetBufferPointer());
  auto *p = dynamic_cast<LPointerObj *>(held.Get());
  // An object whose buffer pointer is no LPointerObj gives null, just like a null operand.
  return p != nullptr ? p->AddressPastPosition(0, sizeof(LDateTime)) : nullptr;
}

uint64_t Moved(uint64_t left, double sec, bool inPlace) {
  // Operators receive no context argument, so the current one is fetched here; a new buffer cannot
  // be made without it.
  LContext *context = LContext::t_pCurrent;
  if (context == nullptr) return 0;
  LObjPtr held;
  uint8_t *bytes = Operand(left, held);
  if (bytes == nullptr) return 0;
  LDateTime date{};
  // Going through the microsecond count carries over every field: 2024-01-01 00:00:00 moved by
  // -1.0 becomes 2023-12-31 23:59:59, with week worked out anew. A sum beyond the int64_t range
  // stops at its limit.
  MicrosToDateTime(date, SaturatingAdd(DateTimeToMicros(Load(bytes)), SecondsToMicros(sec)));
  if (inPlace) {
    Store(bytes, date);
    auto *operand = reinterpret_cast<LObject *>(static_cast<uintptr_t>(left));
    // The returned word counts as a reference of its own, like the one a newly made object brings.
    // Without this the receiver's release would take away the reference held for the left operand.
    operand->AddRef();
    return left;
  }
  LObject *made = context->NewPointerObjOnMemory(&date, sizeof date);
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(made));
}

double WordAsDouble(uint64_t word) {
  double value;
  // The word carries the bits of a double, not a number to convert: 1.0 arrives as
  // 0x3FF0000000000000, which a cast would turn into a huge value.
  std::memcpy(&value, &word, sizeof value);
  return value;
}

}  // namespace

void FillFromSystemTime(LDateTime &date, const SystemTime &now, bool local) {
  const time_t seconds = static_cast<time_t>(now.seconds);
  tm parts{};
  const tm *done = local ? localtime_r(&seconds, &parts) : gmtime_r(&seconds, &parts);
  // If the C library cannot convert the seconds, the date and time fields keep their old values,
  // while msec and usec are still set below.
  if (done != nullptr) {
    // The library counts years from 1900 and months from 0, so 124 and 0 mean January 2024. Its
    // weekdays start with Sunday as 0, as week does.
    date.year = static_cast<int16_t>(parts.tm_year + 1900);
    date.month = static_cast<uint8_t>(parts.tm_mon + 1);
    date.day = static_cast<uint8_t>(parts.tm_mday);
    date.week = static_cast<uint8_t>(parts.tm_wday);
    date.hour = static_cast<uint8_t>(parts.tm_hour);
    date.minute = static_cast<uint8_t>(parts.tm_min);
    date.second = static_cast<uint8_t>(parts.tm_sec);
  }
  const int64_t msec = now.nanoseconds / 1000000;
  date.msec = static_cast<uint16_t>(msec);
  // 123456789 nanoseconds give msec 123 and usec 123456 - 123000 = 456.
  date.usec = static_cast<uint16_t>(now.nanoseconds / 1000 - msec * 1000);
}

void LDateTimeStructure::ImportNativeClass() { ImportNativeClassDesc(this, &kDateTimeDesc); }

void LDateTimeStructure::method_init0(LContext &context) {
  LArgumentReader args(context);
  uint8_t *bytes = This(context, args);
  if (bytes == nullptr) return;
  SystemTime now;
  // A clock that cannot be read leaves the record as it was.
  if (!ReadSystemTime(now)) return;
  // localtime_r is not required to read the time zone settings itself, so they are loaded before
  // it is called.
  tzset();
  // The old record is the starting point, so fields that FillFromSystemTime does not set are
  // written back unchanged.
  LDateTime date = Load(bytes);
  FillFromSystemTime(date, now, true);
  Store(bytes, date);
}

void LDateTimeStructure::method_init1(LContext &context) {
  LArgumentReader args(context);
  uint8_t *bytes = This(context, args);
  if (bytes == nullptr) return;
  LDateTime date{};
  // Negative counts are accepted and give dates before year 1.
  MicrosToDateTime(date, args.NextInteger());
  Store(bytes, date);
}

void LDateTimeStructure::method_init2(LContext &context) {
  LArgumentReader args(context);
  uint8_t *bytes = This(context, args);
  if (bytes == nullptr) return;
  LDateTime date{};
  MicrosToDateTime(date, SecondsToMicros(args.NextDouble()));
  Store(bytes, date);
}

void LDateTimeStructure::method_usec(LContext &context) {
  LArgumentReader args(context);
  if (const uint8_t *bytes = This(context, args)) context.SetResultInteger(DateTimeToMicros(Load(bytes)));
}

void LDateTimeStructure::method_sec(LContext &context) {
  LArgumentReader args(context);
  if (const uint8_t *bytes = This(context, args)) {
    // The count for a date in 2024 is about 6.38e16, above 2^53, where doubles lie 8 apart. The
    // result can thus be some microseconds off, while method_usec stays exact.
    context.SetResultDouble(static_cast<double>(DateTimeToMicros(Load(bytes))) / 1e6);
  }
}

void LDateTimeStructure::method_days(LContext &context) {
  LArgumentReader args(context);
  // The time of day plays no part: any hour of January 1 of year 1 gives 0.
  if (const uint8_t *bytes = This(context, args)) context.SetResultInteger(DateToDays(Load(bytes)));
}

void LDateTimeStructure::method_format(LContext &context) {
  LArgumentReader args(context);
  const uint8_t *bytes = This(context, args);
  if (bytes == nullptr) return;
  const LString form = args.NextString();
  // The pattern Y/M/D h:m:s gives text such as 2024/01/05 09:03:07.
  LString text = FormatDateTime(Load(bytes), form.Text());
  LObjPtr made = LObjPtr::Adopt(new LStringObj(context.m_pVM->m_pStringClass, std::move(text)));
  context.SetResultObject(made.Get());
}

uint64_t LDateTimeStructure::operator_add(uint64_t left, uint64_t right, uint64_t) {
  // The false asks for a new buffer, so the left operand's record stays as it is.
  return Moved(left, WordAsDouble(right), false);
}

uint64_t LDateTimeStructure::operator_sub(uint64_t left, uint64_t right, uint64_t) {
  // Subtraction is a move by the negated seconds, so it shares the truncation and limits of
  // addition.
  return Moved(left, -WordAsDouble(right), false);
}

uint64_t LDateTimeStructure::operator_add_assign(uint64_t left, uint64_t right, uint64_t) {
  // The true writes into the left operand's own buffer, so other pointers to that buffer see the
  // change as well.
  return Moved(left, WordAsDouble(right), true);
}

uint64_t LDateTimeStructure::operator_sub_assign(uint64_t left, uint64_t right, uint64_t) {
  return Moved(left, -WordAsDouble(right), true);
}

}  // namespace Sorvath
