// fuzz-libs: ruxal_media ruxal_system ruxal_base
// The OLBIN arithmetic decoder on arbitrary code (byte and word forms), and the input as
// plain bytes through the encoder and back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "media/mgl_olbin_decode_context.h"
#include "media/mgl_olbin_encode_context.h"
#include "system/file/s_input_stream.h"
#include "system/file/s_output_stream.h"

namespace {

class Source : public SSystem::SInputStream {
 public:
  Source(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  uint64_t Read(void *buffer, uint64_t count) override {
    const uint64_t n = count < size_ - position_ ? count : size_ - position_;
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t position_ = 0;
};

class Sink : public SSystem::SOutputStream {
 public:
  uint64_t Write(const void *data, uint64_t count) override {
    const auto *p = static_cast<const uint8_t *>(data);
    bytes.insert(bytes.end(), p, p + count);
    return count;
  }
  std::vector<uint8_t> bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  {
    Source source(data, size);
    OLBIN::MGLDecodeBitStream bits(&source, 4096);
    OLBIN::MGLOLBINDecodeContext decoder(&bits);
    if (decoder.PrepareToDecode() != 0) return 0;
    std::vector<uint8_t> out(1 << 16);
    if (decoder.Read(out.data(), out.size()) > out.size()) __builtin_trap();
    std::vector<int16_t> words(4096);
    if (decoder.DecodeWords(words.data(), words.size()) > words.size()) __builtin_trap();
  }
  Sink sink;
  OLBIN::MGLEncodeBitStream bits(4096);
  bits.AttachOutputStream(&sink);
  OLBIN::MGLOLBINEncodeContext encoder(&bits);
  if (encoder.PrepareToEncode() != 0) return 0;
  encoder.Write(data, size);
  if (encoder.Flush() != 0) __builtin_trap();
  Source source(sink.bytes.data(), sink.bytes.size());
  OLBIN::MGLDecodeBitStream reader(&source, 4096);
  OLBIN::MGLOLBINDecodeContext decoder(&reader);
  if (decoder.PrepareToDecode() != 0) return 0;
  std::vector<uint8_t> back(size);
  if (decoder.Read(back.data(), size) != size || (size > 0 && std::memcmp(back.data(), data, size) != 0)) {
    __builtin_trap();
  }
  return 0;
}
