// fuzz-libs: ruxal_sorvath_runner
// Bytes compiled as a Sorvath program and run, as the runner runs a file, with a 100 ms stop.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/sorvath_runner/sorvath_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 14)) return 0;
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  SorvathRunner::Options options;
  options.file = "fuzz.sv";
  options.timeMs = 100;
  SorvathRunner::Sinks sinks;
  sinks.err = [](const std::string &) {};
  const int code = SorvathRunner::RunSource(options, &bytes, sinks);
  if (code != 0 && code != 1 && code != 124) __builtin_trap();
  return 0;
}
