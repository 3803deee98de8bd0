// The two faces every coder shows the rest of the engine: a decoding context is an input
// stream whose Read yields decoded bytes, an encoding context an output stream whose Write
// takes plain bytes and emits code. Both stand on a bit stream the caller creates and keeps.
#pragma once

#include <cstdint>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "system/file/s_input_stream.h"
#include "system/file/s_output_stream.h"

namespace OLBIN {

class MGLAbstractDecodeContext : public SSystem::SInputStream {
  BSL_DECLARE_RUNTIME_CLASS(MGLAbstractDecodeContext)

 public:
  explicit MGLAbstractDecodeContext(MGLDecodeBitStream *bitStream) : bitStream_(bitStream) {}
  MGLAbstractDecodeContext(const MGLAbstractDecodeContext &) = delete;
  MGLAbstractDecodeContext &operator=(const MGLAbstractDecodeContext &) = delete;

  // Decoded bytes: count unless the code ended or failed.
  uint64_t Read(void *buffer, uint64_t count) override = 0;

  MGLDecodeBitStream *GetBitStream() const { return bitStream_; }

 protected:
  MGLDecodeBitStream *bitStream_;  // not owned
};

class MGLAbstractEncodeContext : public SSystem::SOutputStream {
  BSL_DECLARE_RUNTIME_CLASS(MGLAbstractEncodeContext)

 public:
  explicit MGLAbstractEncodeContext(MGLEncodeBitStream *bitStream) : bitStream_(bitStream) {}
  MGLAbstractEncodeContext(const MGLAbstractEncodeContext &) = delete;
  MGLAbstractEncodeContext &operator=(const MGLAbstractEncodeContext &) = delete;

  // Plain bytes consumed: count unless the bit stream failed.
  uint64_t Write(const void *buffer, uint64_t count) override = 0;
  // Writes what the coder still holds, then flushes the bit stream. 0, or 1 when the output
  // stream failed.
  virtual int32_t Flush() = 0;

  MGLEncodeBitStream *GetBitStream() const { return bitStream_; }

 protected:
  MGLEncodeBitStream *bitStream_;  // not owned
};

}  // namespace OLBIN
