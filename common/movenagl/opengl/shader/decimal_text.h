// The decimal reading shared by the program-binary properties, the cache version and the
// descriptor limits: characters up to the space are skipped anywhere, one sign is taken before
// the first digit, anything else ends the reading; overflow wraps.
#pragma once

#include <cstdint>

namespace MovenaGL {

struct DecimalText {
  int64_t value;
  bool hasDigits;
};

inline DecimalText ParseDecimalText(const char16_t *units, uint32_t length) {
  uint64_t value = 0;
  bool negative = false;
  bool signOpen = true;
  bool digits = false;
  for (uint32_t i = 0; i < length; ++i) {
    const char16_t c = units[i];
    if (c <= u' ') continue;
    if (c >= u'0' && c <= u'9') {
      value = value * 10 + static_cast<uint64_t>(c - u'0');
      signOpen = false;
      digits = true;
    } else if ((c == u'-' || c == u'+') && signOpen) {
      negative = c == u'-';
      signOpen = false;
    } else {
      break;
    }
  }
  return DecimalText{static_cast<int64_t>(negative ? 0 - value : value), digits};
}

}  // namespace MovenaGL
