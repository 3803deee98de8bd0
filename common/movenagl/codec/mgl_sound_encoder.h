// Encoder of ZPH sound frames, the writing half of MGLSoundDecoder: it chooses the block codes
// (by a transient test), the weight and scale codes of every sub-block and, for a rotated
// pair, the rotation angles, then entropy-codes the quantised values.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bsl_object.h"
#include "common/movenagl/codec/frame_coding_contexts.h"
#include "common/movenagl/codec/zph_sound_tables.h"
#include "media/mgl_encode_bit_stream.h"
#include "media/mgl_media_format.h"

namespace OLBIN {

struct ZPHEncodeParameters {
  double bandTargetLow = 4.0;   // target level of the lowest bands
  double bandTargetHigh = 3.0;  // target level of the upper bands
  double quality = 0.5;         // typical quantised magnitude; above 0
  uint32_t boostSelector = 1;   // bits 30-31 of every weight code
  uint32_t transientRatio = 2;  // activity over the running mean that makes a transient
};
static_assert(sizeof(ZPHEncodeParameters) == 32);

class MGLSoundEncoder : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSoundEncoder)

 public:
  MGLSoundEncoder();
  ~MGLSoundEncoder() override;

  // 0 when the record is accepted (parameters back at their defaults), 1 otherwise.
  virtual int32_t Initialize(const ZPHSoundInfo &info);
  virtual void ReleaseBuffers();
  // Appends one frame's coded data: header.sampleCount x channelCount interleaved samples
  // (16-bit, or bytes for 8-bit lossless streams). 0, or 1 when the output refused data.
  virtual int32_t EncodeFrame(MGLEncodeBitStream *stream, const ZPHFrameHeader &header, const void *samples);

  ZPHEncodeParameters parameters;

 private:
  int32_t EncodeLossless(MGLEncodeBitStream *stream, const ZPHFrameHeader &header, const void *samples);
  int32_t EncodeLossyChannels(MGLEncodeBitStream *stream, const ZPHFrameHeader &header, const int16_t *samples);
  int32_t EncodeLossyPair(MGLEncodeBitStream *stream, const ZPHFrameHeader &header, const int16_t *samples);
  int32_t FinishLossy(MGLEncodeBitStream *stream, const ZPHFrameHeader &header, uint64_t runLength);
  bool PrepareHuffman(MGLEncodeBitStream *stream, const ZPHFrameHeader &header);

  // Block code (0 or 2) of one channel's N samples.
  uint32_t TransientCode(const float *block) const;
  // The lapped sub-block transform of F samples (null: zeros) into r, with the store.
  void TransformSubBlock(const float *samples, float *store, float *r);
  // Quantises `channels` sub-blocks of F values at r, r + F with one weight and scale code;
  // writes both codes and the values (odd positions only when `oddOnly`).
  bool QuantizeAndWrite(MGLEncodeBitStream *stream, float *r, uint32_t channels, double quality, bool oddOnly);
  // The angle (0 to 3) of the pairs (r0[i], r1[i]) for i from `first` in steps of 2.
  uint32_t EstimateAngle(const float *r0, const float *r1, uint32_t first) const;
  void RotateSet(float *r0, float *r1, uint32_t first, uint32_t angle) const;
  void LoadBlock(float *out, const int16_t *samples, uint64_t block, uint32_t channel, uint32_t total) const;

  ZPHSoundInfo info_{};
  ZPHBandTables tables_;
  std::vector<float> block_, x_, r_, scratch_, w_, store_;
  std::vector<int32_t> quantized_;
  std::vector<int16_t> values_;
  std::vector<uint8_t> bytes_;
  uint64_t valueCount_ = 0;
  FrameHuffmanEncodeContext huffman_;
  FrameOLBINEncodeContext olbin_;
  bool huffmanReady_ = false;
};

}  // namespace OLBIN
