// The number readers and the decimal writer of members read and written by name. They are
// lenient: blanks are skipped, the first character that cannot continue a number ends it.
#pragma once

#include <cstdint>

#include "base/e_wide_string.h"

namespace BVSMemberText {

// Digits with an optional leading sign; 0x80000000 when no digit comes before a hex letter
// or another character ends the text.
int32_t ParseInteger(const wchar_t *text);
// Digits with an optional sign and one decimal point; 0 without digits.
double ParseReal(const wchar_t *text);
EWideString Decimal(int64_t value);

}  // namespace BVSMemberText
