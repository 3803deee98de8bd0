// The value of a script "Date": one local date and time record, converted to and from
// milliseconds since 1970 UTC with the present offset of local time.
#pragma once

#include <cstdint>

#include "calmeth/values/object/cm_object.h"
#include "system/platform/date_time.h"

namespace Calmeth {

class CMDate : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMDate)

 public:
  explicit CMDate(CMClass *cls) : CMObject(kKindOther, cls), date_{} {}
  CMDate(CMClass *cls, const SSystem::DateTime &date) : CMObject(kKindOther, cls), date_(date) {}

  SSystem::DateTime &Record() { return date_; }
  const SSystem::DateTime &Record() const { return date_; }

  // The present local date and time, milliseconds included; all zero when the clock fails.
  void SetNow();
  int64_t GetTime() const;
  void SetTime(int64_t time);
  // The seven compared fields, year first: the first difference (this minus other), else 0.
  int32_t Compare(const CMDate &other) const;
  // Year, month and day from the day count of the given ones; the time of day stays.
  void SetCalendarDate(int32_t year, int32_t month, int32_t day);

  // Offset of local time from UTC in seconds, east positive, read now; 0 when unknown.
  static int32_t PresentOffset();
  // Milliseconds since 1970 UTC of a local record, with the present offset.
  static int64_t TimeValueOf(const SSystem::DateTime &date);
  // Days since 0001-01-01; months of 13 and above count as 13 (January of the next year).
  static int64_t DayCount(int32_t year, int32_t month, int32_t day);

  bool IsInteger() override { return true; }
  bool IsObject() override { return true; }
  bool GetInteger(int64_t &out) override;
  bool ToText(SSystem::SString &out) override;
  bool Equals(CMObject *other) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMObject *Equal(CMContext *ctx, CMObject *other) override;
  CMObject *NotEqual(CMContext *ctx, CMObject *other) override;
  CMObject *GreaterOrEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Greater(CMContext *ctx, CMObject *other) override;
  CMObject *LessOrEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Less(CMContext *ctx, CMObject *other) override;
  CMObject *Assign(CMContext *ctx, CMObject *other) override;

 private:
  SSystem::DateTime date_;
};

}  // namespace Calmeth
