// The tone tables scripts build for the tone filters: 256 output levels, one per input level.
#pragma once

#include <cstdint>

namespace Sorvath {

// The script's value (1.0 stands for 256) as the integer the tone filter takes: NaN reads as
// 0 and the value is clamped to a range where every table has long saturated, so the product
// inside the filter cannot overflow.
int32_t ToneValueOf(double value);

}  // namespace Sorvath
