/*
 * Binds the script methods of Date to CMDate. Small field functions read or write one part of the
 * held record, and the Get and Set templates wrap them into callbacks of the one signature the
 * declarer takes. Callbacks that work on a Date resolve self through DateThis first and stop with
 * null when it fails. The time-of-day setters write their record field directly, while the date
 * setters hand year, month and day together to SetCalendarDate. DeclareMembers ties the callbacks
 * to their script names and signatures.
 */
#include "bindings/calmeth/system/date/cm_date_class.h"

#include "bindings/calmeth/system/date/cm_date.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMDateClass, "Calmeth::CMDateClass", CMClass)

namespace {

CMDate *DateThis(CMContext *ctx, CMObject *self) {
  // A null self and an object of another class end in the same raised message. Callers must test
  // the result and return before they touch the date.
  auto *date = self != nullptr ? BSLCast<CMDate>(self) : nullptr;
  if (date == nullptr) RaiseOnce(ctx, L"this が Date ではありません");
  return date;
}

int32_t IntegerArgument(CMObject **arguments, uint32_t count) {
  // The 64-bit argument is cut to 32 bits here. SetTime and ConstructTime read theirs directly,
  // since a time value needs the full width.
  return static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
}

CMObject *ConstructNow(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (CMDate *date = DateThis(ctx, self)) date->SetNow();
  return nullptr;
}

CMObject *ConstructTime(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  if (CMDate *date = DateThis(ctx, self)) date->SetTime(CMNativeArguments(arguments, count).GetInteger(0, 0));
  return nullptr;
}

CMObject *CompareTo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  // self is judged before the argument, so when both are wrong only the message about self is
  // raised. A null argument and an argument of another class share the second message.
  CMDate *date = DateThis(ctx, self);
  if (date == nullptr) return nullptr;
  CMObject *value = CMNativeArguments(arguments, count).GetObject(0);
  auto *other = value != nullptr ? BSLCast<CMDate>(value) : nullptr;
  if (other == nullptr) return RaiseOnce(ctx, L"Date.compareTo の引数が Date ではありません");
  return ctx->NewInteger(date->Compare(*other), 7);
}

// A getter of one field: the field's value as a long.
template <int64_t (*Read)(const CMDate &)>
CMObject *Get(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  // Read is a template argument, so each instantiation is a plain function that can be registered
  // without any user data.
  CMDate *date = DateThis(ctx, self);
  return date != nullptr ? ctx->NewInteger(Read(*date), 7) : nullptr;
}

int64_t DayOfMonth(const CMDate &d) { return d.Record().day; }
int64_t DayOfWeek(const CMDate &d) { return d.Record().dayOfWeek; }
int64_t Hours(const CMDate &d) { return d.Record().hour; }
int64_t Minutes(const CMDate &d) { return d.Record().minute; }
// The record counts months from 1 and the script from 0: a held 12 reads as 11.
int64_t Month(const CMDate &d) { return d.Record().month - 1; }
int64_t Seconds(const CMDate &d) { return d.Record().second; }
// The stored year is read as a signed 16-bit number, so a held 65535 reads as -1.
int64_t FullYear(const CMDate &d) { return static_cast<int16_t>(d.Record().year); }
// 2024 reads as 124 and 1899 as -1; SetYear adds the same 1900 back.
int64_t Year(const CMDate &d) { return FullYear(d) - 1900; }
int64_t Time(const CMDate &d) { return d.GetTime(); }

CMObject *GetTimezoneOffset(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
  // The sign is turned round: an offset of 32400 gives -(32400 / 60) = -540. The present offset is
  // used, so the answer does not depend on the date in self, which is not looked at.
  return ctx->NewInteger(-(CMDate::PresentOffset() / 60), 7);
}

// A setter: the argument (0 when missing) applied to the record.
template <void (*Write)(CMDate &, int32_t)>
CMObject *Set(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  if (CMDate *date = DateThis(ctx, self)) Write(*date, IntegerArgument(arguments, count));
  return nullptr;
}

// Reads the year with the same sign rule as FullYear, so a setter that changes another part passes
// on the year the script sees.
int32_t HeldYear(const CMDate &d) { return static_cast<int16_t>(d.Record().year); }

void SetDate(CMDate &d, int32_t v) { d.SetCalendarDate(HeldYear(d), d.Record().month, v); }
void SetHours(CMDate &d, int32_t v) { d.Record().hour = static_cast<uint16_t>(v); }
void SetMinutes(CMDate &d, int32_t v) { d.Record().minute = static_cast<uint16_t>(v); }
void SetSeconds(CMDate &d, int32_t v) { d.Record().second = static_cast<uint16_t>(v); }
void SetMonth(CMDate &d, int32_t v) { d.SetCalendarDate(HeldYear(d), v, d.Record().day); }
void SetFullYear(CMDate &d, int32_t v) { d.SetCalendarDate(v, d.Record().month, d.Record().day); }
void SetYear(CMDate &d, int32_t v) { SetFullYear(d, v + 1900); }

CMObject *SetTime(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  if (CMDate *date = DateThis(ctx, self)) date->SetTime(CMNativeArguments(arguments, count).GetInteger(0, 0));
  return nullptr;
}

}  // namespace

void CMDateClass::DeclareMembers(CMContext *ctx) {
  auto *instance = new CMDate(this);
  instance->SetNow();
  SetInstanceTemplate(ctx, instance);
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &ConstructNow);
  declare.Constructor(L"long dateVal", &ConstructTime);
  // kNativeConst goes with the callbacks that leave the Date unchanged; the setters further down
  // are declared without it, and with a null result type because they return nullptr.
  declare.Method(L"compareTo", L"int", L"Date date", &CompareTo, kNativeConst);
  declare.Method(L"getDate", L"int", L"", &Get<DayOfMonth>, kNativeConst);
  declare.Method(L"getDay", L"int", L"", &Get<DayOfWeek>, kNativeConst);
  declare.Method(L"getHours", L"int", L"", &Get<Hours>, kNativeConst);
  declare.Method(L"getMinutes", L"int", L"", &Get<Minutes>, kNativeConst);
  declare.Method(L"getMonth", L"int", L"", &Get<Month>, kNativeConst);
  declare.Method(L"getSeconds", L"int", L"", &Get<Seconds>, kNativeConst);
  declare.Method(L"getYear", L"int", L"", &Get<Year>, kNativeConst);
  declare.Method(L"getFullYear", L"int", L"", &Get<FullYear>, kNativeConst);
  declare.Method(L"getTime", L"long", L"", &Get<Time>, kNativeConst);
  declare.Method(L"getTimezoneOffset", L"int", L"", &GetTimezoneOffset, kNativeConst);
  declare.Method(L"setDate", nullptr, L"int date", &Set<SetDate>);
  declare.Method(L"setHours", nullptr, L"int hours", &Set<SetHours>);
  declare.Method(L"setMinutes", nullptr, L"int minutes", &Set<SetMinutes>);
  declare.Method(L"setMonth", nullptr, L"int month", &Set<SetMonth>);
  declare.Method(L"setSeconds", nullptr, L"int seconds", &Set<SetSeconds>);
  declare.Method(L"setYear", nullptr, L"int year", &Set<SetYear>);
  declare.Method(L"setFullYear", nullptr, L"int year", &Set<SetFullYear>);
  declare.Method(L"setTime", nullptr, L"long time", &SetTime);
}

}  // namespace Calmeth
