// fuzz-libs: ruxal_base
// The text stream's loader over a memory file: byte-order marks, detection and the five
// decoders, then the decoded text encoded back in every code and decoded again.
#include <cstddef>
#include <cstdint>

#include "base/e_memory_file.h"
#include "base/e_stream_wide_string.h"
#include "base/e_string.h"
#include "base/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  // The first byte picks the encoding name given with the text (or none).
  static const char* const kNames[] = {nullptr, "shift_jis", "utf-8", "iso-2022-jp",
                                       "euc-jp", "utf-16",   "UTF-8", "unknown"};
  const char* name = kNames[data[0] % 8];
  const auto length = static_cast<std::uint32_t>(size - 1);

  EMemoryFile file;
  if (file.SetBufferLength(length + 1) != 0) return 0;
  file.Write(data + 1, length);
  file.Seek(0, BSLFileObject::kSeekBegin);
  EStreamWideString text;
  text.LoadTextData(&file, name);
  if (text.GetLength() > length) __builtin_trap();  // never more characters than bytes

  EString encoded;
  for (int code = 0; code <= 5; ++code) {
    EString::StoreEncodedText(encoded, text, code);
    EWideString again;
    DecodeEncodedText(encoded.GetText(), encoded.GetLength(), code, again);
  }
  EString narrow(text.GetText(), static_cast<int>(text.GetLength()));
  EWideString wide(narrow.GetText(), static_cast<int>(narrow.GetLength()));
  return 0;
}
