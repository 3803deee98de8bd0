// fuzz-libs: ruxal_media ruxal_system ruxal_base
// The cipher readers on arbitrary ciphertext: the word cipher's stream and random-access
// file (with seeks the input chooses) and the RSA96 stream with a key pair from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/mgl_decrypt32_file.h"
#include "media/mgl_decrypt32_input_stream.h"
#include "media/mgl_decrypt_rsa96_input_stream.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/fuzz/fuzz_streams.h"

using fuzz::Source;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 16 || size > (1u << 16)) return 0;
  std::vector<uint8_t> out(8192);
  {
    Source source(data, size);
    OLBIN::MGLDecrypt32InputStream stream(&source);
    stream.SetKeyString(L"fuzz");
    stream.SetDecryptKey(static_cast<uint32_t>(data[0]) * 0x01010101u);
    while (uint64_t got = stream.Read(out.data(), 1 + data[1] % 200)) {
      if (got > 1u + data[1] % 200) __builtin_trap();
    }
  }
  {
    std::vector<uint8_t> copy(data, data + size);
    OLBIN::MGLDecrypt32File file;
    if (file.Open(new SSystem::SMemoryReferenceFile(copy.data(), copy.size()), true, L"fuzz") == 0) {
      for (size_t i = 24; i + 2 < size && i < 64; i += 3) {
        const int64_t offset = static_cast<int8_t>(data[i]) * 97;
        if (file.Seek(offset, data[i + 1] % 4) > file.GetLength()) __builtin_trap();
        if (file.Read(out.data(), data[i + 2] * 31u) > data[i + 2] * 31u) __builtin_trap();
      }
    }
  }
  {
    Source source(data + 12, size - 12);
    OLBIN::MGLDecryptRSA96InputStream stream(&source);
    stream.SetKeyString(L"fuzz");
    stream.SetPublicKey(data);  // any 96-bit modulus, even 0 or tiny
    stream.privateExponent = stream.publicExponent;
    while (uint64_t got = stream.Read(out.data(), 100)) {
      if (got > 100) __builtin_trap();
    }
  }
  return 0;
}
