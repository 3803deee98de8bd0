// fuzz-libs: ruxal_rxs2
// fuzz-sources: tools/rxs2_runner/rxs2_runner.cpp
// Bytes read as UTF-8 RXS2 source, compiled and run the way the runner runs a file, stopped
// after 100 ms. Any outcome but a crash, a hang past the stop or a leak is fine.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_string.h"
#include "tools/rxs2_runner/rxs2_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  std::u16string source;
  try {
    source = RXS::tRXSString(std::string(reinterpret_cast<const char *>(data), size)).ToU16();
  } catch (const RXS::eRXSError &) {
    return 0;  // not UTF-8
  }
  RXS::tRxs2RunOptions options;
  options.Out = [](const std::string &) {};
  options.Err = [](const std::string &) {};
  const int code = RXS::RunRxs2Source("fuzz", source, 100, options);
  if (code != 0 && code != 1 && code != 124) __builtin_trap();
  return 0;
}
