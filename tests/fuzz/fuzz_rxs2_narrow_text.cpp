// fuzz-libs: ruxal_rxs2
// UTF-8 into RXS2 strings: accepted texts convert back to the same bytes, refused ones raise
// the conversion error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  std::string utf8(reinterpret_cast<const char *>(data), size);
  utf8 = utf8.substr(0, utf8.find('\0'));
  RXS::tRXSVariantString *record = RXS::tRXSVariantString::Allocate();
  try {
    record->SetNarrowText(utf8.c_str());
    if (RXS::Utf16ToUtf8(record->Text()) != utf8) __builtin_trap();
  } catch (const RXS::eRXSVariantError &) {
  }
  RXS::tRXSVariantString::Free(record);
  return 0;
}
