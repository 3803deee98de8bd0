/*
 * Implements the Date class on top of one stored value, `Timestamp`, in whole seconds since the
 * epoch. Getters split it into local calendar fields, and setters split it, change one field and
 * join the fields again through mktime. Scripts see milliseconds in setTime and getTime, so those
 * scale by 1000. Members find their instance through DateOf, which relies on the class id that the
 * tRXSNC_Date constructor also sets.
 */
#include "rxs2/classes/rxs_date.h"

#include <ctime>

#include "rxs2/classes/rxs_class_clock.h"
#include "rxs2/classes/rxs_date_parse_state.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"

namespace RXS {

namespace {

// Registered once, on first use, so the class and every instance lookup share the same id.
int32_t DateClassId() {
  static const int32_t id = RegisterNativeClassName(u"Date");
  return id;
}

// Gives null for a null object or one that is not a Date. The cast is valid only because the
// lookup was made by the Date class id.
tRXSNI_Date *DateOf(iRXSDispatch2 *objthis) {
  if (!objthis) return nullptr;
  iRXSNativeInstance *ni = nullptr;
  if (objthis->NativeInstanceSupport(2, DateClassId(), &ni) < 0 || !ni) return nullptr;
  return static_cast<tRXSNI_Date *>(ni);
}

#define RXS_DATE_THIS                 \
  tRXSNI_Date *ni = DateOf(objthis); \
  if (!ni) return NativeClassCrash

// A number argument: void 0, a real truncated, a string read as an integer; objects and
// octets cannot be numbers.
int64_t NumberOf(const tRXSVariant &v) {
  switch (v.Type()) {
    case tRXSVariant::kVoid: return 0;
    case tRXSVariant::kInteger: return v.Integer();
    case tRXSVariant::kReal: return RealToInt64(v.Real());
    // A string without a record counts as 0.
    case tRXSVariant::kString: return v.StringRecord() ? v.StringRecord()->ToInteger() : 0;
    default: ThrowVariantConvertError(v, tRXSVariant::kInteger);
  }
}

// Keeps the low 32 bits, so 4294967297 becomes 1.
int32_t Low32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

[[noreturn]] void ThrowInvalidTime() { ThrowError(RXSInvalidValueForTimestamp().GetText()); }

std::tm LocalFields(int64_t timestamp) {
  std::time_t t = std::time_t(timestamp);
  std::tm fields{};
  if (!localtime_r(&t, &fields)) ThrowInvalidTime();
  return fields;
}

// Joins the fields as local time; a refused time is stored as -1 and raised.
void Join(tRXSNI_Date *ni, std::tm &fields) {
  // mktime also brings fields outside their range back into it, which lets month 12 stand for
  // January of the next year.
  std::time_t t = std::mktime(&fields);
  ni->Timestamp = int64_t(t);
  if (t == std::time_t(-1)) ThrowInvalidTime();
}

// The parser's result is in milliseconds; the division drops the fraction toward zero, so 1500
// gives 1.
int64_t ParsedSeconds(const tRXSString &text) {
  tRXSDateParseState state;
  state.Parse(text.c_str());
  return state.result / 1000;
}

// No argument takes the class clock, a string is parsed, and anything else is read as calendar
// fields. A single number is therefore a year: 2024 means 1 January 2024 at midnight, not a
// timestamp.
int32_t Constructor(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  tRXSNI_Date *ni = DateOf(objthis);
  if (!ni) return NativeClassCrash;
  int32_t code = ni->Construct(numparams, params, objthis);
  if (code < 0) return code;
  if (numparams == 0) {
    ni->Timestamp = ClassClockSeconds();
    return Ok;
  }
  if (params[0]->Type() == tRXSVariant::kString) {
    ni->Timestamp = ParsedSeconds(params[0]->AsStringValue());
    return Ok;
  }
  // Year, month, day, hours, minutes, seconds; a missing or void day is the first.
  int32_t f[6] = {0, 0, 1, 0, 0, 0};
  for (int32_t i = 0; i < 6 && i < numparams; ++i) {
    const tRXSVariant &v = *params[i];
    // Keeps the default of 1. NumberOf would turn void into 0, and mktime takes day 0 as the last
    // day of the month before.
    if (i == 2 && v.Type() == tRXSVariant::kVoid) continue;
    if (i > 0 && v.Type() == tRXSVariant::kString && !v.StringRecord()) {
      f[i] = 0;
      continue;
    }
    f[i] = Low32(NumberOf(v));
  }
  std::tm fields{};
  // tm_year counts from 1900, so 2024 is stored as 124. The unsigned subtraction wraps for extreme
  // years where a signed one would overflow.
  fields.tm_year = int(int32_t(uint32_t(f[0]) - 1900u));
  fields.tm_mon = f[1];
  fields.tm_mday = f[2];
  fields.tm_hour = f[3];
  fields.tm_min = f[4];
  fields.tm_sec = f[5];
  // Tells mktime that the fields are standard time.
  fields.tm_isdst = 0;
  Join(ni, fields);
  return Ok;
}

int32_t FinalizeMember(tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) { return Ok; }

// Bias is the difference between the script's number and the tm field: setYear(2024) stores 124.
// The other fields keep their present local values, and mktime carries any excess, so setDate(0)
// lands on the last day of the previous month.
template <int std::tm::*Field, int Bias>
int32_t Setter(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_DATE_THIS;
  if (numparams < 1) return BadParamCount;
  std::tm fields = LocalFields(ni->Timestamp);
  fields.*Field = int(int32_t(uint32_t(Low32(NumberOf(*params[0]))) - uint32_t(Bias)));
  Join(ni, fields);
  return Ok;
}

// Adds back the Bias that Setter takes off. Fields with Bias 0 keep the tm numbering, so January
// is month 0 and Sunday is day 0.
template <int std::tm::*Field, int Bias>
int32_t Getter(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *objthis) {
  RXS_DATE_THIS;
  if (!result) return Ok;
  result->SetInteger(int64_t(LocalFields(ni->Timestamp).*Field) + Bias);
  return Ok;
}

// Takes milliseconds but keeps whole seconds: after setTime(1500), getTime gives 1000.
int32_t SetTime(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_DATE_THIS;
  if (numparams < 1) return BadParamCount;
  ni->Timestamp = NumberOf(*params[0]) / 1000;
  return Ok;
}

int32_t GetTime(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *objthis) {
  RXS_DATE_THIS;
  // Multiplied unsigned, so an extreme timestamp wraps instead of overflowing a signed value.
  if (result) result->SetInteger(int64_t(uint64_t(ni->Timestamp) * 1000u));
  return Ok;
}

int32_t GetTimezoneOffset(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *) {
  // The zone data is read before `timezone`, so the first call already sees the local zone.
  tzset();
  // `timezone` holds seconds west of UTC without daylight saving, so a zone nine hours ahead gives
  // -540. The Date's own time plays no part.
  if (result) result->SetInteger(int64_t(int32_t(timezone / 60)));
  return Ok;
}

// Accepts a string only and raises a conversion error for other types, where the constructor would
// read them as fields.
int32_t ParseMember(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  RXS_DATE_THIS;
  if (numparams < 1) return BadParamCount;
  if (params[0]->Type() != tRXSVariant::kString) ThrowVariantConvertError(*params[0], tRXSVariant::kString);
  ni->Timestamp = ParsedSeconds(params[0]->AsStringValue());
  return Ok;
}

}  // namespace

tRXSNC_Date::tRXSNC_Date() : tRXSNativeClass(tRXSString(u"Date")) {
  SetClassId(DateClassId());
  auto method = [this](const char16_t *name, NativeMethodFunction f) {
    RegisterNCM(name, new tRXSNativeClassMethod(f), u"Date", 1, 0);
  };
  method(u"finalize", FinalizeMember);
  // Registered under the class's own name and wrapped as a constructor, unlike the plain methods
  // around it.
  RegisterNCM(u"Date", new tRXSNativeClassConstructor(Constructor), u"Date", 1, 0);
  // The Bias here must match the one given to getYear, or a year would not read back as it was
  // set.
  method(u"setYear", Setter<&std::tm::tm_year, 1900>);
  method(u"setMonth", Setter<&std::tm::tm_mon, 0>);
  method(u"setDate", Setter<&std::tm::tm_mday, 0>);
  method(u"setHours", Setter<&std::tm::tm_hour, 0>);
  method(u"setMinutes", Setter<&std::tm::tm_min, 0>);
  method(u"setSeconds", Setter<&std::tm::tm_sec, 0>);
  method(u"setTime", SetTime);
  method(u"getDate", Getter<&std::tm::tm_mday, 0>);
  method(u"getDay", Getter<&std::tm::tm_wday, 0>);
  method(u"getHours", Getter<&std::tm::tm_hour, 0>);
  method(u"getMinutes", Getter<&std::tm::tm_min, 0>);
  method(u"getMonth", Getter<&std::tm::tm_mon, 0>);
  method(u"getSeconds", Getter<&std::tm::tm_sec, 0>);
  method(u"getTime", GetTime);
  method(u"getTimezoneOffset", GetTimezoneOffset);
  method(u"getYear", Getter<&std::tm::tm_year, 1900>);
  method(u"parse", ParseMember);
}

}  // namespace RXS
