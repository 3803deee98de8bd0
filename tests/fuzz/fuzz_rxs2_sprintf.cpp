// fuzz-libs: ruxal_rxs2
// The sprintf formatter: the template and the arguments both come from the input. Failures
// must be the engine's own errors; the text limit keeps huge widths from allocating.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_limits.h"
#include "rxs2/core/rxs_text_format.h"
#include "rxs2/core/rxs_variant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2 || size > (1u << 14)) return 0;
  RXS::tRXSLimits limits;
  limits.maxStringUnits = 1u << 16;
  RXS::SetLimits(limits);
  // First byte: how many arguments; then pairs of bytes, split at the first 0xFFFF unit into
  // the template and the argument texts (each argument one unit-0-separated text).
  const std::size_t count = data[0] % 8;
  std::u16string all;
  for (std::size_t i = 1; i + 1 < size; i += 2) all.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  std::size_t split = all.find(u'\xFFFF');
  std::u16string format = all.substr(0, split);
  std::u16string rest = split == std::u16string::npos ? std::u16string() : all.substr(split + 1);
  std::vector<RXS::tRXSVariant> args(count);
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t stop = rest.find(u'\0', at);
    std::u16string piece = rest.substr(at, stop == std::u16string::npos ? std::u16string::npos : stop - at);
    at = stop == std::u16string::npos ? rest.size() : stop + 1;
    switch (i % 3) {
      case 0: args[i].SetString(piece.c_str()); break;
      case 1: args[i].SetInteger(piece.empty() ? 0 : int64_t(piece[0]) * 1000003 - 500000000); break;
      default: args[i].SetReal(piece.empty() ? 0.0 : double(piece[0]) / 7.0); break;
    }
  }
  try {
    RXS::SprintfString(format.c_str(), args.size(), args.data());
  } catch (const RXS::eRXSVariantError &) {
  }
  return 0;
}
