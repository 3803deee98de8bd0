// fuzz-libs: ruxal_sorvath
// The Sorvath number conversions with their inputs taken from the bytes: text to numbers in
// every radix, numbers to text in every width, precision and radix, and UTF-8/UTF-16 both ways.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sorvath/text/l_string.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 18 || size > (1u << 16)) return 0;
  std::int64_t integer;
  double real;
  std::memcpy(&integer, data, 8);
  std::memcpy(&real, data + 8, 8);
  const int digits = static_cast<std::int8_t>(data[16]);
  const int radix = static_cast<std::int8_t>(data[17]);
  const Sorvath::LString integerText = Sorvath::LString::IntegerOf(integer, digits, radix);
  Check(integerText.GetLength() <= 81 || (digits <= 0 && integerText.GetLength() <= 65));
  const Sorvath::LString realText = Sorvath::LString::NumberOf(digits, (radix & 1) != 0, real);
  Check(realText.GetLength() < 132);

  const Sorvath::LString text(std::string(reinterpret_cast<const char *>(data) + 18, size - 18));
  bool valid = false;
  text.AsInteger(&valid, radix);
  text.AsNumber(&valid);
  std::string utf8;
  text.ToUtf8(utf8);
  std::vector<std::uint16_t> utf16;
  text.ToUtf16(utf16);
  Sorvath::LString back;
  back.FromUtf16(utf16);
  // Lone surrogates pass through as single units, so a high one followed by a low one comes
  // back as the one character the pair stands for; every other character comes back alone.
  std::size_t expected = 0;
  for (std::size_t i = 0; i < text.GetLength(); ++i, ++expected) {
    const char32_t c = text.c_str()[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.GetLength()) {
      const char32_t next = text.c_str()[i + 1];
      if (next >= 0xDC00 && next <= 0xDFFF) ++i;
    }
  }
  Check(back.GetLength() == expected);
  return 0;
}
