// fuzz-libs: ruxal_base
// The record text reader on arbitrary bytes: one text after another until a read fails, each
// written back and read again to the same characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/e_memory_file.h"
#include "base/e_wide_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EMemoryFile file;
  file.SetBufferLength(size);
  if (size != 0) file.Write(data, size);
  file.Seek(0, BSLFileObject::kSeekBegin);
  EWideString text;
  while (file.ReadWideString(text)) {
    EMemoryFile copy;
    copy.SetBufferLength(16);
    if (!copy.WriteWideString(text)) continue;  // code points above U+10FFFF never come out
    copy.Seek(0, BSLFileObject::kSeekBegin);
    EWideString again;
    if (!copy.ReadWideString(again) || !(again == text)) std::abort();
  }
  return 0;
}
