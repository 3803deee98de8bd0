// fuzz-libs: ruxal_sorvath
// DateTime records and format patterns: the first 12 bytes are a raw record (any field out of
// range, as scripts may write them), the next 8 a microsecond count, the rest the pattern.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "sorvath/stdlib/time/date_time_calendar.h"
#include "sorvath/stdlib/time/l_date_time.h"
#include "sorvath/text/l_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 20 || size > (1u << 12)) return 0;
  Sorvath::LDateTime raw;
  std::memcpy(&raw, data, sizeof raw);
  int64_t micros = 0;
  std::memcpy(&micros, data + 12, sizeof micros);
  Sorvath::LString pattern;
  pattern.FromUtf8(data + 20, size - 20);
  Sorvath::FormatDateTime(raw, pattern.Text());
  const int64_t days = Sorvath::DateToDays(raw);
  Sorvath::LDateTime moved = raw;
  Sorvath::DaysToDate(moved, days);
  Sorvath::DateTimeToMicros(raw);
  Sorvath::LDateTime made;
  Sorvath::MicrosToDateTime(made, micros);
  Sorvath::FormatDateTime(made, pattern.Text());
  // A count from 0001-01-01 to the end of 9999 reads back as itself.
  constexpr int64_t kEnd = 3652059LL * 86400000000LL;
  if (micros >= 0 && micros < kEnd && Sorvath::DateTimeToMicros(made) != micros) __builtin_trap();
  return 0;
}
