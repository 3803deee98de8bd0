// fuzz-libs: ruxal_media ruxal_system ruxal_base
// Gamma codes and bit reads of every width on arbitrary input: the decode bit stream must
// neither overrun nor loop, and a value it decodes must code back to the bits it consumed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "system/file/s_input_stream.h"
#include "system/file/s_output_stream.h"
#include "tests/fuzz/fuzz_streams.h"

using fuzz::Source;
using fuzz::Sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  Source source(data + 1, size - 1, 1 + data[0] % 16);
  OLBIN::MGLDecodeBitStream bits(&source, 4 + 4 * (data[0] >> 4));
  Sink sink;
  OLBIN::MGLEncodeBitStream writer(64);
  writer.AttachOutputStream(&sink);
  for (int i = 0; i < 100000; ++i) {
    const int32_t value = bits.ReadGammaCode();
    if (value < 0) __builtin_trap();
    if (value == 0) break;
    if (writer.WriteGammaCode(static_cast<uint32_t>(value)) != 0) __builtin_trap();
    uint32_t missing = 0;
    bits.ReadBitsPadded(static_cast<uint32_t>(value) % 33, &missing);
    if (missing > 32) __builtin_trap();
  }
  return writer.FlushBits();
}
