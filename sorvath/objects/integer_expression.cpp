/*
 * Chooses between decimal and hexadecimal text for an integer by comparing how varied the digits
 * of each form are.
 */
#include "sorvath/objects/integer_expression.h"

#include <cmath>
#include <string>

#include "sorvath/text/l_string.h"

namespace Sorvath {

namespace {

int HexDigitValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  return -1;
}

std::u32string HexDigits(uint64_t value) {
  std::u32string digits;
  do {
    digits.insert(digits.begin(), U"0123456789ABCDEF"[value & 15]);
    value >>= 4;
  } while (value != 0);
  return digits;
}

}  // namespace

// Shannon entropy times the digit count, in natural-log units; characters that are not hex digits
// are skipped.
double GetDigitEntropy(const LString &text) {
  int counts[16] = {};
  int total = 0;
  for (char32_t c : text.Text()) {
    const int digit = HexDigitValue(c);
    if (digit < 0) continue;
    ++counts[digit];
    ++total;
  }
  if (total == 0) return 0.0;
  double entropy = 0.0;
  for (int count : counts) {
    // Each of the `count` characters contributes -log(count / total).
    if (count != 0) entropy -= count * std::log(static_cast<double>(count) / total);
  }
  return entropy;
}

void FormatIntegerExpression(LString &text, int64_t value) {
  text = LString::IntegerOf(value, 0, 10);
  // Zero and negative values stay decimal.
  if (value <= 0) return;
  const size_t length = std::min<size_t>(text.GetLength(), 80);
  std::u32string hex = HexDigits(static_cast<uint64_t>(value));
  // Zero padding to the decimal length makes the two totals comparable. For 256, "256" scores
  // about 3.30 and "100" about 1.91, giving "0x100"; for 100, "064" scores higher than "100", so
  // decimal stays. A tie, as for 5, also keeps decimal.
  std::u32string padded = hex.size() < length ? std::u32string(length - hex.size(), U'0') + hex : hex;
  if (GetDigitEntropy(text) > GetDigitEntropy(LString(padded))) text = LString(U"0x" + hex);
}

}  // namespace Sorvath
