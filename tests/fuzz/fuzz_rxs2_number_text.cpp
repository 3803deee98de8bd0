// fuzz-libs: ruxal_rxs2
// The script number reader and the decimal real reader over arbitrary UTF-16 text: the cursor
// stays inside the text and the reading ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rxs2/core/rxs_number_reader.h"
#include "rxs2/core/rxs_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  const char16_t *begin = text.c_str();
  const char16_t *end = begin + text.size();
  for (const char16_t *p = begin; p < end; ++p) {
    RXS::tRXSVariant v;
    const char16_t *cursor = p;
    RXS::ReadNumberLiteral(v, cursor);
    if (cursor < p || cursor > end) __builtin_trap();
    const char16_t *after = nullptr;
    RXS::StringToReal(p, &after);
    if (after < p || after > end) __builtin_trap();
    if (p - begin > 64) break;  // a few starting points are enough to reach every form
  }
  RXS::tRXSString s(begin);
  if (s.Record()) (void)s.Record()->ToInteger();
  return 0;
}
