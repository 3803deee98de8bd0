/*
 * Boxed integers and doubles answer the machine's conversion calls here, each from its one stored
 * number. A double becomes an integer through DoubleToInt64, which settles NaN and the range first
 * because the bare cast is undefined outside it; DoubleToUInt64 builds on that. Clone and
 * Duplicate both make a new object of the same class and value.
 */
#include "sorvath/objects/l_number_obj.h"

#include <cmath>

#include "sorvath/text/l_string.h"

namespace Sorvath {

int64_t DoubleToInt64(double value) {
  // -2^63 is exact in a double; 2^63 is the first value past the range.
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value < -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

uint64_t DoubleToUInt64(double value) {
  constexpr double kHalf = 9223372036854775808.0;  // 2^63
  // The upper half is shifted down, converted as signed and shifted back: 1e19 passes through
  // 776627963145224192. From 2^64 up the signed step saturates, so the sum is UINT64_MAX.
  if (value >= kHalf) return static_cast<uint64_t>(DoubleToInt64(value - kHalf)) + (1ull << 63);
  return static_cast<uint64_t>(DoubleToInt64(value));
}

bool LIntegerObj::AsInteger(int64_t &value) {
  value = m_value;
  return true;
}

bool LIntegerObj::AsDouble(double &value) {
  value = static_cast<double>(m_value);
  return true;
}

bool LIntegerObj::ToString(LString &text) {
  // Digits from the magnitude as unsigned, so INT64_MIN keeps all 19.
  uint64_t magnitude = m_value < 0 ? 0 - static_cast<uint64_t>(m_value) : m_value;
  char32_t digits[21];
  size_t at = sizeof(digits) / sizeof(digits[0]);
  // Tested after the first digit, so 0 still gives "0".
  do {
    digits[--at] = U'0' + static_cast<char32_t>(magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (m_value < 0) digits[--at] = U'-';
  text = LString(std::u32string(digits + at, digits + sizeof(digits) / sizeof(digits[0])));
  return true;
}

LObject *LIntegerObj::Clone() { return new LIntegerObj(m_pClass, m_value); }
LObject *LIntegerObj::Duplicate() { return new LIntegerObj(m_pClass, m_value); }

bool LDoubleObj::AsInteger(int64_t &value) {
  value = DoubleToInt64(m_value);
  return true;
}

bool LDoubleObj::AsDouble(double &value) {
  value = m_value;
  return true;
}

bool LDoubleObj::ToString(LString &text) {
  text.SetNumberOf(14, true, m_value);
  return true;
}

LObject *LDoubleObj::Clone() { return new LDoubleObj(m_pClass, m_value); }
LObject *LDoubleObj::Duplicate() { return new LDoubleObj(m_pClass, m_value); }

}  // namespace Sorvath
