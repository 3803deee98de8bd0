// HTTP date texts (RFC 1123, RFC 850 and asctime forms) read into the date-time record. Dates
// are only read, never written. The time zone is not read: the record holds the time as
// written.
#pragma once

#include <cstdint>

#include "system/platform/date_time.h"

namespace SSystem {

// 0 and the record filled (milliseconds 0); 1 for a text of another form, with the fields
// read so far left in the record. A month name outside the table stores 65535 and is no
// failure. RFC 850 two-digit years below 80 are 20xx, others 19xx.
int32_t ParseHttpDate(DateTime &record, const wchar_t *text);

// 1 to 12 for "Jan" to "Dec" (ASCII case folded, exactly three letters), else -1.
int32_t ParseMonthName(const wchar_t *token);

}  // namespace SSystem
