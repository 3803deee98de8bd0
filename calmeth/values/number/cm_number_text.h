// The texts of numbers: integers in decimal, doubles with automatic precision.
#pragma once

#include <cstdint>

#include "system/string/s_string.h"

namespace Calmeth {

void FormatIntegerText(int64_t value, SSystem::SString &out);
// Nine fraction digits, or twelve with an exponent below 1e-4 or from 1e10; no trailing
// zeros; the full stop always written ("3."). NaN is "0.0".
void FormatNumberText(double value, SSystem::SString &out);

}  // namespace Calmeth
