// The arithmetic-coder targets' coders, kept for the whole process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "tests/fuzz/fuzz_streams.h"

namespace fuzz {

// One decoder and one encoder of a kind for the whole process. Their models take half a
// megabyte or more, which a fresh context maps and clears for every input; Prepare resets them
// all, so a context serves input after input the same as a new one. The bit streams are made
// anew in place for each input (the contexts keep their address).
template <class Decoder, class Encoder>
class Coders {
 public:
  Coders() {
    decodeBits_.emplace(&source_, 4096);
    encodeBits_.emplace(4096);
    decoder_ = std::make_unique<Decoder>(&*decodeBits_);
    encoder_ = std::make_unique<Encoder>(&*encodeBits_);
  }
  // The decoder, reading these bytes from their start (not yet prepared).
  Decoder &DecoderOver(const uint8_t *data, size_t size) {
    source_.Reset(data, size);
    decodeBits_.emplace(&source_, 4096);
    return *decoder_;
  }
  // The encoder, writing into an empty sink (not yet prepared).
  Encoder &EncoderInto(Sink &sink) {
    encodeBits_.emplace(4096);
    encodeBits_->AttachOutputStream(&sink);
    return *encoder_;
  }

 private:
  Source source_{nullptr, 0};
  std::optional<OLBIN::MGLDecodeBitStream> decodeBits_;
  std::optional<OLBIN::MGLEncodeBitStream> encodeBits_;
  std::unique_ptr<Decoder> decoder_;
  std::unique_ptr<Encoder> encoder_;
};

}  // namespace fuzz
