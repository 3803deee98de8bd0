// fuzz-libs: ruxal_rxs2
// The date text parser: each byte one character (Latin-1), or, after a first byte 0x01, the
// rest as UTF-16LE units; a NUL ends the text early. The zone is fixed so runs repeat. Refused
// texts are fine; crashes, hangs and leaks are not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "rxs2/classes/rxs_date_parse_state.h"
#include "rxs2/core/rxs_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool zoned = [] {
    setenv("TZ", "JST-9", 1);
    tzset();
    return true;
  }();
  (void)zoned;
  std::u16string text;
  if (size > 0 && data[0] == 0x01) {
    for (size_t i = 1; i + 1 < size; i += 2) text += char16_t(data[i] | (data[i + 1] << 8));
  } else {
    text.assign(data, data + size);
  }
  try {
    RXS::tRXSDateParseState state;
    state.Parse(text.c_str());
  } catch (const RXS::eRXSError &) {
  }
  return 0;
}
