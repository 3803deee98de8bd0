// fuzz-libs: ruxal_base
// Text-file decoding as the text stream's loader does it: byte-order marks, detection, the
// five decoders, then encoding the result back in every code.
#include <cstddef>
#include <cstdint>

#include "base/e_string.h"
#include "base/e_wide_string.h"
#include "base/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  // The first byte picks the encoding name given with the text (or none).
  static const char* const kNames[] = {nullptr, "shift_jis", "utf-8", "iso-2022-jp",
                                       "euc-jp", "utf-16",   "UTF-8", "unknown"};
  const char* name = kNames[data[0] % 8];
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const auto length = static_cast<std::uint32_t>(size - 1);

  EWideString text;
  DecodeTextData(bytes, length, name, text);
  if (text.GetLength() > length) __builtin_trap();  // never more characters than bytes

  EString encoded;
  for (int code = 0; code <= 5; ++code) {
    EString::StoreEncodedText(encoded, text, code);
    EWideString again;
    DecodeEncodedText(encoded.GetText(), encoded.GetLength(), code, again);
  }
  EString::DetectEncoding(EString::FromBytes(bytes, length));
  EString narrow(text.GetText(), static_cast<int>(text.GetLength()));
  EWideString wide(narrow.GetText(), static_cast<int>(narrow.GetLength()));
  return 0;
}
