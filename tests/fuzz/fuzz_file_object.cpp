// fuzz-libs: ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// The script File's text and binary reading over an arbitrary file held in memory: lines and
// values into Strings, Integers and Reals in each text encoding, seeks, and script archives
// opened on the stream with their entries. Input: the encoding (byte 0 mod 5), an operation
// count (byte 1 mod 32), two bytes per operation (what, length), then the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/e_memory_file.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/lindrel/runtime/support/context_double.cpp"

namespace {
ContextDouble *g_fileContext = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  g_fileContext = new ContextDouble();  // lives for the whole run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2 || size > (1u << 18)) return 0;
  const std::uint32_t encoding = data[0] % 5;
  const std::size_t count = data[1] % 32;
  const std::uint8_t *operations = data + 2;
  const std::size_t head = 2 + 2 * count;
  if (size < head) return 0;
  auto *memory = new EMemoryFile();
  memory->SetBufferLength(size - head + 1);
  if (size > head) memory->Write(data + head, size - head);
  memory->Seek(0, BSLFileObject::kSeekBegin);

  BVSFile file;
  if (file.CreateMemoryFile(16) != 0) {
    delete memory;
    return 0;
  }
  file.ReplaceOnlyStream(memory);
  file.SetEncoding(encoding);
  BVSString text;
  BVSInteger integer;
  BVSReal real;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t what = operations[2 * i];
    const std::int64_t length = static_cast<std::int8_t>(operations[2 * i + 1]);
    switch (what % 11) {
      case 0: file.ReadLine(g_fileContext, &text); break;
      case 1: file.ReadLine(g_fileContext, &integer); break;
      case 2: file.ReadLine(g_fileContext, &real); break;
      case 3: file.ReadValue(&text, length * 37); break;
      case 4: file.ReadValue(&integer, length); break;
      case 5: file.ReadValue(&real, length); break;
      case 6: file.SeekStream(length * 13, (what >> 4) % 3); break;
      case 7: file.OpenArchive(); break;
      case 8: file.OpenArchiveEntry((what & 0x10) ? L"a.txt" : L"data\\b.bin", (what & 0x20) ? L"key" : nullptr,
                                    (what & 0x40) != 0);
        break;
      case 9: file.CloseArchiveEntry(); break;
      default: file.CloseArchive(); break;
    }
    file.IsAtEnd();
    file.GetStreamLength();
    file.GetStreamPosition();
  }
  file.CloseAll();
  return 0;
}
